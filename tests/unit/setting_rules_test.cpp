/*
 * Checks how setting texts are read back and written out: the minutes shown in the box, the
 * minutes stored at start, the strip's left and top, the written position, and the exit counter.
 * Each check runs a table of stored text against the expected value, and SCOPED_TRACE names the
 * row that fails.
 */
#include "settings/setting_rules.h"

#include "error_number.h"

#include <gtest/gtest.h>

namespace {

struct TextRow {
    const char* stored;
    const char* expected;
};

// An empty, zero, non-numeric or "0.0" text shows 30. Leading blanks are skipped and trailing
// letters dropped, leading zeros and a trailing zero are lost, and "1D2" is read with an exponent,
// as 100.
TEST(SettingRules, MinutesShownAtLoad) {
    const TextRow rows[] = {
        {"", "30"},    {"0", "30"},     {"abc", "30"}, {"  45abc", "45"}, {" 45 ", "45"}, {"12.5", "12.5"},
        {"045", "45"}, {"1.50", "1.5"}, {"-5", "-5"},  {"0.0", "30"},     {"1D2", "100"}, {"&H1E", "30"},
    };
    for (const TextRow& row : rows) {
        SCOPED_TRACE(row.stored);
        EXPECT_EQ(setting_rules::minutesShown(row.stored), row.expected);
    }
}

// Unlike minutesShown, text with no number gives "0" here, not 30, and an "e" exponent is
// expanded.
TEST(SettingRules, MinutesStoredAtStart) {
    const TextRow rows[] = {{"45abc", "45"}, {"30", "30"}, {"0.5", "0.5"}, {"546.125", "546.125"},
                            {"-5", "-5"},    {"x", "0"},   {"1e3", "1000"}};
    for (const TextRow& row : rows) {
        SCOPED_TRACE(row.stored);
        EXPECT_EQ(setting_rules::minutesStored(row.stored), row.expected);
    }
}

// Only an empty, zero or non-numeric text falls back to 4000; negative and fractional values are
// kept.
TEST(SettingRules, LeftReadBack) {
    const std::pair<const char*, double> rows[] = {{"", 4000},        {"0", 4000},        {"abc", 4000},
                                                   {"-300", -300},    {"7245.5", 7245.5}, {"4200", 4200},
                                                   {"100000", 100000}};
    for (const auto& [stored, expected] : rows) {
        SCOPED_TRACE(stored);
        EXPECT_DOUBLE_EQ(setting_rules::leftOf(stored), expected);
    }
}

// Beyond 16 bits too: a projector below a 1440-pixel laptop screen starts past 32767 twips.
TEST(SettingRules, TopReadBackRoundsHalvesToEven) {
    // Halves round to even: 7245.5 gives 7246 and 7244.5 gives 7244. Values well past 16 bits are
    // kept up to the 32-bit limit.
    const std::pair<const char*, std::int32_t> rows[] = {{"", 0},
                                                         {"0", 0},
                                                         {"abc", 0},
                                                         {"7245.5", 7246},
                                                         {"7244.5", 7244},
                                                         {"2460", 2460},
                                                         {"-300", -300},
                                                         {"32767", 32767},
                                                         {"32768", 32768},
                                                         {"40000", 40000},
                                                         {"-32769", -32769},
                                                         {"40000.5", 40000},
                                                         {"2147483647", 2147483647}};
    for (const auto& [stored, expected] : rows) {
        SCOPED_TRACE(stored);
        EXPECT_EQ(setting_rules::topOf(stored), expected);
    }
}

// topOf raises Overflow for these, whereas storedPlace in the placement tests reads the same
// "1E10" top as 0.
TEST(SettingRules, TopOutside32BitsIsAnOverflow) {
    for (const char* stored : {"2147483648", "-2147483649", "1E10", "1E400"}) {
        SCOPED_TRACE(stored);
        EXPECT_EQ(errorNumberOf([&] { setting_rules::topOf(stored); }), RuntimeError::Overflow);
    }
}

// Written as a single-precision number, with seven significant digits: 12345678 becomes
// 1.234568E+07.
TEST(SettingRules, PositionWrittenAsSingle) {
    const std::pair<double, const char*> rows[] = {
        {4200, "4200"}, {0, "0"}, {-300, "-300"}, {7245.5, "7245.5"}, {12345678, "1.234568E+07"}};
    for (const auto& [twips, expected] : rows) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(setting_rules::positionText(twips), expected);
    }
}

// The count rises by one and stops at 30. A text that is not a number, or that lies outside 16
// bits (40000, -32769, 1E400), restarts it at 1. Negative values rise toward zero: -32768 gives
// -32767.
TEST(SettingRules, ExitCounterRisesToThirtyAndNeverFails) {
    const TextRow rows[] = {
        {"", "1"},      {"0", "1"},           {"29", "30"},    {"30", "30"},    {"100", "30"},
        {"-7", "-6"},   {"abc", "1"},         {"40000", "1"},  {"32767", "30"}, {"32766", "30"},
        {"1E400", "1"}, {"-32768", "-32767"}, {"-32769", "1"}, {"2.5", "3"},    {"  5  ", "6"},
    };
    for (const TextRow& row : rows) {
        SCOPED_TRACE(row.stored);
        EXPECT_EQ(setting_rules::raisedExitCount(row.stored), row.expected);
    }
}

} // namespace
