#include "platform/window_policy.h"

#include <QWidget>

namespace platform {

namespace {

class GenericPolicy final : public WindowPolicy {
public:
    void makeTopmost(QWidget& window) override {
        if (!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            addFlags(window, Qt::WindowStaysOnTopHint);
    }

    void showInFront(QWidget& window) override {
        window.show();
        window.raise();
        window.activateWindow();
    }

    void skipTaskbar(QWidget& window) override {
        // A tool window has no taskbar button.
        if (!window.windowFlags().testFlag(Qt::Tool))
            addFlags(window, Qt::Tool);
#ifdef Q_OS_MACOS
        // A macOS tool window would otherwise vanish whenever the program is not the active one.
        window.setAttribute(Qt::WA_MacAlwaysShowToolWindow, true);
#endif
    }

    void takeNoKeyboard(QWidget&) override {}
};

} // namespace

WindowPolicy& genericPolicy() {
    static GenericPolicy policy;
    return policy;
}

} // namespace platform
