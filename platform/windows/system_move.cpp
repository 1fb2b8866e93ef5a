#include "platform/platform.h"

namespace platform {

// Windows' move mode keeps the pointer where it finds it when the mode starts, past the drag distance,
// so the window would trail the pointer by that distance; under Wine the mode's moves also hand the
// window to the X window manager halfway through. Qt's own moves follow the pointer exactly.
bool startSystemMove(QWidget&) {
    return false;
}

} // namespace platform
