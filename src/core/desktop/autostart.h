// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

// Whether Keyweave starts by itself when the user logs in: an XDG autostart entry on Linux, the
// user's Run key on Windows. The entry itself is the record; nothing else remembers the choice, so
// an entry removed by the desktop's own settings shows as off.
class Autostart
{
public:
    virtual ~Autostart() = default;

    virtual bool isEnabled() const = 0;
    // Adds or removes the entry. Returns the empty text when done, otherwise what went wrong
    // (UTF-8), for the user.
    virtual std::string setEnabled(bool enabled) = 0;
};

// The platform's way, for the running program.
std::unique_ptr<Autostart> createAutostart();
