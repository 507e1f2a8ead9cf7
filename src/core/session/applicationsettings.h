// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/expected.h"
#include "core/focus/focussettings.h"

#include <QString>

// What Keyweave keeps between runs in the per-user settings store (under the application's
// identity): whether and which preset to read at start, the preset folder, Auto Connect, and
// what follows the focused application. The store's keys are "LoadPresetAtStartup",
// "StartupPreset", "PresetDir", "AutoConnect", the array "ApplicationPresets" (entries with
// "Application" and "Preset"), "TypeOnlyInto" (ids separated by ";") and "WhenFocusUnknown"
// ("type" or "hold").
struct ApplicationSettings
{
    bool loadPresetAtStartup = false;
    QString startupPreset;
    QString presetDir;
    bool autoConnect = false;
    FocusSettings focus;

    // The stored settings; a key that is not stored has its default above.
    static ApplicationSettings read();
    // Stores them and makes sure they reached the store's file; fails with a text that names the
    // file that could not be written.
    Expected<void> write() const;
};
