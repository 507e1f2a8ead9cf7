// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QMetaObject>
#include <QString>

#include <array>
#include <memory>

class CDatabase;
class kaldenocommunication;
class LearnDialog;
class QTimer;
struct PluginFile;

namespace Ui {
class learner;
}

// The quick learn window: waits about ten seconds for the console to report a control, showing
// the time passed in its progress bar. The first control reported opens the LearnDialog that
// binds the playout function to that control; after that, or at the time-out, the learner closes
// itself as accepted. Built for one modal run; owns neither the console link, the database nor
// the plugin.
class learner final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(learner)

public:
    static constexpr int kTickMs = 10;
    // The time-out comes with the first tick after this many milliseconds.
    static constexpr quint32 kTimeoutMs = 10000;

    learner(QWidget* parent, kaldenocommunication* console, CDatabase* database, PluginFile* currentPlugin,
            const QString& functionName);
    ~learner() override;

    // Shows on the console that quick learn is running: every LED blinking while it waits for a
    // control, or the LEDs of its LearnDialog once a control was reported. Written when it opens,
    // and again for a console that came back meanwhile.
    void writeLeds();

public slots:
    // One 10 ms tick of the waiting time; callable directly to drive the learner without waiting.
    void timer_overflow();
    void control_signal_press_event(int n);
    void control_signal_release_event(int n);
    void encoder_inc_event();
    void encoder_dec_event();

private:
    void disconnectConsole();
    void confirm(int source);

    std::unique_ptr<Ui::learner> ui;
    QTimer* timer = nullptr;
    quint32 elapsed = 0;
    PluginFile* currentPlugin;
    CDatabase* database;
    kaldenocommunication* console;
    QString functionName;
    // The confirmation of the control reported, while it is open.
    LearnDialog* confirmation = nullptr;
    std::array<QMetaObject::Connection, 10> consoleConnections;
};
