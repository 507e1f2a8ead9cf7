// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

// One key of the PC's keyboard as a recording sees it.
struct NativeKey
{
    // Tells the physical key apart from the others, so that its release is paired with its press
    // whatever the modifiers do to the key's symbol meanwhile.
    quint32 code = 0;
    // Position in the key table; 0 when the key is not one of the table.
    int keyIndex = 0;
    // How the user knows the key: "L_Ctrl", "Q", "AltGr".
    QString label;
};

// Identifies a key from what the windowing system says of it (the toolkit passes these numbers on
// with each key event), never from the character it types: Shift+1 is the key "1", Ctrl+A the
// key "A". One implementation per windowing system, because each numbers its keys differently.
class NativeKeyReader
{
public:
    virtual ~NativeKeyReader() = default;

    // A recording starts: a reader that keeps the keyboard mapping reads it again, as the user may
    // have switched layouts since.
    virtual void refresh() {}

    virtual NativeKey identify(quint32 nativeScanCode, quint32 nativeVirtualKey, quint32 nativeModifiers) const = 0;
};
