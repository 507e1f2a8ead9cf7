// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/unixsessionchannel.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QByteArray kAnswer = QByteArrayLiteral("ok\n");

Expected<sockaddr_un> socketAddress(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (name.size() >= static_cast<int>(sizeof address.sun_path))
        return unexpected(QStringLiteral("the socket path %1 is too long").arg(path));
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    return address;
}

QString systemError(const QString& what)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// The user the process at the other end of a connected socket ran as when it connected (or, for
// a listener, when it began to listen).
bool peerUserId(int fd, uid_t* uid)
{
#ifdef SO_PEERCRED
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return false;
    *uid = credentials.uid;
    return true;
#else
    gid_t gid = 0;
    return ::getpeereid(fd, uid, &gid) == 0;
#endif
}

// Waits up to `timeoutMs` (from `clock`'s start) for `events` on `fd`.
bool waitFor(int fd, short events, const QElapsedTimer& clock, int timeoutMs)
{
    for (;;) {
        pollfd ready{fd, events, 0};
        const int left = static_cast<int>(qMax<qint64>(0, timeoutMs - clock.elapsed()));
        const int result = ::poll(&ready, 1, left);
        if (result > 0)
            return true;
        if (result == 0 || errno != EINTR)
            return false;
    }
}

// Serves the channel on the GUI thread without ever waiting there: every socket is non-blocking,
// a client has a short time to send its line, and only a few are served at once.
class UnixSessionChannelServer final : public SessionChannelServer
{
public:
    explicit UnixSessionChannelServer(int listening, const QString& socketPath)
        : listenFd(listening)
        , path(socketPath)
        , acceptor(new QSocketNotifier(listening, QSocketNotifier::Read, this))
    {
        connect(acceptor, &QSocketNotifier::activated, this, &UnixSessionChannelServer::acceptClients);
    }

    ~UnixSessionChannelServer() override
    {
        for (const Client& client : qAsConst(clients))
            ::close(client.fd);
        ::close(listenFd);
        // Ours to remove: no later start should try to reach a program that has gone.
        ::unlink(QFile::encodeName(path).constData());
    }

private:
    struct Client
    {
        int fd = -1;
        QSocketNotifier* notifier = nullptr;
        QTimer* deadline = nullptr;
        QByteArray received;
    };

    void acceptClients()
    {
        while (clients.size() < kSessionChannelMaxClients) {
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0)
                return;
            uid_t uid = 0;
            if (!peerUserId(fd, &uid) || uid != ::geteuid()) {
                qWarning().noquote()
                    << QStringLiteral("Session channel: refused a client of user id %1").arg(static_cast<qint64>(uid));
                ::close(fd);
                continue;
            }
            // Clients are told apart by a number of their own: a closed descriptor is soon reused.
            const quint64 id = ++lastClientId;
            Client& client = clients[id];
            client.fd = fd;
            client.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(client.notifier, &QSocketNotifier::activated, this, [this, id]() { readClient(id); });
            client.deadline = new QTimer(this);
            client.deadline->setSingleShot(true);
            connect(client.deadline, &QTimer::timeout, this, [this, id]() { drop(id); });
            client.deadline->start(kSessionChannelClientTimeoutMs);
        }
        // Full: the next ones wait in the listen queue until a client is done.
        acceptor->setEnabled(false);
    }

    void readClient(quint64 id)
    {
        const auto found = clients.find(id);
        if (found == clients.end())
            return;
        Client& client = *found;
        char buffer[4096];
        const ssize_t got = ::read(client.fd, buffer, sizeof buffer);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (got > 0)
            client.received.append(buffer, static_cast<int>(got));
        const int end = client.received.indexOf('\n');
        if (end < 0) {
            // Ended before its line did, or already longer than any line may be.
            if (got <= 0 || client.received.size() > kSessionChannelLineLimit)
                drop(id);
            return;
        }
        // The end of a line may arrive in the very read that takes it over the limit.
        if (end > kSessionChannelLineLimit) {
            drop(id);
            return;
        }
        const QByteArray line = client.received.left(end);
        // A fresh socket's buffer takes three bytes at once.
        [[maybe_unused]] const ssize_t sent =
            ::send(client.fd, kAnswer.constData(), static_cast<size_t>(kAnswer.size()), MSG_NOSIGNAL);
        drop(id);
        QTimer::singleShot(0, this, [this, line]() { emit lineReceived(line); });
    }

    void drop(quint64 id)
    {
        const auto found = clients.find(id);
        if (found == clients.end())
            return;
        const Client client = *found;
        clients.erase(found);
        client.notifier->setEnabled(false);
        client.notifier->deleteLater();
        client.deadline->stop();
        client.deadline->deleteLater();
        ::close(client.fd);
        acceptor->setEnabled(true);
    }

    int listenFd;
    QString path;
    QSocketNotifier* acceptor;
    QHash<quint64, Client> clients;
    quint64 lastClientId = 0;
};

} // namespace

QString UnixSessionChannel::folder() const
{
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    // A relative path is no runtime folder (XDG Base Directory rules): as if it were unset.
    if (runtime.startsWith(QLatin1Char('/'))) {
        // The session sets it: a link there is the session's own, followed to the folder it names.
        const QString folder = QFileInfo(runtime).canonicalFilePath();
        return folder.isEmpty() ? QDir::cleanPath(runtime) : folder;
    }
    // No session runtime folder (a bare window manager, su, cron): a folder of our own in the
    // temporary folder, which others can neither enter nor change. When somebody else has taken the
    // name, the folder check refuses it.
    const QString own = QDir(QDir::tempPath()).absoluteFilePath(QStringLiteral("keyweave-%1").arg(::geteuid()));
    ::mkdir(QFile::encodeName(own).constData(), S_IRWXU);
    return own;
}

Expected<void, FolderProblem> UnixSessionChannel::checkFolder(const QString& path) const
{
    struct stat info
    {
    };
    // lstat: a link could point anywhere, into a folder that others can change.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return unexpected(FolderProblem{FolderProblem::Kind::Missing,
                                        systemError(QStringLiteral("cannot use the folder %1").arg(path))});
    }
    if (!S_ISDIR(info.st_mode)) {
        return unexpected(
            FolderProblem{FolderProblem::Kind::NotPrivate, QStringLiteral("%1 is not a folder").arg(path)});
    }
    if (info.st_uid != ::geteuid()) {
        return unexpected(FolderProblem{FolderProblem::Kind::NotPrivate,
                                        QStringLiteral("the folder %1 belongs to user id %2, not to this user (%3)")
                                            .arg(path)
                                            .arg(static_cast<qint64>(info.st_uid))
                                            .arg(static_cast<qint64>(::geteuid()))});
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return unexpected(
            FolderProblem{FolderProblem::Kind::NotPrivate, QStringLiteral("others may write to the folder %1 (mode %2)")
                                                               .arg(path)
                                                               .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'))});
    }
    return {};
}

Expected<std::unique_ptr<SessionChannelServer>> UnixSessionChannel::listen(const QString& path) const
{
    const Expected<sockaddr_un> address = socketAddress(path);
    if (!address)
        return unexpected(address.error());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return unexpected(systemError(QStringLiteral("cannot create a socket")));
    ::unlink(address->sun_path);
    // Private to the user: the socket takes its mode from the process's file mode mask.
    const mode_t previousMask = ::umask(S_IRWXG | S_IRWXO);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
    ::umask(previousMask);
    if (!bound || ::listen(fd, 8) != 0) {
        const QString error = systemError(QStringLiteral("cannot listen on %1").arg(path));
        ::close(fd);
        return unexpected(error);
    }
    return std::unique_ptr<SessionChannelServer>(std::make_unique<UnixSessionChannelServer>(fd, path));
}

SendResult UnixSessionChannel::send(const QString& path, const QByteArray& line, int timeoutMs, QString* why) const
{
    const Expected<sockaddr_un> address = socketAddress(path);
    if (!address)
        return SendResult::NoListener;
    if (line.size() > kSessionChannelLineLimit) {
        if (why)
            *why = QStringLiteral("a request of %1 bytes is longer than the session channel carries").arg(line.size());
        return SendResult::Refused;
    }
    // Non-blocking throughout: a listener that stops reading must not hold this start up.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return SendResult::NoListener;
    QElapsedTimer clock;
    clock.start();
    // A local connect is made or refused at once; EAGAIN is a listener whose queue is full.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        int error = errno;
        if (error == EINPROGRESS && waitFor(fd, POLLOUT, clock, timeoutMs)) {
            socklen_t size = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                error = errno;
        }
        if (error != 0 && error != EISCONN) {
            ::close(fd);
            return SendResult::NoListener;
        }
    }
    uid_t uid = 0;
    if (!peerUserId(fd, &uid) || uid != ::geteuid()) {
        ::close(fd);
        if (why)
            *why = QStringLiteral("the session channel %1 is held by user id %2, not by this user; not sending to it")
                       .arg(path)
                       .arg(static_cast<qint64>(uid));
        return SendResult::Refused;
    }

    const QByteArray request = line + '\n';
    qint64 written = 0;
    while (written < request.size()) {
        const ssize_t sent =
            ::send(fd, request.constData() + written, static_cast<size_t>(request.size() - written), MSG_NOSIGNAL);
        if (sent > 0) {
            written += sent;
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EINTR) && waitFor(fd, POLLOUT, clock, timeoutMs))
            continue;
        break;
    }
    QByteArray answer;
    while (written == request.size() && !answer.endsWith('\n') && answer.size() < kAnswer.size()) {
        if (!waitFor(fd, POLLIN, clock, timeoutMs))
            break;
        char buffer[64];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (got <= 0)
            break;
        answer.append(buffer, static_cast<int>(got));
    }
    ::close(fd);
    if (answer == kAnswer)
        return SendResult::Delivered;
    if (why)
        *why = QStringLiteral("the Keyweave listening on %1 did not take the request").arg(path);
    return SendResult::Refused;
}
