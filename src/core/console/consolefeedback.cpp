// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/console/consolefeedback.h"

#include "core/console/kaldenocommunication.h"
#include "core/keyboard/heldkeytracker.h"
#include "core/mapping/cdatabase.h"
#include "core/mapping/controlsources.h"
#include "core/mapping/keystrokeoutput.h"

// Only the tracker is owned here, and it takes over the injector; the link and the database stay
// borrowed.
ConsoleFeedback::ConsoleFeedback(kaldenocommunication* consoleLink, const CDatabase* mappingDatabase,
                                 std::unique_ptr<KeyInjector> injector, const QString& keyboardProblemText,
                                 QObject* parent)
    : QObject(parent)
    , link(consoleLink)
    , database(mappingDatabase)
    , keys(std::make_unique<HeldKeyTracker>(std::move(injector)))
    , problem(keyboardProblemText)
{}

// The tracker's destructor lets go of what is still held.
ConsoleFeedback::~ConsoleFeedback() = default;

void ConsoleFeedback::sourcePressed(int databaseindex)
{
    // Checked before the announcement, so while the editor records, a console event neither types
    // nor announces a keyboard problem.
    if (keysSuppressed)
        return;
    // The announcement comes before the first key is sent, so the window hears of the problem at
    // the first attempt to type.
    announceProblemOnce();
    sendSourceAction(*database, databaseindex, SourceAction::Pressed, *keys);
}

void ConsoleFeedback::sourceReleased(int databaseindex)
{
    if (keysSuppressed)
        return;
    announceProblemOnce();
    sendSourceAction(*database, databaseindex, SourceAction::Released, *keys);
}

void ConsoleFeedback::releaseHeldKeys()
{
    keys->releaseHeldKeys();
}

void ConsoleFeedback::setKeysSuppressed(bool suppressed)
{
    keysSuppressed = suppressed;
    // Keys are let go as suppression begins, because their releases would be dropped while it
    // lasts and they would stay down.
    if (suppressed)
        keys->releaseHeldKeys();
}

KaldenoCodec::LedColor ConsoleFeedback::switchLedColor(int switchNumber) const
{
    // Switch numbers are turned into database indexes by ControlSources; the colour depends only
    // on whether each action has a key.
    const int index = ControlSources::databaseIndex(switchNumber);
    return KaldenoCodec::switchLedColor(database->pressedAction(index).hasKey(),
                                        database->releasedAction(index).hasKey());
}

void ConsoleFeedback::writeSwitchLeds()
{
    // All LEDs go dark first, so any LED the switch colours do not set stays off.
    link->kaldeno_led_write(kAllLeds, KaldenoCodec::kLedOff);
    std::array<KaldenoCodec::LedColor, ControlSources::kSwitchCount> colors{};
    for (int n = 1; n <= ControlSources::kSwitchCount; ++n)
        colors[n - 1] = switchLedColor(n);
    link->kaldeno_led_all_write(KaldenoCodec::ledAllMessage(colors));
}

void ConsoleFeedback::writeSwitchLedsOneByOne()
{
    link->kaldeno_led_write(kAllLeds, KaldenoCodec::kLedOff);
    for (int n = 1; n <= ControlSources::kSwitchCount; ++n)
        link->kaldeno_led_write(static_cast<uchar>(n), switchLedColor(n));
}

void ConsoleFeedback::announceProblemOnce()
{
    // An empty problem text means nothing to announce; the flag is set before the emit so it is
    // announced only once.
    if (problem.isEmpty() || problemAnnounced)
        return;
    problemAnnounced = true;
    emit keyboardProblem(problem);
}
