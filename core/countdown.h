#pragma once

#include <cstdint>

// The countdown both windows share, one copy in the process: the values of Module1 that every window
// reads and writes, kept at the bottom so that the windows need nothing above them to reach it.
namespace Module1 {

// Seconds of countdown left; below 0, seconds of overtime. It starts empty, and empty counts as 0
// everywhere, so 0 stands for it. A double keeps whole counts exact far beyond any talk.
extern double CountSeconds;

// The length of the current countdown in seconds, as the three resets restore it.
extern std::int16_t PresetSeconds;

// The three resets (a click on the timer, the menu's 刷新): the count starts again from the preset.
// Nothing is redrawn; the next second shows it.
void resetToPreset();

} // namespace Module1
