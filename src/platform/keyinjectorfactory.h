// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/keyinjector.h"

#include <QString>

#include <memory>
#include <string>

// The keyboard backend the program types through, chosen at run time.
struct KeyInjectorChoice
{
    // Never null: when no backend works, one that drops every event.
    std::unique_ptr<KeyInjector> injector;
    // Empty when keys reach every application; otherwise a message for the user saying what
    // does not work, why, and what to do.
    QString problem;
};

// What the choice of a backend depends on in the desktop session (Linux; unused on Windows).
struct KeyboardSession
{
    // The X display to type into, as DISPLAY names it; empty when there is none.
    std::string xDisplay;
    // A Wayland session: XTest reaches only the X applications running under XWayland there.
    bool wayland = false;
    // The uinput node; empty to leave uinput out.
    std::string uinputDevice;

    // The session this process runs in: DISPLAY; WAYLAND_DISPLAY or XDG_SESSION_TYPE=wayland;
    // /dev/uinput unless KEYWEAVE_DISABLE_UINPUT is set (the test suite sets it, so that no test
    // creates a real virtual keyboard in the session of whoever runs it).
    static KeyboardSession fromEnvironment();
};

// Picks the first backend of this platform that works, in this order:
//  - Windows: keybd_event;
//  - X11: XTest first, because it follows the user's keyboard layout, then uinput;
//  - Wayland: uinput first, because only it reaches every application, then XTest (X
//    applications only, which `problem` then says).
// A problem is also logged as a warning, once per call.
KeyInjectorChoice createKeyInjector(const KeyboardSession& session);
KeyInjectorChoice createKeyInjector();
