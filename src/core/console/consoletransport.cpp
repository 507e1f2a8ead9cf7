// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/console/consoletransport.h"

#include <hidapi.h>

int ConsoleTransport::shutdownLibrary()
{
    // Passes on hid_exit()'s result unchanged.
    return hid_exit();
}
