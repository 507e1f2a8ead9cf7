// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/expected.h"

// Whether Keyweave starts by itself when the user logs in: an XDG autostart entry on Linux, the
// user's Run key on Windows (src/platform/<os>; createAutostart() in platform/autostartfactory.h
// picks one). The entry itself is the record; nothing else remembers the choice, so an entry
// removed by the desktop's own settings shows as off.
class Autostart
{
public:
    virtual ~Autostart() = default;

    virtual bool isEnabled() const = 0;
    // Adds or removes the entry; what went wrong, for the user, when it could not.
    virtual Expected<void> setEnabled(bool enabled) = 0;
};
