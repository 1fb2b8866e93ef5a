/*
 * Stops the timers first so that none fires into a window that is only waiting to be deleted.
 */
#include "controls/window_slot.h"

#include <QTimer>

void retireWindow(QWidget& window) {
    for (QTimer* timer : window.findChildren<QTimer*>())
        timer->stop();
    window.hide();
    window.deleteLater();
}
