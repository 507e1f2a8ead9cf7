// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/keyboard/keyinjector.h"

#include <QString>
#include <QVector>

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
    // The compositor whose keymap uinput types for, as WAYLAND_DISPLAY names it (empty: the
    // default one), asked in a Wayland session only.
    std::string waylandDisplay;
    // The layout uinput types for, as the setting "Keyboard layout for typed keys" holds it
    // ("de", "de(nodeadkeys)"); empty for Automatic.
    std::string keyboardLayout;

    // The session this process runs in: DISPLAY; WAYLAND_DISPLAY or XDG_SESSION_TYPE=wayland;
    // /dev/uinput unless KEYWEAVE_DISABLE_UINPUT is set (the test suite sets it, so that no test
    // creates a real virtual keyboard in the session of whoever runs it); the stored setting of
    // the keyboard layout.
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

// The setting "Keyboard layout for typed keys", kept with the other settings: the rules name of
// a layout ("de", "de(nodeadkeys)"), or empty for Automatic (the session's layout).
QString storedKeyboardLayout();
void storeKeyboardLayout(const QString& layout);

// Makes a running backend type for `layout` (empty: Automatic) from now on. Only uinput chooses
// keys by a layout of its own; the other backends follow the system's keymap and ignore it.
void applyKeyboardLayout(KeyInjector& injector, const QString& layout);

// A layout the user can choose for typed keys.
struct KeyboardLayoutOption
{
    QString name;        // rules name, "de(nodeadkeys)"
    QString description; // "German (no dead keys)"
};

// The layouts and variants installed on the system, sorted by description; empty where keys
// never follow a layout of the program's own (Windows).
QVector<KeyboardLayoutOption> installedKeyboardLayouts();
