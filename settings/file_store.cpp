#include "core/runtime_error.h"
#include "platform/posix/safe_save.h"
#include "settings/setting_rules.h"
#include "settings/store_backend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QSettings>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QVariant>

// Linux and the other POSIX systems: $XDG_CONFIG_HOME/quorvy.conf, section [quorvy].
//
// The INI file is saved here rather than by Qt: Qt's save does not notice a write that failed for want of
// space and puts the short file in place of the old one, it waits half a minute behind a lock that a
// crash left empty, and it stores nothing through a link whose target does not exist yet. Qt still
// reads the file, and still makes the text of the new file, so the format stays Qt's own.
namespace settings_store::backend {

namespace {

[[noreturn]] void fail() {
    throw RuntimeError::pathFileAccess();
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

} // namespace

std::unique_ptr<QSettings> open() {
    return userStore();
}

void store(const QString& key, const QString& text) {
    const QString path = open()->fileName();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        fail();
    // The lock that every Qt program saving this file takes.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!posix::takeSaveLock(lock))
        fail();
    const QString target = posix::finalTarget(path);
    // Only a plain file is replaced: a folder or a device in its place is left alone.
    if (target.isEmpty() || !posix::replaceable(target))
        fail();
    if (!posix::replaceFile(target, contentWith(wholeFile(target), key, text)))
        fail();
}

} // namespace settings_store::backend
