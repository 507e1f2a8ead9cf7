// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/focus/focuswatcher.h"

#include <QObject>
#include <QTimer>

// The focused application a watcher reports, from what it reads of the desktop. Desktops move the
// focus in two steps, through "no window has the focus" (openbox on every switch; a compositor may
// deactivate one window in one read and activate the next in another); reported, that moment would
// flip presets and the guard for nothing. So a focus that goes to no window counts only once it
// stays there for a moment; a desktop that stops telling the focus counts at once.
class SettledFocus final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettledFocus)

public:
    explicit SettledFocus(int settleMs, QObject* parent = nullptr);

    const FocusedApplication& application() const { return m_application; }
    // The focus found at the start: taken without a report.
    void setInitial(const FocusedApplication& application) { m_application = application; }
    // What the desktop says now. `desktopTells`: the window manager or the compositor's list still
    // tells the focus; when it no longer does, an unknown focus is reported at once.
    void read(const FocusedApplication& application, bool desktopTells);

signals:
    // The focus moved to another application, or became unknown.
    void changed(const FocusedApplication& application);

private:
    FocusedApplication m_application;
    QTimer m_settle;
};
