// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QCoreApplication;

// Makes SIGTERM, SIGINT and SIGHUP (session logout, Ctrl+C, a closed terminal) quit the event
// loop of `app` instead of killing the process, so that main() returns and the destructors run:
// the main window's lets go of every key the program holds down. The handler only writes a byte
// to a socket pair (the one thing a signal handler may safely do); a socket notifier reads it on
// the GUI thread and quits. Each handler then falls back to the default action, so a second
// signal ends a program that no longer answers. Call once, right before the event loop runs: a
// quit asked for before the loop has started would be lost (until then the signals keep their
// default action). Returns false when the signals could not be set up.
bool quitOnTerminationSignals(QCoreApplication* app);
