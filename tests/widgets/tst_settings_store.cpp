#include "ended_process.h"
#include "support.h"

#include "core/runtime_error.h"
#include "settings/setting_rules.h"
#include "settings/settings_store.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QScopeGuard>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

// The real store in a temporary XDG_CONFIG_HOME: the file, the section and the values as other
// programs (and the next run) see them.
class TestSettingsStore final : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QString home_; // the settings folder in use

    QString file() const { return home_ + QStringLiteral("/quorvy.conf"); }

    void useHome(const QString& folder) {
        home_ = folder;
        useConfigHome(folder);
    }

    QByteArray fileBytes() const {
        QFile stored(file());
        return stored.open(QIODevice::ReadOnly) ? stored.readAll() : QByteArray();
    }

    // Every key of the file with its value, as any other program reading it would see them.
    QMap<QString, QVariant> everyKey() const { return everyKeyIn(file()); }

    static QMap<QString, QVariant> everyKeyIn(const QString& path) {
        QSettings raw(path, QSettings::IniFormat);
        QMap<QString, QVariant> keys;
        for (const QString& key : raw.allKeys())
            keys.insert(key, raw.value(key));
        return keys;
    }

    // The keys of a file's content, read from a copy outside the folder under test.
    static QMap<QString, QVariant> everyKeyOf(const QByteArray& content) {
        QTemporaryDir elsewhere;
        const QString path = elsewhere.filePath(QStringLiteral("copy.conf"));
        writeBytes(path, content);
        return everyKeyIn(path);
    }

    // Mounts of this test only: a file system it mounts is gone when the test ends, however it ends.
    bool privateMounts_ = false;

    static void writeBytes(const QString& path, const QByteArray& content) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(content), content.size());
    }

    static bool writeFails(std::string_view key, const std::string& text) {
        try {
            settings_store::write(key, text);
        } catch (const RuntimeError& error) {
            return error.number() == RuntimeError::PathFileAccess;
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase() {
        // Only root may mount; everywhere else the full-disk cases are skipped.
        privateMounts_ = geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
                         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }

    void init() {
        QVERIFY(dir_.isValid());
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
        useHome(dir_.path());
    }

    void absentKeysReadAsEmptyText() {
        QCOMPARE(settings_store::read("time"), std::string());
        QVERIFY(!QFile::exists(file())); // reading creates nothing
    }

    void allFourKeysRoundTripInTheirSection() {
        const std::pair<const char*, const char*> values[] = {
            {"time", "12.5"}, {"left", "-300"}, {"top", "7245.5"}, {"cs", "30"}};
        for (const auto& [key, text] : values)
            settings_store::write(key, text);
        for (const auto& [key, text] : values)
            QCOMPARE(settings_store::read(key), std::string(text));
        // The file is where other tools expect it, with the values as plain text.
        QSettings raw(file(), QSettings::IniFormat);
        QCOMPARE(raw.childGroups(), QStringList{QStringLiteral("quorvy")});
        QCOMPARE(raw.value(QStringLiteral("quorvy/left")).toString(), QStringLiteral("-300"));
        // Blanks around a value survive the round trip.
        settings_store::write("time", "  45abc");
        QCOMPARE(settings_store::read("time"), std::string("  45abc"));
    }

    void aValueChangedBetweenTwoReadsIsSeen() {
        settings_store::write("time", "30");
        QCOMPARE(settings_store::read("time"), std::string("30"));
        {
            QSettings other(file(), QSettings::IniFormat);
            other.setValue(QStringLiteral("quorvy/time"), QStringLiteral("45"));
        }
        QCOMPARE(settings_store::read("time"), std::string("45"));
    }

    void aStoreThatCannotBeWrittenIsARuntimeError() {
        // Root passes file permissions, so block the store in ways nobody can pass.
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("quorvy.conf")));
        QVERIFY(writeFails("cs", "1"));

        const QString plainFile = dir_.filePath(QStringLiteral("not-a-folder"));
        QFile blocker(plainFile);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        useConfigHome(plainFile);
        QVERIFY(writeFails("cs", "1"));
        QCOMPARE(settings_store::read("cs"), std::string());
    }

    // The file is replaced by a new one; it keeps the old one's permissions, so a private file stays private.
    void aRewriteKeepsThePermissions() {
        settings_store::write("time", "30");
        const auto privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QVERIFY(QFile::setPermissions(file(), privateFile));
        settings_store::write("time", "45");
        QCOMPARE(QFile::permissions(file()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), privateFile);
    }

    void aFailedWriteLeavesTheOldFileWhole() {
        settings_store::write("time", "30");
        settings_store::write("left", "4200");
        QFile original(file());
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        original.close();
        // A file size limit that even root is held to: the replacement file cannot be written.
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = saved;
        tiny.rlim_cur = 8;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &tiny), 0);
        const bool failed = writeFails("time", "45");
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(failed);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), before);
        QCOMPARE(settings_store::read("time"), std::string("30"));
    }

    // A nearly full disk: the settings folder on a small file system that a filler file fills up to the
    // room the row leaves. Whatever the room, the file holds its old bytes or the new content whole.
    void nearlyFullDisk_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("room"); // bytes left free
        QTest::addColumn<bool>("written");

        const QByteArray small("[other]\nkeep=me\n[quorvy]\ncs=3\nleft=4200\ntime=9\ntop=2460\n");
        QByteArray large("[quorvy]\ntime=9\n[other]\n");
        for (int i = 0; large.size() < 9000; ++i)
            large += "key" + QByteArray::number(i) + "=a value of another program\n";
        // A page for the lock file beside it, a page for each 4 KiB of the new file.
        QTest::newRow("no room") << small << 0 << false;
        QTest::newRow("room for the lock only") << small << 4096 << false;
        QTest::newRow("room for the lock and the new file") << small << 8192 << true;
        QTest::newRow("room for a part of the new file") << large << 8192 << false;
        QTest::newRow("no file yet, no room") << QByteArray() << 0 << false;
    }

    void nearlyFullDisk() {
        QFETCH(QByteArray, content);
        QFETCH(int, room);
        QFETCH(bool, written);
        if (!privateMounts_)
            QSKIP("mounting a small file system needs root");
        const QString folder = dir_.filePath(QStringLiteral("small"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY2(mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") == 0,
                 strerror(errno));
        const auto unmount = qScopeGuard([&] { umount2(QFile::encodeName(folder).constData(), MNT_DETACH); });
        useHome(folder);
        if (!content.isEmpty())
            writeBytes(file(), content);
        {
            QFile filler(folder + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size()) {
            }
            QVERIFY(filler.resize(std::max<qint64>(0, filler.size() - room)));
        }
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);

        const bool failed = writeFails("left", "300");
        QCOMPARE(failed, !written);
        // Nothing left behind either: a stray file would only take more of the little room.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), names);
        if (!written) {
            QCOMPARE(fileBytes(), content);
            QCOMPARE(QString::fromStdString(settings_store::read("left")),
                     everyKeyOf(content).value(QStringLiteral("quorvy/left")).toString());
            return;
        }
        QMap<QString, QVariant> expected = everyKeyOf(content);
        expected.insert(QStringLiteral("quorvy/left"), QStringLiteral("300"));
        QCOMPARE(everyKey(), expected);
    }

    // A lock beside the file, as a crash, an ended copy or a running copy left it. Only a copy that is
    // saving right now keeps the lock, and then only for a moment before the write fails.
    void lockLeftBeside_data() {
        QTest::addColumn<QByteArray>("owner"); // what the lock file says, "held" for a lock taken now
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("written");

        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        QTest::newRow("empty, as a crash leaves it") << QByteArray() << 1 << true;
        QTest::newRow("empty, a day old") << QByteArray() << 86400 << true;
        QTest::newRow("owner ended") << QByteArray::number(endedProcess()) + "\ntalvex\n" + host + "\n"
                                     << 0 << true;
        QTest::newRow("not a lock file") << QByteArray("\xff\xfe garbage") << 1 << true;
        QTest::newRow("a running owner, long ago")
            << QByteArray::number(QCoreApplication::applicationPid()) + "\ntalvex\n" + host + "\n"
            << 60 << true;
        QTest::newRow("a running copy saving now") << QByteArray("held") << 0 << false;
        // Old as it looks, the lock is still held open by its owner.
        QTest::newRow("a running copy saving for long") << QByteArray("held") << 60 << false;
    }

    void lockLeftBeside() {
        QFETCH(QByteArray, owner);
        QFETCH(int, ageSeconds);
        QFETCH(bool, written);
        settings_store::write("time", "30");
        const QByteArray before = fileBytes();
        const QString lockPath = file() + QStringLiteral(".lock");
        QLockFile held(lockPath);
        if (owner == "held")
            QVERIFY(held.tryLock(0));
        else
            writeBytes(lockPath, owner);
        {
            QFile lock(lockPath);
            QVERIFY(lock.open(QIODevice::ReadWrite));
            QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                     QFileDevice::FileModificationTime));
        }
        QElapsedTimer clock;
        clock.start();
        const bool failed = writeFails("time", "45");
        const qint64 waited = clock.elapsed();
        QCOMPARE(failed, !written);
        if (written) {
            // Taken over at once: far from the half minute a stale lock once cost, on a loaded machine too.
            QVERIFY2(waited < 2000, qPrintable(QStringLiteral("%1 ms").arg(waited)));
            QCOMPARE(settings_store::read("time"), std::string("45"));
            QVERIFY(!QFile::exists(lockPath));
            return;
        }
        // A short wait for the other copy's save, then the write fails like any other.
        QVERIFY2(waited >= 400 && waited < 2000, qPrintable(QStringLiteral("%1 ms").arg(waited)));
        QCOMPARE(fileBytes(), before);
        held.unlock();
        settings_store::write("time", "45");
        QCOMPARE(settings_store::read("time"), std::string("45"));
    }

    // A settings file that is a link, as a dotfile repository makes it: the value goes to the file the
    // link leads to, created if it is not there yet, and the link stays a link.
    void aLinkIsWrittenThrough_data() {
        QTest::addColumn<QString>("link");       // what quorvy.conf points at
        QTest::addColumn<QString>("target");     // the file that gets the value, in the test folder
        QTest::addColumn<QByteArray>("content"); // the target's content before, empty: absent

        QTest::newRow("dangling, beside it") << "real.conf"
                                             << "real.conf" << QByteArray();
        QTest::newRow("dangling, into another folder") << "dotfiles/quorvy.conf"
                                                       << "dotfiles/quorvy.conf" << QByteArray();
        QTest::newRow("to an existing file, absolute")
            << "@/dotfiles/quorvy.conf"
            << "dotfiles/quorvy.conf" << QByteArray("[other]\nkeep=me\n");
        QTest::newRow("a link to a link") << "second"
                                          << "dotfiles/quorvy.conf" << QByteArray();
    }

    void aLinkIsWrittenThrough() {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(QByteArray, content);
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("dotfiles")));
        if (link == QStringLiteral("second"))
            QVERIFY(QFile::link(QStringLiteral("dotfiles/quorvy.conf"), dir_.filePath(link)));
        link.replace(QStringLiteral("@"), dir_.path());
        QVERIFY(QFile::link(link, file()));
        const QString targetPath = dir_.filePath(target);
        if (!content.isEmpty())
            writeBytes(targetPath, content);

        settings_store::write("left", "300");
        settings_store::write("top", "1200");
        QVERIFY(QFileInfo(file()).isSymLink());
        QCOMPARE(QFileInfo(file()).symLinkTarget(), QDir(dir_.path()).absoluteFilePath(link));
        QSettings stored(targetPath, QSettings::IniFormat);
        QCOMPARE(stored.value(QStringLiteral("quorvy/left")).toString(), QStringLiteral("300"));
        QCOMPARE(stored.value(QStringLiteral("quorvy/top")).toString(), QStringLiteral("1200"));
        if (!content.isEmpty())
            QCOMPARE(stored.value(QStringLiteral("other/keep")).toString(), QStringLiteral("me"));
        QCOMPARE(settings_store::read("left"), std::string("300"));
    }

    // Files that were damaged by hand or by another program. What is read is what the stored text gives;
    // a file that cannot be read back whole is never rewritten, since the rewrite would drop what was
    // not understood.
    void damagedFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("stored"); // "time", "left", "top", "cs" as read
        QTest::addColumn<QString>("minutesShown");
        QTest::addColumn<bool>("rewritable");

        std::mt19937 random(20261209);
        QByteArray noise(4096, '\0');
        for (char& byte : noise)
            byte = static_cast<char>(random() & 0xff);
        QTest::newRow("random bytes") << noise << QStringList{{}, {}, {}, {}} << "30" << false;

        QByteArray big("[quorvy]\ntime=12\n[other]\n");
        for (int i = 0; big.size() < 1024 * 1024; ++i)
            big += "key" + QByteArray::number(i) + "=some value of another program " + QByteArray::number(i) +
                   "\n";
        QTest::newRow("1 MB") << big << QStringList{"12", {}, {}, {}} << "12" << true;

        QTest::newRow("not UTF-8") << QByteArray("[quorvy]\ntime=\xff"
                                                 "45\n[other]\nname=caf\xe9\n")
                                   << QStringList{QStringLiteral("\uFFFD45"), {}, {}, {}} << "30" << false;
        QTest::newRow("section twice")
            << QByteArray("[quorvy]\ntime=12\n[other]\nkeep=me\n[quorvy]\nleft=300\n")
            << QStringList{"12", "300", {}, {}} << "12" << true;
        QTest::newRow("values in quotes") << QByteArray("[quorvy]\ntime=\"45\"\nleft=\" 7245.5 \"\n")
                                          << QStringList{"45", " 7245.5 ", {}, {}} << "45" << true;
        QTest::newRow("a comma") << QByteArray("[quorvy]\ntime=1,5\n") << QStringList{"1,5", {}, {}, {}}
                                 << "1" << true;
        QTest::newRow("out of range")
            << QByteArray("[quorvy]\ntop=99999\nleft=1e300\ncs=40000\n[other]\nkeep=me\n")
            << QStringList{{}, "1e300", "99999", "40000"} << "30" << true;
    }

    void damagedFiles() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, stored);
        QFETCH(QString, minutesShown);
        QFETCH(bool, rewritable);
        {
            QFile damaged(file());
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            damaged.write(content);
        }
        const char* keys[] = {"time", "left", "top", "cs"};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(QString::fromStdString(settings_store::read(keys[i])), stored[i]);
        QCOMPARE(QString::fromStdString(setting_rules::minutesShown(settings_store::read("time"))),
                 minutesShown);

        const QMap<QString, QVariant> before = everyKey();
        if (!rewritable) {
            QVERIFY(writeFails("cs", "1"));
            QCOMPARE(fileBytes(), content);
            return;
        }
        settings_store::write("cs", "1");
        QCOMPARE(settings_store::read("cs"), std::string("1"));
        QMap<QString, QVariant> expected = before;
        expected.insert(QStringLiteral("quorvy/cs"), QStringLiteral("1"));
        QCOMPARE(everyKey(), expected);
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
