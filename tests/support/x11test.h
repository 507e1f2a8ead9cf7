// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the X tests and the X benchmarks do on their X server: read its atoms and properties, start
// the EWMH window manager (Debian's openbox) and move the focus as a pager does. Xlib's own
// header stays in x11test.cpp: its macros (None, Bool, Status) break Qt headers included after it.

class QProcess;
class QString;
class QStringList;

typedef struct _XDisplay Display;
typedef unsigned long Window;
typedef unsigned long Atom;

namespace X11Test {

Atom atom(Display* display, const char* name);
bool hasProperty(Display* display, Window window, const char* name);
// An unmapped top-level window of an application named by WM_CLASS, as toolkits name them.
Window createClassWindow(Display* display, const char* instance, const char* className, int x, int y,
                         unsigned int width, unsigned int height);
// An EWMH window manager has set itself up on the root window.
bool windowManagerRuns(Display* display);
// What a pager and `wmctrl -a` send: a request to the window manager to activate `window`.
void requestActivation(Display* display, Window window);
// Starts a desktop program the test needs beside it (the window manager, a tray host), its error
// output passed on. Their themes are system data, which the test's environment otherwise hides.
bool startDesktopProgram(QProcess& process, const QString& program, const QStringList& arguments);
// Debian's openbox with its stock configuration; no session manager, no autostart. It runs once
// windowManagerRuns() says so.
bool startWindowManager(QProcess& process);

} // namespace X11Test
