// SPDX-License-Identifier: GPL-3.0-or-later
// One Keyweave per session: the first start listens, a later one hands its request over; what a
// crashed run leaves behind does not stand in the way.
#include "core/session/singleinstance.h"
#include "platform/linux/unixsessionchannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

// Registered so that an outcome can be a column of the data table.
Q_DECLARE_METATYPE(SingleInstance::Outcome)

namespace {

// What a start settled on, as a text that a failed comparison shows: the outcome, or why the start
// failed.
QString settled(const Expected<SingleInstance::Started>& started)
{
    // A failed start becomes "failed: " and its reason, so a failed comparison shows why.
    if (!started)
        return QStringLiteral("failed: ") + started.error();
    switch (started->outcome) {
    case SingleInstance::Outcome::Primary:
        return QStringLiteral("primary");
    case SingleInstance::Outcome::HandedOver:
        return QStringLiteral("handed over");
    case SingleInstance::Outcome::RunsAlone:
        return QStringLiteral("runs alone");
    }
    // Only reached for a value outside the three outcomes.
    return QString();
}

QString settled(SingleInstance::Outcome outcome)
{
    // Wraps the outcome in a Started with an empty warning so that expected outcomes compare as
    // the same texts.
    return settled(SingleInstance::Started{outcome, QString()});
}

// The process id of a program that has just ended, which no process has any more.
qint64 goneProcessId()
{
    QProcess process;
    process.start(QStringLiteral("true"), QStringList());
    // Waits so that the process has ended before its id is taken.
    process.waitForFinished();
    // Falls back to a fixed id when QProcess reports none.
    return process.processId() != 0 ? process.processId() : 999999;
}

// A socket file that nobody listens on, as a program killed while it listened leaves it.
bool leaveDeadSocket(const QString& path)
{
    // Binding the socket creates its file; closing it without unlinking leaves that file with
    // nobody listening.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zero-initialised, so copying at most one byte less than sun_path keeps the name terminated.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    // True only when binding succeeded and the file is really on disk.
    return bound && QFileInfo::exists(path);
}

} // namespace

class tst_SingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void secondStartHandsItsRequestOver();
    void leftoversOfACrashedRunAreTakenOver();
    void socketIsPrivateToTheUser();
    void unusableFolderFails();
    void endedPrimaryMakesRoomForTheNext();
    void folderThatIsNotPrivateIsNotUsed_data();
    void folderThatIsNotPrivateIsNotUsed();
    void defaultFolder_data();
    void defaultFolder();

private:
    // Replaced by init() before each test, so every test starts in an empty folder.
    std::unique_ptr<QTemporaryDir> dir;
};

// Runs before each test function; replacing the pointer removes the previous test's folder.
void tst_SingleInstance::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

// A first start becomes primary; a second start on another thread hands its request over, and the
// first reports it through requestReceived.
void tst_SingleInstance::secondStartHandsItsRequestOver()
{
    SingleInstance first(std::make_unique<UnixSessionChannel>(), dir->path());
    QCOMPARE(settled(first.start("first")), settled(SingleInstance::Outcome::Primary));
    // Made after the first start has settled; the spy counts the requests that arrive.
    QSignalSpy received(&first, &SingleInstance::requestReceived);

    // The second start waits for its answer, which the first gives from this thread's event loop.
    const QString path = dir->path();
    QString outcome;
    // The second start blocks for up to 5000 ms, so it runs on its own thread while this thread's
    // event loop lets the first answer.
    std::unique_ptr<QThread> second(QThread::create([&outcome, path]() {
        SingleInstance instance(std::make_unique<UnixSessionChannel>(), path);
        // Written on the other thread and read only after it has finished.
        outcome = settled(instance.start("{\"open\":\"/a.kwp\"}", 5000));
    }));
    second->start();
    // QTRY_VERIFY keeps processing events while it waits, which is what lets the first instance
    // answer.
    QTRY_VERIFY(second->isFinished());
    QCOMPARE(outcome, settled(SingleInstance::Outcome::HandedOver));
    QTRY_COMPARE(received.count(), 1);
    // The payload arrives byte for byte as it was sent.
    QCOMPARE(received.first().first().toByteArray(), QByteArray("{\"open\":\"/a.kwp\"}"));
}

void tst_SingleInstance::leftoversOfACrashedRunAreTakenOver()
{
    // The lock file of a program that has gone (QLockFile's layout: pid, program, host) and its
    // socket, still on disk.
    QFile lock(dir->filePath(QStringLiteral("keyweave.lock")));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    // Names an ended process on this host, so the lock can be judged stale.
    lock.write(QByteArray::number(goneProcessId()) + "\nkeyweave\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    // The socket file stays, though nothing listens on it any more.
    QVERIFY(leaveDeadSocket(dir->filePath(QStringLiteral("keyweave.socket"))));

    SingleInstance next(std::make_unique<UnixSessionChannel>(), dir->path());
    // Waits up to 2000 ms for the leftovers to be taken over.
    const Expected<SingleInstance::Started> started = next.start(QByteArray(), 2000);
    QCOMPARE(settled(started), settled(SingleInstance::Outcome::Primary));
    // Leftovers are taken over quietly: no warning.
    QVERIFY2(started->warning.isEmpty(), qPrintable(started->warning));
}

void tst_SingleInstance::socketIsPrivateToTheUser()
{
    SingleInstance first(std::make_unique<UnixSessionChannel>(), dir->path());
    QCOMPARE(settled(first.start(QByteArray())), settled(SingleInstance::Outcome::Primary));
    struct stat info
    {
    };
    QCOMPARE(::stat(QFile::encodeName(dir->filePath(QStringLiteral("keyweave.socket"))).constData(), &info), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
    // Neither the group nor others have any permission bit on the socket file.
    QCOMPARE(info.st_mode & (S_IRWXG | S_IRWXO), 0u);
}

void tst_SingleInstance::unusableFolderFails()
{
    // The folder does not exist, so the start must fail with a reason instead of settling on an
    // outcome.
    SingleInstance nowhere(std::make_unique<UnixSessionChannel>(), dir->filePath(QStringLiteral("missing/folder")));
    const Expected<SingleInstance::Started> started = nowhere.start(QByteArray(), 200);
    QVERIFY(!started);
    QVERIFY(!started.error().isEmpty());
}

// The first instance is destroyed at the end of its block, and a later one in the same folder
// becomes primary again.
void tst_SingleInstance::endedPrimaryMakesRoomForTheNext()
{
    {
        SingleInstance first(std::make_unique<UnixSessionChannel>(), dir->path());
        QCOMPARE(settled(first.start(QByteArray())), settled(SingleInstance::Outcome::Primary));
    }
    SingleInstance next(std::make_unique<UnixSessionChannel>(), dir->path());
    QCOMPARE(settled(next.start(QByteArray(), 500)), settled(SingleInstance::Outcome::Primary));
}

// Each row names a way in which the folder is not private to the user.
void tst_SingleInstance::folderThatIsNotPrivateIsNotUsed_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("writable by others") << "mode 0777";
    QTest::newRow("writable by the group") << "mode 0770";
    QTest::newRow("a link to a private folder") << "link";
    QTest::newRow("another account's folder") << "owner";
}

// Each folder is refused: the start runs alone with a warning naming the folder, and leaves
// nothing there.
void tst_SingleInstance::folderThatIsNotPrivateIsNotUsed()
{
    QFETCH(QString, kind);

    const QString folder = dir->filePath(QStringLiteral("shared"));
    const QByteArray name = QFile::encodeName(folder);
    // The folder is a symbolic link to a private folder rather than a folder itself.
    if (kind == QLatin1String("link")) {
        const QString target = dir->filePath(QStringLiteral("private"));
        QVERIFY(QDir().mkdir(target));
        QVERIFY(QFile::link(target, folder));
    } else {
        QVERIFY(QDir().mkdir(folder));
        if (kind == QLatin1String("owner")) {
            // Handing a folder to another account needs root, so the row is skipped otherwise.
            if (::geteuid() != 0)
                QSKIP("giving a folder to another account needs root");
            QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
            QCOMPARE(::chmod(name.constData(), 0755), 0);
        } else {
            // Both modes leave write permission to others than the owner.
            QCOMPARE(::chmod(name.constData(), kind == QLatin1String("mode 0777") ? 0777 : 0770), 0);
        }
    }

    SingleInstance instance(std::make_unique<UnixSessionChannel>(), folder);
    const Expected<SingleInstance::Started> started = instance.start("{}", 500);
    QCOMPARE(settled(started), settled(SingleInstance::Outcome::RunsAlone));
    QVERIFY2(started->warning.contains(folder), qPrintable(started->warning));
    // Nothing was made there, nothing listens.
    QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
}

// Each row gives XDG_RUNTIME_DIR, whether the folder falls back to keyweave-<uid> in the temporary
// folder, whether that folder was made open to all beforehand, and the outcome of a start there.
void tst_SingleInstance::defaultFolder_data()
{
    QTest::addColumn<QByteArray>("runtime"); // XDG_RUNTIME_DIR; null for unset
    QTest::addColumn<bool>("fallback");      // the program's own folder in the temporary folder
    QTest::addColumn<bool>("taken");         // somebody made that folder open to all beforehand
    QTest::addColumn<SingleInstance::Outcome>("outcome");

    QTest::newRow("runtime folder") << QByteArray("runtime") << false << false << SingleInstance::Outcome::Primary;
    QTest::newRow("no runtime folder") << QByteArray() << true << false << SingleInstance::Outcome::Primary;
    QTest::newRow("relative runtime folder")
        << QByteArray("relative/run") << true << false << SingleInstance::Outcome::Primary;
    QTest::newRow("own folder made open by another")
        << QByteArray() << true << true << SingleInstance::Outcome::RunsAlone;
}

// Points TMPDIR and XDG_RUNTIME_DIR into the test folder, asks the channel for its folder, checks
// its choice and mode, and then starts there.
void tst_SingleInstance::defaultFolder()
{
    QFETCH(QByteArray, runtime);
    QFETCH(bool, fallback);
    QFETCH(bool, taken);
    QFETCH(SingleInstance::Outcome, outcome);

    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedTemp = qgetenv("TMPDIR");
    // Puts both variables back when the test ends, whichever check fails.
    const auto restore = qScopeGuard([&]() {
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        qputenv("TMPDIR", savedTemp);
    });
    const QString temp = dir->filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkdir(temp));
    // The fallback folder is then made inside the test's own temporary folder.
    qputenv("TMPDIR", QFile::encodeName(temp));
    const QString runtimeFolder = dir->filePath(QStringLiteral("runtime"));
    if (runtime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else if (runtime == "runtime")
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder));
    else
        qputenv("XDG_RUNTIME_DIR", runtime);
    // The fallback name ends in the effective user id, as the channel is expected to choose it.
    const QString own = temp + QStringLiteral("/keyweave-") + QString::number(::geteuid());
    if (taken) {
        QVERIFY(QDir().mkdir(own));
        // Open to all, so the start in it must run alone.
        QCOMPARE(::chmod(QFile::encodeName(own).constData(), 0777), 0);
    }

    const QString folder = UnixSessionChannel().folder();
    QCOMPARE(folder, fallback ? own : runtimeFolder);
    if (fallback && !taken) {
        struct stat info
        {
        };
        // lstat, so a link in its place would not count as a folder; it must be exactly 0700.
        QCOMPARE(::lstat(QFile::encodeName(own).constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(info.st_mode & 07777, 0700u);
    }
    if (!fallback)
        QVERIFY(QDir().mkdir(runtimeFolder) && ::chmod(QFile::encodeName(runtimeFolder).constData(), 0700) == 0);
    SingleInstance instance(std::make_unique<UnixSessionChannel>(), folder);
    // Waits up to 500 ms for the outcome.
    QCOMPARE(settled(instance.start(QByteArray(), 500)), settled(outcome));
}

QTEST_GUILESS_MAIN(tst_SingleInstance)
#include "tst_singleinstance.moc"
