#pragma once

#include "core/handler_guard.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>

// Takes a window out of use at once (hidden, its timers stopped) and deletes it once control is back in
// the event loop: the window may be unloading itself from one of its own handlers.
void retireWindow(QWidget& window);

// One process-wide instance of a window. Using it loads the window when it is not loaded: the widget and
// its controls are built with their design values, the slot's owner connects it to the rest of the
// program, then its load handler runs. Loading does not show it.
template <class Window> class WindowSlot final {
public:
    explicit WindowSlot(std::function<void(Window&)> connect = {}) : connect_(std::move(connect)) {}

    Window& get() {
        if (!window_) {
            window_ = new Window;
            Window& loaded = *window_;
            if (connect_)
                connect_(loaded);
            unhandled([&] { loaded.Form_Load(); });
        }
        return *window_;
    }

    bool isLoaded() const { return !window_.isNull(); }

    // Destroys the window; the next use builds a fresh one. Runs no unload handler.
    void unload() {
        if (Window* window = window_.data()) {
            window_.clear();
            retireWindow(*window);
        }
    }

private:
    std::function<void(Window&)> connect_;
    QPointer<Window> window_;
};
