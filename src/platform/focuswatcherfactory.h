// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/focus/focuswatcher.h"

#include <memory>

// The focused-application watcher for this desktop session, chosen at run time: X11's
// _NET_ACTIVE_WINDOW, the Wayland compositor's toplevel protocol, or Windows' foreground window;
// one that always answers "unknown" (saying why) where none of them works. Never null.
// The choice is logged once: "Focused application from ..." or "Focused application unknown: ...".
std::unique_ptr<FocusWatcher> createFocusWatcher();
