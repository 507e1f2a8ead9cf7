// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/singleinstance.h"

#include "platform/sessionchannel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

namespace {

const char kSocketName[] = "keyweave.socket";
const char kLockName[] = "keyweave.lock";
constexpr int kRetryMs = 25;

} // namespace

SingleInstance::SingleInstance(const QString& directory, QObject* parent)
    : QObject(parent)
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

QString SingleInstance::defaultDirectory()
{
    QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (directory.isEmpty())
        directory = QDir::tempPath();
    return directory;
}

SingleInstance::Outcome SingleInstance::start(const QByteArray& request, int timeoutMs)
{
    const QByteArray line = request.trimmed();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int left = static_cast<int>(qMax<qint64>(0, timeoutMs - waited.elapsed()));
        if (sendOnSessionChannel(socketPath, line, left))
            return Outcome::HandedOver;
        if (lock.tryLock(0)) {
            // We hold the lock, so no program listens: a socket file is one that a crashed run left.
            server = listenOnSessionChannel(socketPath, &error);
            if (server) {
                connect(server.get(), &SessionChannelServer::lineReceived, this, &SingleInstance::requestReceived);
                return Outcome::Primary;
            }
            lock.unlock();
            return Outcome::Failed;
        }
        if (lock.error() != QLockFile::LockFailedError) {
            error = QStringLiteral("cannot create the lock file %1").arg(QDir::toNativeSeparators(lockPath));
            return Outcome::Failed;
        }
        // Another program holds the lock: it is about to listen, or about to end and let go.
        if (waited.hasExpired(timeoutMs)) {
            error = QStringLiteral("another Keyweave is running but does not answer");
            return Outcome::Failed;
        }
        QThread::msleep(kRetryMs);
    }
}
