// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/session/singleinstance.h"

#include "core/session/sessionchannel.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

namespace {

const char kSocketName[] = "keyweave.socket";
const char kLockName[] = "keyweave.lock";
constexpr int kRetryMs = 25;

} // namespace

SingleInstance::SingleInstance(std::unique_ptr<SessionChannel> sessionChannel, const QString& directory,
                               QObject* parent)
    : QObject(parent)
    , channel(std::move(sessionChannel))
    , folder(directory)
    , socketPath(QDir(directory).filePath(QString::fromLatin1(kSocketName)))
    , lockPath(QDir(directory).filePath(QString::fromLatin1(kLockName)))
    , lock(lockPath)
{
    // Held for the whole run: only a lock whose program has gone is stale, however old it is.
    lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    // The socket goes before the lock, so that whoever takes the lock next finds no listener.
    server.reset();
}

Expected<SingleInstance::Started> SingleInstance::start(const QByteArray& request, int timeoutMs)
{
    if (const auto usable = channel->checkFolder(folder); !usable) {
        switch (usable.error().kind) {
        case FolderProblem::Kind::Missing:
            return unexpected(usable.error().message());
        case FolderProblem::Kind::NotPrivate:
            // Another account could have put a socket or a lock there, or could read what is sent.
            return Started{Outcome::RunsAlone,
                           usable.error().message() + QStringLiteral(": running without hand-over between starts")};
        }
    }

    QString why;
    const QByteArray line = request.trimmed();
    if (line.size() > kSessionChannelLineLimit)
        return unexpected(QStringLiteral("the request is too long to hand over (%1 bytes)").arg(line.size()));
    bool refusalTold = false;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int left = static_cast<int>(qMax<qint64>(0, timeoutMs - waited.elapsed()));
        switch (channel->send(socketPath, line, left, &why)) {
        case SendResult::Delivered:
            return Started{Outcome::HandedOver, QString()};
        case SendResult::Refused:
            if (!refusalTold)
                qWarning().noquote() << why;
            refusalTold = true;
            break;
        case SendResult::NoListener:
            break;
        }
        if (lock.tryLock(0)) {
            // We hold the lock, so no program of ours listens: a socket file is one that a crashed
            // run left, or one that is not ours to talk to.
            Expected<std::unique_ptr<SessionChannelServer>> listening = channel->listen(socketPath);
            if (!listening) {
                lock.unlock();
                return unexpected(listening.error());
            }
            server = std::move(listening).value();
            connect(server.get(), &SessionChannelServer::lineReceived, this, &SingleInstance::requestReceived);
            return Started{Outcome::Primary, QString()};
        }
        if (lock.error() != QLockFile::LockFailedError)
            return unexpected(QStringLiteral("cannot create the lock file %1").arg(QDir::toNativeSeparators(lockPath)));
        // Another program holds the lock: it is about to listen, or about to end and let go.
        if (waited.hasExpired(timeoutMs))
            return unexpected("another Keyweave is running but does not answer");
        QThread::msleep(kRetryMs);
    }
}
