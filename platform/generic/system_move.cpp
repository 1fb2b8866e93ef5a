#include "platform/platform.h"

#include <QWidget>
#include <QWindow>

namespace platform {

bool startSystemMove(QWidget& window) {
    // Nothing moves a window that the window manager does not manage.
    if (window.windowFlags().testFlag(Qt::X11BypassWindowManagerHint))
        return false;
    QWindow* handle = window.windowHandle();
    return handle && handle->startSystemMove();
}

} // namespace platform
