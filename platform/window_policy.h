#pragma once

#include <Qt>

class QObject;
class QString;
class QWidget;

// How one window system keeps a window on top, brings a window to the front and keeps it off the
// taskbar. The program runs on X11 and on Wayland from one binary, so the policy is chosen at run time.
namespace platform {

class WindowPolicy {
public:
    virtual ~WindowPolicy() = default;
    virtual void makeTopmost(QWidget& window) = 0;
    virtual void showInFront(QWidget& window) = 0;
    virtual void skipTaskbar(QWidget& window) = 0;
    // What the window system needs besides Qt's flags to leave the keyboard where it is.
    virtual void takeNoKeyboard(QWidget& window) = 0;
};

// Qt's window flags alone: Wayland, Windows and macOS honour them.
WindowPolicy& genericPolicy();

// The X11 policy while the program runs on X11; none otherwise, and where it is built without X11.
WindowPolicy* x11Policy();

// Whether an X server answers at DISPLAY, before the application has a connection of its own.
bool x11ServerReachable();

// Changing window flags of a visible widget hides it; shows it again so that the change is invisible.
void addFlags(QWidget& window, Qt::WindowFlags flags);

// The helper of the given name that watches the window, made by `make` the first time. Found by name:
// the helpers have no meta-object of their own, so a typed search would match any child.
QObject& attachedHelper(QWidget& window, const QString& name, QObject* (*make)(QWidget&));

} // namespace platform
