// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/keyboard/nativekeyreader.h"

#include <QString>

#include <memory>

// The reader of the PC's keyboard for the toolkit's windowing system `platformName` ("xcb",
// "wayland", "windows", as the GUI application names it). Null where keys cannot be told apart
// natively (the offscreen platform of the tests, or an X display that cannot be opened): the
// editor then records nothing.
std::unique_ptr<NativeKeyReader> createNativeKeyReader(const QString& platformName);
