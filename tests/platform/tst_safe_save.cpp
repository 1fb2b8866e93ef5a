/*
 * Exercises the POSIX careful-save helpers one by one in a temporary folder: replaceFile swapping
 * in a whole new file, finalTarget following symbolic links, replaceable telling which kinds of
 * path may be replaced, and takeSaveLock taking the lock file beside the settings file. init
 * empties and recreates the folder before every test and every data row, so each case starts from
 * nothing. The private helpers write, read, list and stat files directly, so every check looks at
 * the bytes, entries, modes and times on disk rather than only at what the helpers report.
 */
#include "platform/posix/safe_save.h"

#include "ended_process.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

// The careful save on its own, in a temporary folder: what the settings file's store is built on.
class TestSafeSave final : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QString path(const QString& name) const { return dir_.filePath(name); }

    // A failed QVERIFY or QCOMPARE here returns only from this helper: the failure is recorded and
    // the calling test goes on.
    static void writeBytes(const QString& path, const QByteArray& content) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(content), content.size());
    }

    // An absent or unreadable file reads as empty, so the empty-content row relies on the folder
    // listing to show the file is still there.
    static QByteArray bytesOf(const QString& path) {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // Hidden is included so that a leftover temporary file whose name starts with a dot still
    // shows up; the . and .. entries are left out.
    QStringList folder() const {
        return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // Reads st_mtim itself to keep the milliseconds, e.g. 5 s and 250000000 ns give 5250; -1 when
    // stat fails.
    static qint64 modifiedMs(const QString& path) {
        struct stat status {};
        if (::stat(QFile::encodeName(path).constData(), &status) != 0)
            return -1;
        return status.st_mtim.tv_sec * 1000LL + status.st_mtim.tv_nsec / 1000000;
    }

private Q_SLOTS:
    // The temporary folder's path stays the same across tests, so the folder is removed with
    // everything in it (files, links, pipes, lock files of earlier rows) and created again empty.
    void init() {
        QVERIFY(dir_.isValid());
        QDir(dir_.path()).removeRecursively();
        QVERIFY(QDir().mkpath(dir_.path()));
    }

    void replacesTheFileWhole_data() {
        QTest::addColumn<QByteArray>("before"); // empty: no file yet
        QTest::addColumn<int>("mode");          // the old file's permissions, 0: as created
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("no file yet") << QByteArray() << 0 << QByteArray("[a]\nb=c\n");
        QTest::newRow("a longer file") << QByteArray(5000, 'x') << 0 << QByteArray("short\n");
        QTest::newRow("a shorter file") << QByteArray("x\n") << 0 << QByteArray(70000, 'y');
        QTest::newRow("a private file stays private")
            << QByteArray("old\n") << 0600 << QByteArray("new, longer\n");
        QTest::newRow("a file others may read") << QByteArray("old\n") << 0644 << QByteArray("new\n");
        QTest::newRow("empty content") << QByteArray("old\n") << 0 << QByteArray();
    }

    void replacesTheFileWhole() {
        QFETCH(QByteArray, before);
        QFETCH(int, mode);
        QFETCH(QByteArray, after);
        const QString file = path(QStringLiteral("settings.conf"));
        // Without content no file is written, so the first row saves to a path that does not exist
        // yet.
        if (!before.isEmpty())
            writeBytes(file, before);
        if (mode != 0)
            QCOMPARE(::chmod(QFile::encodeName(file).constData(), static_cast<mode_t>(mode)), 0);
        QVERIFY(posix::replaceFile(file, after));
        QCOMPARE(bytesOf(file), after);
        // No new file is left beside it.
        QCOMPARE(folder(), QStringList{QStringLiteral("settings.conf")});
        // An existing file's permissions are kept whatever they were, and a file created by the
        // save gets 0666 less the umask; a replaced file in a row with mode 0 has its mode left
        // unchecked.
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &status), 0);
        if (mode != 0) {
            QCOMPARE(static_cast<int>(status.st_mode & 07777), mode);
        } else if (before.isEmpty()) {
            // The umask can only be read by setting it, so it is set to 0 and put back at once;
            // with a mask of 022 the expected mode is 0644.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            QCOMPARE(status.st_mode & 07777, 0666 & ~mask);
        }
    }

    // Qt reads a file again only when its size or its time to the millisecond changed: rewrites of the
    // same length, quicker than the file system's clock steps, must still each be dated apart.
    void aRewriteOfTheSameLengthIsDatedApart() {
        const QString file = path(QStringLiteral("settings.conf"));
        writeBytes(file, "time=10\n");
        // Each of the 29 rewrites, like the first content, is exactly 8 bytes, so only the
        // modification time, to the millisecond, can tell one save from the next.
        for (int i = 11; i < 40; ++i) {
            const qint64 before = modifiedMs(file);
            QVERIFY(posix::replaceFile(file, "time=" + QByteArray::number(i) + '\n'));
            QVERIFY2(modifiedMs(file) != before, qPrintable(QStringLiteral("rewrite %1").arg(i)));
        }
    }

    void aFailedSaveLeavesTheOldFile_data() {
        QTest::addColumn<bool>("fileSizeLimit"); // true: a file size limit that even root is held to
        QTest::addColumn<QString>("name");
        QTest::newRow("the new file cannot be written") << true << QStringLiteral("settings.conf");
        QTest::newRow("the folder is not there") << false << QStringLiteral("gone/settings.conf");
    }

    void aFailedSaveLeavesTheOldFile() {
        QFETCH(bool, fileSizeLimit);
        QFETCH(QString, name);
        const QString file = path(QStringLiteral("settings.conf"));
        const QByteArray old("[quorvy]\ntime=30\n");
        writeBytes(file, old);
        // The file size limit and the SIGXFSZ handler belong to the whole process, so both are
        // saved first; with the signal ignored, writing past the limit makes the write fail
        // instead of ending the test process.
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (fileSizeLimit) {
            rlimit tiny = saved;
            // 8 bytes cannot hold the 26-byte new content, while the old 17-byte file is already
            // on disk and not touched by the limit.
            tiny.rlim_cur = 8;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &tiny), 0);
        }
        const bool replaced = posix::replaceFile(path(name), QByteArray("[quorvy]\ntime=45\nleft=300\n"));
        // Both are put back before any check, since a failing QVERIFY returns at once and would
        // leave the limit in force for the tests after it.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!replaced);
        // In the missing-folder row the save aims at gone/settings.conf, yet the file beside it
        // must keep its bytes too and no stray file may appear.
        QCOMPARE(bytesOf(file), old);
        QCOMPARE(folder(), QStringList{QStringLiteral("settings.conf")});
    }

    // The save goes through links to the file at their end, so that a link of a dotfile repository stays.
    void findsTheFileALinkLeadsTo_data() {
        QTest::addColumn<QStringList>("links"); // name=target pairs made in the folder, in order
        QTest::addColumn<QString>("target");    // what the save replaces for "settings.conf", "" for none
        QTest::newRow("a plain file") << QStringList{} << "settings.conf";
        QTest::newRow("a link") << QStringList{"settings.conf=real.conf"} << "real.conf";
        QTest::newRow("a link to a link")
            << QStringList{"second=real.conf", "settings.conf=second"} << "real.conf";
        QTest::newRow("a link to nothing yet")
            << QStringList{"settings.conf=dotfiles/settings.conf"} << "dotfiles/settings.conf";
        QTest::newRow("a loop") << QStringList{"a=settings.conf", "settings.conf=a"} << "";
    }

    void findsTheFileALinkLeadsTo() {
        QFETCH(QStringList, links);
        QFETCH(QString, target);
        // real.conf exists in every row so most links end at a file; the dangling-link row points
        // into a dotfiles folder that is never made, and finalTarget must still return that path.
        writeBytes(path(QStringLiteral("real.conf")), "[a]\n");
        for (const QString& pair : links) {
            const QStringList parts = pair.split(QLatin1Char('='));
            // parts[1] is the text stored in the link, relative to the folder, and parts[0] the
            // link's own name.
            QVERIFY(QFile::link(parts[1], path(parts[0])));
        }
        const QString found = posix::finalTarget(path(QStringLiteral("settings.conf")));
        // A loop of links has no end, which finalTarget reports as an empty string.
        QCOMPARE(found, target.isEmpty() ? QString() : QDir(dir_.path()).absoluteFilePath(target));
    }

    void replacesOnlyAPlainFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("replaceable");
        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("a plain file") << "file" << true;
        QTest::newRow("a folder") << "folder" << false;
        QTest::newRow("a pipe") << "pipe" << false;
        QTest::newRow("a device") << "device" << false;
    }

    void replacesOnlyAPlainFile() {
        QFETCH(QString, kind);
        QFETCH(bool, replaceable);
        QString file = path(QStringLiteral("settings.conf"));
        if (kind == QLatin1String("file"))
            writeBytes(file, "[a]\n");
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(file));
        else if (kind == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        else if (kind == QLatin1String("device"))
            file = QStringLiteral("/dev/null");
        // A missing path counts as replaceable, since the save simply creates the file.
        QCOMPARE(posix::replaceable(file), replaceable);
    }

    // A lock beside the file, as a crash, an ended program or a running one left it. Only a program that
    // is saving right now keeps it, and then only for a moment before the save gives up.
    void takesTheSaveLock_data() {
        QTest::addColumn<QByteArray>("owner"); // what the lock file says; "none": no lock; "held": taken now
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("taken");

        // The lines written follow QLockFile's own layout: pid, application name, host name. The
        // ended-process row names a pid no process has; the long-ago row names this very process,
        // so it is the 60-second age that lets that lock be taken.
        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        QTest::newRow("no lock") << QByteArray("none") << 0 << true;
        QTest::newRow("empty, as a crash leaves it") << QByteArray() << 1 << true;
        QTest::newRow("owner ended") << QByteArray::number(endedProcess()) + "\ntalvex\n" + host + "\n"
                                     << 0 << true;
        QTest::newRow("a running owner, long ago")
            << QByteArray::number(QCoreApplication::applicationPid()) + "\ntalvex\n" + host + "\n"
            << 60 << true;
        QTest::newRow("a running program saving now") << QByteArray("held") << 0 << false;
    }

    void takesTheSaveLock() {
        QFETCH(QByteArray, owner);
        QFETCH(int, ageSeconds);
        QFETCH(bool, taken);
        const QString lockPath = path(QStringLiteral("settings.conf.lock"));
        QLockFile other(lockPath);
        // held: a second QLockFile in this process takes the lock without waiting and keeps it
        // until it is unlocked below.
        if (owner == "held") {
            QVERIFY(other.tryLock(0));
        } else if (owner != "none") {
            // The lock file is written by hand and then dated ageSeconds back, so the empty file
            // is a second old and the one naming this process a minute old.
            writeBytes(lockPath, owner);
            QFile lock(lockPath);
            QVERIFY(lock.open(QIODevice::ReadWrite));
            QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                     QFileDevice::FileModificationTime));
        }
        QLockFile lock(lockPath);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(posix::takeSaveLock(lock), taken);
        const qint64 waited = clock.elapsed();
        // Taking a lock left behind must be quick and leave the lock naming this process.
        if (taken) {
            QVERIFY2(waited < 2000, qPrintable(QStringLiteral("%1 ms").arg(waited)));
            QVERIFY(lock.isLocked());
            qint64 pid = 0;
            QString hostName;
            QString application;
            QVERIFY(lock.getLockInfo(&pid, &hostName, &application));
            QCOMPARE(pid, QCoreApplication::applicationPid());
            return;
        }
        // Half a second for the other program's save, on a loaded machine too.
        QVERIFY2(waited >= 400 && waited < 2000, qPrintable(QStringLiteral("%1 ms").arg(waited)));
        // Once the other holder lets go, the same QLockFile takes the lock, so the attempt that
        // gave up left nothing behind.
        other.unlock();
        QVERIFY(posix::takeSaveLock(lock));
    }
};

QTEST_GUILESS_MAIN(TestSafeSave)
#include "tst_safe_save.moc"
