#include "platform/sway/sway.h"
#include "platform/window_policy.h"
#include "platform/x11/xcb.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPoint>
#include <QScreen>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace platform {

namespace {

// Raises an unmanaged window whenever another top-level window is mapped or restacked. Out of the
// window manager's hands the strip is no longer pushed under a focused full-screen window, but another
// unmanaged window (some slide shows are) or a manager that restacks everything can still cover it.
// Raising never takes the keyboard focus. Raises are spaced out, so that two programs that both keep
// themselves on top take turns instead of fighting at full speed. Nothing runs between changes: every
// change of the stacking order of top-level windows brings its event.
class KeepOnTop final : public QObject {
public:
    explicit KeepOnTop(QWidget& window) : QObject(&window), window_(window) {
        pending_.setSingleShot(true);
        connect(&pending_, &QTimer::timeout, this, [this] { raise(); });
        x11::watchStacking(*this, [this](unsigned long changed) {
            if (changed != window_.internalWinId())
                raiseSoon();
        });
        // Mapped again, a window keeps its old place in the stack, under any window mapped meanwhile.
        window.installEventFilter(this);
        sinceRaise_.start();
    }

    static QString name() { return QStringLiteral("talvex-keep-on-top"); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show)
            raiseSoon();
        return false;
    }

private:
    static constexpr qint64 spacing = 250; // ms between two raises at the most

    void raiseSoon() {
        if (!pending_.isActive())
            pending_.start(std::max<qint64>(0, spacing - sinceRaise_.elapsed()));
    }

    void raise() {
        if (!window_.isVisible())
            return; // raised when it is shown again
        // An open popup menu stays in front, or the strip would cover the menu it opened; the raise waits
        // for the menu to close.
        if (QApplication::activePopupWidget()) {
            pending_.start(spacing);
            return;
        }
        window_.raise();
        // Qt sends the request with its next drawing, which may be a second away.
        x11::flush();
        sinceRaise_.restart();
    }

    QWidget& window_;
    QTimer pending_;
    QElapsedTimer sinceRaise_;
};

// Declares something of the window each time it is about to be mapped: the window manager drops the
// skip-taskbar state when the window is hidden, and Qt writes its own window types again whenever the
// window's flags change.
class DeclareOnShow final : public QObject {
public:
    DeclareOnShow(QWidget& window, void (*declare)(QWidget&)) : QObject(&window), declare_(declare) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            declare_(*static_cast<QWidget*>(watched));
        return false;
    }

private:
    void (*declare_)(QWidget&);
};

// Gives a window that was shown out of the window manager's hands back to it once it is hidden, so that
// it is an ordinary managed window the next time.
class ManagedAgainOnHide final : public QObject {
public:
    explicit ManagedAgainOnHide(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }

    static QString name() { return QStringLiteral("talvex-managed-again"); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Hide)
            return false;
        if (QWindow* handle = window_.windowHandle())
            handle->setKeyboardGrabEnabled(false);
        // Not from within the hiding itself: a flag change remakes the native window's attributes.
        QTimer::singleShot(0, this, [this] {
            if (!window_.isVisible() && window_.windowFlags().testFlag(Qt::X11BypassWindowManagerHint))
                window_.setWindowFlags(window_.windowFlags() & ~Qt::X11BypassWindowManagerHint);
        });
        return false;
    }

private:
    QWidget& window_;
};

// Makes a managed window, for as long as it is shown, a dialog of the window the presenter was working
// in. Window managers keep a full-screen window (a slide show) above the others, and some give a new
// window of another program neither the focus (fluxbox) nor even the screen (i3) until full screen ends,
// while a dialog of the focused window comes up in front of it and focused everywhere. mutter, too, keeps
// a dialog out of the taskbar only when it belongs to another window: with no window to belong to, the
// window is declared a normal one, whose skip-taskbar state mutter honours. It is a dialog again for the
// next owner: declared normal over a focused full-screen window, it was left unfocused by openbox.
class OwnerTie final : public QObject {
public:
    explicit OwnerTie(QWidget& window) : QObject(&window) { window.installEventFilter(this); }

    static QString name() { return QStringLiteral("talvex-owner-tie"); }

    // Ties the window to `owner`, or for 0 leaves it a window of its own; takes effect when the window is
    // next mapped.
    void tieTo(QWidget& window, unsigned long owner) {
        window.winId(); // the tie is set on the native window, made here before the first show
        QWindow* handle = window.windowHandle();
        if (!handle)
            return;
        std::unique_ptr<QWindow> foreign(owner ? QWindow::fromWinId(owner) : nullptr);
        handle->setTransientParent(foreign.get());
        owner_ = std::move(foreign);
        x11::declareNormalWindow(window, owner == 0);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && owner_) {
            if (QWindow* handle = static_cast<QWidget*>(watched)->windowHandle())
                handle->setTransientParent(nullptr);
            owner_.reset();
        }
        return false;
    }

private:
    std::unique_ptr<QWindow> owner_;
};

// On X11 the strip stands outside the window manager's hands, the panel belongs to the window the
// presenter was working in while it is shown, and the taskbar is told through the window state.
class X11Policy final : public WindowPolicy {
public:
    void makeTopmost(QWidget& window) override {
        // A borderless window needs nothing from the window manager, so on X11 it does without one.
        const bool unmanaged = window.windowFlags().testFlag(Qt::FramelessWindowHint);
        Qt::WindowFlags wanted = Qt::WindowStaysOnTopHint;
        if (unmanaged)
            wanted |= Qt::X11BypassWindowManagerHint;
        if ((window.windowFlags() & wanted) != wanted)
            addFlags(window, wanted);
        if (unmanaged)
            attachedHelper(window, KeepOnTop::name(),
                           [](QWidget& w) -> QObject* { return new KeepOnTop(w); });
    }

    void showInFront(QWidget& window) override {
        if (!window.isVisible() && sway::fullScreenFocused()) {
            showUnmanaged(window);
            return;
        }
        const x11::FocusedWindow owner = x11::focusedWindow();
        auto& tie = static_cast<OwnerTie&>(
            attachedHelper(window, OwnerTie::name(), [](QWidget& w) -> QObject* { return new OwnerTie(w); }));
        tie.tieTo(window, owner.id);
        window.show();
        window.raise();
        // The window manager hands the focus to a new dialog of the focused window by itself. Asking for
        // it over a full-screen window would be worse than needless: i3 ends full screen for a window that
        // asks.
        if (!owner.fullScreen)
            window.activateWindow();
    }

    // sway shows no window it manages over a focused full-screen one (only that program's own dialogs),
    // and X11 sees nothing of a Wayland window to be a dialog of. An unmanaged window that wants the
    // keyboard it shows on top and gives the keys to, and gives them back to the full-screen window when
    // it goes: so the window goes out of sway's hands for as long as it is shown, in the middle of the
    // screen under the pointer, without the title bar sway would draw.
    static void showUnmanaged(QWidget& window) {
        attachedHelper(window, ManagedAgainOnHide::name(),
                       [](QWidget& w) -> QObject* { return new ManagedAgainOnHide(w); });
        addFlags(window, Qt::X11BypassWindowManagerHint);
        const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            window.move(screen->geometry().center() - QPoint(window.width() / 2, window.height() / 2));
        window.show();
        window.raise();
        // sway hands the keyboard to the window, but the X focus stays where sway last put it (nowhere,
        // with a Wayland window focused): the window takes the keys as a popup menu does, by a grab that
        // ends when it is hidden.
        if (QWindow* handle = window.windowHandle())
            handle->setKeyboardGrabEnabled(true);
    }

    void skipTaskbar(QWidget& window) override {
        // X11 has a window state for it; Qt's tool-window type alone leaves the taskbar entry.
        attachedHelper(window, QStringLiteral("talvex-skip-taskbar"),
                       [](QWidget& w) -> QObject* { return new DeclareOnShow(w, x11::addSkipTaskbarState); });
    }

    void takeNoKeyboard(QWidget& window) override {
        // wlroots (sway) gives the keyboard to an unmanaged window that wants input when it is mapped or
        // clicked, and sees no such wish in a utility window.
        attachedHelper(window, QStringLiteral("talvex-utility-type"), [](QWidget& w) -> QObject* {
            return new DeclareOnShow(w, x11::declareUtilityWindow);
        });
    }
};

} // namespace

WindowPolicy* x11Policy() {
    static X11Policy policy;
    return x11::isActive() ? &policy : nullptr;
}

bool x11ServerReachable() {
    return x11::serverReachable();
}

} // namespace platform
