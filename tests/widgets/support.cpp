#include "support.h"

#include "app/Module1.h"
#include "app/application.h"
#include "platform/platform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QWidget>

// Each test case gets a fresh settings folder, the hand-set clock and recording handlers, so no
// case sees what another one stored, counted or asked for.
TestEnvironment::TestEnvironment() {
    useConfigHome(configDir_.path());
    clock_source::set(&clock);
    // Counts the request and then throws ProgramEnded, so the code that asked for the end stops
    // there instead of running on as if the program still lived.
    platform::setEndProgramHandler([this] {
        ++programEnds;
        throw ProgramEnded{};
    });
    platform::setErrorMessageHandler([this](const RuntimeError& error) { errors.push_back(error); });
    platform::setOpenAddressHandler([this](const QString& address) { openedAddresses << address; });
    // The counters are static and last for the whole test process, so each case starts them at
    // zero.
    Module1::CountSeconds = 0;
    Module1::PresetSeconds = 0;
}

TestEnvironment::~TestEnvironment() {
    // The windows are unloaded first, while the clock and handlers are still in place.
    unloadAllWindows();
    clock_source::set(nullptr);
    platform::setEndProgramHandler({});
    platform::setErrorMessageHandler({});
    platform::setOpenAddressHandler({});
}

void useConfigHome(const QString& path) {
    qputenv("XDG_CONFIG_HOME", path.toLocal8Bit());
    // QSettings takes the folder once per process; tell it of each new one.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
}

QString TestEnvironment::settingsFile() const {
    return configDir_.filePath(QStringLiteral("quorvy.conf"));
}

void setUpTestApplication() {
    setUpApplication(*qobject_cast<QApplication*>(QCoreApplication::instance()));
}

void fireTimer(QTimer* timer) {
    // Emits the timeout signal through the meta-object; QVERIFY fails the current test if the
    // timer has no such signal.
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
}

QStringList captionsOf(const QMenu& menu) {
    QStringList captions;
    for (const QAction* action : menu.actions())
        captions << action->text();
    return captions;
}

QStringList menuCaptions() {
    return {QStringLiteral("刷新"), QStringLiteral("重新计时"), QStringLiteral("关闭")};
}

void unloadAllWindows() {
    Module1::unloadForm1();
    Module1::unloadForm2();
    // Deferred deletions run only in the event loop; sending them here destroys both windows
    // before the next case loads new ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QImage rendered(QWidget& widget) {
    return widget.grab().toImage();
}
