// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Registers the embedded pictures, icons and LED images (":/resources/...", ":/icons/...") and
// the compiled catalogues (":/translations/keyweave_<language>.qm").
// They are compiled into the static core library, whose resource object the linker would
// otherwise drop; call this before the first use. Calling it again is harmless.
void keyweaveInitResources();
