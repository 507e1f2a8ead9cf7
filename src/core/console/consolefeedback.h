// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/console/kaldenocodec.h"

#include <QObject>
#include <QString>

#include <memory>

class CDatabase;
class HeldKeyTracker;
class KeyInjector;
class kaldenocommunication;

// The console's effect on the desktop and the mapping's effect on the console: a control event
// becomes the key events of its mapped action, and the mapping decides the colour of each switch
// LED. Remembers the keys it leaves held down so that they can be let go when the console stops
// or the program ends. Shows nothing: a keyboard that cannot be reached is announced once, by
// keyboardProblem(), for the window to tell the user.
class ConsoleFeedback final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConsoleFeedback)

public:
    // `link` and `database` are not owned and must outlive this object. `problem` is what the
    // keyboard backend cannot do here (empty when keys reach every application).
    ConsoleFeedback(kaldenocommunication* link, const CDatabase* database, std::unique_ptr<KeyInjector> injector,
                    const QString& problem, QObject* parent = nullptr);
    ~ConsoleFeedback() override;

    // Sends the pressed or released action of database entry `databaseindex`; indexes without an
    // entry (the USB channel contacts come in as 27..38) send nothing.
    void sourcePressed(int databaseindex);
    void sourceReleased(int databaseindex);
    // Lets go of every key an action left held down.
    void releaseHeldKeys();
    // While the editor records a combination from the PC's keyboard, console events type
    // nothing (so none of them can end up in the recording); keys still held are let go when it
    // starts.
    void setKeysSuppressed(bool suppressed);

    // The colour of switch LED `switchNumber` (1..24) for the current mapping.
    KaldenoCodec::LedColor switchLedColor(int switchNumber) const;
    // All LEDs off, then the 24 switch colours in one message.
    void writeSwitchLeds();
    // All LEDs off, then one message per switch LED.
    void writeSwitchLedsOneByOne();

    HeldKeyTracker& keyboard() const { return *keys; }

signals:
    // The first time a key is to be typed while the keyboard backend has a problem.
    void keyboardProblem(const QString& message);

private:
    void announceProblemOnce();

    kaldenocommunication* link;
    const CDatabase* database;
    std::unique_ptr<HeldKeyTracker> keys;
    QString problem;
    bool problemAnnounced = false;
    bool keysSuppressed = false;
};
