// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/session/applicationsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace {

// In the order they are read and written.
const char kKeyLoadPresetAtStartup[] = "LoadPresetAtStartup";
const char kKeyStartupPreset[] = "StartupPreset";
const char kKeyPresetDir[] = "PresetDir";
const char kKeyAutoConnect[] = "AutoConnect";
const char kArrayApplicationPresets[] = "ApplicationPresets";
const char kKeyApplication[] = "Application";
const char kKeyPreset[] = "Preset";
const char kKeyTypeOnlyInto[] = "TypeOnlyInto";
const char kKeyWhenFocusUnknown[] = "WhenFocusUnknown";

} // namespace

ApplicationSettings ApplicationSettings::read()
{
    QSettings store;
    ApplicationSettings settings;
    settings.loadPresetAtStartup = store.value(QString::fromLatin1(kKeyLoadPresetAtStartup), false).toBool();
    settings.startupPreset = store.value(QString::fromLatin1(kKeyStartupPreset), QString()).toString();
    settings.presetDir = store.value(QString::fromLatin1(kKeyPresetDir), QString()).toString();
    settings.autoConnect = store.value(QString::fromLatin1(kKeyAutoConnect), false).toBool();

    // The store is a text file the user may edit: an entry without an application or a preset
    // could never apply, and is dropped rather than kept as a rule that silently does nothing.
    const int count = store.beginReadArray(QString::fromLatin1(kArrayApplicationPresets));
    for (int i = 0; i < count; ++i) {
        store.setArrayIndex(i);
        ApplicationPreset entry{store.value(QString::fromLatin1(kKeyApplication)).toString().trimmed(),
                                store.value(QString::fromLatin1(kKeyPreset)).toString()};
        if (!entry.application.isEmpty() && !entry.preset.isEmpty())
            settings.focus.applicationPresets << entry;
    }
    store.endArray();
    settings.focus.typeOnlyInto =
        FocusSettings::parseIds(store.value(QString::fromLatin1(kKeyTypeOnlyInto)).toString());
    settings.focus.whenFocusUnknown =
        FocusSettings::parsePolicy(store.value(QString::fromLatin1(kKeyWhenFocusUnknown)).toString());
    return settings;
}

Expected<void> ApplicationSettings::write() const
{
    QSettings store;
    store.setValue(QString::fromLatin1(kKeyLoadPresetAtStartup), loadPresetAtStartup);
    store.setValue(QString::fromLatin1(kKeyStartupPreset), startupPreset);
    store.setValue(QString::fromLatin1(kKeyPresetDir), presetDir);
    store.setValue(QString::fromLatin1(kKeyAutoConnect), autoConnect);
    // Rewritten whole: a shorter list must not leave the old tail behind. With the defaults the
    // keys are left out, so that the file stays as it was before these settings existed.
    store.remove(QString::fromLatin1(kArrayApplicationPresets));
    if (!focus.applicationPresets.isEmpty()) {
        store.beginWriteArray(QString::fromLatin1(kArrayApplicationPresets), focus.applicationPresets.size());
        for (int i = 0; i < focus.applicationPresets.size(); ++i) {
            store.setArrayIndex(i);
            store.setValue(QString::fromLatin1(kKeyApplication), focus.applicationPresets.at(i).application);
            store.setValue(QString::fromLatin1(kKeyPreset), focus.applicationPresets.at(i).preset);
        }
        store.endArray();
    }
    if (focus.guardOn())
        store.setValue(QString::fromLatin1(kKeyTypeOnlyInto), FocusSettings::joinIds(focus.typeOnlyInto));
    else
        store.remove(QString::fromLatin1(kKeyTypeOnlyInto));
    if (focus.whenFocusUnknown != UnknownFocusPolicy::Type)
        store.setValue(QString::fromLatin1(kKeyWhenFocusUnknown), FocusSettings::policyText(focus.whenFocusUnknown));
    else
        store.remove(QString::fromLatin1(kKeyWhenFocusUnknown));
    store.sync();
    if (store.status() == QSettings::NoError)
        return {};
    return unexpected(QCoreApplication::translate("ApplicationSettings", "Settings not saved: %1 cannot be written.")
                          .arg(QDir::toNativeSeparators(store.fileName())));
}
