#include "platform/sway/sway.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace platform::sway {

namespace {

constexpr char magic[] = "i3-ipc";
constexpr std::size_t magicLength = sizeof magic - 1;
constexpr std::uint32_t getTree = 4;
constexpr int answerTimeoutMs = 500; // sway answers at once; a hung one must not hold the panel back

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

bool readAll(int fd, char* data, std::size_t size) {
    while (size > 0) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, answerTimeoutMs) <= 0)
            return false;
        const ssize_t got = ::read(fd, data, size);
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// sway's tree of outputs, workspaces and windows, or an empty document.
QJsonDocument tree() {
    const QByteArray path = qgetenv("SWAYSOCK");
    sockaddr_un address{};
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path)
        return {};
    Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0)
        return {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return {};
    // A message is the magic, the payload's length and the message type, both in the host's order.
    char request[magicLength + 8];
    const std::uint32_t header[2] = {0, getTree};
    std::memcpy(request, magic, magicLength);
    std::memcpy(request + magicLength, header, sizeof header);
    if (::send(socket.fd(), request, sizeof request, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof request))
        return {};
    char reply[magicLength + 8];
    std::uint32_t answer[2];
    if (!readAll(socket.fd(), reply, sizeof reply) || std::memcmp(reply, magic, magicLength) != 0)
        return {};
    std::memcpy(answer, reply + magicLength, sizeof answer);
    if (answer[1] != getTree || answer[0] > (64u << 20))
        return {};
    QByteArray payload(static_cast<qsizetype>(answer[0]), '\0');
    if (!readAll(socket.fd(), payload.data(), answer[0]))
        return {};
    return QJsonDocument::fromJson(payload);
}

// The focused node under `node`, or an empty object.
QJsonObject focusedNode(const QJsonObject& node) {
    if (node.value(QLatin1String("focused")).toBool())
        return node;
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray()) {
            const QJsonObject found = focusedNode(child.toObject());
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

} // namespace

bool fullScreenFocused() {
    const QJsonObject focused = focusedNode(tree().object());
    // A workspace, focused when it holds no window, reports itself full screen too.
    const QString type = focused.value(QLatin1String("type")).toString();
    return (type == QLatin1String("con") || type == QLatin1String("floating_con")) &&
           focused.value(QLatin1String("fullscreen_mode")).toInt() != 0;
}

} // namespace platform::sway
