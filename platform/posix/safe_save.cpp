#include "platform/posix/safe_save.h"

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QString>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace posix {

namespace {

using namespace std::chrono_literals;

// Another copy holds the lock for the few milliseconds of its own save; waiting longer than this would
// freeze the strip, so the save fails instead.
constexpr auto lockPatience = 500ms;
// A lock this old belongs to nobody that is still saving.
constexpr auto lockAbandonedAfter = 3s;
// A lock file just created by another copy is empty until it writes its owner into it.
constexpr auto lockBeingWritten = 200ms;

// Whether nobody is saving under this lock any more: its owner is gone, or it says no owner and was not
// created a moment ago, or it is older than any save.
bool abandoned(const QLockFile& lock) {
    const QFileInfo info(lock.fileName());
    if (!info.exists())
        return true;
    const qint64 age = info.lastModified().msecsTo(QDateTime::currentDateTime());
    if (std::abs(age) > std::chrono::milliseconds(lockAbandonedAfter).count())
        return true;
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application))
        return age > std::chrono::milliseconds(lockBeingWritten).count();
    const bool here = host.isEmpty() || host == QSysInfo::machineHostName();
    return here && pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Writes the whole content to a file that does not exist yet; false when any byte did not reach it.
bool writeNewFile(int descriptor, const QByteArray& content) {
    const char* next = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, next, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        next += written;
        left -= written;
    }
    return ::fsync(descriptor) == 0;
}

// Qt reads a file again only when its size or its time of change, to the millisecond, differs from what it
// read before. The file system's clock may not have moved since the old file was written (it advances in
// steps of a few milliseconds, and some file systems keep whole seconds only), and a new value of the same
// length would then read as the old one. The new file is then dated just past the old one, by as much as
// the file system can tell apart.
void dateAfter(int descriptor, const struct stat& old) {
    const auto milliseconds = [](const timespec& t) { return t.tv_sec * 1000LL + t.tv_nsec / 1000000; };
    struct stat fresh {};
    for (const long step : {1000000L, 1000000000L, 2000000000L}) {
        if (::fstat(descriptor, &fresh) != 0 || milliseconds(fresh.st_mtim) != milliseconds(old.st_mtim))
            return;
        timespec times[2] = {{0, UTIME_OMIT}, old.st_mtim};
        times[1].tv_sec += step / 1000000000L;
        times[1].tv_nsec += step % 1000000000L;
        if (times[1].tv_nsec >= 1000000000L) {
            times[1].tv_nsec -= 1000000000L;
            ++times[1].tv_sec;
        }
        ::futimens(descriptor, times);
    }
}

} // namespace

bool takeSaveLock(QLockFile& lock) {
    lock.setStaleLockTime(static_cast<int>(std::chrono::milliseconds(lockAbandonedAfter).count()));
    const QDeadlineTimer deadline(lockPatience);
    for (;;) {
        if (lock.tryLock(0))
            return true;
        if (lock.error() != QLockFile::LockFailedError)
            return false;
        // A lock that its owner still holds open cannot be removed, however it looks.
        if (abandoned(lock) && lock.removeStaleLockFile())
            continue;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
}

QString finalTarget(const QString& path) {
    QString target = path;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            return target;
        target = info.symLinkTarget();
    }
    return {};
}

bool replaceable(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) != 0 || S_ISREG(status.st_mode);
}

bool replaceFile(const QString& path, const QByteArray& content) {
    const QByteArray targetName = QFile::encodeName(path);
    QByteArray name;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        name = targetName + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        // Created as any new file of the user's is, the umask applied.
        descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST)
            return false;
    }
    if (descriptor < 0)
        return false;
    // A file that was there keeps its permissions, so a private file stays private.
    struct stat oldStatus {};
    const bool keepMode = ::stat(targetName.constData(), &oldStatus) == 0;
    const bool written = (!keepMode || ::fchmod(descriptor, oldStatus.st_mode & 07777) == 0) &&
                         writeNewFile(descriptor, content);
    if (written && keepMode && oldStatus.st_size == static_cast<off_t>(content.size()))
        dateAfter(descriptor, oldStatus);
    const bool closed = ::close(descriptor) == 0;
    if (!written || !closed || ::rename(name.constData(), targetName.constData()) != 0) {
        ::unlink(name.constData());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace posix
