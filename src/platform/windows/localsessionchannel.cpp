// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/windows/localsessionchannel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace {

// send() counts a request as delivered only when the whole answer equals these bytes.
const QByteArray kAnswer = QByteArrayLiteral("ok\n");

class LocalSessionChannelServer final : public SessionChannelServer
{
public:
    LocalSessionChannelServer()
        : server(new QLocalServer(this))
    {
        // Restricts the pipe to the user's own account, the channel's only access control here.
        server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server, &QLocalServer::newConnection, this, &LocalSessionChannelServer::acceptClients);
    }

    Expected<void> listen(const QString& path)
    {
        // Clears any leftover server of that name that would make listen fail.
        QLocalServer::removeServer(path);
        if (server->listen(path))
            return {};
        return unexpected(QStringLiteral("cannot listen on %1: %2").arg(path, server->errorString()));
    }

private:
    void acceptClients()
    {
        // Drains every pending connection; each socket deletes itself once disconnected.
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // `served` counts live client sockets: it rises here and falls when a socket is
            // destroyed, so a slot frees only after deleteLater has run.
            if (served >= kSessionChannelMaxClients) {
                socket->abort();
                continue;
            }
            ++served;
            connect(socket, &QObject::destroyed, this, [this]() { --served; });
            connect(socket, &QLocalSocket::readyRead, this, [this, socket]() { readClient(socket); });
            // The timer is parented to the socket, so it dies with it; a client still connected
            // after the timeout is aborted.
            QTimer::singleShot(kSessionChannelClientTimeoutMs, socket, [socket]() { socket->abort(); });
            // Read at once, since bytes may already be buffered before readyRead was connected.
            readClient(socket);
        }
    }

    void readClient(QLocalSocket* socket)
    {
        // peek leaves the bytes buffered, so a partial line accumulates across readyRead calls
        // until its newline arrives.
        const QByteArray buffered = socket->peek(socket->bytesAvailable());
        const int end = buffered.indexOf('\n');
        // A line longer than the limit is refused wherever its end arrives.
        if (end > kSessionChannelLineLimit || (end < 0 && buffered.size() > kSessionChannelLineLimit)) {
            socket->abort();
            return;
        }
        if (end < 0)
            return;
        // Reads through the newline and drops it from the emitted line.
        const QByteArray line = socket->read(end + 1).left(end);
        socket->write(kAnswer);
        socket->flush();
        socket->disconnectFromServer();
        // Deferred to the next event loop turn, so receivers run after this handler has returned
        // rather than inside the socket's signal.
        QTimer::singleShot(0, this, [this, line]() { emit lineReceived(line); });
    }

    QLocalServer* server;
    int served = 0;
};

} // namespace

QString LocalSessionChannel::folder() const
{
    // RuntimeLocation can be empty; the temporary folder is the fallback.
    QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (directory.isEmpty())
        directory = QDir::tempPath();
    return directory;
}

Expected<void, FolderProblem> LocalSessionChannel::checkFolder(const QString& path) const
{
    // The user's own profile folders; the pipe itself is opened to the user only.
    if (QFileInfo(path).isDir())
        return {};
    return unexpected(FolderProblem{FolderProblem::Kind::Missing,
                                    QStringLiteral("cannot use the folder %1").arg(QDir::toNativeSeparators(path))});
}

Expected<std::unique_ptr<SessionChannelServer>> LocalSessionChannel::listen(const QString& path) const
{
    auto server = std::make_unique<LocalSessionChannelServer>();
    if (const Expected<void> listening = server->listen(path); !listening)
        return unexpected(listening.error());
    return std::unique_ptr<SessionChannelServer>(std::move(server));
}

SendResult LocalSessionChannel::send(const QString& path, const QByteArray& line, int timeoutMs, QString* why) const
{
    // Over-long requests are refused before connecting, since the server would abort them anyway.
    if (line.size() > kSessionChannelLineLimit) {
        if (why)
            *why = QStringLiteral("a request of %1 bytes is longer than the session channel carries").arg(line.size());
        return SendResult::Refused;
    }
    QLocalSocket socket;
    socket.connectToServer(path);
    // The connect wait is capped at 1000 ms: a 5000 ms timeout still waits at most 1000 ms to
    // connect.
    if (!socket.waitForConnected(qMin(timeoutMs, 1000)))
        return SendResult::NoListener;
    QElapsedTimer waited;
    waited.start();
    socket.write(line + '\n');
    QByteArray answer;
    bool sent = socket.waitForBytesWritten(timeoutMs);
    while (sent && !answer.endsWith('\n')) {
        // Time left of the budget counted from after connecting, at least 1 ms: timeout 3000 and
        // 2950 elapsed give 50; 3100 elapsed gives 1.
        const int left = static_cast<int>(qMax<qint64>(1, timeoutMs - waited.elapsed()));
        if (!socket.waitForReadyRead(left))
            break;
        answer += socket.readAll();
    }
    // Anything else, a partial answer, extra bytes, or a timeout, counts as refused.
    if (answer == kAnswer)
        return SendResult::Delivered;
    if (why)
        *why = QStringLiteral("the Keyweave listening on %1 did not take the request").arg(path);
    return SendResult::Refused;
}
