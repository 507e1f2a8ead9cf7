// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The pictures of the USB channel buttons, unlit as the form draws them and lit. The form
// generator (scripts/gen-mainwindow-ui.py) takes the unlit ones from here, so that the form and
// the window draw a button alike; each string stands on one line for it.
namespace UsbButtonStyles {

// clang-format off
constexpr char kSwitchUnlit[] = "background-image: url(:/resources/png/Switches/no_effect/31x31/image001.png);\nbackground-color: rgb(0, 75, 132);";
constexpr char kSwitchLit[] = "background-image: url(:/resources/png/Switches/no_effect/31x31/image006a.png); background-color: rgb(0, 75, 132);";
constexpr char kFaderStartUnlit[] = "background-image: url(:/resources/png/faderstart_klein_6.png);\nbackground-color: rgb(0,75,132);";
constexpr char kFaderStartLit[] = "background-image: url(:/resources/png/faderstart_klein_6a.png); background-color: rgb(0, 75, 132);";
// clang-format on

} // namespace UsbButtonStyles
