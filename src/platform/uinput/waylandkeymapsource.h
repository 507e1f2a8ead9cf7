// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>
#include <string>

class QSocketNotifier;

// The keymap that a Wayland compositor types with, on a connection of this object's own (apart
// from the toolkit's, which may be an X one under XWayland): the first seat's keyboard gets the
// keymap from the compositor as soon as it exists, without a window or the focus, and again
// whenever the user changes the layout. The connection is watched in the event loop; nothing
// polls.
class WaylandKeymapSource final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WaylandKeymapSource)

public:
    // Connects to the compositor `displayName` names (as WAYLAND_DISPLAY does: a socket name in
    // XDG_RUNTIME_DIR or an absolute path; the environment's when empty) and waits up to
    // `waitMs` for its keymap. Null when there is no compositor, it offers no seat, or it does not
    // answer in time; `problem` (if given) then says which. A seat without a keyboard, or a
    // keyboard whose keymap has not come, gives a source with an empty keymap (and a `problem`)
    // that announces the keymap once it comes.
    static std::unique_ptr<WaylandKeymapSource> connectTo(const std::string& displayName, int waitMs,
                                                          std::string* problem);

    ~WaylandKeymapSource() override;

    // The latest keymap, in XKB's text format; empty until the compositor has sent one.
    const QByteArray& keymap() const;

signals:
    // The compositor sent another keymap than the one before.
    void keymapChanged(const QByteArray& keymap);

private:
    struct Private;
    explicit WaylandKeymapSource(std::unique_ptr<Private> state);
    void readEvents();

    std::unique_ptr<Private> d;
    QSocketNotifier* m_notifier = nullptr;
};
