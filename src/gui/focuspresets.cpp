// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/focuspresets.h"

#include "core/console/consolefeedback.h"
#include "core/console/kaldenocodec.h"
#include "core/console/kaldenocommunication.h"
#include "core/focus/focuswatcher.h"
#include "core/mapping/cdatabase.h"
#include "gui/mappinginuse.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

namespace {

// A switch whose keys were held back blinks about this long, fast enough to catch the eye.
constexpr int kHeldBackBlinkMs = 1000;
constexpr uchar kHeldBackBlinkSpeed = 2;

} // namespace

FocusPresets::FocusPresets(std::unique_ptr<FocusWatcher> watcher, CDatabase* database, CPreset* preset,
                           ConsoleFeedback* feedback, kaldenocommunication* console, MappingInUse* mappingInUse,
                           QObject* parent)
    : QObject(parent)
    , m_watcher(watcher.release())
    , m_database(database)
    , m_preset(preset)
    , m_feedback(feedback)
    , m_console(console)
    , m_mappingInUse(mappingInUse)
{
    // The clock runs from construction; its elapsed milliseconds go to the rules with each console
    // event, which use them to pace the guard's tray messages.
    m_clock.start();
    // The released watcher is deleted with this object as its Qt child; m_watcher is only a raw
    // pointer to it.
    m_watcher->setParent(this);
    // This program's own window gets the focus to edit the mapping in effect: that switches nothing.
    m_rules.setOwnApplicationIds(
        {QCoreApplication::applicationName(), QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()});
    connect(m_watcher, &FocusWatcher::focusChanged, this, &FocusPresets::focusChanged);
    connect(m_mappingInUse, &MappingInUse::released, this, [this]() {
        // A focus change that came while a dialog held the mapping set m_switchWaiting; on release
        // the focus as it is now is applied, not the one from that earlier change.
        if (!m_switchWaiting)
            return;
        m_switchWaiting = false;
        followCurrentFocus();
    });
}

void FocusPresets::setSettings(const FocusSettings& settings)
{
    m_rules.setSettings(settings);
    emit changed();
}

void FocusPresets::sourcePressed(int databaseindex)
{
    // Only an entry index is looked up in the database; any other index counts as having no keys.
    const bool hasKeys =
        ControlSources::isEntryIndex(databaseindex) && m_database->pressedAction(databaseindex).hasKey();
    const FocusRules::Verdict verdict = m_rules.sourcePressed(databaseindex, hasKeys, m_clock.elapsed());
    if (verdict.kind == FocusRules::Verdict::Kind::Type)
        m_feedback->sourcePressed(databaseindex);
    else if (verdict.kind == FocusRules::Verdict::Kind::HoldBack)
        holdBack(databaseindex, verdict);
}

void FocusPresets::sourceReleased(int databaseindex)
{
    const bool hasKeys =
        ControlSources::isEntryIndex(databaseindex) && m_database->releasedAction(databaseindex).hasKey();
    const FocusRules::Verdict verdict = m_rules.sourceReleased(databaseindex, hasKeys, m_clock.elapsed());
    if (verdict.kind == FocusRules::Verdict::Kind::Type)
        m_feedback->sourceReleased(databaseindex);
    else if (verdict.kind == FocusRules::Verdict::Kind::HoldBack)
        holdBack(databaseindex, verdict);
}

void FocusPresets::holdBack(int databaseindex, const FocusRules::Verdict& verdict)
{
    // The notice goes out for every held-back event, even when the blink below is skipped.
    emit notice(verdict.message, verdict.trayMessage);
    // Only the 24 switches have LEDs; quick learn shows LEDs of its own.
    const int source = databaseindex + 1;
    if (source < 1 || source > ControlSources::kSwitchCount || m_learnerActive || !m_console->isOpen())
        return;
    const KaldenoCodec::LedColor color = m_feedback->switchLedColor(source);
    // A switch whose LED is off would blink unseen, so it blinks in kLedBothActions instead.
    m_console->kaldeno_led_blink_write(static_cast<uchar>(source),
                                       color == KaldenoCodec::kLedOff ? KaldenoCodec::kLedBothActions : color,
                                       KaldenoCodec::kLedOff, kHeldBackBlinkSpeed);
    // The counter for each switch works as a generation, indexed directly by source (hence
    // kSwitchCount + 1 slots). Two hold-backs within a second make it 1, then 2; the first timer
    // sees 2 and returns, so only the last timer writes the colour back.
    const int blink = ++m_heldBackBlinks[source];
    QTimer::singleShot(kHeldBackBlinkMs, this, [this, source, blink]() {
        if (m_heldBackBlinks[source] != blink || m_learnerActive || !m_console->isOpen())
            return;
        // The colour is read again when the timer fires, so a mapping changed during the blink is
        // what shows.
        m_console->kaldeno_led_write(static_cast<uchar>(source), m_feedback->switchLedColor(source));
    });
}

void FocusPresets::followCurrentFocus()
{
    focusChanged(m_watcher->current());
}

void FocusPresets::focusChanged(const FocusedApplication& application)
{
    // The editor, quick learn and the Settings dialog write their values into the mapping on OK.
    const bool mappingInUse = m_mappingInUse->inUse();
    // Set on every change, so the released handler repeats only the latest focus once the dialog
    // closes.
    m_switchWaiting = mappingInUse;
    const FocusRules::FocusStep step = m_rules.focusChanged(application, m_database->isModified(), mappingInUse);
    if (step.releaseHeldKeys)
        m_feedback->releaseHeldKeys();
    if (!step.notice.isEmpty())
        emit notice(step.notice, false);
    switch (step.preset) {
    case FocusRules::FocusStep::Preset::Keep:
        break;
    case FocusRules::FocusStep::Preset::Open: {
        // The snapshot is taken before the open replaces the mapping. It is kept only if the read
        // succeeds, so a failed read leaves any earlier remembered mapping as it was.
        std::optional<CPreset::Snapshot> before;
        if (step.rememberMapping)
            before = m_preset->snapshot();
        const CPreset::QuietRead read = m_preset->openPresetQuietly(step.presetFile);
        // The rules' answer decides whether the failure also goes to the tray.
        const bool news = m_rules.presetSwitched(step, read.hasValue());
        if (!read) {
            // As with the start-up preset: nobody may be at the window, and the mapping stays.
            emit notice(tr("Preset for %1 not loaded. %2").arg(application.name, read.error().message()), news);
            break;
        }
        if (before)
            m_rememberedMapping = std::move(before);
        // The mapping is the file's; the view and the switch LEDs follow it.
        m_database->setModified(false);
        break;
    }
    case FocusRules::FocusStep::Preset::Restore:
        // Without a remembered mapping, Restore still marks the mapping unmodified and tells the
        // rules.
        if (m_rememberedMapping) {
            m_preset->restore(*m_rememberedMapping);
            if (m_rememberedMapping->fileName.isEmpty())
                emit fileForgotten();
        }
        m_rememberedMapping.reset();
        m_rules.presetSwitched(step, true);
        m_database->setModified(false);
        break;
    }
    emit changed();
}

void FocusPresets::mappingChosenByUser()
{
    m_rules.mappingChosenByUser();
    // Dropping the snapshot means a later Restore brings nothing back and leaves the user's own
    // mapping in place.
    m_rememberedMapping.reset();
    emit changed();
}
