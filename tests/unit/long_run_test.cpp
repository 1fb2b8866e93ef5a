// Long runs of the tick rule: days of overtime second by second, the 24-hour wraps, and a wall clock
// that is set back and forward, a process stopped or suspended, while the talk runs.
#include "clock_text.h"
#include "timer_window/tick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using tick::DigitSet;

constexpr int kDay = 86400;

// A clock face that is stepped one second at a time, as an odometer: the expected display, worked out
// without the division the tick itself uses.
class Odometer {
public:
    Odometer(int hours, int minutes, int seconds) : h_(hours), m_(minutes), s_(seconds) {}

    void forward() {
        if (++s_ < 60)
            return;
        s_ = 0;
        if (++m_ < 60)
            return;
        m_ = 0;
        h_ = (h_ + 1) % 24;
    }

    void backward() {
        if (--s_ >= 0)
            return;
        s_ = 59;
        if (--m_ >= 0)
            return;
        m_ = 59;
        h_ = (h_ + 23) % 24;
    }

    bool atMidnight() const { return h_ == 0 && m_ == 0 && s_ == 0; }

    // The six digits the strip draws, hours tens first.
    std::array<std::int16_t, 6> digits() const {
        return {static_cast<std::int16_t>(h_ / 10), static_cast<std::int16_t>(h_ % 10),
                static_cast<std::int16_t>(m_ / 10), static_cast<std::int16_t>(m_ % 10),
                static_cast<std::int16_t>(s_ / 10), static_cast<std::int16_t>(s_ % 10)};
    }

private:
    int h_, m_, s_;
};

// One tick and what the strip then draws: the digits read back from the text, and the picture set.
struct Shown {
    std::array<std::int16_t, 6> digits;
    DigitSet set;
};

Shown tickOnce(double& count, std::string& text) {
    tick::Result second = tick::secondElapsed(count);
    count = second.count;
    text = std::move(second.text);
    return {tick::digitsOfCaption(text), second.set};
}

TEST(LongRun, HundredDaysOfOvertimeSecondBySecond) {
    constexpr int kDays = 100;
    double count = 0; // never set: overtime from the first second
    std::string text;
    Odometer expected(0, 0, 0);
    std::vector<std::string> beforeWraps;
    std::vector<std::string> afterWraps;
    std::string previous = "00:00:00";
    for (int second = 1; second <= kDays * kDay; ++second) {
        expected.forward();
        const Shown shown = tickOnce(count, text);
        // Checked without an assertion per second, which would cost more than the tick itself.
        if (shown.digits != expected.digits() || shown.set != DigitSet::Overtime || text.size() != 8) {
            FAIL() << "second " << second << " shows " << text;
        }
        if (expected.atMidnight()) {
            beforeWraps.push_back(previous);
            afterWraps.push_back(text);
        }
        previous = text;
    }
    EXPECT_EQ(count, -static_cast<double>(kDays) * kDay);
    EXPECT_EQ(text, "00:00:00");
    EXPECT_EQ(tick::digitsOfCaption(text), (std::array<std::int16_t, 6>{}));
    ASSERT_EQ(afterWraps.size(), static_cast<std::size_t>(kDays));
    for (int day = 0; day < kDays; ++day) {
        SCOPED_TRACE("wrap " + std::to_string(day + 1));
        EXPECT_EQ(beforeWraps[day], "23:59:59");
        EXPECT_EQ(afterWraps[day], "00:00:00");
    }

    // And on past the last wrap, still in overtime.
    const Shown next = tickOnce(count, text);
    EXPECT_EQ(text, "00:00:01");
    EXPECT_EQ(next.set, DigitSet::Overtime);
}

TEST(LongRun, CountdownOfTwoDaysWrapsAndRunsIntoOvertime) {
    // Two days, one hour and one second: the first tick shows 01:00:00.
    double count = 2 * kDay + 3600 + 1;
    std::string text;
    Odometer expected(1, 0, 1);
    struct Seen {
        double count;
        std::string text;
        DigitSet set;
    };
    std::vector<Seen> atMidnight;
    while (count > 0) {
        expected.backward();
        const Shown shown = tickOnce(count, text);
        if (shown.digits != expected.digits() || shown.set != DigitSet::Countdown)
            FAIL() << "count " << count << " shows " << text;
        if (expected.atMidnight())
            atMidnight.push_back({count, text, shown.set});
    }
    // Midnight at two days, one day and zero, all in the countdown set; zero is the last of them.
    ASSERT_EQ(atMidnight.size(), 3u);
    EXPECT_EQ(atMidnight[0].count, 2.0 * kDay);
    EXPECT_EQ(atMidnight[1].count, 1.0 * kDay);
    EXPECT_EQ(atMidnight[2].count, 0.0);
    for (const Seen& seen : atMidnight) {
        EXPECT_EQ(seen.text, "00:00:00");
        EXPECT_EQ(seen.set, DigitSet::Countdown);
    }

    // Then the overtime, for a day and a second.
    Odometer overtime(0, 0, 0);
    for (int second = 1; second <= kDay + 1; ++second) {
        overtime.forward();
        const Shown shown = tickOnce(count, text);
        if (shown.digits != overtime.digits() || shown.set != DigitSet::Overtime)
            FAIL() << "overtime second " << second << " shows " << text;
    }
    EXPECT_EQ(count, -(kDay + 1.0));
    EXPECT_EQ(text, "00:00:01");
}

// The hidden text box that turns the wall-clock text into ticks: a tick only when the text it is given
// differs from the one it holds.
class SecondDetector {
public:
    // Returns whether the assignment was a change, that is, a tick.
    bool assign(const std::string& text) {
        if (text == held_)
            return false;
        held_ = text;
        return true;
    }

private:
    std::string held_ = "Text1";
};

// What happens to the process's clocks once, while it counts. The timer waits on the monotonic clock; the
// wall clock runs with it at an offset.
struct Disturbance {
    const char* name;
    long long wallStep; // ms added to the wall clock: the clock set, a zone change, a suspend
    long long stopped;  // ms the process stands still (stopped) while both clocks run on
    bool told;          // whether the system reports the step at once, as it does for a set clock
    int ticks;          // expected over the minute
};

struct MinuteRun {
    int ticks = 0;
    int events = 0;
    int offPhase = 0;          // ticks that did not come just past the second's change
    long long longestWait = 0; // ms of monotonic time between two events, the stop left out
    std::vector<std::string> shown;
};

// A minute of the second detector, one event at a time, each placed as the timer window places it; the
// disturbance strikes 30.25 s in, in the middle of a second.
MinuteRun runMinute(long long wallStart, const Disturbance& d) {
    constexpr long long strike = 30'250;
    constexpr long long minute = 60'000;
    long long monotonic = 0;
    long long offset = wallStart; // wall = monotonic + offset
    long long next = 0;           // the first event comes as soon as the event loop runs
    bool struck = false;
    SecondDetector detector;
    MinuteRun run;
    while (next < minute) {
        if (!struck && next >= strike) {
            struck = true;
            monotonic = strike + d.stopped;
            if (d.stopped > 0)
                next = std::max(next, monotonic); // the event that fell due comes late, once
            offset += d.wallStep;
            if (d.told)
                next = monotonic;
        }
        monotonic = next;
        const long long wall = monotonic + offset;
        const long long second = wall / 1000 - (wall % 1000 < 0 ? 1 : 0);
        const int millisecond = static_cast<int>(wall - second * 1000);
        ++run.events;
        if (detector.assign(clockTextAt(second))) {
            ++run.ticks;
            run.shown.push_back(clockTextAt(second));
            run.offPhase += millisecond != tick::eventLead;
        }
        const int delay = tick::nextEventDelay(millisecond);
        run.longestWait = std::max<long long>(run.longestWait, delay);
        next = monotonic + delay;
    }
    return run;
}

constexpr long long kHour = 3'600'000;
constexpr long long kTen = 10 * kHour + 437; // 10:00:00.437

// One tick per change of the wall-clock text and one per second: a set clock counts one second, never an
// hour and never back; seconds the process missed are not made up; the strip neither freezes for the
// hour a clock was set back nor catches up in a burst when it was set forward.
TEST(LongRun, DisturbedClocksCountOneSecondPerChange) {
    const Disturbance rows[] = {
        {"nothing", 0, 0, false, 61},
        {"set back an hour", -kHour, 0, true, 62},
        {"set forward an hour", kHour, 0, true, 62},
        {"set back twelve hours", -12 * kHour, 0, true, 62},
        {"set forward 23 hours", 23 * kHour, 0, true, 62},
        {"set back a second", -1000, 0, true, 62},
        // The same second again, and the minute ends 0.6 s short of its last change.
        {"set back 0.6 s", -600, 0, true, 60},
        {"set forward past midnight", 14 * kHour, 0, true, 62},
        {"set back across midnight", -(10 * kHour + 1'800'000), 0, true, 62},
        {"set forward a day less a second", 24 * kHour - 1000, 0, true, 62},
        {"set back, the system cannot tell", -kHour, 0, false, 61},
        {"zone five and a half hours east", 5 * kHour + 1'800'000, 0, false, 61},
        {"zone an hour west", -kHour, 0, false, 61},
        {"stopped for 15 s", 0, 15'000, false, 47},
        {"suspended for two hours", 2 * kHour, 0, true, 62},
        {"suspended, the system cannot tell", 2 * kHour, 0, false, 61},
    };
    for (const Disturbance& d : rows) {
        SCOPED_TRACE(d.name);
        const MinuteRun run = runMinute(kTen, d);
        EXPECT_EQ(run.ticks, d.ticks);
        // Once a second, one more after a step the system reported; no burst.
        EXPECT_LE(run.events, d.ticks + 1);
        // No freeze: never more than a second and a millisecond between two events.
        EXPECT_LE(run.longestWait, 1000 + tick::eventLead);
        // Back on the second at once: off it only the first event of the load and the one of the step.
        EXPECT_LE(run.offPhase, 2);
    }
}

TEST(LongRun, TheDaysWrapIsOneSecondLikeAnyOther) {
    const MinuteRun run = runMinute(23 * kHour + 59 * 60'000 + 30'437, {"nothing", 0, 0, false, 61});
    ASSERT_EQ(run.ticks, 61);
    EXPECT_EQ(run.shown.front(), "23:59:30");
    EXPECT_EQ(run.shown[29], "23:59:59");
    EXPECT_EQ(run.shown[30], "00:00:00");
    EXPECT_EQ(run.shown.back(), "00:00:30");
    EXPECT_EQ(run.offPhase, 1); // the first event of the load only
}

} // namespace
