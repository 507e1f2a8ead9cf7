// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

// The local channel between the Keyweave programs of one user session: a later start sends one
// line of text to the program that listens and waits for its answer, "ok". Only the user can reach
// it. A Unix domain socket on Linux (no network library to load at every start), a named pipe
// through Qt on Windows.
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

// Listens at `path`, replacing a socket file that no program listens on any more (the caller makes
// sure none does). Null, with `error` set, when it cannot.
std::unique_ptr<SessionChannelServer> listenOnSessionChannel(const QString& path, QString* error);

// Sends `line` (without its line end) to the program listening at `path`; true once it has answered
// within `timeoutMs`. False at once when nobody listens.
bool sendOnSessionChannel(const QString& path, const QByteArray& line, int timeoutMs);
