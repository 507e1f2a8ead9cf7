// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/session/sessionchannel.h"

#include <memory>

class QCoreApplication;

// The session's system side, for main(): the channel between the programs of one user session
// (a Unix socket on Linux, a named pipe on Windows). Never null.
std::unique_ptr<SessionChannel> createSessionChannel();

// Lets the system's request to end the program quit the event loop of `app`, so that main()
// returns and the settings are written and no key stays held: SIGTERM, SIGINT and SIGHUP on
// Linux (see platform/linux/terminationsignals.h). Windows ends a program through the messages of
// its windows, which Qt already turns into a quit: there it does nothing and returns false.
bool quitOnTerminationRequests(QCoreApplication* app);
