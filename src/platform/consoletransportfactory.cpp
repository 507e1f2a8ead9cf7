// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/consoletransportfactory.h"

#ifdef Q_OS_WIN
#include "core/console/hidapipolltransport.h"
#else
#include "platform/linux/hidrawtransport.h"
#endif

// Decided at compile time, so each build holds one transport class and callers see only the
// ConsoleTransport interface.
std::unique_ptr<ConsoleTransport> createConsoleTransport()
{
#ifdef Q_OS_WIN
    return std::make_unique<HidapiPollTransport>();
#else
    return std::make_unique<HidrawTransport>();
#endif
}
