/*
 * Checks where the timer strip may stand, with windows and screens given in twips at 15 per pixel
 * (1920 pixels are 28800). Each screen carries its full bounds and then its usable part. reachable
 * judges a window against the usable parts; onPrimary measures a corner place from the primary
 * screen; fallbackFor uses both to move a lost window; hasStoredPlace and storedPlace turn saved
 * setting texts into a place. Table rows are printed by name through named_rows::PrintTo.
 */
#include "timer_window/placement.h"

#include "named_rows.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace {

using placement::Area;
using placement::Place;
using placement::Screen;

// A laptop and a projector, 1920 by 1080 pixels each, in twips. The laptop is the primary screen and
// stands right of the projector; a 32-pixel panel takes its top.
constexpr Screen laptop{{28800, 0, 28800, 16200}, {28800, 480, 28800, 15720}};
// Bounds and usable part are the same, as the projector has no panel; it spans 0 to 28800 and
// meets the laptop edge to edge.
constexpr Screen projector{{0, 0, 28800, 16200}, {0, 0, 28800, 16200}};
const std::vector<Screen> desk{laptop, projector};

// The compact strip: 96 by 38 pixels.
constexpr double stripWidth = 1440;
// 1440 by 570 twips is 96 by 38 pixels at 15 twips per pixel.
constexpr double stripHeight = 570;

// One place for the compact strip and whether reachable should accept it.
struct ReachRow {
    const char* name;
    double left, top;
    bool reachable;
};

using named_rows::PrintTo;

class Reach : public testing::TestWithParam<ReachRow> {};

TEST_P(Reach, AGrabbablePartMustLieInAScreensUsablePart) {
    const ReachRow& row = GetParam();
    EXPECT_EQ(placement::reachable({row.left, row.top, stripWidth, stripHeight}, desk), row.reachable);
}

// The edge rows bracket 20 pixels on a screen. The laptop's usable part ends at 57600, so a left
// of 57300 leaves 300 twips (20 pixels) while 57315 leaves 285 (19). A left of -1140 leaves 300
// twips of the strip on the projector, and -1425 leaves 15. A top of -270 leaves 300 twips below
// 0. The panel row at -75 ends at 495, only 15 twips past the panel's 480.
INSTANTIATE_TEST_SUITE_P(
    Places, Reach,
    testing::Values(ReachRow{"OnTheLaptop", 33000, 3000, true}, ReachRow{"OnTheProjector", 4000, 0, true},
                    ReachRow{"TwentyPixelsOnTheLaptopsRightEdge", 57300, 3000, true},
                    ReachRow{"NineteenPixelsOnTheLaptopsRightEdge", 57315, 3000, false},
                    ReachRow{"TwentyPixelsOnTheProjectorsLeftEdge", -1140, 3000, true},
                    ReachRow{"OnePixelOnTheProjectorsLeftEdge", -1425, 3000, false},
                    ReachRow{"TwentyPixelsBelowTheTopOfTheProjector", 4000, -270, true},
                    ReachRow{"NineteenPixelsBelowTheTopOfTheProjector", 4000, -285, false},
                    ReachRow{"UnderTheLaptopsPanelAlmostWholly", 33000, -75, false},
                    ReachRow{"JustBelowTheLaptopsPanel", 33000, 480, true},
                    ReachRow{"BelowBothScreens", 4000, 16200, false},
                    ReachRow{"FarAway", 1e300, -1e300, false}),
    [](const testing::TestParamInfo<ReachRow>& info) { return info.param.name; });

// A 150-twip window is 10 pixels, smaller than 20: at a left of -75, half of it lies outside and
// it fails.
TEST(Reach, AWindowSmallerThanTheGrabbableSquareNeedsOnlyToBeWhollyInside) {
    EXPECT_TRUE(placement::reachable({100, 100, 150, 150}, desk));
    EXPECT_FALSE(placement::reachable({-75, 100, 150, 150}, desk));
}

TEST(Reach, NoScreenLeavesNothingReachable) {
    EXPECT_FALSE(placement::reachable({4000, 0, stripWidth, stripHeight}, {}));
}

// fromCorner is a place measured from a screen's top-left corner; expected is where onPrimary puts
// the strip on the desk.
struct PrimaryRow {
    const char* name;
    Screen primary;
    Place fromCorner;
    Place expected;
};

class OnPrimary : public testing::TestWithParam<PrimaryRow> {};

TEST_P(OnPrimary, MeasuresFromThePrimarysCornerAndKeepsTheWindowReachable) {
    const PrimaryRow& row = GetParam();
    EXPECT_EQ(placement::onPrimary(row.fromCorner, stripWidth, stripHeight, row.primary), row.expected);
}

// A primary screen of 200 by 150 pixels, too narrow for the default place.
constexpr Screen tiny{{0, 0, 3000, 2250}, {0, 0, 3000, 2250}};

// The laptop rows add its left of 28800, so 4200 becomes 33000. The fallback's top of 0 goes below
// the 480-twip panel. On tiny, 1560 plus the 1440-wide strip ends exactly at the right edge, 3000.
INSTANTIATE_TEST_SUITE_P(
    Screens, OnPrimary,
    testing::Values(
        PrimaryRow{"DesignPlaceOnAPrimaryAtTheOrigin", projector, placement::designPlace, {4200, 2460}},
        PrimaryRow{"DesignPlaceOnAPrimaryRightOfTheProjector", laptop, placement::designPlace, {33000, 2460}},
        PrimaryRow{"FallbackAtTheOrigin", projector, placement::fallbackPlace, {4000, 0}},
        PrimaryRow{"FallbackPushedBelowThePanel", laptop, placement::fallbackPlace, {32800, 480}},
        PrimaryRow{"FallbackOnAScreenTooNarrowForIt", tiny, placement::fallbackPlace, {1560, 0}}),
    [](const testing::TestParamInfo<PrimaryRow>& info) { return info.param.name; });

// A place is returned only when the window is out of reach; otherwise, and with an empty screen
// list, the result is std::nullopt.
TEST(FallbackFor, OnlyAWindowNobodyCouldReachMovesToThePrimary) {
    // Left where an unplugged monitor was, right of the laptop.
    EXPECT_EQ(placement::fallbackFor({60000, 3000, stripWidth, stripHeight}, desk), Place(32800, 480));
    EXPECT_EQ(placement::fallbackFor({4000, 3000, stripWidth, stripHeight}, desk), std::nullopt);
    // With the projector gone, its place is lost too.
    const Screen laptopAlone[] = {laptop};
    EXPECT_EQ(placement::fallbackFor({4000, 3000, stripWidth, stripHeight}, laptopAlone), Place(32800, 480));
    // Nothing to judge by: the window stays.
    EXPECT_EQ(placement::fallbackFor({60000, 3000, stripWidth, stripHeight}, {}), std::nullopt);
}

// left and top are the texts as stored; place is what storedPlace makes of them.
struct StoredRow {
    const char* name;
    const char* left;
    const char* top;
    bool stored;
    Place place;
};

class Stored : public testing::TestWithParam<StoredRow> {};

TEST_P(Stored, ReadsThePlaceAsTheStartOfACountdownDoes) {
    const StoredRow& row = GetParam();
    EXPECT_EQ(placement::hasStoredPlace(row.left, row.top), row.stored);
    EXPECT_EQ(placement::storedPlace(row.left, row.top), row.place);
}

// A missing or zero left falls back to 4000, and a missing top falls back to 0. Top rounds halves
// to even, so 7245.5 gives 7246. A top past 32 bits, or a left past the double range, reads as 0
// here, and there is no error. Texts that are not numbers still count as stored.
INSTANTIATE_TEST_SUITE_P(
    Texts, Stored,
    testing::Values(StoredRow{"NothingStored", "", "", false, {4000, 0}},
                    StoredRow{"AsWritten", "7245", "3600", true, {7245, 3600}},
                    StoredRow{"LeftZeroMeans4000", "0", "3600", true, {4000, 3600}},
                    StoredRow{"OnlyTopStored", "", "3600", true, {4000, 3600}},
                    StoredRow{"TopHalfGoesToEven", "7245.5", "7245.5", true, {7245.5, 7246}},
                    StoredRow{"TopBeyondSixteenBits", "33000", "40000", true, {33000, 40000}},
                    StoredRow{"TopBeyondThirtyTwoBitsCountsAsZero", "7245", "1E10", true, {7245, 0}},
                    StoredRow{"LeftBeyondEveryNumberCountsAsZero", "1E400", "3600", true, {0, 3600}},
                    StoredRow{"NotNumbers", "abc", "xyz", true, {4000, 0}}),
    [](const testing::TestParamInfo<StoredRow>& info) { return info.param.name; });

} // namespace
