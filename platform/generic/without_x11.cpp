#include "platform/window_policy.h"

// Windows and macOS: no X server to ask, and their window systems honour Qt's window flags alone.
namespace platform {

WindowPolicy* x11Policy() {
    return nullptr;
}

bool x11ServerReachable() {
    return false;
}

} // namespace platform
