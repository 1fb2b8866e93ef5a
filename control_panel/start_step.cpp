/*
 * Turns the typed minutes into the start button's results: the shown text, the text to store, the
 * count in seconds, the 16-bit preset and the strip layout. Each step runs under resumeNext, so a
 * step that fails leaves its field as line-initialised: the previous count and preset, or no
 * stored text or layout.
 */
#include "control_panel/start_step.h"

#include "core/conversions.h"
#include "core/runtime_error.h"
#include "settings/setting_rules.h"

#include <cmath>

namespace start_step {

Result plan(std::string_view minutesText, double previousCount, std::int16_t previousPreset) {
    Result result{std::string(minutesText), std::nullopt, previousCount, previousPreset, std::nullopt};
    // Only the value 0 is replaced; anything else, a negative number included, stays as typed.
    resumeNext([&] {
        if (conv::numberOfText(result.minutesText) == 0)
            result.minutesText = setting_rules::standInText(setting_rules::time);
    });
    resumeNext([&] { result.storedTime = setting_rules::minutesStored(result.minutesText); });
    resumeNext([&] {
        // A product beyond the double range becomes infinite; it is turned into an overflow, so
        // the count keeps its previous value.
        const double seconds = conv::numberOfText(result.minutesText) * 60;
        if (!std::isfinite(seconds))
            throw RuntimeError::overflow();
        result.countSeconds = seconds;
    });
    // Derived from the count as it now stands, so a count kept from before yields its preset
    // again.
    resumeNext([&] { result.presetSeconds = conv::wholeNumber(result.countSeconds); });
    resumeNext([&] { result.layout = strip_layout::forMinutes(conv::numberOfText(result.minutesText)); });
    return result;
}

} // namespace start_step
