#include "platform/platform.h"

#include <windows.h>

namespace platform {

void markRunning() {
    // Never owned, so that any number of copies share it; the handle is closed by Windows when the
    // process ends, and the mutex goes with the last copy. The installer (cmake/windows_package.cmake)
    // looks for this name.
    static const HANDLE mark = CreateMutexW(nullptr, FALSE, L"Local\\com.quorvy.talvex.running");
    static_cast<void>(mark);
}

} // namespace platform
