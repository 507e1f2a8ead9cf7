// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A keyboard layout as XKB's rules name it: "de", "nodeadkeys", "pc105", "grp:alt_shift_toggle".
// Several layouts are separated by commas ("us,de"), with their variants in the same order.
struct LayoutNames
{
    std::string layout;
    std::string variant;
    std::string model;
    std::string options;
};

// Which Linux key the uinput backend sends for each code of the key table, for one keymap. A
// code whose meaning is a character (letters, digits, "-" and "+") goes to the key that carries
// that character, as XTest picks the key from the X server's keymap: the first layout before the
// others, the lowest level (unshifted before shifted) before higher ones, the lowest keycode
// among keys of the same level; for "+" the key carrying "plus" and only without one the key
// carrying "equal". A character the keymap lacks altogether (Latin letters on a Cyrillic layout)
// is sent at its US position, as a keyboard with US labels types it. Every other code (modifiers,
// F-keys, arrows, editing keys, keypad) keeps its fixed position, left and right modifiers apart.
class LayoutKeymap
{
public:
    // Compiles a keymap in XKB's text format, as a Wayland compositor sends it. Null when the text
    // is no keymap; `problem` (if given) then says why.
    static std::unique_ptr<LayoutKeymap> fromText(const std::string& text, std::string* problem);
    // Compiles the keymap of `names` from the system's layout data (xkeyboard-config), with the
    // "evdev" rules; empty model means "pc105". Null when the data lacks the layout.
    static std::unique_ptr<LayoutKeymap> fromNames(const LayoutNames& names, std::string* problem);
    // The US positions, from no data at all: the last resort.
    static std::unique_ptr<LayoutKeymap> usPositions();

    // The KEY_* code that `virtualKey` is sent as; 0 (KEY_RESERVED) for a code of no table key.
    int evdevCode(std::uint8_t virtualKey) const { return m_keys[virtualKey]; }

    // The first layout as the user knows it: "German (de)", its name in the layout data and, where
    // the keymap says it, its rules name.
    const std::string& description() const { return m_description; }

    // The codes whose character the keymap lacks, sent at their US position.
    const std::vector<std::uint8_t>& atUsPosition() const { return m_atUsPosition; }

    // The keymap text the lookup was made from; empty for usPositions().
    const std::string& text() const { return m_text; }

private:
    LayoutKeymap() = default;

    std::array<std::uint16_t, 256> m_keys{};
    std::string m_description;
    std::vector<std::uint8_t> m_atUsPosition;
    std::string m_text;

    friend struct LayoutKeymapBuilder;
};

// The names of the layout that the system is set up with, for sessions whose compositor gives no
// keymap: XKB_DEFAULT_LAYOUT (with XKB_DEFAULT_VARIANT, _MODEL, _OPTIONS) when it is set, else
// the system's keyboard configuration `keyboardFile` (Debian's /etc/default/keyboard: XKBLAYOUT,
// XKBVARIANT, XKBMODEL, XKBOPTIONS), else "us". `source` (if given) says which, for the debug
// output: "from XKB_DEFAULT_LAYOUT", "from /etc/default/keyboard", "by default".
LayoutNames configuredLayoutNames(const std::string& keyboardFile, std::string* source);

// A layout or variant installed on the system, for the user to choose.
struct InstalledLayout
{
    std::string name;        // rules name: "de", or "de(nodeadkeys)" for a variant
    std::string description; // "German", "German (no dead keys)"
};

// The layouts and variants that the system's layout data lists (xkbregistry), in its order.
std::vector<InstalledLayout> installedLayouts();

// Splits a rules name "de(nodeadkeys)" into layout "de" and variant "nodeadkeys".
LayoutNames layoutNamesFor(const std::string& name);
