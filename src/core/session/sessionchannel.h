// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

// The folder for the session's lock and channel: $XDG_RUNTIME_DIR where it is set to an absolute
// path; otherwise a folder of the user's own in the temporary folder, made with mode 0700 when it
// is missing. Whether it may be used is for checkSessionChannelFolder() to say.
QString sessionChannelFolder();

enum class FolderCheck
{
    Private,    // a folder of the user's that nobody else can change
    Missing,    // no such folder, or it cannot be examined
    NotPrivate, // somebody else's, writable by others, or not a plain folder
};
// Whether the lock and the channel may be kept in `path`; when not, `why` says why.
FolderCheck checkSessionChannelFolder(const QString& path, QString* why);

// Listens at `path`, replacing a socket file that no program listens on any more (the caller makes
// sure none does). Null, with `error` set, when it cannot.
std::unique_ptr<SessionChannelServer> listenOnSessionChannel(const QString& path, QString* error);

enum class SendResult
{
    Delivered,  // the listener answered "ok"
    NoListener, // nobody listens at the path, or the listener cannot take another client yet
    Refused,    // the listener is another user's, or did not take the line: `why` says which
};
// Sends `line` (without its line end) to the program listening at `path` and waits up to
// `timeoutMs` for its answer.
SendResult sendOnSessionChannel(const QString& path, const QByteArray& line, int timeoutMs, QString* why = nullptr);
