// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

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
// 2.3 MiB once decoded and as much again converted for the screen), see readyImageMemory().
void warmUpForFirstShow(QWidget& window);

// Memory new to the process costs a page fault per 4 KiB page when it is first written: some 13 µs
// each on the virtual machines Keyweave is measured on, so 8 ms for one picture of the window's
// size, in a block no console report can pass. With the C library of GNU systems this keeps large
// freed blocks in the process for the next picture instead of handing each back to the system
// (at most 64 MiB kept), and has a worker write `bytes` of the heap once, outside the GUI thread,
// while reports go through (runOffTheGuiThread()). Elsewhere it does nothing.
void readyImageMemory(std::size_t bytes);
