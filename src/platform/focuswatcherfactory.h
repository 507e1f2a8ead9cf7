// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/focus/focuswatcher.h"

#include <memory>
#include <string>

// What the choice of a focus watcher depends on in the desktop session (Linux; unused on Windows).
struct FocusSession
{
    // The X display, as DISPLAY names it; empty when there is none.
    std::string xDisplay;
    // A Wayland session: the compositor alone knows which of its windows has the focus (XWayland's
    // _NET_ACTIVE_WINDOW covers only its own X windows).
    bool wayland = false;
    // The compositor, as WAYLAND_DISPLAY names it (empty: the default one).
    std::string waylandDisplay;

    // The session this process runs in: DISPLAY; WAYLAND_DISPLAY or XDG_SESSION_TYPE=wayland.
    static FocusSession fromEnvironment();
};

// The focused-application watcher for this desktop session, chosen at run time: X11's
// _NET_ACTIVE_WINDOW, the Wayland compositor's toplevel protocol, or Windows' foreground window;
// one that always answers "unknown" (saying why) where none of them works. Never null.
// The choice is logged once: "Focused application from ..." or "Focused application unknown: ...".
std::unique_ptr<FocusWatcher> createFocusWatcher(const FocusSession& session);
std::unique_ptr<FocusWatcher> createFocusWatcher();
