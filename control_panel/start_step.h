#pragma once

#include "core/strip_layout.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What pressing the start button does with the minutes typed into the panel.
namespace start_step {

struct Result {
    std::string minutesText;               // the minutes box's text afterwards
    std::optional<std::string> storedTime; // the text written to "time", if it could be formed
    double countSeconds;
    std::int16_t presetSeconds;
    std::optional<strip_layout::Layout> layout; // none when the minutes cannot be read
};

// Each step that fails is skipped and the next one runs: minutes beyond 16 bits of seconds keep the
// previous preset, minutes beyond the double range keep the previous count.
Result plan(std::string_view minutesText, double previousCount, std::int16_t previousPreset);

} // namespace start_step
