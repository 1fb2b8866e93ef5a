#pragma once

// The timer window's two layouts: minutes and seconds only under 61 minutes, hours too from 61 on. The
// panel chooses one and the strip applies it, so it lies below both windows.
namespace strip_layout {

struct Layout {
    double stripLeft;  // twips; the compact strip slides left so the minutes stand where the hours were
    double formWidth;  // twips
    bool hoursVisible; // the two hour digits and the colon after them
    bool operator==(const Layout&) const = default;
};

inline constexpr Layout compact{-720, 1440, false};
inline constexpr Layout wide{60, 2235, true};
inline constexpr double formHeight = 570; // twips, in both layouts

// The layout for a countdown of the given minutes: exactly 60 minutes still fits the compact one.
inline Layout forMinutes(double minutes) {
    return minutes < 61 ? compact : wide;
}

} // namespace strip_layout
