#include "timer_window/clock.h"

#include "timer_window/tick.h"

#include <QDateTime>
#include <QObject>
#include <QSocketNotifier>
#include <QTime>

#include <optional>
#include <utility>

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#endif

namespace {

#ifdef Q_OS_LINUX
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
#endif

class SystemClock final : public Clock {
public:
    std::string timeOfDay() const override { return now().timeOfDay; }
    // A zone's offset from UTC is a whole number of seconds, so the local text cannot change within one
    // second of the system clock. It is worked out once per second rather than on every event, which
    // spares the zone lookup (a stat of the zone file) nine times in ten; a clock that is set is seen at
    // once, a change of zone at the next second.
    WallTime now() const override {
        const qint64 msecs = QDateTime::currentMSecsSinceEpoch();
        const qint64 second = msecs / 1000 - (msecs % 1000 < 0 ? 1 : 0);
        if (!lastSecond_ || *lastSecond_ != second) {
            const QTime time = QDateTime::fromMSecsSinceEpoch(second * 1000).time();
            lastText_ = tick::clockText(time.hour(), time.minute(), time.second());
            lastSecond_ = second;
        }
        return {lastText_, static_cast<int>(msecs - second * 1000)};
    }

    void watchSets([[maybe_unused]] QObject& owner,
                   [[maybe_unused]] std::function<void()> set) const override {
#ifdef Q_OS_LINUX
        ClockSetWatch::start(owner, std::move(set));
#endif
    }

private:
    mutable std::optional<qint64> lastSecond_;
    mutable std::string lastText_;
};

const SystemClock systemClock;
const Clock* installed = nullptr;

} // namespace

void Clock::watchSets(QObject&, std::function<void()>) const {}

namespace clock_source {

const Clock& current() {
    return installed ? *installed : systemClock;
}
void set(const Clock* clock) {
    installed = clock;
}

} // namespace clock_source
