// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/console/consoletransport.h"

#include <memory>

// The transport for this system, for the console link: on Linux the console's hidraw node, read
// when a report arrives; on Windows hidapi, polled every millisecond. Never null.
std::unique_ptr<ConsoleTransport> createConsoleTransport();
