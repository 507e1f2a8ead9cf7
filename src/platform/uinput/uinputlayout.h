// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>

class LayoutKeymap;
class WaylandKeymapSource;

// The keyboard layout that the uinput backend types for, and where it comes from, best first:
// the layout chosen in the settings; the keymap of the Wayland compositor, followed whenever the
// user changes it; the layout the system is configured with; US positions. Of a keymap with
// several layouts the first counts: the compositor tells which one is active only to the
// focused window.
class UInputLayout final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UInputLayout)

public:
    struct Sources
    {
        // Rules name of the layout chosen in the settings ("de", "de(nodeadkeys)"); empty for
        // Automatic.
        std::string chosenLayout;
        // Whether to ask a Wayland compositor, and which (WAYLAND_DISPLAY's form; empty: the
        // environment's).
        bool wayland = false;
        std::string waylandDisplay;
        int waylandWaitMs = 2000;
        // The system's keyboard configuration.
        std::string keyboardFile = "/etc/default/keyboard";
    };

    explicit UInputLayout(const Sources& sources, QObject* parent = nullptr);
    ~UInputLayout() override;

    // The KEY_* code that `virtualKey` is sent as in the current layout; 0 for none.
    int evdevCode(std::uint8_t virtualKey) const;

    // "German (de) from the compositor", for the debug output.
    std::string description() const;

    // Takes another choice of the settings' ("" for Automatic) from now on.
    void choose(const std::string& layout);

signals:
    // The layout has changed; the keys typed from now on follow it.
    void changed();

private:
    // Takes the best source there is; `replaced` says the keymap in use was replaced.
    void update(bool replaced);
    void compositorKeymapChanged();

    Sources m_sources;
    std::unique_ptr<WaylandKeymapSource> m_wayland;
    std::unique_ptr<LayoutKeymap> m_chosen;
    std::unique_ptr<LayoutKeymap> m_compositor;
    std::unique_ptr<LayoutKeymap> m_system;
    std::string m_systemSource;
    const LayoutKeymap* m_current = nullptr;
    std::string m_currentSource;
};
