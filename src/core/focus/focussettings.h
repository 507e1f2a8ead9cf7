// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One entry of the list of application presets: while `application` (an application id, see
// FocusedApplication::matches()) has the focus, the mapping is read from `preset`.
struct ApplicationPreset
{
    QString application;
    QString preset;

    bool operator==(const ApplicationPreset& other) const
    {
        return application == other.application && preset == other.preset;
    }
};

// What to do with console keys while the guard is on and nobody can tell which application has
// the focus.
enum class UnknownFocusPolicy
{
    Type, // stored as "type": a desktop that never tells must not make the console useless
    Hold, // stored as "hold"
};

// The settings that make the mapping follow the focused application and keep keys out of the
// wrong one. The defaults change nothing: no application preset, and the guard off.
struct FocusSettings
{
    QList<ApplicationPreset> applicationPresets;
    // Application ids that keys may be typed into; empty means anywhere (the guard is off).
    QStringList typeOnlyInto;
    UnknownFocusPolicy whenFocusUnknown = UnknownFocusPolicy::Type;

    bool guardOn() const { return !typeOnlyInto.isEmpty(); }

    // "a; b ;;c" -> {a, b, c}: blanks around ids and empty ids are dropped.
    static QStringList parseIds(const QString& text);
    // The stored form of `typeOnlyInto`: the ids separated by ";".
    static QString joinIds(const QStringList& ids);
    // "hold" (any case) is Hold; anything else, an empty value included, is the default.
    static UnknownFocusPolicy parsePolicy(const QString& text);
    static QString policyText(UnknownFocusPolicy policy);

    bool operator==(const FocusSettings& other) const
    {
        return applicationPresets == other.applicationPresets && typeOnlyInto == other.typeOnlyInto &&
               whenFocusUnknown == other.whenFocusUnknown;
    }
};
