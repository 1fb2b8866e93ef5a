#pragma once

#include <functional>

class QObject;

namespace platform {

// Calls `set` from the event loop whenever the system's real-time clock is set (by hand, by a time
// service, or moved on after a suspend), for as long as `owner` lives. Where the system cannot tell,
// nothing is called.
void watchClockSets(QObject& owner, std::function<void()> set);

} // namespace platform
