// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/focus/focusrules.h"

#include <QCoreApplication>
#include <QDir>

#include <utility>

namespace {

// A held-back key is reported in the status line every time; in the tray, whose messages cover
// part of the screen for seconds, at most this often.
constexpr std::int64_t kTrayMessageIntervalMs = 10000;

// QDir::cleanPath folds "." and ".." parts and doubled separators, so "presets/./a.kwp" and
// "presets//a.kwp" are the same file; the comparison itself is case-sensitive.
bool sameFile(const QString& a, const QString& b)
{
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

} // namespace

FocusRules::FocusRules(FocusSettings settings)
    : m_settings(std::move(settings))
{}

void FocusRules::setSettings(const FocusSettings& settings)
{
    m_settings = settings;
}

bool FocusRules::typingAllowed() const
{
    if (!m_settings.guardOn())
        return true;
    if (!m_focused.known)
        return m_settings.whenFocusUnknown == UnknownFocusPolicy::Type;
    // A known focus types only when one of its ids matches one of the typeOnlyInto ids.
    for (const QString& id : m_settings.typeOnlyInto) {
        if (m_focused.matches(id))
            return true;
    }
    return false;
}

std::optional<ApplicationPreset> FocusRules::entryFor(const FocusedApplication& application) const
{
    // The first matching entry in list order wins; an entry with an empty preset is passed over,
    // so a later entry for the same application can still apply.
    for (const ApplicationPreset& entry : m_settings.applicationPresets) {
        if (!entry.preset.isEmpty() && application.matches(entry.application))
            return entry;
    }
    return std::nullopt;
}

bool FocusRules::isOwnApplication(const FocusedApplication& application) const
{
    for (const QString& id : m_ownIds) {
        if (application.matches(id))
            return true;
    }
    return false;
}

FocusRules::FocusStep FocusRules::focusChanged(const FocusedApplication& application, bool mappingModified,
                                               bool mappingInUse)
{
    // Read before m_focused changes, so releaseHeldKeys is set only by a move from an application
    // that allowed typing to one that does not.
    const bool wasAllowed = typingAllowed();
    m_focused = application;

    FocusStep step;
    // Keys that a "Release -> Press" action holds down in the playout program would otherwise
    // stay down in the application that has the focus now (a held Ctrl turns typing into shortcuts).
    step.releaseHeldKeys = m_settings.guardOn() && wasAllowed && !typingAllowed();

    // Unknown focus says nothing about which preset fits; this program's own windows get the
    // focus to edit the mapping that is in effect.
    if (!application.known || isOwnApplication(application))
        return step;

    const std::optional<ApplicationPreset> entry = entryFor(application);
    if (entry) {
        // Already switched to this entry's file: reading it again would change nothing.
        if (m_automatic && sameFile(entry->preset, m_automaticPreset))
            return step;
        step.preset = FocusStep::Preset::Open;
        step.presetFile = entry->preset;
        // Only the first automatic switch remembers the mapping; later ones keep the one Restore
        // is to bring back.
        step.rememberMapping = !m_automatic;
    } else if (m_automatic) {
        step.preset = FocusStep::Preset::Restore;
    } else {
        return step;
    }

    // A dialog on the mapping: the switch is dropped, and releaseHeldKeys stays as the guard set
    // it above.
    if (mappingInUse) {
        step.preset = FocusStep::Preset::Keep;
        step.presetFile.clear();
        step.rememberMapping = false;
        return step;
    }
    if (mappingModified) {
        step.preset = FocusStep::Preset::Keep;
        step.presetFile.clear();
        step.rememberMapping = false;
        // The notice is given once and given again only after a switch has gone ahead, which
        // clears the flag.
        if (!m_unsavedNoticeGiven) {
            m_unsavedNoticeGiven = true;
            step.notice = QCoreApplication::translate(
                "FocusRules", "The mapping has unsaved changes: the preset does not follow the focused application "
                              "until they are saved.");
        }
        return step;
    }
    m_unsavedNoticeGiven = false;
    // A step that switches lets go of held keys first, whatever the guard says, since the mapping
    // that pressed them is replaced.
    step.releaseHeldKeys = true;
    return step;
}

bool FocusRules::presetSwitched(const FocusStep& step, bool read)
{
    if (step.preset == FocusStep::Preset::Keep)
        return false;
    if (!read) {
        // A failure is news unless it repeats the last one: A fails (true), A fails again (false),
        // B fails (true), A fails (true).
        const bool news = !sameFile(m_lastFailedPreset, step.presetFile) || m_lastFailedPreset.isEmpty();
        m_lastFailedPreset = step.presetFile;
        return news;
    }
    m_lastFailedPreset.clear();
    // Each switch that was read bumps the generation, so a source pressed before it is skipped at
    // its release.
    ++m_generation;
    // Restore ends the automatic state; Open starts it or moves it to the new file.
    m_automatic = step.preset == FocusStep::Preset::Open;
    m_automaticPreset = m_automatic ? step.presetFile : QString();
    return false;
}

void FocusRules::mappingChosenByUser()
{
    m_automatic = false;
    m_automaticPreset.clear();
}

FocusRules::Verdict FocusRules::sourcePressed(int databaseindex, bool actionHasKeys, std::int64_t nowMs)
{
    const bool allowed = typingAllowed();
    // Indices outside the source range are not remembered; their release is judged by the guard as
    // it stands then.
    if (databaseindex >= 0 && databaseindex < ControlSources::kSourceCount)
        m_presses[databaseindex] = {true, allowed, m_generation};
    if (allowed)
        return {};
    return holdBack(actionHasKeys, nowMs);
}

FocusRules::Verdict FocusRules::sourceReleased(int databaseindex, bool actionHasKeys, std::int64_t nowMs)
{
    bool typed = typingAllowed();
    if (databaseindex >= 0 && databaseindex < ControlSources::kSourceCount) {
        // The slot is emptied, so a second release without a press in between is judged by the
        // guard as it stands.
        const Press press = std::exchange(m_presses[databaseindex], Press{});
        if (press.down) {
            // Pressed under a mapping that has since been switched away: its keys were already let
            // go at the switch.
            if (press.generation != m_generation)
                return {Verdict::Kind::Skip, {}, false};
            // A remembered press decides the release, not the application focused now.
            typed = press.typed;
        }
    }
    if (typed)
        return {};
    return holdBack(actionHasKeys, nowMs);
}

FocusRules::Verdict FocusRules::holdBack(bool actionHasKeys, std::int64_t nowMs)
{
    // An action without keys would have typed nothing: nothing to tell.
    if (!actionHasKeys)
        return {Verdict::Kind::Skip, {}, false};
    // The shown name, or the first id when the desktop gives no name.
    const QString application = m_focused.known
                                    ? (m_focused.name.isEmpty() ? m_focused.ids.value(0) : m_focused.name)
                                    : QCoreApplication::translate("FocusRules", "The focused application (unknown)");
    Verdict verdict;
    verdict.kind = Verdict::Kind::HoldBack;
    verdict.message = QCoreApplication::translate("FocusRules", "Keys held back: %1 is not %2")
                          .arg(application, m_settings.typeOnlyInto.join(QStringLiteral(", ")));
    // The tray is asked on the first hold-back and then only once 10 s have passed since the last
    // time it was: at 0 ms yes, 4000 ms no, 10000 ms yes.
    if (!m_lastTrayMessageMs || nowMs - *m_lastTrayMessageMs >= kTrayMessageIntervalMs) {
        verdict.trayMessage = true;
        m_lastTrayMessageMs = nowMs;
    }
    return verdict;
}
