// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Who the program is to the desktop and to its settings store, and when it ends.
namespace Application {

// Sets the organization, application name and version under which the per-user settings are
// stored, and keeps the program running when its last window closes: it lives in the tray, and
// only Exit ends it. The program calls this before it builds anything; tests that read or write
// the settings call it too.
void setIdentity();

} // namespace Application
