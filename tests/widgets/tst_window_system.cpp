#include "platform/platform.h"

#include <QByteArray>
#include <QString>
#include <QTest>

#include <optional>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include "platform/x11/sway.h"

#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <thread>
#define TALVEX_SWAY_TESTS
#endif

namespace {

// Sets an environment variable for the life of the object (unsets it for nullopt), then puts it back.
class ScopedVariable final {
public:
    ScopedVariable(const char* name, std::optional<QByteArray> value)
        : name_(name), old_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
        set(value);
    }
    ~ScopedVariable() { set(old_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const std::optional<QByteArray>& value) {
        if (value)
            qputenv(name_, *value);
        else
            qunsetenv(name_);
    }

    const char* name_;
    std::optional<QByteArray> old_;
};

#ifdef TALVEX_SWAY_TESTS
// A stand-in for sway's socket: answers one request with the bytes given, then hangs up.
class FakeSway final {
public:
    FakeSway(const QString& path, QByteArray reply) : reply_(std::move(reply)) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = path.toLocal8Bit();
        std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
        ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        thread_ = std::thread([this] {
            const int peer = ::accept(listener_, nullptr, nullptr);
            if (peer < 0)
                return;
            char request[14];
            std::size_t got = 0;
            while (got < sizeof request) {
                const ssize_t n = ::read(peer, request + got, sizeof request - got);
                if (n <= 0)
                    break;
                got += static_cast<std::size_t>(n);
            }
            request_ = QByteArray(request, static_cast<qsizetype>(got));
            if (!reply_.isEmpty()) [[maybe_unused]]
                const ssize_t sent =
                    ::write(peer, reply_.constData(), static_cast<std::size_t>(reply_.size()));
            ::close(peer);
        });
    }
    ~FakeSway() {
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        ::close(listener_);
    }
    FakeSway(const FakeSway&) = delete;
    FakeSway& operator=(const FakeSway&) = delete;

    // What the program asked; waits until the one exchange is over.
    QByteArray request() {
        thread_.join();
        return request_;
    }

    // A reply to GET_TREE carrying `json`.
    static QByteArray treeReply(const QByteArray& json) {
        const std::uint32_t header[2] = {static_cast<std::uint32_t>(json.size()), 4};
        return QByteArray("i3-ipc") + QByteArray(reinterpret_cast<const char*>(header), sizeof header) + json;
    }

private:
    QByteArray reply_;
    QByteArray request_;
    int listener_ = -1;
    std::thread thread_;
};
#endif

} // namespace

// Which window system the program runs on, and what it may then believe about its windows' places.
class TestWindowSystem final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onlyWaylandHidesWhereWindowsStand_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("knows");
        QTest::newRow("X11, XWayland included") << "xcb" << true;
        QTest::newRow("Wayland's own windows read 0,0 wherever they stand") << "wayland" << false;
        QTest::newRow("Wayland through EGL is Wayland too") << "wayland-egl" << false;
        QTest::newRow("Windows") << "windows" << true;
        QTest::newRow("macOS") << "cocoa" << true;
        QTest::newRow("the tests' offscreen screen") << "offscreen" << true;
    }

    void onlyWaylandHidesWhereWindowsStand() {
        QFETCH(QString, platform);
        QFETCH(bool, knows);
        QCOMPARE(platform::knowsWindowPositions(platform), knows);
    }

    // An X server is never reachable here, so these are the choices made without one; the choice with
    // one is the end-to-end tests' (under sway with XWayland).
    void choosesTheWindowSystemBeforeQtDoes_data() {
        QTest::addColumn<std::optional<QByteArray>>("userChoice");
        QTest::addColumn<std::optional<QByteArray>>("waylandDisplay");
        QTest::addColumn<QByteArray>("chosen");
        QTest::newRow("the user's choice stands")
            << std::optional<QByteArray>("wayland") << std::optional<QByteArray>("wayland-1")
            << QByteArray("wayland");
        QTest::newRow("an odd user's choice stands too")
            << std::optional<QByteArray>("xcb") << std::optional<QByteArray>("wayland-1")
            << QByteArray("xcb");
        QTest::newRow("no Wayland: Qt's own default")
            << std::optional<QByteArray>() << std::optional<QByteArray>() << QByteArray();
        QTest::newRow("an empty choice is no choice")
            << std::optional<QByteArray>("") << std::optional<QByteArray>() << QByteArray();
        QTest::newRow("Wayland without an X server: Wayland")
            << std::optional<QByteArray>() << std::optional<QByteArray>("wayland-1") << QByteArray("wayland");
    }

    void choosesTheWindowSystemBeforeQtDoes() {
        QFETCH(std::optional<QByteArray>, userChoice);
        QFETCH(std::optional<QByteArray>, waylandDisplay);
        QFETCH(QByteArray, chosen);
        const ScopedVariable choice("QT_QPA_PLATFORM", userChoice);
        const ScopedVariable wayland("WAYLAND_DISPLAY", waylandDisplay);
        // No server answers on a display that does not exist.
        const ScopedVariable display("DISPLAY", QByteArray(":9876"));
        platform::chooseWindowSystem();
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), chosen);
    }

    // Drawing without shared memory holds while the application object is built and is gone after it, so
    // that the browser does not inherit it; a choice of the user's own is left as it is, both ways.
    void drawsWithoutSharedMemoryOnlyWhileQtStarts_data() {
        QTest::addColumn<std::optional<QByteArray>>("userChoice");
        QTest::addColumn<QByteArray>("whileBuilt");
        QTest::newRow("no choice") << std::optional<QByteArray>() << QByteArray("1");
        QTest::newRow("user's choice") << std::optional<QByteArray>("0") << QByteArray("0");
    }

    void drawsWithoutSharedMemoryOnlyWhileQtStarts() {
        QFETCH(std::optional<QByteArray>, userChoice);
        QFETCH(QByteArray, whileBuilt);
        const ScopedVariable choice("QT_XCB_NO_MITSHM", userChoice);
        {
            const platform::QuietDrawing quiet;
            QCOMPARE(qgetenv("QT_XCB_NO_MITSHM"), whileBuilt);
        }
        QCOMPARE(qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"), userChoice.has_value());
        QCOMPARE(qgetenv("QT_XCB_NO_MITSHM"), userChoice.value_or(QByteArray()));
    }

#ifdef TALVEX_SWAY_TESTS
    // sway's answer decides whether the panel must leave sway's hands to be seen; any fault in it means no.
    void asksSwayWhetherTheFocusedWindowIsFullScreen_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("fullScreen");
        const QByteArray tree = R"({"nodes":[{"type":"workspace","nodes":[
            {"type":"con","focused":false,"fullscreen_mode":0},
            {"type":"con","focused":true,"fullscreen_mode":%1}]}]})";
        QTest::newRow("focused window full screen")
            << FakeSway::treeReply(QByteArray(tree).replace("%1", "1")) << true;
        QTest::newRow("focused window not full screen")
            << FakeSway::treeReply(QByteArray(tree).replace("%1", "0")) << false;
        QTest::newRow("a floating window focused and full screen")
            << FakeSway::treeReply(
                   R"({"nodes":[{"floating_nodes":[{"type":"floating_con","focused":true,"fullscreen_mode":1}]}]})")
            << true;
        QTest::newRow("nothing focused") << FakeSway::treeReply(R"({"nodes":[]})") << false;
        QTest::newRow("an empty workspace focused, which sway calls full screen")
            << FakeSway::treeReply(R"({"nodes":[{"type":"workspace","focused":true,"fullscreen_mode":1}]})")
            << false;
        QTest::newRow("not JSON") << FakeSway::treeReply("{nodes") << false;
        QTest::newRow("another protocol") << QByteArray("HTTP/1.1 400 Bad Request\r\n\r\n") << false;
        QTest::newRow("a reply cut short")
            << FakeSway::treeReply(R"({"nodes":[{"type":"con","focused":true,"fullscreen_mode":1}]})")
                   .chopped(5)
            << false;
        QTest::newRow("no reply") << QByteArray() << false;
    }

    void asksSwayWhetherTheFocusedWindowIsFullScreen() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, fullScreen);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sway-ipc.sock"));
        const ScopedVariable sock("SWAYSOCK", path.toLocal8Bit());
        FakeSway sway(path, reply);
        QCOMPARE(platform::sway::fullScreenFocused(), fullScreen);
        // The request is GET_TREE (4) with no payload, framed as the reply is.
        QCOMPARE(sway.request(), FakeSway::treeReply(QByteArray()));
    }

    void withoutSwayNoWindowIsFullScreen() {
        const ScopedVariable sock("SWAYSOCK", std::nullopt);
        QVERIFY(!platform::sway::fullScreenFocused());
        QTemporaryDir dir;
        const ScopedVariable gone("SWAYSOCK", dir.filePath(QStringLiteral("gone.sock")).toLocal8Bit());
        QVERIFY(!platform::sway::fullScreenFocused());
    }
#endif
};

QTEST_MAIN(TestWindowSystem)
#include "tst_window_system.moc"
