// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs/learner.h"
#include "ui_learner.h"

#include "core/console/kaldenocodec.h"
#include "core/console/kaldenocommunication.h"
#include "core/mapping/cdatabase.h"
#include "core/mapping/controlsources.h"
#include "gui/dialogs/learndialog.h"

#include <QDebug>
#include <QTimer>

learner::learner(QWidget* parent, kaldenocommunication* link, CDatabase* mappingDatabase, PluginFile* plugin,
                 const QString& function)
    : QDialog(parent)
    , ui(new Ui::learner)
    , currentPlugin(plugin)
    , database(mappingDatabase)
    , console(link)
    , functionName(function)
{
    ui->setupUi(this);

    timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("timer"));
    connect(timer, &QTimer::timeout, this, &learner::timer_overflow);

    // The non-stop key is no control source, so it is not listened to.
    if (console != nullptr) {
        using K = kaldenocommunication;
        consoleConnections = {
            connect(console, &K::switch_pressed, this, &learner::control_signal_press_event),
            connect(console, &K::cue_pressed, this, &learner::control_signal_press_event),
            connect(console, &K::on_pressed, this, &learner::control_signal_press_event),
            connect(console, &K::faderstart_pressed, this, &learner::control_signal_press_event),
            connect(console, &K::switch_released, this, &learner::control_signal_release_event),
            connect(console, &K::cue_released, this, &learner::control_signal_release_event),
            connect(console, &K::on_released, this, &learner::control_signal_release_event),
            connect(console, &K::faderstart_released, this, &learner::control_signal_release_event),
            connect(console, &K::encoder_increment, this, &learner::encoder_inc_event),
            connect(console, &K::encoder_decrement, this, &learner::encoder_dec_event),
        };
    }

    timer->start(kTickMs);
}

learner::~learner()
{
    disconnectConsole();
}

void learner::writeLeds()
{
    if (confirmation != nullptr) {
        confirmation->writeLeds();
        return;
    }
    if (console != nullptr)
        console->kaldeno_led_blink_write(kAllLeds, KaldenoCodec::kLedPressedAction, KaldenoCodec::kLedOff,
                                         KaldenoCodec::kBlinkWaiting);
}

void learner::timer_overflow()
{
    if (elapsed > kTimeoutMs - 1) {
        timer->stop();
        elapsed = 0;
        // A control reported between the time-out and the end of the modal run must not open a
        // confirmation any more.
        disconnectConsole();
        // Nothing changed: only the view and the blinking LEDs need rewriting, and an earlier
        // unsaved change must stay marked as such.
        database->setModified(database->isModified());
        // The one diagnostic of quick learn, kept word for word: users' notes and scripts look for it.
        qDebug() << "timeout!!";
        accept();
        return;
    }
    elapsed += kTickMs;
    ui->progressBar->setValue(static_cast<int>(elapsed * 100 / kTimeoutMs));
}

void learner::control_signal_press_event(int n)
{
    confirm(n);
}

void learner::control_signal_release_event(int n)
{
    confirm(n);
}

void learner::encoder_inc_event()
{
    confirm(ControlSources::kEncoderIncrement);
}

void learner::encoder_dec_event()
{
    confirm(ControlSources::kEncoderDecrement);
}

void learner::disconnectConsole()
{
    for (QMetaObject::Connection& connection : consoleConnections)
        QObject::disconnect(connection);
}

void learner::confirm(int source)
{
    timer->stop();
    // The confirmation runs inside the console link's report handling; later reports must not
    // start a second one.
    disconnectConsole();
    LearnDialog dialog(this, console, database, currentPlugin, functionName, source);
    confirmation = &dialog;
    dialog.exec();
    confirmation = nullptr;
    accept();
}
