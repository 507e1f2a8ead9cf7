// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/keyboard/nativekeyreader.h"

#include <memory>
#include <string>

// Identifies the keys of an X server's keyboard: the toolkit passes on the server's keycode (as
// the native scan code) and the event's modifier state, whose group bits say which layout of
// several is active; the keycode's symbols in that group, without and with Shift, are looked up
// in the server's keymap, which is read again at the start of each recording.
class X11NativeKeyReader final : public NativeKeyReader
{
public:
    // Null when the display cannot be opened; `problem` (if given) then says why.
    static std::unique_ptr<X11NativeKeyReader> open(const std::string& displayName, std::string* problem);
    ~X11NativeKeyReader() override;
    X11NativeKeyReader(const X11NativeKeyReader&) = delete;
    X11NativeKeyReader& operator=(const X11NativeKeyReader&) = delete;

    void refresh() override;
    NativeKey identify(quint32 nativeScanCode, quint32 nativeVirtualKey, quint32 nativeModifiers) const override;

private:
    struct Private;
    explicit X11NativeKeyReader(std::unique_ptr<Private> state);
    std::unique_ptr<Private> d;
};
