// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class CDatabase;
class kaldenocommunication;
struct PluginFile;

namespace Ui {
class LearnDialog;
}

// Confirms a quick learn: names the playout function and the console control that was touched,
// lets the user bind the function to the control's pressed or released action, and stores the
// function's keys there on OK. While it is open the console's switch LEDs are off except the
// learned switch, which blinks in the colour of the chosen action. However it closes, it asks
// for a refresh so the LEDs show the mapping again.
class LearnDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LearnDialog)

public:
    // `source` is the control source number (1..39) that the console reported. The USB channel
    // controls (28..39) have no mapping entry: the dialog names them but cannot store them.
    LearnDialog(QWidget* parent, kaldenocommunication* console, CDatabase* database, PluginFile* currentPlugin,
                const QString& functionName, int source);
    ~LearnDialog() override;

    // Shows the control being learned on the console again: every LED off, the control's switch
    // LED (if it has one) blinking in the colour of the chosen action. For a console that came
    // back while the dialog is open.
    void writeLeds();

public slots:
    // Escape and the window's close button end here as Cancel does: they must also refresh.
    void reject() override;

private slots:
    void on_buttonBox_accepted();
    void on_radioButton_pressed_toggled(bool checked);
    void on_buttonBox_rejected();

private:
    bool isSwitch() const;
    bool canStore() const;
    void blinkLearnedSwitch(bool pressed);
    void requestRefresh();

    std::unique_ptr<Ui::LearnDialog> ui;
    PluginFile* currentPlugin;
    CDatabase* database;
    QString functionName;
    kaldenocommunication* console;
    int source;
    bool refreshed = false;
};
