// SPDX-License-Identifier: GPL-3.0-or-later
// The session channel as a Unix domain socket.
#include "platform/sessionchannel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The sender counts a request as delivered only when the reply is exactly these bytes.
const QByteArray kAnswer = QByteArrayLiteral("ok\n");
// A request is one short line; anything longer is not from Keyweave.
constexpr int kMaxLineBytes = 64 * 1024;

// sun_path must hold the encoded name plus a closing NUL, which the memset supplies, so a name as
// long as sun_path or longer is refused.
bool socketAddress(const QString& path, sockaddr_un* address, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (name.size() >= static_cast<int>(sizeof address->sun_path)) {
        if (error)
            *error = QStringLiteral("the socket path %1 is too long").arg(path);
        return false;
    }
    std::memcpy(address->sun_path, name.constData(), static_cast<size_t>(name.size()));
    return true;
}

// Reads errno, so it must be called straight after the failing call, before anything else can
// change errno.
QString systemError(const QString& what)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// Accepts many clients at once, each with its own notifier and buffer keyed by its descriptor. A
// client sends one line, gets the answer, and is dropped.
class UnixSessionChannelServer : public SessionChannelServer
{
public:
    explicit UnixSessionChannelServer(int listening, const QString& socketPath)
        : listenFd(listening)
        , path(socketPath)
        , acceptor(new QSocketNotifier(listening, QSocketNotifier::Read, this))
    {
        connect(acceptor, &QSocketNotifier::activated, this, &UnixSessionChannelServer::acceptClients);
    }

    // The client notifiers are children of this object, so QObject deletes them; only the
    // descriptors are closed here.
    ~UnixSessionChannelServer() override
    {
        for (auto it = clients.begin(); it != clients.end(); ++it)
            ::close(it.key());
        ::close(listenFd);
        // Ours to remove: no later start should try to reach a program that has gone.
        ::unlink(QFile::encodeName(path).constData());
    }

private:
    struct Client
    {
        QSocketNotifier* notifier = nullptr;
        QByteArray received;
    };

    // Loops until accept4 fails, which on this non-blocking listener happens once the queue is
    // empty, so one activation takes every pending client. Clients are non-blocking too, so a read
    // never stalls the event loop.
    void acceptClients()
    {
        for (;;) {
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0)
                return;
            Client& client = clients[fd];
            client.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(client.notifier, &QSocketNotifier::activated, this, [this, fd]() { readClient(fd); });
        }
    }

    // Does one read per activation; EAGAIN and EINTR wait for the next one. If the peer closes,
    // the read fails, or more than kMaxLineBytes arrive without a newline, the client is dropped
    // unanswered. Bytes after the first newline are ignored.
    void readClient(int fd)
    {
        Client& client = clients[fd];
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (got > 0)
            client.received.append(buffer, static_cast<int>(got));
        const int end = client.received.indexOf('\n');
        if (end < 0) {
            if (got <= 0 || client.received.size() > kMaxLineBytes)
                drop(fd);
            return;
        }
        const QByteArray line = client.received.left(end);
        // A fresh socket's buffer takes three bytes at once.
        [[maybe_unused]] const ssize_t sent = ::send(fd, kAnswer.constData(), kAnswer.size(), MSG_NOSIGNAL);
        drop(fd);
        // Emitted from the event loop rather than here, so a slot runs only after this client's
        // entry and descriptor are gone.
        QTimer::singleShot(0, this, [this, line]() { emit lineReceived(line); });
    }

    // The notifier is disabled at once so the closed descriptor raises no more activations. It is
    // deleted later because this can run inside its own activated signal.
    void drop(int fd)
    {
        const Client client = clients.take(fd);
        client.notifier->setEnabled(false);
        client.notifier->deleteLater();
        ::close(fd);
    }

    int listenFd;
    QString path;
    QSocketNotifier* acceptor;
    QHash<int, Client> clients;
};

} // namespace

std::unique_ptr<SessionChannelServer> listenOnSessionChannel(const QString& path, QString* error)
{
    sockaddr_un address;
    if (!socketAddress(path, &address, error))
        return nullptr;
    // Non-blocking, so the accept loop ends when the queue is empty.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = systemError(QStringLiteral("cannot create a socket"));
        return nullptr;
    }
    ::unlink(address.sun_path);
    // Private to the user: the socket takes its mode from the process's file mode mask.
    const mode_t previousMask = ::umask(S_IRWXG | S_IRWXO);
    // The mask is put back right after bind, whether or not bind succeeded.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(previousMask);
    // Up to 8 connections may wait to be accepted.
    if (!bound || ::listen(fd, 8) != 0) {
        *error = systemError(QStringLiteral("cannot listen on %1").arg(path));
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<UnixSessionChannelServer>(fd, path);
}

// Uses a blocking socket. Sends the line with a newline added, then reads until a newline arrives
// or `timeoutMs` runs out, counted over the whole wait and not per read.
bool sendOnSessionChannel(const QString& path, const QByteArray& line, int timeoutMs)
{
    sockaddr_un address;
    if (!socketAddress(path, &address, nullptr))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A local connect is made or refused at once.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    const QByteArray request = line + '\n';
    // A partial send counts as failure, and then no answer is awaited.
    bool ok = ::send(fd, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL) == request.size();
    QByteArray answer;
    QElapsedTimer waited;
    waited.start();
    while (ok && !answer.endsWith('\n')) {
        pollfd readable{fd, POLLIN, 0};
        // Each poll waits only for what is left; for example, with timeoutMs 500 and 200 ms
        // already spent, it waits 300.
        const int left = static_cast<int>(qMax<qint64>(0, timeoutMs - waited.elapsed()));
        if (::poll(&readable, 1, left) <= 0)
            break;
        char buffer[64];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A read of 0 means the server has closed; whatever arrived so far is then compared with
        // kAnswer.
        if (got <= 0)
            break;
        answer.append(buffer, static_cast<int>(got));
    }
    ::close(fd);
    return ok && answer == kAnswer;
}
