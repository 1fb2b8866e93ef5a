#include "platform/platform.h"

#include "core/runtime_error.h"
#include "platform/window_policy.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

std::function<void()>& endProgramHandler() {
    static std::function<void()> handler;
    return handler;
}

std::function<void(const RuntimeError&)>& errorMessageHandler() {
    static std::function<void(const RuntimeError&)> handler;
    return handler;
}

std::function<void(const QString&)>& openAddressHandler() {
    static std::function<void(const QString&)> handler;
    return handler;
}

WindowPolicy& currentPolicy() {
    WindowPolicy* x11 = x11Policy();
    return x11 ? *x11 : genericPolicy();
}

} // namespace

void addFlags(QWidget& window, Qt::WindowFlags flags) {
    const bool wasVisible = window.isVisible();
    window.setWindowFlags(window.windowFlags() | flags);
    if (wasVisible)
        window.show();
}

QObject& attachedHelper(QWidget& window, const QString& name, QObject* (*make)(QWidget&)) {
    if (QObject* helper = window.findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return *helper;
    QObject* helper = make(window);
    helper->setObjectName(name);
    return *helper;
}

void makeTopmost(QWidget& window) {
    currentPolicy().makeTopmost(window);
}

void showInFront(QWidget& window) {
    currentPolicy().showInFront(window);
}

void skipTaskbar(QWidget& window) {
    currentPolicy().skipTaskbar(window);
}

void takeNoKeyboard(QWidget& window) {
    // Qt then neither asks for the focus on a click nor when it shows the window, and tells the window
    // system that the window takes no input (X11: WM_HINTS input False).
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    if (!window.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
        addFlags(window, Qt::WindowDoesNotAcceptFocus);
    currentPolicy().takeNoKeyboard(window);
}

void chooseWindowSystem() {
    // The user's own choice stands, even where it costs the strip its promises.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    // On an X11 desktop, and without any desktop, Qt chooses X11 by itself.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    if (x11ServerReachable()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        return;
    }
    qputenv("QT_QPA_PLATFORM", "wayland");
    std::fputs(
        "talvex: no X server (XWayland) on this Wayland desktop; running as a Wayland window, which the "
        "desktop places, a full-screen window may cover, and whose place is not stored\n",
        stderr);
    std::fflush(stderr);
}

QuietDrawing::QuietDrawing() : set_(!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
    if (set_)
        qputenv("QT_XCB_NO_MITSHM", "1");
}

QuietDrawing::~QuietDrawing() {
    if (set_)
        qunsetenv("QT_XCB_NO_MITSHM");
}

bool knowsWindowPositions() {
    return knowsWindowPositions(QGuiApplication::platformName());
}

bool knowsWindowPositions(const QString& platformName) {
    // Qt's Wayland platforms all carry the name, whatever their graphics ("wayland-egl", ...).
    return !platformName.startsWith(QLatin1String("wayland"));
}

void openAddress(const QString& address) {
    if (openAddressHandler()) {
        openAddressHandler()(address);
        return;
    }
    QDesktopServices::openUrl(QUrl(address));
}

void showRuntimeError(const RuntimeError& error) {
    if (errorMessageHandler()) {
        errorMessageHandler()(error);
        return;
    }
    const QString text = QStringLiteral("运行时错误 '%1':\n\n%2")
                             .arg(error.number())
                             .arg(QString::fromStdString(error.message()));
    QMessageBox::critical(nullptr, QStringLiteral("Talvex"), text);
}

void endProgram() {
    if (endProgramHandler())
        endProgramHandler()();
    // Immediate: no event, timer or close handler of any window may run after this point. Every setting
    // was synced when it was written, so nothing is lost.
    std::fflush(nullptr);
    std::_Exit(0);
}

void setEndProgramHandler(std::function<void()> handler) {
    endProgramHandler() = std::move(handler);
}

void setErrorMessageHandler(std::function<void(const RuntimeError&)> handler) {
    errorMessageHandler() = std::move(handler);
}

void setOpenAddressHandler(std::function<void(const QString&)> handler) {
    openAddressHandler() = std::move(handler);
}

} // namespace platform
