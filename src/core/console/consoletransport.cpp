// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/console/consoletransport.h"

#ifdef Q_OS_LINUX
#include "core/console/hidrawtransport.h"
#else
#include "core/console/hidapipolltransport.h"
#endif

#include <hidapi.h>

int ConsoleTransport::shutdownLibrary()
{
    return hid_exit();
}

std::unique_ptr<ConsoleTransport> createConsoleTransport()
{
#ifdef Q_OS_LINUX
    return std::make_unique<HidrawTransport>();
#else
    return std::make_unique<HidapiPollTransport>();
#endif
}
