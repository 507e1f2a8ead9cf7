// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/expected.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

// The local channel between the Keyweave programs of one user session: a later start sends one
// line of text to the program that listens and waits for its answer, "ok". Only the user can reach
// it: it lives in a folder of the user's own, and each side checks that the other runs under the
// same user. A Unix domain socket on Linux (no network library to load at every start), a named
// pipe through Qt on Windows.
class SessionChannelServer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // A line has arrived and been answered; emitted from the event loop, so that what the line asks
    // for may run modal boxes without keeping the sender waiting.
    void lineReceived(const QByteArray& line);
};

// The longest line the channel carries, without its line end; a longer one is refused whole.
constexpr int kSessionChannelLineLimit = 64 * 1024;
// A client that has not sent its whole line this long after connecting is dropped.
constexpr int kSessionChannelClientTimeoutMs = 2000;
// Clients served at once; further ones wait to be accepted until one of them is done.
constexpr int kSessionChannelMaxClients = 8;

// Why a folder may not hold the lock and the channel. The kinds matter to the caller: without a
// folder there is no start at all, while a folder others can change only costs the hand-over.
struct FolderProblem
{
    enum class Kind
    {
        Missing,    // no such folder, or it cannot be examined
        NotPrivate, // somebody else's, writable by others, or not a plain folder
    };

    Kind kind;
    QString why;

    QString message() const { return why; }
};

enum class SendResult
{
    Delivered,  // the listener answered "ok"
    NoListener, // nobody listens at the path, or the listener cannot take another client yet
    Refused,    // the listener is another user's, or did not take the line: `why` says which
};

// The system's side of the channel: UnixSessionChannel (platform/linux), LocalSessionChannel
// (platform/windows); createSessionChannel() in platform/sessionfactory.h picks one. What is
// sent and when is SingleInstance's.
class SessionChannel
{
public:
    SessionChannel() = default;
    virtual ~SessionChannel() = default;
    Q_DISABLE_COPY_MOVE(SessionChannel)

    // The folder for the session's lock and channel, made private to the user when the system's
    // way needs a folder of the program's own. Whether it may be used is for checkFolder() to say.
    virtual QString folder() const = 0;
    // Whether the lock and the channel may be kept in `path`: a folder of the user's that nobody
    // else can change.
    virtual Expected<void, FolderProblem> checkFolder(const QString& path) const = 0;

    // Listens at `path`, replacing a channel left there that no program listens on any more (the
    // caller makes sure none does).
    virtual Expected<std::unique_ptr<SessionChannelServer>> listen(const QString& path) const = 0;

    // Sends `line` (without its line end) to the program listening at `path` and waits up to
    // `timeoutMs` for its answer. Nobody listening is no failure but the usual answer at a first
    // start, hence a result of three outcomes rather than an Expected; `why` words the refusal.
    virtual SendResult send(const QString& path, const QByteArray& line, int timeoutMs,
                            QString* why = nullptr) const = 0;
};
