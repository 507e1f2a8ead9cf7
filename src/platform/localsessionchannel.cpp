// SPDX-License-Identifier: GPL-3.0-or-later
// The session channel through Qt's local sockets, for platforms without Unix sockets (a named
// pipe on Windows).
#include "platform/sessionchannel.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace {

// The only answer that counts as delivery: sendOnSessionChannel compares the whole answer with it,
// so "ok\n" and nothing more.
const QByteArray kAnswer = QByteArrayLiteral("ok\n");
// A client that has buffered more than this without a line end is aborted, and readLine takes at
// most this much of a line.
constexpr qint64 kMaxLineBytes = 64 * 1024;

class LocalSessionChannelServer : public SessionChannelServer
{
public:
    LocalSessionChannelServer()
        : server(new QLocalServer(this))
    {
        // Only the user who runs the program may connect to the pipe or socket.
        server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server, &QLocalServer::newConnection, this, &LocalSessionChannelServer::acceptClients);
    }

    bool listen(const QString& path, QString* error)
    {
        // Clears a leftover socket file first, so that listen does not fail because the name is
        // taken.
        QLocalServer::removeServer(path);
        if (server->listen(path))
            return true;
        *error = QStringLiteral("cannot listen on %1: %2").arg(path, server->errorString());
        return false;
    }

private:
    void acceptClients()
    {
        // Takes every pending connection, because one newConnection signal can stand for several
        // clients.
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            // The socket stays a child of the server until it disconnects; then it deletes itself.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket]() { readClient(socket); });
            // Reads at once, because the line may already have arrived before readyRead was
            // connected.
            readClient(socket);
        }
    }

    void readClient(QLocalSocket* socket)
    {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > kMaxLineBytes)
                socket->abort();
            return;
        }
        // chop(1) drops the line end that canReadLine made sure of.
        QByteArray line = socket->readLine(kMaxLineBytes);
        line.chop(1);
        socket->write(kAnswer);
        socket->flush();
        socket->disconnectFromServer();
        // Emitted from the event loop after the answer has been written and the socket told to
        // close.
        QTimer::singleShot(0, this, [this, line]() { emit lineReceived(line); });
    }

    QLocalServer* server;
};

} // namespace

std::unique_ptr<SessionChannelServer> listenOnSessionChannel(const QString& path, QString* error)
{
    auto server = std::make_unique<LocalSessionChannelServer>();
    if (!server->listen(path, error))
        return nullptr;
    return server;
}

bool sendOnSessionChannel(const QString& path, const QByteArray& line, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    // The connection gets at most one second, whatever timeoutMs allows.
    if (!socket.waitForConnected(qMin(timeoutMs, 1000)))
        return false;
    socket.write(line + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    QElapsedTimer waited;
    waited.start();
    while (!answer.endsWith('\n')) {
        // The time left, but never below 1 ms: a negative timeout would make waitForReadyRead wait
        // without end. With timeoutMs 500 and 600 ms elapsed, it waits 1 ms.
        const int left = static_cast<int>(qMax<qint64>(1, timeoutMs - waited.elapsed()));
        if (!socket.waitForReadyRead(left))
            return false;
        answer += socket.readAll();
    }
    return answer == kAnswer;
}
