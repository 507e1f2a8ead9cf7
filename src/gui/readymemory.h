// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

class QWidget;

// Memory new to the process costs a page fault per 4 KiB page when it is first written: some 13 µs
// each on the virtual machines Keyweave is measured on, so 8 ms for one picture of the main
// window's size, in a block no console report can pass. These have a worker take those faults
// before the GUI thread needs the memory, while reports go through (runOffTheGuiThread()).

// With the C library of GNU systems: keeps large freed blocks in the process for the next picture
// instead of handing each back to the system (at most 64 MiB kept), and has a worker write `bytes`
// of the heap once. Elsewhere it does nothing.
void readyImageMemory(std::size_t bytes);

// Gives `window` (a top-level widget) its backing store at its present size, if it has none of that
// size yet, and has a worker write the store's pages once: otherwise the first paint does, in one
// block (580 faults for the main window). The window keeps the store while its size stays; shown
// at another size, it has one made anew, as without this. On platforms other than X11 (and the
// tests' offscreen one) it does nothing: Wayland's, for one, hands out a buffer only when painting
// starts.
void readyBackingStore(QWidget& window);
