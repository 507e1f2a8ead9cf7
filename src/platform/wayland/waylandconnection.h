// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

struct wl_display;

// The client side of a Wayland connection as the Wayland focus watcher and the uinput backend's
// keymap source hold theirs: a connection of their own beside the toolkit's, read without blocking
// the event loop. Needs only libwayland-client, so that either backend links it without the other.
namespace WaylandConnection {

// Connects to the compositor `displayName` names (WAYLAND_DISPLAY's when it is empty). Null, with
// the reason in `problem`, when there is none or the process's connection is the toolkit's.
wl_display* connect(const std::string& displayName, std::string* problem);

// Reads and handles what the compositor has sent, without waiting. False once the connection has
// failed.
bool dispatch(wl_display* display);

// Handles what the compositor sends until an event's handler sets `done`, for at most `waitMs`.
// False when the connection fails or `done` is not set in time.
bool dispatchUntil(wl_display* display, const bool& done, int waitMs);

} // namespace WaylandConnection
