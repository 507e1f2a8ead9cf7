// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/focus/focussettings.h"
#include "core/focus/focuswatcher.h"
#include "core/mapping/controlsources.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

// Decides, from the focused application and the console's events, which preset the mapping
// comes from and whether an event's keys are typed or held back. It only decides: the window
// reads the presets, types the keys, blinks the LEDs and shows the messages it asks for. With no
// application preset and the guard off every event is typed and nothing is ever switched.
//
// Keys stay consistent across focus changes: a switch lets go of the held keys first; a source
// released after a switch that came since its press types nothing, because its press belonged
// to a mapping that is gone and its keys were let go at the switch; and otherwise a release
// shares its press's fate, so the guard never holds back the release of a press it typed, nor
// types the release of a press it held back.
class FocusRules
{
public:
    // What the window does about a focus change, in this order.
    struct FocusStep
    {
        enum class Preset
        {
            Keep,    // the mapping stays
            Open,    // read `presetFile` as File > Open would, without boxes
            Restore, // bring back the mapping current before the first automatic switch
        };
        // Let go of every held key before anything else.
        bool releaseHeldKeys = false;
        Preset preset = Preset::Keep;
        QString presetFile;
        // Before an Open while no automatic switch is in effect: keep the mapping now current,
        // which Restore brings back later.
        bool rememberMapping = false;
        // For the status line, when not empty.
        QString notice;
    };

    // What becomes of one console event.
    struct Verdict
    {
        enum class Kind
        {
            Type,     // send the action's keys
            HoldBack, // send nothing; tell the user
            Skip,     // send nothing, quietly
        };
        Kind kind = Kind::Type;
        // For HoldBack: "Keys held back: <focused application> is not <target>", for the status
        // line; `trayMessage` when the tray should say it too (at most once per 10 s).
        QString message;
        bool trayMessage = false;
    };

    explicit FocusRules(FocusSettings settings = {});

    // New settings take effect at the next focus change and the next event.
    void setSettings(const FocusSettings& settings);
    const FocusSettings& settings() const { return m_settings; }
    // The ids under which the desktop knows this program: its own windows getting the focus (to
    // edit the mapping, say) switch no preset.
    void setOwnApplicationIds(const QStringList& ids) { m_ownIds = ids; }

    // The focus moved. `mappingModified`: the mapping has unsaved changes, which an automatic
    // switch must never drop. `mappingInUse`: a dialog works on the mapping and would write its
    // own values over a preset switched under it; the switch waits, and the caller asks again
    // with the same application once the dialog has closed.
    FocusStep focusChanged(const FocusedApplication& application, bool mappingModified, bool mappingInUse = false);
    // The window carried out the step's Open or Restore: `read` is false when the preset could
    // not be read (the mapping then stays as it was). Returns true when that failure is news to
    // report: the same file failing again in a row is reported once.
    bool presetSwitched(const FocusStep& step, bool read);
    // The user chose a mapping by hand (File > Open, Reset): it becomes the one that comes back
    // when the focus moves to an application without an entry.
    void mappingChosenByUser();

    // A console event of database index `databaseindex`, whose action has keys or not, at time
    // `nowMs` (a monotonic clock in milliseconds). The encoder's steps come only as presses.
    Verdict sourcePressed(int databaseindex, bool actionHasKeys, std::int64_t nowMs);
    Verdict sourceReleased(int databaseindex, bool actionHasKeys, std::int64_t nowMs);

    FocusedApplication focused() const { return m_focused; }
    // Whether keys may be typed into the focused application now.
    bool typingAllowed() const;
    // The preset file that the focused application's entry chose, while an automatic switch is
    // in effect; empty otherwise.
    QString automaticPreset() const { return m_automatic ? m_automaticPreset : QString(); }

private:
    struct Press
    {
        bool down = false;
        bool typed = false;
        std::uint64_t generation = 0;
    };

    std::optional<ApplicationPreset> entryFor(const FocusedApplication& application) const;
    bool isOwnApplication(const FocusedApplication& application) const;
    Verdict holdBack(bool actionHasKeys, std::int64_t nowMs);

    FocusSettings m_settings;
    QStringList m_ownIds;
    FocusedApplication m_focused;
    // An automatic switch is in effect, with this preset file.
    bool m_automatic = false;
    QString m_automaticPreset;
    QString m_lastFailedPreset;
    bool m_unsavedNoticeGiven = false;
    // Counts switches: a press remembers the one it was typed under.
    std::uint64_t m_generation = 0;
    std::array<Press, ControlSources::kSourceCount> m_presses{};
    std::optional<std::int64_t> m_lastTrayMessageMs;
};
