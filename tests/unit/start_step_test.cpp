/*
 * Checks the plan made when a countdown starts from typed minutes. plan takes the typed text, the
 * previous count and the previous preset, and returns the text left in the box, the minutes to
 * store, the count in seconds, the preset and the strip layout. Storing and layout are optional,
 * absent when the minutes cannot be read.
 */
#include "control_panel/start_step.h"

#include "named_rows.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using strip_layout::compact;
using strip_layout::wide;

// The expected parts of the plan for one typed text.
struct StartRow {
    const char* name;
    const char* typed;
    const char* minutesText;
    const char* storedTime;
    double count;
    std::int16_t preset;
    strip_layout::Layout layout;
};

using named_rows::PrintTo;

// The previous count and preset are 77 and 9, so a row shows when a step keeps them.
class StartStep : public testing::TestWithParam<StartRow> {};

// Every row here reads as minutes, so both optionals must hold a value before their contents are
// compared.
TEST_P(StartStep, SetsTheCountdownFromTheMinutes) {
    const StartRow& row = GetParam();
    const start_step::Result result = start_step::plan(row.typed, 77, 9);
    EXPECT_EQ(result.minutesText, row.minutesText);
    ASSERT_TRUE(result.storedTime.has_value());
    EXPECT_EQ(*result.storedTime, row.storedTime);
    EXPECT_DOUBLE_EQ(result.countSeconds, row.count);
    EXPECT_EQ(result.presetSeconds, row.preset);
    ASSERT_TRUE(result.layout.has_value());
    EXPECT_EQ(*result.layout, row.layout);
}

// The count is minutes times 60; 60.5 minutes is still compact and 61 is wide. The preset keeps
// its old 9 when the seconds do not fit 16 bits: 546.125 minutes are 32767.5 s, which rounds past
// 32767. Fractions round half to even: 0.6 gives 1, 1.5 gives 2, 4.5 gives 4.
INSTANTIATE_TEST_SUITE_P(
    Minutes, StartStep,
    testing::Values(StartRow{"EmptyMeansThirty", "", "30", "30", 1800, 1800, compact},
                    StartRow{"BlankMeansThirty", "   ", "30", "30", 1800, 1800, compact},
                    StartRow{"ZeroMeansThirty", "0", "30", "30", 1800, 1800, compact},
                    StartRow{"NoNumberMeansThirty", "x", "30", "30", 1800, 1800, compact},
                    StartRow{"TrailingLettersKeptInTheBox", "45abc", "45abc", "45", 2700, 2700, compact},
                    StartRow{"HalfAMinute", "0.5", "0.5", "0.5", 30, 30, compact},
                    StartRow{"NegativeAccepted", "-5", "-5", "-5", -300, -300, compact},
                    StartRow{"SixtyIsStillCompact", "60", "60", "60", 3600, 3600, compact},
                    StartRow{"SixtyAndAHalfIsCompact", "60.5", "60.5", "60.5", 3630, 3630, compact},
                    StartRow{"SixtyOneIsWide", "61", "61", "61", 3660, 3660, wide},
                    StartRow{"PresetBeyond16BitsKeepsTheOldOne", "600", "600", "600", 36000, 9, wide},
                    StartRow{"FirstMinutesBeyond16Bits", "546.125", "546.125", "546.125", 32767.5, 9, wide},
                    StartRow{"FractionalSecondRoundsUp", "0.01", "0.01", "0.01", 0.6, 1, compact},
                    StartRow{"HalfSecondRoundsToEvenUp", "0.025", "0.025", "0.025", 1.5, 2, compact},
                    StartRow{"HalfSecondRoundsToEvenDown", "0.075", "0.075", "0.075", 4.5, 4, compact}),
    [](const testing::TestParamInfo<StartRow>& info) { return info.param.name; });

// The count stays 77, but the preset takes that 77 rather than keeping 9; the stored text is
// rewritten in exponent form.
TEST(StartStepLimits, MinutesBeyondTheDoubleRangeKeepTheCount) {
    // 1E307 minutes are a finite number, but not in seconds.
    const start_step::Result result = start_step::plan("1E307", 77, 9);
    EXPECT_EQ(result.minutesText, "1E307");
    EXPECT_EQ(result.storedTime, "1E+307");
    EXPECT_DOUBLE_EQ(result.countSeconds, 77);
    EXPECT_EQ(result.presetSeconds, 77);
    EXPECT_EQ(result.layout, wide);
}

// With no readable number, nothing is stored and no layout is chosen, while the preset still takes
// the old count of 77.
TEST(StartStepLimits, UnreadableMinutesSkipEveryStepThatNeedsThem) {
    const start_step::Result result = start_step::plan("1E400", 77, 9);
    EXPECT_EQ(result.minutesText, "1E400");
    EXPECT_FALSE(result.storedTime.has_value());
    EXPECT_DOUBLE_EQ(result.countSeconds, 77);
    EXPECT_EQ(result.presetSeconds, 77);
    EXPECT_FALSE(result.layout.has_value());
}

} // namespace
