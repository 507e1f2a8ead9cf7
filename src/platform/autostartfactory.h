// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/desktop/autostart.h"

#include <memory>

// The entry that starts the running program at login, the system's way: an XDG autostart entry
// in the user's configuration folder on Linux, the user's Run key on Windows. Never null.
std::unique_ptr<Autostart> createAutostart();
