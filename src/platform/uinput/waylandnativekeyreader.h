// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/keyboard/nativekeyreader.h"

#include <memory>
#include <string>

class WaylandKeymapSource;

// Identifies the keys of a Wayland session's keyboard: the toolkit passes on the key's evdev code
// plus 8 (the keymap's keycode) as the native scan code, and the symbols of that keycode, without
// and with Shift, are looked up in the compositor's keymap. Of a keymap with several layouts the
// first counts, as the compositor tells the active one only to the focused window's keyboard.
class WaylandNativeKeyReader final : public NativeKeyReader
{
public:
    // A reader for one keymap in XKB's text format. Null when the text is no keymap; `problem`
    // (if given) then says why.
    static std::unique_ptr<WaylandNativeKeyReader> fromText(const std::string& text, std::string* problem);
    // The session's: the keymap of the compositor that `displayName` names (empty: the
    // environment's), read again at each refresh(); without a compositor or its keymap, the
    // layout the system is configured with.
    static std::unique_ptr<WaylandNativeKeyReader> forSession(const std::string& displayName);

    ~WaylandNativeKeyReader() override;
    WaylandNativeKeyReader(const WaylandNativeKeyReader&) = delete;
    WaylandNativeKeyReader& operator=(const WaylandNativeKeyReader&) = delete;

    void refresh() override;
    NativeKey identify(quint32 nativeScanCode, quint32 nativeVirtualKey, quint32 nativeModifiers) const override;

private:
    struct Private;
    explicit WaylandNativeKeyReader(std::unique_ptr<Private> state);
    bool compile(const std::string& text, std::string* problem);

    std::unique_ptr<Private> d;
};
