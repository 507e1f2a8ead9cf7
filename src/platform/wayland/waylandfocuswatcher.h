// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/focus/focuswatcher.h"
#include "core/focus/settledfocus.h"

#include <memory>
#include <string>

class QSocketNotifier;

// The focused application of a Wayland compositor that lists its windows to clients: a wlroots
// compositor (sway, labwc, Wayfire, river, Hyprland) through zwlr_foreign_toplevel_manager_v1, the
// window in the "activated" state; KDE's KWin, where it offers org_kde_plasma_window_management
// to this program, the window in the "active" state. Either names the application by its app_id.
// A connection of its own, apart from the toolkit's, is read in the event loop when the compositor
// writes; nothing polls.
class WaylandFocusWatcher final : public FocusWatcher
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WaylandFocusWatcher)

public:
    // Connects to the compositor `displayName` names (as WAYLAND_DISPLAY does; the environment's
    // when empty) and waits up to `waitMs` for each of its answers (globals, windows). The
    // wlroots list comes first where both are offered. Null when there is no compositor, it does
    // not answer in time, or it offers neither list; `problem` then says which.
    static std::unique_ptr<WaylandFocusWatcher> connectTo(const std::string& displayName, int waitMs,
                                                          std::string* problem);

    ~WaylandFocusWatcher() override;

    FocusedApplication current() const override;
    QString description() const override;
    bool available() const override;

private:
    struct Private;
    explicit WaylandFocusWatcher(std::unique_ptr<Private> state);
    void readEvents();
    void update();

    std::unique_ptr<Private> d;
    QSocketNotifier* m_notifier = nullptr;
    SettledFocus m_focus;
};
