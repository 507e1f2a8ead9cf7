// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/session/applicationsettings.h"

#include <QSettings>

namespace {

// In the order they are read and written.
const char kKeyLoadPresetAtStartup[] = "LoadPresetAtStartup";
const char kKeyStartupPreset[] = "StartupPreset";
const char kKeyPresetDir[] = "PresetDir";
const char kKeyAutoConnect[] = "AutoConnect";

} // namespace

ApplicationSettings ApplicationSettings::read()
{
    const QSettings store;
    ApplicationSettings settings;
    settings.loadPresetAtStartup = store.value(QString::fromLatin1(kKeyLoadPresetAtStartup), false).toBool();
    settings.startupPreset = store.value(QString::fromLatin1(kKeyStartupPreset), QString()).toString();
    settings.presetDir = store.value(QString::fromLatin1(kKeyPresetDir), QString()).toString();
    settings.autoConnect = store.value(QString::fromLatin1(kKeyAutoConnect), false).toBool();
    return settings;
}

QString ApplicationSettings::write() const
{
    QSettings store;
    store.setValue(QString::fromLatin1(kKeyLoadPresetAtStartup), loadPresetAtStartup);
    store.setValue(QString::fromLatin1(kKeyStartupPreset), startupPreset);
    store.setValue(QString::fromLatin1(kKeyPresetDir), presetDir);
    store.setValue(QString::fromLatin1(kKeyAutoConnect), autoConnect);
    store.sync();
    return store.status() == QSettings::NoError ? QString() : store.fileName();
}
