// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <memory>

class CPreset;

namespace Ui {
class SettingsDialog;
}

// Edits the preset settings that CPreset keeps for the run: the preset
// directory and whether (and which) preset is loaded at start-up. The values
// reach CPreset only on OK; the main window writes them to the settings store
// at its next close event. Also the keyboard layout that keys are typed for
// through uinput, stored on OK; the main window hands it to the backend.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // `preset` is not owned and must outlive the dialog.
    SettingsDialog(QWidget* parent, CPreset* preset);
    ~SettingsDialog() override;

    // The layout chosen for typed keys: a rules name, or empty for Automatic.
    QString keyboardLayout() const;

private slots:
    void on_checkBox_startupPreset_toggled(bool checked);
    void on_pushButton_browsePresetDir_clicked();
    void on_pushButton_browseStartupPreset_clicked();
    void on_buttonBox_accepted();

private:
    std::unique_ptr<Ui::SettingsDialog> ui;
    CPreset* preset;
};
