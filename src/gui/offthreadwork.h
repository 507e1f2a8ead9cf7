// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// Runs `work` on a worker thread and returns when it is done; meanwhile the console's waiting
// reports go through about every millisecond, as under a ReportPump (if one lives: the caller's
// caller decides where that is safe). For long work of the window that is not the window's own
// state: reading the installed keyboard layouts, starting the font system. `work` must touch
// nothing that the GUI thread uses meanwhile.
void runOffTheGuiThread(const std::function<void()>& work);
