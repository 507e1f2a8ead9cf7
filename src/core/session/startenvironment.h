// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/expected.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class SessionChannel;

// What the program needs from its environment before the application object exists: a display
// to show its tray icon and windows on, and a runtime folder for what Qt keeps per session.
namespace StartEnvironment {

// Whether the program can start with `arguments` (as main() got them) in `environment`. Fails, saying
// why, when the platform Qt would use needs a display (X11 or Wayland, the default on Linux) and
// none is named, neither by DISPLAY, WAYLAND_DISPLAY nor Qt's -display option; succeeds also when
// -platform or QT_QPA_PLATFORM name a platform without a display (offscreen, minimal).
Expected<void> checkDisplay(const QStringList& arguments, const QProcessEnvironment& environment);

// Where XDG_RUNTIME_DIR is not an absolute path, points it at the program's own runtime folder
// (the one `channel` uses: see SessionChannel::folder()) when that folder is the user's alone
// with mode 0700. Qt looks there at start, and without it warns and makes a folder
// /tmp/runtime-<user> that the program never uses. Does nothing elsewhere.
void provideRuntimeFolder(const SessionChannel& channel);

} // namespace StartEnvironment
