#include "support.h"

#include "app/Module1.h"
#include "control_panel/Form2.h"
#include "settings/settings_store.h"
#include "timer_window/Form1.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace {

// Loads and shows the timer window, as at start-up.
Form1& shownTimer() {
    Form1& form = Module1::form1();
    form.show();
    return form;
}

} // namespace

// The timer window's mouse behaviour and the commands of the popup menu.
class TestInteraction final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpTestApplication(); }

    void onlyTheRightButtonOpensTheMenu_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("opens");
        QTest::newRow("right") << Qt::RightButton << true;
        QTest::newRow("left") << Qt::LeftButton << false;
        QTest::newRow("middle") << Qt::MiddleButton << false;
    }

    void onlyTheRightButtonOpensTheMenu() {
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, opens);
        TestEnvironment env;
        Form1& timer = shownTimer();
        QTest::mouseClick(timer.Label2, button, {}, QPoint(40, 12));
        // Naming the menu loads the panel, hidden.
        QCOMPARE(Module1::form2Loaded(), opens);
        if (!opens)
            return;
        Form2& panel = Module1::form2();
        QVERIFY(panel.mu->isVisible());
        QVERIFY(!panel.isVisible());
        QCOMPARE(captionsOf(*panel.mu), menuCaptions());
        panel.mu->close();
    }

    // At the start the panel hides, and Qt learns that the focus left it only a moment later (on X11 a
    // tenth of a second after the window system says so, later on a busy machine); the news closes every
    // open popup menu. Offscreen the hidden panel keeps the focus until the test brings that news, so a
    // right-click in between is delivered here exactly as the late one was. The menu must be open after
    // the news, and stay open.
    void theMenuSurvivesTheNewsThatTheHiddenPanelLostTheFocus() {
        TestEnvironment env;
        Form1& timer = shownTimer();
        Form2& panel = Module1::form2();
        panel.show();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        panel.hide();
        QCOMPARE(QGuiApplication::focusWindow(), panel.windowHandle());
        QTest::mouseClick(timer.Label2, Qt::RightButton, {}, QPoint(40, 12));
        QEvent deactivated(QEvent::ApplicationDeactivate);
        QCoreApplication::sendEvent(qApp, &deactivated);
        QTRY_VERIFY(panel.mu->isVisible());
        QTest::qWait(300);
        QVERIFY(panel.mu->isVisible());
        panel.mu->close();
    }

    // A click, or the menu's 刷新, restarts from the preset: green at the next second even in overtime,
    // and before any start (preset 0) overtime from 00:00:01.
    void resetsRestartFromThePreset_data() {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<int>("preset");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("green");
        QTest::newRow("click in overtime") << false << 1800 << QStringLiteral("00:29:59") << true;
        QTest::newRow("click before any start") << false << 0 << QStringLiteral("00:00:01") << false;
        QTest::newRow("menu in overtime") << true << 1800 << QStringLiteral("00:29:59") << true;
        QTest::newRow("menu before any start") << true << 0 << QStringLiteral("00:00:01") << false;
    }

    void resetsRestartFromThePreset() {
        QFETCH(bool, fromMenu);
        QFETCH(int, preset);
        QFETCH(QString, shown);
        QFETCH(bool, green);
        TestEnvironment env;
        Form1& timer = shownTimer();
        Module1::PresetSeconds = static_cast<std::int16_t>(preset);
        Module1::CountSeconds = -75;
        if (fromMenu)
            Module1::form2().刷新->trigger();
        else
            QTest::mouseClick(timer.Label2, Qt::LeftButton, {}, QPoint(30, 10));
        QCOMPARE(Module1::CountSeconds, double(preset));
        env.clock.time = "11:00:00";
        fireTimer(timer.Timer1);
        QCOMPARE(timer.Label1->text(), shown);
        const auto& set = green ? timer.Image4 : timer.Image3;
        QCOMPARE(timer.Image1[5]->picture().toImage(), set[shown.back().digitValue()]->picture().toImage());
        QCOMPARE(timer.Image2[0]->picture().toImage(), set[10]->picture().toImage());
    }

    // Both roads back to the panel: the position is stored even without a move, the timer is unloaded and
    // its count stands still, the panel shows with the minutes ready to be typed over.
    void handOverToThePanel_data() {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("double click") << false;
        QTest::newRow("menu") << true;
    }

    void handOverToThePanel() {
        QFETCH(bool, fromMenu);
        TestEnvironment env;
        Form1& timer = shownTimer();
        QVERIFY(QTest::qWaitForWindowExposed(&timer));
        QPointer<Form1> watched = &timer;
        Module1::CountSeconds = 42;
        if (fromMenu)
            Module1::form2().重新计时->trigger();
        else
            QTest::mouseDClick(timer.Label2, Qt::LeftButton, {}, QPoint(30, 10));
        QCOMPARE(settings_store::read("left"), std::string("4200"));
        QCOMPARE(settings_store::read("top"), std::string("2460"));
        QVERIFY(!Module1::form1Loaded());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(watched.isNull());
        QCOMPARE(Module1::CountSeconds, 42.0);
        Form2& panel = Module1::form2();
        QVERIFY(panel.isVisible());
        QCOMPARE(panel.focusWidget(), panel.Text1);
        QCOMPARE(panel.Text1->selectedText(), QStringLiteral("30"));
        QVERIFY(env.errors.empty());

        // The next load is a fresh window, made topmost again.
        Form1& again = Module1::form1();
        QVERIFY(&again != watched.data());
        QVERIFY(again.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(again.Text1->text(), QStringLiteral("Text1"));
    }

    // A store that cannot be written must not keep the presenter from the panel: the steps that fail
    // are skipped, by the double click and by the menu alike, with no error message.
    void handOverSurvivesAStoreThatCannotBeWritten_data() { handOverToThePanel_data(); }

    void handOverSurvivesAStoreThatCannotBeWritten() {
        QFETCH(bool, fromMenu);
        TestEnvironment env;
        QVERIFY(QDir(env.configDir()).mkdir(QStringLiteral("quorvy.conf")));
        Form1& timer = shownTimer();
        if (fromMenu)
            Module1::form2().重新计时->trigger();
        else
            QTest::mouseDClick(timer.Label2, Qt::LeftButton, {}, QPoint(30, 10));
        QVERIFY(!Module1::form1Loaded());
        QVERIFY(Module1::form2().isVisible());
        QVERIFY(env.errors.empty());
        QCOMPARE(env.programEnds, 0);
    }

    // Each press at (20, 10) in the face, then the pointer's moves with the button held (in the face's
    // coordinates at the press), then the release.
    void aDragMovesTheWindowAndOnlyAClickRestarts_data() {
        QTest::addColumn<QList<QPoint>>("moves");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<QPoint>("moved");
        QTest::addColumn<bool>("restarts");
        QTest::newRow("a still click") << QList<QPoint>{} << QPoint(20, 10) << QPoint() << true;
        QTest::newRow("a click with a hand's jitter")
            << QList<QPoint>{{21, 10}, {21, 11}, {20, 11}} << QPoint(21, 11) << QPoint() << true;
        QTest::newRow("a drag") << QList<QPoint>{{30, 15}, {50, 30}} << QPoint(50, 30) << QPoint(30, 20)
                                << false;
        QTest::newRow("a drag back to where it began")
            << QList<QPoint>{{60, 10}, {20, 10}} << QPoint(20, 10) << QPoint() << false;
        QTest::newRow("a jump with no move before the release")
            << QList<QPoint>{} << QPoint(120, 10) << QPoint() << false;
    }

    void aDragMovesTheWindowAndOnlyAClickRestarts() {
        QFETCH(QList<QPoint>, moves);
        QFETCH(QPoint, release);
        QFETCH(QPoint, moved);
        QFETCH(bool, restarts);
        TestEnvironment env;
        Form1& timer = shownTimer();
        QVERIFY(QTest::qWaitForWindowExposed(&timer));
        const QPoint start = timer.pos();
        const QPoint pressAt(20, 10);
        const QPoint pressGlobal = timer.Label2->mapToGlobal(pressAt);
        Module1::PresetSeconds = 60;
        Module1::CountSeconds = 5;
        QTest::mousePress(timer.Label2, Qt::LeftButton, {}, pressAt);
        // Sent by hand: QTest's moves carry no held button. Positions are on the screen as at the press,
        // the way a hand moves, while the window may follow it.
        const auto send = [&](QEvent::Type type, QPoint atPress, Qt::MouseButton button,
                              Qt::MouseButtons held) {
            const QPoint global = pressGlobal + (atPress - pressAt);
            QMouseEvent event(type, QPointF(timer.Label2->mapFromGlobal(global)), QPointF(global), button,
                              held, Qt::NoModifier);
            QApplication::sendEvent(timer.Label2, &event);
        };
        for (const QPoint& move : moves)
            send(QEvent::MouseMove, move, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(timer.pos(), start + moved);
        send(QEvent::MouseButtonRelease, release, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(timer.pos(), start + moved);
        QCOMPARE(Module1::CountSeconds, restarts ? 60.0 : 5.0);
        if (moved != QPoint())
            QCOMPARE(timer.Left(), (start.x() + moved.x()) * 15.0);
    }

    void linkLabelsOpenTheirAddressOnEveryClick() {
        TestEnvironment env;
        Form2& panel = Module1::form2();
        panel.show();
        QTest::mouseClick(panel.Label7, Qt::LeftButton);
        QTest::mouseClick(panel.Label3, Qt::LeftButton);
        QTest::mouseClick(panel.Label3, Qt::LeftButton);
        QCOMPARE(env.openedAddresses, (QStringList{QStringLiteral("https://talvex.example/more/"),
                                                   QStringLiteral("https://talvex.example/"),
                                                   QStringLiteral("https://talvex.example/")}));
        QCOMPARE(panel.Label3->text(), QStringLiteral("talvex.example"));
    }
};

QTEST_MAIN(TestInteraction)
#include "tst_interaction.moc"
