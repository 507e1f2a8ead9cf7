// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/keyboard/nativekeyreader.h"
#include "core/mapping/nativekeys.h"

// Windows keys need no keymap: the virtual-key code already is the key.
class WindowsNativeKeyReader final : public NativeKeyReader
{
public:
    // The toolkit's "extended key" bit among the native modifiers of a key event.
    static constexpr quint32 kExtendedModifier = 0x01000000;

    NativeKey identify(quint32 nativeScanCode, quint32 nativeVirtualKey, quint32 nativeModifiers) const override
    {
        return NativeKeys::fromWindows(nativeScanCode, nativeVirtualKey,
                                       (nativeModifiers & kExtendedModifier) != 0 || (nativeScanCode & 0x100) != 0);
    }
};
