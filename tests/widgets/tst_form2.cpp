/*
 * Widget tests for the control panel window (Form2) and the timer strip (Form1) it opens, run on
 * an offscreen 800 by 800 pixel screen. Each case builds a TestEnvironment, gets the panel from
 * Module1, and drives it with simulated presses, key clicks, pastes and timer events. It then
 * checks the geometry, the Module1 counters, the keys in the settings store, and the strip's place
 * and width. The TestEnvironment also records any request to end the program and any error
 * message, which the cases check as well. Data-driven cases pair each `_data` table with a
 * function of the same name that fetches its columns.
 */
#include "support.h"

#include "app/Module1.h"
#include "control_panel/Form2.h"
#include "settings/settings_store.h"
#include "timer_window/Form1.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>

namespace {

void store(const char* key, const char* text) {
    settings_store::write(key, text);
}

// A press and release with one button at a point of a button face.
void pressFace(Form2& panel, int index, Qt::MouseButton button, QPoint at = {30, 14}) {
    QWidget* face = panel.Picture1[static_cast<std::size_t>(index)];
    // A press goes to the child under the point, as a real click would, and to the face itself
    // where no child lies there.
    QWidget* target = face->childAt(at) ? face->childAt(at) : face;
    // QTest wants the point in the receiving widget's own coordinates, so the face point is mapped
    // into the child.
    const QPoint local = target->mapFrom(face, at);
    QTest::mousePress(target, button, {}, local);
    QTest::mouseRelease(target, button, {}, local);
}

} // namespace

class TestForm2 final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpTestApplication(); }

    void builtGeometryInPixels() {
        TestEnvironment env;
        Form2& panel = Module1::form2();
        QCOMPARE(panel.size(), QSize(284, 139));
        QCOMPARE(panel.windowTitle(), QStringLiteral("Talvex V3.0"));
        // Loading only builds the panel; showing it is left to the caller.
        QVERIFY(!panel.isVisible()); // loading does not show it
        QCOMPARE(panel.Picture1[0]->geometry(), QRect(120, 92, 73, 29));
        QCOMPARE(panel.Picture1[1]->geometry(), QRect(200, 92, 73, 29));
        QCOMPARE(panel.Label4[0]->geometry(), QRect(4, 4, 65, 21));
        QCOMPARE(panel.Text1->geometry(), QRect(148, 40, 77, 39));
        QCOMPARE(panel.Shape2->geometry(), QRect(144, 36, 85, 45));
        QCOMPARE(panel.Image1->geometry(), QRect(16, 12, 73, 73));
        QCOMPARE(panel.Label1[0]->geometry(), QRect(104, 8, 168, 17));
        QCOMPARE(panel.Label2[0]->text(), QStringLiteral("开始计时"));
        QCOMPARE(panel.Label2[1]->text(), QStringLiteral("退  出")); // both blanks kept
        QCOMPARE(panel.Label7->foreColor(), Form2::linkColour1());
        QVERIFY(panel.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!panel.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!panel.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        // The icons and the hand cursor are read from the compiled-in pictures at their own sizes.
        QCOMPARE(panel.windowIcon().availableSizes(), QList<QSize>{QSize(48, 48)});
        QCOMPARE(QApplication::windowIcon().availableSizes(), QList<QSize>{QSize(48, 48)});
        // The cursors are checked while the panel is shown, and the panel is hidden again
        // afterwards so the case ends in the state loading left.
        panel.show();
        for (const LabelControl* link : {panel.Label7, panel.Label3}) {
            QCOMPARE(link->cursor().shape(), Qt::BitmapCursor);
            QCOMPARE(link->cursor().pixmap().size(), QSize(32, 32));
            QCOMPARE(link->cursor().hotSpot(), QPoint(12, 1));
        }
        panel.hide();

        // The captions fit the widths they were designed for in the substitute CJK font.
        const QFontMetrics captions(panel.Label1[0]->font());
        // Each caption's advance must not exceed its label's width, or its text would be cut off.
        QVERIFY(captions.horizontalAdvance(panel.Label1[0]->text()) <= panel.Label1[0]->width());
        QVERIFY(captions.horizontalAdvance(panel.Label2[0]->text()) <= panel.Label2[0]->width());
        QVERIFY(QFontInfo(panel.Label1[0]->font()).family().contains(QStringLiteral("CJK")));

        // The menu exists only for the popup; its items in order.
        QCOMPARE(captionsOf(*panel.mu), menuCaptions());
    }

    void loadPlacesThePanelAndShowsTheStoredMinutes_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // A null stored text means the key is not written at all, so the load sees an absent
        // value.
        QTest::newRow("nothing stored shows 30") << QString() << QStringLiteral("30");
        QTest::newRow("0 shows 30") << QStringLiteral("0") << QStringLiteral("30");
        QTest::newRow("no number shows 30") << QStringLiteral("abc") << QStringLiteral("30");
        QTest::newRow("leading blanks and letters") << QStringLiteral("  45abc") << QStringLiteral("45");
        QTest::newRow("fraction kept") << QStringLiteral("12.5") << QStringLiteral("12.5");
    }

    void loadPlacesThePanelAndShowsTheStoredMinutes() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        TestEnvironment env;
        if (!stored.isNull())
            store("time", stored.toUtf8().constData());
        Form2& panel = Module1::form2();
        QCOMPARE(panel.Text1->text(), shown);
        // The offscreen screen is 800 by 800 pixels, all of it usable: centred, the 284 by 139 panel
        // would stand at (258, 330.5); it stands 10 pixels left of that and 30 above, the half rounded up.
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));
        QCOMPARE(panel.pos(), QPoint(248, 301));
        // Neither button looks pressed after the load.
        QCOMPARE(panel.Picture1[0]->backColor(), Form2::buttonAtRest());
        QCOMPARE(panel.Picture1[1]->backColor(), Form2::buttonAtRest());
    }

    // On a denser screen the hand is drawn with more pixels, so that it keeps its size on the glass.
    void handCursorFollowsTheScreensScale_data() {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QPoint>("hotSpot"); // in the picture's pixels: on the fingertip
        // The size and hot spot scale with the screen: at 1.25 the 32 pixels become 40 and the
        // fingertip (12, 1) becomes (15, 1.25), read as (15, 1); at 2 it becomes (24, 2).
        QTest::newRow("96 dpi") << qreal(1) << QSize(32, 32) << QPoint(12, 1);
        QTest::newRow("125%") << qreal(1.25) << QSize(40, 40) << QPoint(15, 1);
        QTest::newRow("200%") << qreal(2) << QSize(64, 64) << QPoint(24, 2);
    }

    void handCursorFollowsTheScreensScale() {
        QFETCH(qreal, scale);
        QFETCH(QSize, pixels);
        QFETCH(QPoint, hotSpot);
        const QCursor hand = Form2::handCursor(scale);
        QCOMPARE(hand.shape(), Qt::BitmapCursor);
        QCOMPARE(hand.pixmap().size(), pixels);
        // The pixmap carries the scale as its device pixel ratio, so it covers the same 32 logical
        // pixels at every scale.
        QCOMPARE(hand.pixmap().devicePixelRatio(), scale);
        QCOMPARE(hand.hotSpot(), hotSpot);
    }

    void aPressOnTheRimDoesNothing() {
        TestEnvironment env;
        Form2& panel = Module1::form2();
        panel.show();
        Module1::CountSeconds = 5;
        // The three points lie at the corners and the left edge of the 73 by 29 face, off the
        // caption; pressing each of them on both buttons must leave the count at 5, the panel
        // shown and no end requested.
        for (const QPoint rim : {QPoint(1, 1), QPoint(71, 27), QPoint(2, 14)}) {
            pressFace(panel, 0, Qt::LeftButton, rim);
            pressFace(panel, 1, Qt::LeftButton, rim);
        }
        QCOMPARE(Module1::CountSeconds, 5.0);
        QVERIFY(panel.isVisible());
        QCOMPARE(env.programEnds, 0);
    }

    void anyButtonStartsTiming_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("left") << Qt::LeftButton;
        QTest::newRow("right") << Qt::RightButton;
        QTest::newRow("middle") << Qt::MiddleButton;
    }

    void anyButtonStartsTiming() {
        QFETCH(Qt::MouseButton, button);
        TestEnvironment env;
        Form2& panel = Module1::form2();
        panel.show();
        QTest::mousePress(panel.Label4[0], button, {}, QPoint(10, 10));
        // While a button is held, the start face takes the palette's button colour; the release
        // restores the rest colour and starts the count.
        QCOMPARE(panel.Picture1[0]->backColor(), panel.palette().color(QPalette::Button));
        QTest::mouseRelease(panel.Label4[0], button, {}, QPoint(10, 10));
        QCOMPARE(panel.Picture1[0]->backColor(), Form2::buttonAtRest());
        // The box still holds the 30 that the load put there, so the count is 30 × 60 = 1800
        // seconds, and the store gets "30".
        QCOMPARE(Module1::CountSeconds, 1800.0);
        QCOMPARE(Module1::PresetSeconds, std::int16_t(1800));
        QCOMPARE(settings_store::read("time"), std::string("30"));
        QVERIFY(panel.isHidden());
        // Compact strip at the default place: left 4000 twips, top 0.
        Form1& timer = Module1::form1();
        QVERIFY(timer.isVisible());
        QCOMPARE(timer.Left(), 4000.0);
        QCOMPARE(timer.Top(), 0.0);
        // With 1800 seconds the strip takes its compact layout, 96 by 38 pixels: Picture2 is moved
        // 48 pixels left and the first two digits and the first colon are hidden.
        QCOMPARE(timer.size(), QSize(96, 38));
        QCOMPARE(timer.Picture2->x(), -48);
        QVERIFY(timer.Image1[0]->isHidden() && timer.Image1[1]->isHidden() && timer.Image2[0]->isHidden());
    }

    // Every kind of text a person or a paste can put into the minutes box, then the start button. The
    // count and preset were 77 and 9 before, so a row shows where a step kept them.
    void minutesAsTypedOrPasted_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("boxAfter");   // null: the box keeps what it holds
        QTest::addColumn<QString>("storedTime"); // null: nothing written
        QTest::addColumn<double>("count");
        QTest::addColumn<int>("preset");
        QTest::addColumn<int>("stripWidth"); // pixels; 151 is the design width, left alone
        // Adds one row per call; the values are streamed in the order of the columns added above.
        const auto row = [](const char* name, const QString& input, bool pasted, const QString& boxAfter,
                            const QString& stored, double count, int preset, int width) {
            QTest::newRow(name) << input << pasted << boxAfter << stored << count << preset << width;
        };
        const QString keep;
        const QString thirty = QStringLiteral("30");
        row("empty", QString(), false, thirty, thirty, 1800, 1800, 96);
        row("blanks", QStringLiteral("   "), false, thirty, thirty, 1800, 1800, 96);
        row("x", QStringLiteral("x"), false, thirty, thirty, 1800, 1800, 96);
        row("0", QStringLiteral("0"), false, thirty, thirty, 1800, 1800, 96);
        // A negative number is kept as typed: -5 minutes gives -300 seconds and the compact
        // layout.
        row("-5", QStringLiteral("-5"), false, keep, QStringLiteral("-5"), -300, -300, 96);
        row("45abc", QStringLiteral("45abc"), false, keep, QStringLiteral("45"), 2700, 2700, 96);
        // The blank is dropped, so "1 2" reads as 12 minutes, which is 720 seconds.
        row("1 2", QStringLiteral("1 2"), false, keep, QStringLiteral("12"), 720, 720, 96);
        row("&H1E", QStringLiteral("&H1E"), false, keep, thirty, 1800, 1800, 96);
        row("&O36", QStringLiteral("&O36"), false, keep, thirty, 1800, 1800, 96);
        // 1000 minutes is 60000 seconds, too large for the 16-bit preset, so the preset keeps its
        // old 9 while the count takes the value and the strip uses the wide 149-pixel layout.
        row("1e3", QStringLiteral("1e3"), false, keep, QStringLiteral("1000"), 60000, 9, 149);
        row("1D2", QStringLiteral("1D2"), false, keep, QStringLiteral("100"), 6000, 6000, 149);
        // Too big for a number at all: every step that needs it is skipped, the preset follows the old count.
        row("1e309", QStringLiteral("1e309"), false, keep, QString(), 77, 77, 151);
        // 546.125 minutes is 32767.5 seconds, just past the 16-bit range, so here too the preset
        // stays 9.
        row("546.125", QStringLiteral("546.125"), false, keep, QStringLiteral("546.125"), 32767.5, 9, 149);
        row("9999999999", QStringLiteral("9999999999"), false, keep, QStringLiteral("9999999999"),
            599999999940.0, 9, 149);
        row("nan", QStringLiteral("nan"), false, thirty, thirty, 1800, 1800, 96);
        row("inf", QStringLiteral("inf"), false, thirty, thirty, 1800, 1800, 96);
        row("full-width 30", QStringLiteral("３０"), true, thirty, thirty, 1800, 1800, 96);
        // The 100,000 nines behave like 1e309: nothing is stored, and the count and preset end at
        // the old 77 with the strip left at 151 pixels.
        row("100,000 digits", QString(100000, QLatin1Char('9')), true, keep, QString(), 77, 77, 151);
        row("100,000 characters", QStringLiteral("7") + QString(99999, QLatin1Char(' ')), true, keep,
            QStringLiteral("7"), 420, 420, 96);
        row("tabs", QStringLiteral("\t4\t5\t"), true, keep, QStringLiteral("45"), 2700, 2700, 96);
        row("control character",
            QStringLiteral("3\x01"
                           "9"),
            true, keep, QStringLiteral("3"), 180, 180, 96);
        row("line feed", QStringLiteral("2\n5"), true, keep, QStringLiteral("25"), 1500, 1500, 96);
        // A line feed alone is dropped ("25"), but a carriage return ends the number at "2", which
        // is 120 seconds.
        row("carriage return", QStringLiteral("2\r\n5"), true, keep, QStringLiteral("2"), 120, 120, 96);
    }

    void minutesAsTypedOrPasted() {
        QFETCH(QString, input);
        QFETCH(bool, pasted);
        QFETCH(QString, boxAfter);
        QFETCH(QString, storedTime);
        QFETCH(double, count);
        QFETCH(int, preset);
        QFETCH(int, stripWidth);
        TestEnvironment env;
        // Both values are set before the panel loads, so a row that skips a step shows 77 or 9.
        Module1::CountSeconds = 77;
        Module1::PresetSeconds = 9;
        Form2& panel = Module1::form2();
        panel.show();
        TextBox& box = *panel.Text1;
        box.setFocus();
        // Select all and delete empty what the load put into the box (such as 30), so the box
        // holds only the row's input.
        QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&box, Qt::Key_Delete);
        if (pasted) {
            // Pasted rows go through the clipboard and the box's paste path; typed rows arrive as
            // single key clicks.
            QGuiApplication::clipboard()->setText(input);
            QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(&box, input);
        }
        // The box holds at most its length limit of what was pasted.
        const QString held = input.left(box.maxLength());
        QCOMPARE(box.text(), held);

        QTest::mouseClick(panel.Label4[0], Qt::LeftButton);

        QCOMPARE(box.text(), boxAfter.isNull() ? held : boxAfter);
        QCOMPARE(QString::fromStdString(settings_store::read("time")),
                 storedTime.isNull() ? QString() : storedTime);
        QCOMPARE(Module1::CountSeconds, count);
        QCOMPARE(Module1::PresetSeconds, std::int16_t(preset));
        QVERIFY(panel.isHidden());
        Form1& timer = Module1::form1();
        QVERIFY(timer.isVisible());
        // 151 pixels means the start left the strip's design width alone, 149 is the wide layout
        // and 96 the compact one.
        QCOMPARE(timer.width(), stripWidth);
        QVERIFY(env.errors.empty());
        QCOMPARE(env.programEnds, 0);
    }

    // A stored place that leaves less than a grabbable part of the strip (20 by 20 pixels) on the
    // screen (800 by 800 pixels here) is one nobody could reach: the strip goes to the default place.
    void aLostTimerComesBackToTheDefaultPlace_data() {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QPoint>("place"); // twips
        const auto row = [](const char* name, const char* left, const char* top, QPoint place) {
            QTest::newRow(name) << QString::fromLatin1(left) << QString::fromLatin1(top) << place;
        };
        // The place used whenever the stored one is unreachable, in twips: 15 twips per pixel
        // gives (266.67, 0), shown at (267, 0).
        const QPoint fallback(4000, 0);
        row("on the screen", "7245", "3600", QPoint(7245, 3600));
        // -1140 twips is -76 pixels, and the compact strip is 96 wide, so 20 pixels stay on the
        // screen; -1155 twips (-77 pixels) leaves 19.
        row("twenty pixels on the left", "-1140", "3600", QPoint(-1140, 3600));
        row("nineteen pixels on the left", "-1155", "3600", fallback);
        // 11700 twips is 780 pixels, which leaves 800 - 780 = 20 pixels on screen; 11715 twips is
        // 781 pixels and leaves 19.
        row("twenty pixels on the right", "11700", "3600", QPoint(11700, 3600));
        row("nineteen pixels on the right", "11715", "3600", fallback);
        // The strip is 38 pixels high: -270 twips is -18 pixels and leaves 20, while -285 twips is
        // -19 pixels and leaves 19.
        row("twenty pixels on the top", "7245", "-270", QPoint(7245, -270));
        row("nineteen pixels on the top", "7245", "-285", fallback);
        row("twenty pixels on the bottom", "7245", "11700", QPoint(7245, 11700));
        row("nineteen pixels on the bottom", "7245", "11715", fallback);
        row("an unplugged monitor", "30000", "1200", fallback);
        row("left 1e300", "1e300", "1200", fallback);
        row("left -1e300", "-1e300", "1200", fallback);
        row("top beyond 16 bits, off this screen", "7245", "99999", fallback);
        row("top beyond 32 bits reads as 0", "7245", "1e10", QPoint(7245, 0));
    }

    void aLostTimerComesBackToTheDefaultPlace() {
        QFETCH(QString, left);
        QFETCH(QString, top);
        QFETCH(QPoint, place);
        TestEnvironment env;
        // Every row's pixel margin is worked out for this screen size.
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 800, 800));
        store("left", left.toUtf8().constData());
        store("top", top.toUtf8().constData());
        Form2& panel = Module1::form2();
        // The box still holds the loaded 30 minutes, so the strip has the compact 96 by 38 size
        // that the rows assume.
        QTest::mouseClick(panel.Label4[0], Qt::LeftButton);
        Form1& timer = Module1::form1();
        QVERIFY(timer.isVisible());
        QCOMPARE(timer.Left(), double(place.x()));
        QCOMPARE(timer.Top(), double(place.y()));
        QCOMPARE(timer.pos(), QPoint(qRound(place.x() / 15.0), qRound(place.y() / 15.0)));
        QVERIFY(env.errors.empty());
    }

    void startUsesTheStoredPositionAndTheWideLayout() {
        TestEnvironment env;
        store("left", "7245.5");
        store("top", "7245.5");
        Form2& panel = Module1::form2();
        panel.Text1->setText(QStringLiteral("61"));
        QTest::mouseClick(panel.Label4[0], Qt::LeftButton);
        Form1& timer = Module1::form1();
        QCOMPARE(timer.Left(), 7245.5);
        // The left keeps its fraction, but the top is read as the whole 7246.
        QCOMPARE(timer.Top(), 7246.0);
        QCOMPARE(timer.size(), QSize(149, 38));
        QCOMPARE(timer.Picture2->x(), 4);
        QVERIFY(!timer.Image1[0]->isHidden() && !timer.Image2[0]->isHidden());
        // 61 minutes is 3660 seconds, which gives the wide 149-pixel layout with Picture2 at x 4
        // and every digit shown.
        QCOMPARE(Module1::CountSeconds, 3660.0);
    }

    void aStoreThatCannotBeWrittenStillStartsTiming() {
        TestEnvironment env;
        // A folder named like the settings file stops the file from being written; the start must
        // still count 10 × 60 = 600 seconds and report no error.
        QVERIFY(QDir(env.configDir()).mkdir(QStringLiteral("quorvy.conf")));
        Form2& panel = Module1::form2();
        panel.Text1->setText(QStringLiteral("10"));
        QTest::mouseClick(panel.Label4[0], Qt::LeftButton);
        QCOMPARE(Module1::CountSeconds, 600.0);
        QVERIFY(Module1::form1().isVisible());
        QVERIFY(env.errors.empty());
    }

    void aPanelShownAgainKeepsItsPlaceAndText() {
        TestEnvironment env;
        Form2& panel = Module1::form2();
        panel.show();
        panel.Text1->setText(QStringLiteral("45abc"));
        panel.move(10, 20);
        QTest::mouseClick(panel.Label4[0], Qt::LeftButton);
        // The store changes while the panel is hidden; showing it again must not read the store
        // again or write the box's 45 over the 7.
        store("time", "7");
        panel.show();
        // Module1 hands back the same panel object, so nothing is loaded again.
        QCOMPARE(&Module1::form2(), &panel);
        QCOMPARE(panel.pos(), QPoint(10, 20));
        QCOMPARE(panel.Text1->text(), QStringLiteral("45abc"));
        QCOMPARE(settings_store::read("time"), std::string("7"));
    }

    // Each way out raises the stored counter exactly once and ends the program without a message.
    void eachExitRaisesTheCounterOnce_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        for (const char* way : {"exit button", "close box", "menu"}) {
            const QString w = QString::fromLatin1(way);
            QTest::addRow("%s, absent", way) << w << QString() << QStringLiteral("1");
            QTest::addRow("%s, 29", way) << w << QStringLiteral("29") << QStringLiteral("30");
            QTest::addRow("%s, 30", way) << w << QStringLiteral("30") << QStringLiteral("30");
            QTest::addRow("%s, -7", way) << w << QStringLiteral("-7") << QStringLiteral("-6");
            // The rows expect 29 to rise to 30, while 30 and 32767 both give 30, -7 gives -6, and
            // 40000 starts again at 1.
            QTest::addRow("%s, damaged 40000", way) << w << QStringLiteral("40000") << QStringLiteral("1");
            QTest::addRow("%s, 32767", way) << w << QStringLiteral("32767") << QStringLiteral("30");
        }
    }

    void eachExitRaisesTheCounterOnce() {
        QFETCH(QString, way);
        QFETCH(QString, before);
        QFETCH(QString, after);
        TestEnvironment env;
        if (!before.isNull())
            store("cs", before.toUtf8().constData());
        Form2& panel = Module1::form2();
        panel.show();
        if (way == QLatin1String("exit button"))
            QTest::mouseClick(panel.Label4[1], Qt::LeftButton);
        else if (way == QLatin1String("close box"))
            QVERIFY(!panel.close());
        else
            panel.关闭->trigger();
        // The count comes from the end handler that the TestEnvironment installed, so exactly one
        // end request was made.
        QCOMPARE(env.programEnds, 1);
        QVERIFY(env.errors.empty());
        QCOMPARE(QString::fromStdString(settings_store::read("cs")), after);
    }

    void linkLabelBlinksOnEveryTick() {
        TestEnvironment env;
        Form2& panel = Module1::form2();
        // The panel's own timer runs at one second from the load; each timeout swaps the link
        // label between its two colours.
        QCOMPARE(panel.Timer1->interval(), 1000);
        QVERIFY(panel.Timer1->isActive());
        const auto tick = [&] { fireTimer(panel.Timer1); };
        tick();
        QCOMPARE(panel.Label7->foreColor(), Form2::linkColour2());
        tick();
        QCOMPARE(panel.Label7->foreColor(), Form2::linkColour1());
        panel.Label7->setForeColor(Qt::red); // any other colour goes back to the first one
        tick();
        QCOMPARE(panel.Label7->foreColor(), Form2::linkColour1());
    }
};

// Builds the application object and runs the private slots in order, with initTestCase first.
QTEST_MAIN(TestForm2)
#include "tst_form2.moc"
