/*
 * Tests platform::sway::fullScreenFocused against a local Unix socket that SWAYSOCK points to.
 * FakeSway binds it, accepts one connection on its own thread, records up to one request's worth
 * of bytes, writes back the reply it was built with and closes. Each data row gives a reply, from
 * well-formed GET_TREE answers to a foreign protocol, a cut frame and silence, and the test checks
 * both the answer and the exact bytes requested. The last test covers SWAYSOCK unset and naming a
 * socket nobody listens on.
 */
#include "platform/sway/sway.h"

#include "scoped_variable.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <thread>

namespace {

// A stand-in for sway's socket: answers one request with the bytes given, then hangs up.
class FakeSway final {
public:
    // Binding and listening happen before the thread starts, so a connection made right after
    // construction waits in the backlog until accept runs.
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
            // 14 bytes is the 6-byte magic plus two 4-byte fields, the whole of a request without
            // payload; the loop gathers partial reads and keeps what arrived before an end or
            // error.
            char request[14];
            std::size_t got = 0;
            while (got < sizeof request) {
                const ssize_t n = ::read(peer, request + got, sizeof request - got);
                if (n <= 0)
                    break;
                got += static_cast<std::size_t>(n);
            }
            request_ = QByteArray(request, static_cast<qsizetype>(got));
            // With an empty reply nothing is written and the client only sees the connection
            // close.
            if (!reply_.isEmpty()) [[maybe_unused]]
                const ssize_t sent =
                    ::write(peer, reply_.constData(), static_cast<std::size_t>(reply_.size()));
            ::close(peer);
        });
    }
    // Shutting the listener down is meant to wake an accept still waiting when no client
    // connected, so the join below can finish; joinable is checked because request may have joined
    // already.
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
        // The join orders the thread's write of request_ before this read; only one call can join
        // the thread.
        thread_.join();
        return request_;
    }

    // A reply to GET_TREE carrying `json`.
    static QByteArray treeReply(const QByteArray& json) {
        // Two native-order 32-bit fields follow the magic: payload length, then message type 4. A
        // 12-byte json gives 6 + 8 + 12 = 26 bytes, and an empty one gives the 14-byte request.
        const std::uint32_t header[2] = {static_cast<std::uint32_t>(json.size()), 4};
        return QByteArray("i3-ipc") + QByteArray(reinterpret_cast<const char*>(header), sizeof header) + json;
    }

private:
    QByteArray reply_;
    QByteArray request_;
    int listener_ = -1;
    std::thread thread_;
};
} // namespace

// What sway, asked through its socket, says about the focused window.
class TestSway final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // sway's answer decides whether the panel must leave sway's hands to be seen; any fault in it means no.
    void asksSwayWhetherTheFocusedWindowIsFullScreen_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("fullScreen");
        // The %1 placeholder is replaced by the focused window's fullscreen_mode, beside an
        // unfocused sibling that is not full screen.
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
        // A focused workspace reporting fullscreen_mode 1 is expected to give false, so only
        // window nodes count.
        QTest::newRow("an empty workspace focused, which sway calls full screen")
            << FakeSway::treeReply(R"({"nodes":[{"type":"workspace","focused":true,"fullscreen_mode":1}]})")
            << false;
        QTest::newRow("not JSON") << FakeSway::treeReply("{nodes") << false;
        QTest::newRow("another protocol") << QByteArray("HTTP/1.1 400 Bad Request\r\n\r\n") << false;
        // Dropping the last 5 bytes leaves the payload shorter than the length in its header.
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
        // SWAYSOCK is set before the server exists and, the locals being destroyed in reverse
        // order, restored only after the server thread has been joined and before the folder is
        // removed.
        const ScopedVariable sock("SWAYSOCK", path.toLocal8Bit());
        FakeSway sway(path, reply);
        QCOMPARE(platform::sway::fullScreenFocused(), fullScreen);
        // The request is GET_TREE (4) with no payload, framed as the reply is.
        QCOMPARE(sway.request(), FakeSway::treeReply(QByteArray()));
    }

    // The inner variable restores the unset state when it ends, and the outer one then restores
    // whatever the environment held before.
    void withoutSwayNoWindowIsFullScreen() {
        const ScopedVariable sock("SWAYSOCK", std::nullopt);
        QVERIFY(!platform::sway::fullScreenFocused());
        QTemporaryDir dir;
        const ScopedVariable gone("SWAYSOCK", dir.filePath(QStringLiteral("gone.sock")).toLocal8Bit());
        QVERIFY(!platform::sway::fullScreenFocused());
    }
};

QTEST_GUILESS_MAIN(TestSway)
#include "tst_sway.moc"
