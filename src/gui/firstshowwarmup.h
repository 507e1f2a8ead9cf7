// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// The main window's icon: an .ico of six sizes, which the window system asks for all at once.
inline constexpr char kWindowIconFile[] = ":/resources/ico/KaldenoKeyboardIcon256x256.ico";

// Does, off the GUI thread (runOffTheGuiThread()), what the main window's first show would
// otherwise do on it in single blocks that no console report can pass: the font system's start
// (fontconfig reads its configuration and font lists, tens of milliseconds on a cold disk) and the
// decoding of the window icon's pictures, which the window system asks for all at once when the
// native window is made. The worker touches nothing of the program: it measures a text in the
// window's font and its bold, which leaves Qt's shared font database filled, and decodes the icon
// into images of its own, which then become `window`'s icon.
//
// It also readies the memory the first show's pictures take (the window's background alone is
// 2.3 MiB once decoded and as much again converted for the screen), see readyImageMemory()
// (gui/readymemory.h).
void warmUpForFirstShow(QWidget& window);
