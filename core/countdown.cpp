/*
 * Defines the shared countdown values and the reset that copies the preset into the count.
 */
#include "core/countdown.h"

namespace Module1 {

double CountSeconds = 0;
std::int16_t PresetSeconds = 0;

void resetToPreset() {
    CountSeconds = PresetSeconds;
}

} // namespace Module1
