// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/keyboard/nativekeyreader.h"

#include <QString>
#include <QtGlobal>

// How the keys of the windowing systems' own numberings fall onto the key table. Pure tables: the
// readers of the platforms look up the numbers, this says which table key they are.
namespace NativeKeys {

// X11 and Wayland (xkbcommon) describe a key by its keysyms, which are the same numbers in both.
// `base` is what the key gives without modifiers in the current layout, `shifted` what it gives
// with Shift. The base symbol decides; the shifted one only when the base one is no table key,
// so that the digit row of a layout whose digits need Shift (French) still gives "KEY_1". `code`
// is passed through as the key's identity.
NativeKey fromKeysyms(quint32 code, quint32 base, quint32 shifted);

// Windows describes a key by its virtual-key code, with the "extended" flag that tells the right
// Ctrl and Alt, the keypad's Enter and the navigation block from their twins, and the scan code
// that tells the right Shift from the left one. `scanCode` carries the extended flag in bit 8
// (0x100), as the toolkit passes it on.
NativeKey fromWindows(quint32 scanCode, quint32 virtualKey, bool extended);

// The name of table key `keyIndex` as a recording names it: the table's name, with the "KEY_"
// of letters and digits left out ("Q", "5").
QString labelOf(int keyIndex);

// Ctrl, Alt, Shift and Win, left and right: the keys a recording puts first.
bool isModifier(int keyIndex);

// The key table index of the Esc key, which cancels a recording when pressed alone.
constexpr int kEscIndex = 1;

} // namespace NativeKeys
