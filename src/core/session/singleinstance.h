// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/expected.h"

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class SessionChannel;
class SessionChannelServer;

// Keeps Keyweave to one running program per user session: two programs on one console would type
// every key twice. The first start becomes the primary: it holds a lock file for as long as it runs
// and listens on the session channel beside it, both private to the user. A later start hands over
// its request (one line of text) and ends. The lock decides between starts at the same moment; a
// lock or socket left behind by a program that crashed is recognised as stale and taken over.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    enum class Outcome
    {
        Primary,    // this program runs; requests of later starts arrive through requestReceived
        HandedOver, // another Keyweave runs and has taken the request: end now
        RunsAlone,  // the folder is not the user's alone: this program runs without lock or channel,
                    // so later starts cannot hand over to it
    };
    // What a start settled on. `warning` says why a program that RunsAlone does, for the user;
    // it is empty otherwise.
    struct Started
    {
        Outcome outcome = Outcome::Primary;
        QString warning;
    };

    // `channel` is the system's side of the session channel (createSessionChannel() in
    // platform/sessionfactory.h). `directory` holds the lock file and the socket, usually the
    // channel's folder(). It must be the user's alone: a folder of the user's that nobody else may
    // write to, as the session's runtime folder is; another one is not used at all.
    SingleInstance(std::unique_ptr<SessionChannel> channel, const QString& directory, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the primary or hands `request` over; fails, saying why, when it can do neither.
    // Another program that holds the lock but does not answer (it is starting or ending) is waited
    // for up to `timeoutMs`.
    Expected<Started> start(const QByteArray& request, int timeoutMs = 10000);

signals:
    // A later start's request, delivered from the event loop once that start has been answered.
    void requestReceived(const QByteArray& request);

private:
    std::unique_ptr<SessionChannel> channel;
    QString folder;
    QString socketPath;
    QString lockPath;
    QLockFile lock;
    std::unique_ptr<SessionChannelServer> server;
};
