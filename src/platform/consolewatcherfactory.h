// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/console/consolewatcher.h"

#include <memory>

// The console watcher for this system: udev on Linux, device notifications on Windows. Never null.
std::unique_ptr<ConsoleWatcher> createConsoleWatcher();
