#include "settings/settings_store.h"

#include "core/runtime_error.h"
#include "settings/setting_rules.h"

#include <QFile>
#include <QSettings>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <memory>

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace settings_store {

namespace {

QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Linux: $XDG_CONFIG_HOME/quorvy.conf, section [quorvy]. Windows: HKCU\Software\quorvy\quorvy.
// macOS: the user's preferences for quorvy.
std::unique_ptr<QSettings> open() {
#ifdef Q_OS_WIN
    auto settings = std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\") +
                                                    qt(setting_rules::application),
                                                QSettings::NativeFormat);
#else
    auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                qt(setting_rules::application), QString());
#endif
    settings->beginGroup(qt(setting_rules::section));
    return settings;
}

#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)

// The registry and property lists are not rewritten from text: Qt's own store is kept there.
void store(const QString& key, const QString& text) {
    const auto settings = open();
    if (!settings->isWritable())
        throw RuntimeError::pathFileAccess();
    const QVariant previous = settings->value(key);
    settings->setValue(key, text);
    settings->sync();
    if (settings->status() == QSettings::NoError)
        return;
    // Qt keeps an unsaved change in memory and would write it with some later value; put the old one back
    // so that what the program reads stays what is on disk.
    if (previous.isValid())
        settings->setValue(key, previous);
    else
        settings->remove(key);
    throw RuntimeError::pathFileAccess();
}

#else

// The INI file is saved here rather than by Qt: Qt's save does not notice a write that failed for want of
// space and puts the short file in place of the old one, it waits half a minute behind a lock that a
// crash left empty, and it stores nothing through a link whose target does not exist yet. Qt still
// reads the file, and still makes the text of the new file, so the format stays Qt's own.

using namespace std::chrono_literals;

// Another copy holds the lock for the few milliseconds of its own save; waiting longer than this would
// freeze the strip, so the write fails instead.
constexpr auto lockPatience = 500ms;
// A lock this old belongs to nobody that is still saving.
constexpr auto lockAbandonedAfter = 3s;
// A lock file just created by another copy is empty until it writes its owner into it.
constexpr auto lockBeingWritten = 200ms;

[[noreturn]] void fail() {
    throw RuntimeError::pathFileAccess();
}

// Whether nobody is saving under this lock any more: its owner is gone, or it says no owner and was not
// created a moment ago, or it is older than any save.
bool abandoned(const QLockFile& lock, const QString& lockPath) {
    const QFileInfo info(lockPath);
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

// Takes the lock that every Qt program saving this file takes; false when another running copy keeps it
// past the patience above.
bool takeLock(QLockFile& lock, const QString& lockPath) {
    lock.setStaleLockTime(static_cast<int>(std::chrono::milliseconds(lockAbandonedAfter).count()));
    const QDeadlineTimer deadline(lockPatience);
    for (;;) {
        if (lock.tryLock(0))
            return true;
        if (lock.error() != QLockFile::LockFailedError)
            return false;
        // A lock that its owner still holds open cannot be removed, however it looks.
        if (abandoned(lock, lockPath) && lock.removeStaleLockFile())
            continue;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
}

// The file that a save replaces: the settings file itself, or the end of the links it is, so that the
// links stay links. Empty for a loop of links.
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

QByteArray wholeFile(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        fail();
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError || content.size() != file.size())
        fail();
    return content;
}

// Every key of the file with its value, as Qt reads it.
QMap<QString, QVariant> everyKey(QSettings& settings) {
    QMap<QString, QVariant> keys;
    for (const QString& key : settings.allKeys())
        keys.insert(key, settings.value(key));
    return keys;
}

// Qt rewrites the whole file, keeping only what it understood: a damaged file would lose the rest, and
// bytes that are not UTF-8 would be dropped from other programs' values. Such a file is left exactly as
// it is, and the write fails instead.
bool safeToRewrite(const QByteArray& content, const QString& copy) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    [[maybe_unused]] const QString text = utf8(content);
    if (utf8.hasError())
        return false;
    QSettings whole(copy, QSettings::IniFormat);
    whole.allKeys();
    return whole.status() == QSettings::NoError;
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

// The file's text with one value set, made by Qt from a copy of the file in a private folder, and read
// back before it is used: a copy that Qt could not write whole shows as a key lost or changed.
QByteArray contentWith(const QByteArray& old, const QString& key, const QString& text) {
    const QTemporaryDir scratch;
    if (!scratch.isValid())
        fail();
    const QString copy = scratch.filePath(QStringLiteral("settings.ini"));
    {
        QFile file(copy);
        if (!file.open(QIODevice::WriteOnly) || file.write(old) != old.size() || !file.flush())
            fail();
    }
    if (!safeToRewrite(old, copy))
        fail();
    const QString name = qt(setting_rules::section) + QLatin1Char('/') + key;
    QMap<QString, QVariant> expected;
    {
        QSettings settings(copy, QSettings::IniFormat);
        expected = everyKey(settings);
        expected.insert(name, text);
        settings.setValue(name, text);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            fail();
    }
    // Read back under another name, so that nothing Qt remembers of the copy stands in for the file.
    const QByteArray content = wholeFile(copy);
    const QString check = scratch.filePath(QStringLiteral("check.ini"));
    {
        QFile file(check);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.flush())
            fail();
    }
    QSettings written(check, QSettings::IniFormat);
    if (written.status() != QSettings::NoError || everyKey(written) != expected)
        fail();
    return content;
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

// Puts the new content in place of the target in one step: a new file beside it, written whole and
// flushed to the disk, then renamed over it. Any failure removes the new file and leaves the old one.
void replace(const QString& target, const QByteArray& content) {
    const QByteArray targetName = QFile::encodeName(target);
    QByteArray name;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        name = targetName + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        // Created as any new file of the user's is, the umask applied.
        descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST)
            fail();
    }
    if (descriptor < 0)
        fail();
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
        fail();
    }
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void store(const QString& key, const QString& text) {
    const QString path = open()->fileName();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        fail();
    const QString lockPath = path + QStringLiteral(".lock");
    QLockFile lock(lockPath);
    if (!takeLock(lock, lockPath))
        fail();
    const QString target = finalTarget(path);
    // Only a plain file is replaced: a folder or a device in its place is left alone.
    struct stat status {};
    if (target.isEmpty() ||
        (::stat(QFile::encodeName(target).constData(), &status) == 0 && !S_ISREG(status.st_mode)))
        fail();
    replace(target, contentWith(wholeFile(target), key, text));
}

#endif

} // namespace

std::string read(std::string_view key) {
    const QVariant value = open()->value(qt(key));
    // An unquoted comma makes Qt split the text into a list; the stored text is the whole line.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(',')).toStdString();
    return value.toString().toStdString();
}

void write(std::string_view key, const std::string& text) {
    store(qt(key), QString::fromStdString(text));
}

} // namespace settings_store
