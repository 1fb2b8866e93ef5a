#include "platform/clock_sets.h"

// Systems without a word for a set clock: nothing is called.
namespace platform {

void watchClockSets(QObject&, std::function<void()>) {}

} // namespace platform
