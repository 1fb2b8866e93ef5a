/*
 * Pins down the conversions with table-driven GoogleTest cases: numberOfText reading decimal text
 * with a D or E exponent and &H or &O patterns, the half-to-even rounding into 16 and 32 bits,
 * checked 16-bit addition, and the 7- and 15-digit texts of singles and doubles. Each row runs
 * under SCOPED_TRACE so a failure names its input, and expected errors are caught by errorNumberOf
 * and compared with RuntimeError::Overflow. A last fixture repeats a few conversions under a
 * locale whose decimal point is a comma.
 */
#include "core/conversions.h"
#include "core/runtime_error.h"
#include "error_number.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

struct TextCase {
    std::string text;
    double expected;
};

TEST(NumberOfText, ReadsDecimalNumbers) {
    // Rows show the reading rules: blanks, tabs and line feeds are skipped anywhere, even between
    // digits ("1 2" is 12); a sign counts only before the digits; reading stops at the first other
    // character and keeps what came before ("45abc" is 45, "1,5" is 1, "1.2.3" is 1.2); D is an
    // exponent like E; an exponent without digits is dropped ("1E+" is 1) and one cut by a point
    // keeps its whole part ("3E2.5" is 300); a value too small for a double becomes 0, not an
    // error.
    const std::vector<TextCase> cases = {
        {"", 0},
        {"abc", 0},
        {"45abc", 45},
        {"-", 0},
        {"+-5", 0},
        {"--5", 0},
        {".", 0},
        {"+7", 7},
        {"-12", -12},
        {"1 2", 12},
        {" - 5", -5},
        {"\t1\n2 ", 12},
        {"1\r2", 1}, // only blanks, tabs and line feeds are skipped
        {".5", 0.5},
        {"-.5", -0.5},
        {"5.", 5},
        {"1.2.3", 1.2},
        {"1,5", 1},
        {"1D3", 1000},
        {"1d3", 1000},
        {"2.5e-1", 0.25},
        {"2.5E+2", 250},
        {"1 e 2", 100},
        {"1E", 1},
        {"1E+", 1},
        {"1D-x", 1},
        {"3E2.5", 300},
        {"1E2E3", 100},
        {"0.000E999999", 0},
        {"1E-400", 0},
        {"-1E-400", 0},
        {"12\xE2\x82\xAC", 12},
        {"\xE2\x82\xAC"
         "12",
         0},
        // Must be the correctly rounded double, not an accumulation of digits.
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"0.1", 0.1},
        {"2.2250738585072014E-308", 2.2250738585072014e-308},
        // The text of the smallest subnormal reads back as that number, not as 0.
        {"4.94065645841247E-324", std::numeric_limits<double>::denorm_min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_EQ(conv::numberOfText(c.text), c.expected);
    }
}

TEST(NumberOfText, ReadsLongDigitStrings) {
    // The digit count is not capped: 300 zeros cancelled by E-300 give exactly 1, and leading
    // zeros, in decimal or after &H, add nothing however many there are.
    const std::vector<TextCase> cases = {
        {"1" + std::string(300, '0') + "E-300", 1},
        // Many digits behind the point and a large exponent that brings the value back to 1.
        {"0." + std::string(399, '0') + "1E400", 1},
        {"0." + std::string(400, '0') + "1", 0},
        {std::string(500, '0') + "7", 7},
        {"&H" + std::string(40, '0') + "FF", 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text of " + std::to_string(c.text.size()) + " characters");
        EXPECT_EQ(conv::numberOfText(c.text), c.expected);
    }
}

// Up to 16 bits a pattern is taken as a signed 16-bit value (&HFFFF is -1, &H8000 is -32768); past
// that, up to 32 bits, as a signed 32-bit value (&H10000 stays 65536, &H80000000 is -2147483648).
// Blanks are skipped, reading stops at a digit outside the base ("&O78" is 7), and a pattern with
// no digit, another letter or a sign gives 0.
TEST(NumberOfText, ReadsHexadecimalAndOctalPatterns) {
    const std::vector<TextCase> cases = {
        {"&HFFFF", -1},
        {"&h7fff", 32767},
        {"&H8000", -32768},
        {"&O177777", -1},
        {"&o17", 15},
        {"&H10000", 65536},
        {"&O200000", 65536},
        {"&H7FFFFFFF", 2147483647},
        {"&H80000000", -2147483648.0},
        {"&HFFFFFFFF", -1},
        {"&O37777777777", -1},
        {"& H F F", 255},
        {"&HFFG", 255},
        {"&O78", 7},
        {"&", 0},
        {"&X1", 0},
        {"&12", 0},
        {"&H", 0},
        {"&HG", 0},
        {"&O8", 0},
        {"&H-1", 0},
        {"-&H1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_EQ(conv::numberOfText(c.text), c.expected);
    }
}

TEST(NumberOfText, ThrowsOverflowBeyondTheRange) {
    // Both the double range and the 32-bit limit of the patterns apply: &H100000000 and
    // &O40000000000 are each 2^32.
    const std::vector<std::string> texts = {
        "1E400",
        "-1E400",
        "1.8E308",
        // The text of the largest double: rounded to 15 digits it lies just beyond the range.
        "1.79769313486232E+308",
        "1D99999999999999999999999",
        std::string(400, '9'),
        "&H100000000",
        "&O40000000000",
        // Would wrap a 64-bit accumulator back to a small value.
        "&H10000000000000000FF",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE("text \"" + text.substr(0, 40) + "\"");
        EXPECT_EQ(errorNumberOf([&] { (void)conv::numberOfText(text); }), RuntimeError::Overflow);
    }
}

TEST(WholeNumber, RoundsHalvesToEven) {
    struct Case {
        double value;
        std::int16_t expected;
    };
    // Exact halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4; -32768.5 rounds to
    // the even -32768 and stays in range.
    const std::vector<Case> cases = {
        {0.5, 0},           {1.5, 2},
        {2.5, 2},           {3.5, 4},
        {-0.5, 0},          {-1.5, -2},
        {-2.5, -2},         {0.49999999999999994, 0}, // adding 0.5 and flooring would give 1
        {2.7, 3},           {-2.7, -3},
        {32767.4, 32767},   {-32768.5, -32768},
        {-32768.4, -32768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("value " + std::to_string(c.value));
        EXPECT_EQ(conv::wholeNumber(c.value), c.expected);
    }
}

TEST(WholeNumber, ThrowsOverflowOutsideTheRange) {
    // 32767.5 rounds to 32768 and -32768.6 to -32769, both past 16 bits; infinities and NaN have
    // no whole value and are overflows too.
    const std::vector<double> values = {
        32767.5,
        32768,
        -32768.6,
        -32769.5,
        1e10,
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
    };
    for (const double value : values) {
        SCOPED_TRACE("value " + std::to_string(value));
        EXPECT_EQ(errorNumberOf([&] { (void)conv::wholeNumber(value); }), RuntimeError::Overflow);
    }
}

// The same rounding into 32 bits, for places beyond what 16 bits hold.
TEST(LongWholeNumber, RoundsHalvesToEvenWithinThirtyTwoBits) {
    // 2147483646.5 goes to the even 2147483646 and -2147483648.5 to the even -2147483648, the
    // lowest 32-bit value.
    const std::pair<double, std::int32_t> rows[] = {{32768, 32768},
                                                    {40000.5, 40000},
                                                    {40001.5, 40002},
                                                    {-32769, -32769},
                                                    {2147483647, 2147483647},
                                                    {2147483646.5, 2147483646},
                                                    {-2147483648.5, -2147483648}};
    for (const auto& [value, expected] : rows) {
        SCOPED_TRACE("value " + std::to_string(value));
        EXPECT_EQ(conv::longWholeNumber(value), expected);
    }
    // 2147483647.5 rounds to the even 2147483648, one past the 32-bit range.
    for (const double value :
         {2147483647.5, 2147483648.0, -2147483648.6, 1e300, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE("value " + std::to_string(value));
        EXPECT_EQ(errorNumberOf([&] { (void)conv::longWholeNumber(value); }), RuntimeError::Overflow);
    }
}

TEST(AddWhole, AddsWithinTheRangeAndThrowsOutside) {
    struct Case {
        std::int16_t a;
        std::int16_t b;
        int expected; // 0 with overflow set when the sum leaves the range
        bool overflow;
    };
    // The sum is checked against the 16-bit range, -32768 to 32767; expected is not read in the
    // overflow rows.
    const std::vector<Case> cases = {
        {2, 3, 5, false},           {32767, 0, 32767, false},
        {32767, -32768, -1, false}, {-32767, -1, -32768, false},
        {32767, 1, 0, true},        {-32768, -1, 0, true},
        {32767, 32767, 0, true},    {-32768, -32768, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " + " + std::to_string(c.b));
        if (c.overflow) {
            EXPECT_EQ(errorNumberOf([&] { (void)conv::addWhole(c.a, c.b); }), RuntimeError::Overflow);
        } else {
            EXPECT_EQ(conv::addWhole(c.a, c.b), c.expected);
        }
    }
}

struct FormatCase {
    double value;
    std::string expected;
};

// FLT_MAX held as a double, so adding 2^102 or 2^103 to it is exact before any rounding to a
// single.
constexpr double kLargestSingle = std::numeric_limits<float>::max();

TEST(TextOfSingle, WritesAtMostSevenDigits) {
    // Seven significant digits of the value once rounded to a single: 16777217 becomes 16777216
    // and 0.1 + 0.2 becomes 0.3. The exponent form starts at 8 digits before the point or below
    // 0.0001, with at least two exponent digits and no trailing zeros. Singles near the largest
    // are 2^104 apart, so adding 2^102, a quarter step, rounds back to the largest single.
    const std::vector<FormatCase> cases = {
        {12345678, "1.234568E+07"},
        {1234567, "1234567"},
        {9999999.6, "1E+07"},
        {16777217, "1.677722E+07"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},
        {7245.5, "7245.5"},
        {4000, "4000"},
        {30, "30"},
        {12.5, "12.5"},
        {0.5, "0.5"},
        {-0.25, "-0.25"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {1.0000001, "1"},
        {1e38, "1E+38"},
        {0.0, "0"},
        {-0.0, "0"},
        {-1e-50, "0"}, // becomes -0 as a single
        {kLargestSingle, "3.402823E+38"},
        {kLargestSingle + 0x1p102, "3.402823E+38"}, // still rounds down to the largest single
        {-kLargestSingle, "-3.402823E+38"},
        {-(kLargestSingle + 0x1p102), "-3.402823E+38"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("expected " + c.expected);
        EXPECT_EQ(conv::textOfSingle(c.value), c.expected);
    }
}

TEST(TextOfSingle, ThrowsOverflowWhenNotASingle) {
    // Adding 2^103 is exactly half a step past the largest single, whose last bit is odd, so the
    // tie rounds up to infinity and overflows.
    const std::vector<double> values = {
        1e39,
        -1e39,
        kLargestSingle + 0x1p103,
        -(kLargestSingle + 0x1p103),
        std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
    };
    for (const double value : values) {
        SCOPED_TRACE("value " + std::to_string(value));
        EXPECT_EQ(errorNumberOf([&] { (void)conv::textOfSingle(value); }), RuntimeError::Overflow);
    }
}

TEST(TextOfDouble, WritesAtMostFifteenDigits) {
    // Fifteen significant digits under the same rules; 999999999999999.9 rounds up to sixteen
    // digits and so takes the exponent form, and the largest double and the smallest subnormal
    // still keep 15 digits.
    const std::vector<FormatCase> cases = {
        {1e15, "1E+15"},
        {123456789012345, "123456789012345"},
        {999999999999999.9, "1E+15"},
        {0.1 + 0.2, "0.3"},
        {546.125, "546.125"},
        {-1234.5, "-1234.5"},
        {1e100, "1E+100"},
        {1e-100, "1E-100"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {30, "30"},
        {-0.0, "0"},
        {std::numeric_limits<double>::max(), "1.79769313486232E+308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("expected " + c.expected);
        EXPECT_EQ(conv::textOfDouble(c.value), c.expected);
    }
}

TEST(TextOfDouble, ThrowsOverflowWhenNotFinite) {
    const std::vector<double> values = {
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
    };
    for (const double value : values) {
        SCOPED_TRACE("value " + std::to_string(value));
        EXPECT_EQ(errorNumberOf([&] { (void)conv::textOfDouble(value); }), RuntimeError::Overflow);
    }
}

TEST(TextOfWhole, WritesTheDigits) {
    const std::vector<std::pair<std::int16_t, std::string>> cases = {
        {0, "0"}, {7, "7"}, {-5, "-5"}, {32767, "32767"}, {-32768, "-32768"},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE("expected " + expected);
        EXPECT_EQ(conv::textOfWhole(value), expected);
    }
}

// The program adopts the user's locale at start; a comma decimal point there must change nothing.
class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        // setlocale's returned text may be overwritten by a later call, so it is copied before any
        // locale is changed; the names are then tried in turn and the first accepted one that
        // really uses a comma is kept.
        previous_ = std::setlocale(LC_ALL, nullptr);
        // glibc's names first, then the name Microsoft's C runtime knows (Wine also takes "de_DE").
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8",
                                 "nl_NL.UTF-8", "de_DE", "German_Germany.1252"}) {
            if (std::setlocale(LC_ALL, name) != nullptr &&
                std::string(std::localeconv()->decimal_point) == ",") {
                return;
            }
        }
        // When none fits, the old locale is put back before skipping; otherwise TearDown puts it
        // back after the test.
        std::setlocale(LC_ALL, previous_.c_str());
        GTEST_SKIP() << "no locale with a comma decimal point is installed";
    }

    void TearDown() override { std::setlocale(LC_ALL, previous_.c_str()); }

private:
    std::string previous_;
};

TEST_F(CommaLocale, ConvertsWithTheFullStopOnly) {
    EXPECT_EQ(conv::numberOfText("1.5"), 1.5);
    // The comma still ends a number here, and written numbers keep the full stop and the E
    // exponent form.
    EXPECT_EQ(conv::numberOfText("1,5"), 1);
    EXPECT_EQ(conv::textOfSingle(12.5), "12.5");
    EXPECT_EQ(conv::textOfDouble(546.125), "546.125");
    EXPECT_EQ(conv::textOfDouble(1.5e20), "1.5E+20");
}

} // namespace
