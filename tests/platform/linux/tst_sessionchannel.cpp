// SPDX-License-Identifier: GPL-3.0-or-later
// The session channel at its edges: lines at and over the limit, clients that send nothing or
// never end their line, more clients than are served at once, and the programs of other accounts.
#include "core/session/sessionchannel.h"
#include "platform/linux/unixsessionchannel.h"

#include "core/session/singleinstance.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The account the tests borrow when they run as root: "nobody" on Debian.
constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

sockaddr_un addressOf(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
    return address;
}

// One connection to the channel, written to and read from without blocking, so that the event
// loop that serves the channel runs in between.
class RawClient
{
public:
    explicit RawClient(const QString& path)
        : fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        const sockaddr_un address = addressOf(path);
        connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    ~RawClient() { ::close(fd); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool isConnected() const { return connected; }

    // Writes what the socket takes now; false once the server has gone away.
    bool write(const QByteArray& bytes, qint64* written = nullptr)
    {
        const ssize_t sent = ::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL);
        if (written)
            *written = qMax<qint64>(0, sent);
        return sent >= 0 || errno == EAGAIN;
    }

    // Reads what has arrived; true once the server has closed the connection.
    bool closedByServer()
    {
        char buffer[256];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                received.append(buffer, static_cast<int>(got));
                continue;
            }
            return got == 0 || errno != EAGAIN;
        }
    }

    QByteArray received;

private:
    int fd;
    bool connected = false;
};

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

// Becomes the other account in a forked child; only system calls from here on, no Qt.
void becomeOtherUser()
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherGroup) != 0 || ::setuid(kOtherUser) != 0)
        ::_exit(100);
}

} // namespace

class tst_SessionChannel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lineLimit_data();
    void lineLimit();
    void silentOrUnfinishedClientIsDropped_data();
    void silentOrUnfinishedClientIsDropped();
    void endlessLineIsDropped();
    void onlyAFewClientsAreServedAtOnce();
    void listenerOfAnotherAccountIsNotTalkedTo();
    void clientOfAnotherAccountIsRefused();
    void listenFailureSaysWhy_data();
    void listenFailureSaysWhy();

private:
    QString socketPath() const { return dir->filePath(QStringLiteral("channel.socket")); }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<SessionChannelServer> server;
    pid_t child = -1;
};

void tst_SessionChannel::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    Expected<std::unique_ptr<SessionChannelServer>> listening = UnixSessionChannel().listen(socketPath());
    QVERIFY2(listening, qPrintable(listening ? QString() : listening.error()));
    server = std::move(listening).value();
}

void tst_SessionChannel::cleanup()
{
    server.reset();
    if (child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        child = -1;
    }
}

void tst_SessionChannel::lineLimit_data()
{
    QTest::addColumn<int>("length"); // of the line, without its end
    QTest::addColumn<bool>("delivered");

    const int limit = kSessionChannelLineLimit;
    QTest::newRow("at the limit") << limit << true;
    QTest::newRow("one byte over") << limit + 1 << false;
    // The server reads 4 KiB at a time: the end arrives in the read that crosses the limit.
    QTest::newRow("end inside the crossing read") << limit + 2000 << false;
}

void tst_SessionChannel::lineLimit()
{
    QFETCH(int, length);
    QFETCH(bool, delivered);

    QSignalSpy received(server.get(), &SessionChannelServer::lineReceived);
    RawClient client(socketPath());
    QVERIFY(client.isConnected());
    const QByteArray line(length, 'x');
    qint64 written = 0;
    QVERIFY(client.write(line + '\n', &written));
    QCOMPARE(written, qint64(length) + 1); // a local socket's buffer holds it all

    QTRY_VERIFY(client.closedByServer());
    QCOMPARE(client.received, delivered ? QByteArray("ok\n") : QByteArray());
    if (delivered) {
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toByteArray().size(), length);
    } else {
        QCoreApplication::processEvents();
        QCOMPARE(received.count(), 0);
    }
}

void tst_SessionChannel::silentOrUnfinishedClientIsDropped_data()
{
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("sends nothing") << QByteArray();
    QTest::newRow("half a line") << QByteArray("{\"open\":\"/a.kwp\"");
}

void tst_SessionChannel::silentOrUnfinishedClientIsDropped()
{
    QFETCH(QByteArray, sent);

    QSignalSpy received(server.get(), &SessionChannelServer::lineReceived);
    QElapsedTimer clock;
    clock.start();
    RawClient client(socketPath());
    QVERIFY(client.isConnected());
    QVERIFY(client.write(sent));
    QTRY_VERIFY_WITH_TIMEOUT(client.closedByServer(), kSessionChannelClientTimeoutMs * 3);
    // Dropped by its time running out, not at once.
    QVERIFY2(clock.elapsed() >= kSessionChannelClientTimeoutMs - 100, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(client.received, QByteArray());
    QCOMPARE(received.count(), 0);
}

void tst_SessionChannel::endlessLineIsDropped()
{
    QSignalSpy received(server.get(), &SessionChannelServer::lineReceived);
    QElapsedTimer clock;
    clock.start();
    RawClient client(socketPath());
    QVERIFY(client.isConnected());
    const QByteArray chunk(4096, 'x');
    qint64 total = 0;
    bool dropped = false;
    // Writes on and on, as fast as the socket takes it and without a line end, until the server
    // lets go. (QTRY evaluates its condition once more at the end: it must keep its answer.)
    const auto writeOn = [&]() {
        for (qint64 written = 1; !dropped && written > 0;) {
            dropped = !client.write(chunk, &written);
            total += written;
        }
        dropped = dropped || client.closedByServer();
        return dropped;
    };
    QTRY_VERIFY_WITH_TIMEOUT(writeOn(), kSessionChannelClientTimeoutMs * 3);
    QVERIFY(total > kSessionChannelLineLimit);
    // Dropped for its length, long before a silent client would be.
    QVERIFY2(clock.elapsed() < kSessionChannelClientTimeoutMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(client.received, QByteArray());
    QCOMPARE(received.count(), 0);
}

void tst_SessionChannel::onlyAFewClientsAreServedAtOnce()
{
    QSignalSpy received(server.get(), &SessionChannelServer::lineReceived);
    std::vector<std::unique_ptr<RawClient>> silent;
    for (int i = 0; i < kSessionChannelMaxClients; ++i) {
        silent.push_back(std::make_unique<RawClient>(socketPath()));
        QVERIFY(silent.back()->isConnected());
    }
    // Let the server take them all in.
    QTest::qWait(100);

    // One more, with a good line: it waits in the listen queue, and the event loop goes on meanwhile.
    QElapsedTimer clock;
    clock.start();
    RawClient waiting(socketPath());
    QVERIFY(waiting.isConnected());
    QVERIFY(waiting.write("{}\n"));
    QTest::qWait(300);
    QCOMPARE(received.count(), 0);
    QVERIFY(!waiting.closedByServer());

    // Served once the silent ones have been dropped.
    QTRY_VERIFY_WITH_TIMEOUT(waiting.closedByServer(), kSessionChannelClientTimeoutMs * 3);
    QCOMPARE(waiting.received, QByteArray("ok\n"));
    QTRY_COMPARE(received.count(), 1);
    QVERIFY(clock.elapsed() >= kSessionChannelClientTimeoutMs - 500);
    for (const auto& client : silent)
        QVERIFY(client->closedByServer());
}

void tst_SessionChannel::listenerOfAnotherAccountIsNotTalkedTo()
{
    if (!runningAsRoot())
        QSKIP("making another account's socket needs root");
    server.reset();
    // Where a Keyweave of this user would listen.
    const QString path = dir->filePath(QStringLiteral("keyweave.socket"));
    const sockaddr_un address = addressOf(path);
    int ready[2];
    int heard[2];
    QVERIFY(::pipe(ready) == 0 && ::pipe2(heard, O_NONBLOCK) == 0);
    // The other account must be able to make its socket in the folder.
    QCOMPARE(::chmod(QFile::encodeName(dir->path()).constData(), 0777), 0);
    child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Answers "ok" to anything, and tells the test what it heard.
        becomeOtherUser();
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0)
            ::_exit(101);
        [[maybe_unused]] ssize_t told = ::write(ready[1], "r", 1);
        for (;;) {
            const int client = ::accept(fd, nullptr, nullptr);
            if (client < 0)
                continue;
            char buffer[256];
            const ssize_t got = ::read(client, buffer, sizeof buffer);
            if (got > 0)
                told = ::write(heard[1], buffer, static_cast<size_t>(got));
            told = ::send(client, "ok\n", 3, MSG_NOSIGNAL);
            ::close(client);
        }
    }
    char byte = 0;
    QCOMPARE(::read(ready[0], &byte, 1), ssize_t(1));
    QCOMPARE(::chmod(QFile::encodeName(dir->path()).constData(), 0700), 0);
    struct stat info
    {
    };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(info.st_uid, kOtherUser);

    QString why;
    QCOMPARE(UnixSessionChannel().send(path, "{\"open\":\"/secret.kwp\"}", 2000, &why), SendResult::Refused);
    QVERIFY2(why.contains(QString::number(kOtherUser)), qPrintable(why));

    // A start finds the folder its own but the socket another's: it says so once, does not hand
    // over, and listens there itself.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("held by user id %1").arg(kOtherUser)));
    SingleInstance instance(std::make_unique<UnixSessionChannel>(), dir->path());
    const Expected<SingleInstance::Started> started = instance.start("{\"open\":\"/secret.kwp\"}", 2000);
    QVERIFY2(started, qPrintable(started ? QString() : started.error()));
    QCOMPARE(started->outcome, SingleInstance::Outcome::Primary);
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(info.st_uid, ::geteuid());

    char buffer[64];
    QCOMPARE(::read(heard[0], buffer, sizeof buffer), ssize_t(-1)); // the other account heard nothing
    for (const int fd : {ready[0], ready[1], heard[0], heard[1]})
        ::close(fd);
}

void tst_SessionChannel::clientOfAnotherAccountIsRefused()
{
    if (!runningAsRoot())
        QSKIP("connecting as another account needs root");
    QSignalSpy received(server.get(), &SessionChannelServer::lineReceived);
    // Open the way to the socket for everybody, as a careless folder would: the check of the
    // client's account must hold on its own.
    QCOMPARE(::chmod(QFile::encodeName(dir->path()).constData(), 0777), 0);
    QCOMPARE(::chmod(QFile::encodeName(socketPath()).constData(), 0777), 0);
    const sockaddr_un address = addressOf(socketPath());
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Session channel: refused a client of user id %1").arg(kOtherUser)));
    child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Ends with 0 when its line was taken.
        becomeOtherUser();
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ::_exit(102);
        if (::send(fd, "{}\n", 3, MSG_NOSIGNAL) != 3)
            ::_exit(103);
        char answer[8] = {};
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, 5000) != 1)
            ::_exit(104);
        ::_exit(::read(fd, answer, sizeof answer) == 3 && std::memcmp(answer, "ok\n", 3) == 0 ? 0 : 1);
    }
    int status = 0;
    const auto ended = [this, &status]() {
        if (child > 0 && ::waitpid(child, &status, WNOHANG) == child)
            child = -1;
        return child < 0;
    };
    QTRY_VERIFY(ended());
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 1); // connected and sent, but refused
    QCoreApplication::processEvents();
    QCOMPARE(received.count(), 0);
}

void tst_SessionChannel::listenFailureSaysWhy_data()
{
    QTest::addColumn<QString>("name"); // below the test's folder
    QTest::addColumn<QString>("why");

    QTest::newRow("path too long for a socket") << QString(120, QLatin1Char('x')) << QStringLiteral("too long");
    QTest::newRow("folder missing") << QStringLiteral("missing/channel.socket") << QStringLiteral("cannot listen on");
}

void tst_SessionChannel::listenFailureSaysWhy()
{
    QFETCH(QString, name);
    QFETCH(QString, why);
    const QString path = dir->filePath(name);
    const Expected<std::unique_ptr<SessionChannelServer>> listening = UnixSessionChannel().listen(path);
    QVERIFY(!listening);
    QVERIFY2(listening.error().contains(why) && listening.error().contains(path), qPrintable(listening.error()));
    QVERIFY(!QFileInfo::exists(path));
}

QTEST_GUILESS_MAIN(tst_SessionChannel)
#include "tst_sessionchannel.moc"
