/*
 * Gives the placement rules the desktop's screens in twips and uses them to move a window to a
 * place, or to the fallback place when no screen could reach it there. screens() feeds
 * fallbackFor, areaAt builds the window's rectangle, and placeReachably joins the two.
 */
#include "timer_window/desktop.h"

#include "controls/controls.h"
#include "core/twips.h"

#include <QGuiApplication>
#include <QScreen>

namespace desktop {

namespace {

placement::Area inTwips(const QRect& pixels) {
    return {twips::fromPixels(pixels.x()), twips::fromPixels(pixels.y()), twips::fromPixels(pixels.width()),
            twips::fromPixels(pixels.height())};
}

} // namespace

std::vector<placement::Screen> screens() {
    std::vector<placement::Screen> all;
    // The primary screen goes first because fallbackFor places on screens.front(); with no primary
    // or no screens the list may be empty, and then the place is used as given.
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        all.push_back({inTwips(primary->geometry()), inTwips(primary->availableGeometry())});
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            all.push_back({inTwips(screen->geometry()), inTwips(screen->availableGeometry())});
    }
    return all;
}

placement::Area areaAt(const TwipsWindow& window, placement::Place place, double height) {
    // Left, top and height go through pixels and back, so they are measured the way the screens'
    // areas are.
    return {twips::fromPixels(twips::toPixels(place.left)), twips::fromPixels(twips::toPixels(place.top)),
            window.Width(), twips::fromPixels(twips::toPixels(height))};
}

void placeReachably(TwipsWindow& window, placement::Place place, double height) {
    if (const auto fallback = placement::fallbackFor(areaAt(window, place, height), screens()))
        place = *fallback;
    window.setLeft(place.left);
    window.setTop(place.top);
}

} // namespace desktop
