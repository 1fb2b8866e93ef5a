#include "support.h"

#include "app/Module1.h"
#include "timer_window/Form1.h"
#include "timer_window/tick.h"

#include <QTest>
#include <QTimer>

#include <functional>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// A wall clock that also tells the millisecond, set by hand like ManualClock.
class PhasedClock final : public Clock {
public:
    std::string timeOfDay() const override { return reading.timeOfDay; }
    WallTime now() const override { return reading; }
    // Keeps what the window asks to hear of a set clock, so that a test can set it.
    void watchSets(QObject&, std::function<void()> set) const override { onSet = std::move(set); }

    // Sets the clock to `ms` milliseconds after midnight.
    void setMilliseconds(long long ms) { reading = {clockTextAt(ms / 1000), static_cast<int>(ms % 1000)}; }

    WallTime reading{"10:00:00", 1};
    mutable std::function<void()> onSet;
};

constexpr long long at(int hours, int minutes, int seconds, int ms) {
    return ((hours * 60LL + minutes) * 60 + seconds) * 1000 + ms;
}

} // namespace

class TestClockPhase final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpTestApplication(); }

    // Each event sets the next one just past the wall clock's next second, however late it ran.
    void eachEventPlacesTheNextOne_data() {
        QTest::addColumn<int>("millisecond");
        QTest::addColumn<int>("interval");
        QTest::newRow("on time") << 1 << 1000;
        QTest::newRow("late") << 140 << 861;
        QTest::newRow("before the second changes") << 999 << 2;
        QTest::newRow("clock without milliseconds") << -1 << 100;
    }

    void eachEventPlacesTheNextOne() {
        QFETCH(int, millisecond);
        QFETCH(int, interval);
        TestEnvironment env;
        PhasedClock clock;
        clock_source::set(&clock);
        Form1& form = Module1::form1();
        clock.reading.millisecond = millisecond;
        fireTimer(form.Timer1);
        QVERIFY(form.Timer1->isActive());
        QVERIFY(form.Timer1->isSingleShot());
        QCOMPARE(form.Timer1->timerType(), Qt::PreciseTimer);
        QCOMPARE(form.Timer1->interval(), interval);
    }

    // The first event of a load does not wait a period: the strip is first painted with its first second.
    void firstEventComesAsSoonAsTheEventLoopRuns() {
        TestEnvironment env;
        Form1& form = Module1::form1();
        QVERIFY(form.Timer1->isActive());
        QCOMPARE(form.Timer1->interval(), 0);
        QCOMPARE(Module1::CountSeconds, 0.0); // nothing counted while loading
        QTRY_COMPARE(Module1::CountSeconds, -1.0);
        QCOMPARE(form.Label1->text(), QStringLiteral("00:00:01"));
    }

    // Ten seconds of wall clock, each event run when the previous one asked for it, some of them late:
    // every second counts once, by one event a second that comes a millisecond after the second's change
    // plus only its own lateness, never an earlier one's.
    void eventsFollowTheWallClockAndCountEachSecondOnce() {
        TestEnvironment env;
        PhasedClock clock;
        clock_source::set(&clock);
        Form1& form = Module1::form1();
        Module1::CountSeconds = 100;
        const int lateness[] = {0, 0, 3, 0, 17, 0, 0, 1, 45, 0, 0, 99, 0, 0, 0, 8, 0, 60, 0};
        long long now = at(10, 0, 0, 437);
        const long long end = at(10, 0, 10, 437);
        int events = 0;
        std::vector<int> countedAt; // millisecond of each event that counted, after the first
        while (now < end) {
            const int late = lateness[events % std::size(lateness)];
            now += late;
            clock.setMilliseconds(now);
            const double before = Module1::CountSeconds;
            fireTimer(form.Timer1);
            ++events;
            if (Module1::CountSeconds != before) {
                QCOMPARE(Module1::CountSeconds, before - 1);
                if (events > 1) {
                    QVERIFY2(clock.reading.millisecond <= tick::eventLead + late,
                             qPrintable(QStringLiteral("counted at %1 ms, %2 ms late")
                                            .arg(clock.reading.millisecond)
                                            .arg(late)));
                    countedAt.push_back(clock.reading.millisecond);
                }
            }
            now += form.Timer1->interval();
        }
        QCOMPARE(Module1::CountSeconds, 89.0); // the seconds 10:00:00 to 10:00:10, eleven of them
        QCOMPARE(countedAt.size(), std::size_t{10});
        QCOMPARE(events, 11);
    }

    // The phase changes nothing of the counting: a clock set back or forward counts one second, the seconds
    // skipped are not made up, and several events in one second count once.
    void clockJumpsCountOneSecond() {
        TestEnvironment env;
        PhasedClock clock;
        clock_source::set(&clock);
        Form1& form = Module1::form1();
        Module1::CountSeconds = 1800;
        const struct {
            long long time;
            double count;
            const char* shown;
        } steps[] = {
            {at(10, 0, 0, 1), 1799, "00:29:59"},   // the first event after the load
            {at(10, 0, 0, 101), 1799, "00:29:59"}, // the same second
            {at(10, 0, 0, 901), 1799, "00:29:59"},
            {at(11, 30, 0, 1), 1798, "00:29:58"}, // set forward an hour and a half
            {at(9, 0, 0, 1), 1797, "00:29:57"},   // set back
            {at(9, 0, 0, 64), 1797, "00:29:57"},
        };
        for (const auto& step : steps) {
            clock.setMilliseconds(step.time);
            fireTimer(form.Timer1);
            QCOMPARE(Module1::CountSeconds, step.count);
            QCOMPARE(form.Label1->text(), QString::fromLatin1(step.shown));
            QCOMPARE(form.Timer1->interval(), tick::nextEventDelay(clock.reading.millisecond));
        }
    }

    // A clock set while the strip counts is shown at once, as one second, and the event after that comes
    // just past the next second of the new time: no wait of up to a second, no freeze of the hour the clock
    // went back, no burst of the hour it went forward.
    void aSetClockIsShownAtOnceAndCountsOneSecond_data() {
        QTest::addColumn<long long>("setTo");
        QTest::addColumn<QString>("shown");
        QTest::newRow("back an hour") << at(9, 0, 0, 650) << QStringLiteral("00:29:57");
        QTest::newRow("forward an hour") << at(11, 0, 0, 650) << QStringLiteral("00:29:57");
        QTest::newRow("back 0.6 s, the same second") << at(10, 0, 1, 50) << QStringLiteral("00:29:58");
        QTest::newRow("after a suspend of two hours") << at(12, 0, 1, 650) << QStringLiteral("00:29:57");
    }

    void aSetClockIsShownAtOnceAndCountsOneSecond() {
        QFETCH(long long, setTo);
        QFETCH(QString, shown);
        TestEnvironment env;
        PhasedClock clock;
        clock_source::set(&clock);
        Form1& form = Module1::form1();
        QVERIFY(clock.onSet);
        Module1::CountSeconds = 1800;
        clock.setMilliseconds(at(10, 0, 0, 437));
        fireTimer(form.Timer1); // the first event of the load
        clock.setMilliseconds(at(10, 0, 1, 1));
        fireTimer(form.Timer1);
        QCOMPARE(Module1::CountSeconds, 1798.0);
        QCOMPARE(form.Timer1->interval(), 1000);

        clock.setMilliseconds(setTo);
        clock.onSet();
        QVERIFY(form.Timer1->isActive());
        QCOMPARE(form.Timer1->interval(), 0);
        fireTimer(form.Timer1);
        QCOMPARE(form.Label1->text(), shown);
        QCOMPARE(form.Timer1->interval(), tick::nextEventDelay(clock.reading.millisecond));

        // The next second of the new time counts one more.
        clock.setMilliseconds(setTo + form.Timer1->interval());
        QCOMPARE(clock.reading.millisecond, tick::eventLead);
        const double before = Module1::CountSeconds;
        fireTimer(form.Timer1);
        QCOMPARE(Module1::CountSeconds, before - 1);
        QCOMPARE(form.Timer1->interval(), 1000);
    }
};

QTEST_MAIN(TestClockPhase)
#include "tst_clock_phase.moc"
