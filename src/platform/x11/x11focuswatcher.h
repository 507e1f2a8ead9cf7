// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/focus/focuswatcher.h"
#include "core/focus/settledfocus.h"

#include <memory>
#include <string>

class QSocketNotifier;

// The focused application of an X11 desktop, as its EWMH window manager announces it in the root
// window's _NET_ACTIVE_WINDOW. A connection of its own (the toolkit's may be another server's, or
// none) selects property changes on the root and is read in the event loop when the server writes:
// nothing polls. While no EWMH window manager runs the focus is unknown; one that starts later is
// noticed, and one that ends is noticed by its check window going away.
class X11FocusWatcher final : public FocusWatcher
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(X11FocusWatcher)

public:
    // Connects to the X display `displayName` (DISPLAY's when null). Null when the display cannot
    // be reached; `problem` then says why.
    static std::unique_ptr<X11FocusWatcher> open(const char* displayName, std::string* problem);

    ~X11FocusWatcher() override;

    FocusedApplication current() const override;
    QString description() const override;
    bool available() const override;

private:
    struct Private;
    explicit X11FocusWatcher(std::unique_ptr<Private> state);
    void readEvents();
    void refresh();
    void publish(const FocusedApplication& application);

    std::unique_ptr<Private> d;
    QSocketNotifier* m_notifier = nullptr;
    SettledFocus m_focus;
};
