#include "platform/clock_sets.h"

#include <QObject>
#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <utility>

// Linux tells through a timer descriptor of the real-time clock.
namespace platform {

namespace {

// A timer of the real-time clock that the kernel cancels whenever that clock is set, stepped by a time
// service or moved on after a suspend: its descriptor turns readable then, and only then.
class ClockSetWatch final : public QObject {
public:
    ClockSetWatch(QObject& owner, int fd, std::function<void()> set)
        : QObject(&owner), fd_(fd), set_(std::move(set)), notifier_(fd, QSocketNotifier::Read) {
        arm();
        connect(&notifier_, &QSocketNotifier::activated, this, [this] {
            // Reading clears the state: the cancellation (ECANCELED) or, in some far year, the expiry.
            std::uint64_t expiries = 0;
            while (::read(fd_, &expiries, sizeof expiries) < 0 && errno == EINTR) {
            }
            arm();
            set_();
        });
    }
    ~ClockSetWatch() override { ::close(fd_); }
    ClockSetWatch(const ClockSetWatch&) = delete;
    ClockSetWatch& operator=(const ClockSetWatch&) = delete;

    static void start(QObject& owner, std::function<void()> set) {
        const int fd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd >= 0)
            new ClockSetWatch(owner, fd, std::move(set));
    }

private:
    // Never meant to expire: only the cancellation matters.
    void arm() {
        itimerspec far{};
        far.it_value.tv_sec = std::time(nullptr) + 10 * 365 * 86400L;
        ::timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr);
    }

    int fd_;
    std::function<void()> set_;
    QSocketNotifier notifier_;
};

} // namespace

void watchClockSets(QObject& owner, std::function<void()> set) {
    ClockSetWatch::start(owner, std::move(set));
}

} // namespace platform
