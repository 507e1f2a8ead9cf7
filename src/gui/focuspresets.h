// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/focus/focusrules.h"
#include "core/mapping/controlsources.h"
#include "gui/cpreset.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class CDatabase;
class ConsoleFeedback;
class FocusWatcher;
class MappingInUse;
class kaldenocommunication;

// The focused application and what follows from it: its preset read when it gets the focus (and
// the mapping from before brought back when none has one), and the guard that holds back the keys
// of console events while the focus is elsewhere. Console events pass through here on their way
// to the keys; a held-back one blinks its switch's LED for a moment.
class FocusPresets final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusPresets)

public:
    // Takes `watcher`; the other objects stay the caller's and outlive this one.
    FocusPresets(std::unique_ptr<FocusWatcher> watcher, CDatabase* database, CPreset* preset, ConsoleFeedback* feedback,
                 kaldenocommunication* console, MappingInUse* mappingInUse, QObject* parent);

    FocusWatcher* watcher() const { return m_watcher; }
    const FocusSettings& settings() const { return m_rules.settings(); }
    FocusedApplication focused() const { return m_rules.focused(); }
    void setSettings(const FocusSettings& settings);

    // A console event of entry `databaseindex`: typed, held back or skipped, as the rules say.
    void sourcePressed(int databaseindex);
    void sourceReleased(int databaseindex);

    // Applies the application focused now, as a change of the focus to it would.
    void followCurrentFocus();
    // The user chose the mapping (Open, Reset): it is the one to come back to.
    void mappingChosenByUser();
    // Quick learn shows LEDs of its own while it runs: no held-back blink then.
    void setLearnerActive(bool active) { m_learnerActive = active; }

signals:
    // Something to tell the user: in the status line, and as a tray message too when `tray`.
    void notice(const QString& message, bool tray);
    // What the window shows of the focus may have changed.
    void changed();
    // The mapping brought back was no file's: the window's title names none.
    void fileForgotten();

private:
    void focusChanged(const FocusedApplication& application);
    void holdBack(int databaseindex, const FocusRules::Verdict& verdict);

    FocusWatcher* m_watcher;
    CDatabase* m_database;
    CPreset* m_preset;
    ConsoleFeedback* m_feedback;
    kaldenocommunication* m_console;
    MappingInUse* m_mappingInUse;
    FocusRules m_rules;
    // The mapping that was in effect before the first automatic switch.
    std::optional<CPreset::Snapshot> m_rememberedMapping;
    // For the pace of the guard's tray messages.
    QElapsedTimer m_clock;
    // Counts the held-back blinks of each switch LED: only the last one puts the colour back.
    std::array<int, ControlSources::kSwitchCount + 1> m_heldBackBlinks{};
    // A preset switch waits for the dialog that works on the mapping to close.
    bool m_switchWaiting = false;
    bool m_learnerActive = false;
};
