// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/terminationsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] is written by the handler, [1] read by the notifier.
int signalSockets[2] = {-1, -1};

// Only write() and errno are touched here, because a signal handler may call only
// async-signal-safe functions.
void onTerminationSignal(int)
{
    // write may change errno, and the code the signal interrupted could be reading errno at that
    // moment.
    const int savedErrno = errno;
    const char byte = 1;
    // Non-blocking: should the socket ever be full, a byte is already waiting there.
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

bool quitOnTerminationSignals(QCoreApplication* app)
{
    // A second call returns true without installing anything again.
    if (signalSockets[0] >= 0)
        return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0) {
        qWarning("Cannot watch for termination signals: %s", std::strerror(errno));
        return false;
    }
    ::fcntl(signalSockets[0], F_SETFL, ::fcntl(signalSockets[0], F_GETFL) | O_NONBLOCK);

    // Only the write end was made non-blocking; the read end needs no such mode, since the
    // notifier fires only when a byte is waiting.
    auto* notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [app]() {
        char byte;
        // One byte per activation: several signals leave several bytes, and each one makes the
        // loop quit again.
        [[maybe_unused]] const ssize_t got = ::read(signalSockets[1], &byte, 1);
        app->quit();
    });

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND restores the default action after the first signal, and SA_RESTART resumes
    // system calls that the handler interrupted.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    bool ok = true;
    // A failure for one signal does not stop the others from being installed; it only makes the
    // result false.
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        if (::sigaction(signalNumber, &action, nullptr) != 0) {
            qWarning("Cannot handle signal %d: %s", signalNumber, std::strerror(errno));
            ok = false;
        }
    }
    return ok;
}
