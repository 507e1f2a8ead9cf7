// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/waylandconnection.h"

#include <wayland-client.h>

#include <chrono>
#include <cstdlib>
#include <poll.h>

namespace WaylandConnection {

wl_display* connect(const std::string& displayName, std::string* problem)
{
    auto fail = [problem](const char* reason) -> wl_display* {
        if (problem)
            *problem = reason;
        return nullptr;
    };
    // A socket handed over in WAYLAND_SOCKET belongs to the toolkit: connecting would take it.
    if (std::getenv("WAYLAND_SOCKET"))
        return fail("the Wayland connection of this process is the toolkit's (WAYLAND_SOCKET)");
    wl_display* display = wl_display_connect(displayName.empty() ? nullptr : displayName.c_str());
    return display ? display : fail("no Wayland compositor could be reached");
}

bool dispatch(wl_display* display)
{
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0)
            return false;
    }
    wl_display_flush(display);
    // Nothing to read yet is no failure; an ended connection is.
    if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
        return false;
    // What the events asked for (a keyboard that has come) leaves now, not with the next event.
    wl_display_flush(display);
    return true;
}

bool dispatchUntil(wl_display* display, const bool& done, int waitMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    while (!done) {
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0)
                return false;
        }
        if (done) {
            wl_display_cancel_read(display);
            break;
        }
        wl_display_flush(display);
        pollfd wait{wl_display_get_fd(display), POLLIN, 0};
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        const int left = waitMs - static_cast<int>(elapsed);
        if (left <= 0 || ::poll(&wait, 1, left) <= 0) {
            wl_display_cancel_read(display);
            return false;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            return false;
    }
    return true;
}

} // namespace WaylandConnection
