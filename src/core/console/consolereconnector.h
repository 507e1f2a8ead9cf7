// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class ConsoleWatcher;
class kaldenocommunication;

// Brings the console link back without the user: when the console went away under a running
// link (unplugged, a hub reset, the bus re-enumerated after sleep), or when START found no
// console, it waits for the watcher to report a console and opens the link again. A STOP the
// user gave is final until the next START. The owner runs START and STOP and tells this object
// how they ended; it answers reconnected() when the link is open again, for the owner to run
// the rest of its start sequence.
class ConsoleReconnector final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConsoleReconnector)

public:
    // `link` and `watcher` are not owned and must outlive this object.
    ConsoleReconnector(kaldenocommunication* link, ConsoleWatcher* watcher, QObject* parent = nullptr);

    bool isWaiting() const { return waiting; }

    // A START ended: opened, or the console was not found (then it is waited for).
    void startEnded(bool opened);
    // The link was stopped. It is waited for again only when the link had lost the console;
    // otherwise the user (or an unexpected message) stopped it, and that stands.
    void linkStopped();

signals:
    // The link is open again; the console's full switch state is still to be asked for.
    void reconnected();

private:
    void wait();
    void endWaiting();
    void tryReconnect();

    kaldenocommunication* link;
    ConsoleWatcher* watcher;
    bool waiting = false;
    // The link reported its console gone; the stop that follows is not the user's.
    bool consoleLost = false;
};
