// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/focus/focussettings.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class CPreset;
class FocusWatcher;
class QTimer;
struct FocusedApplication;

namespace Ui {
class SettingsDialog;
}

// Edits the preset settings that CPreset keeps for the run: the preset
// directory and whether (and which) preset is loaded at start-up. The values
// reach CPreset only on OK; the main window writes them to the settings store
// at its next close event. Also the keyboard layout that keys are typed for
// through uinput, stored on OK; the main window hands it to the backend. And what follows the
// focused application: the application presets and the guard, which the main window takes on OK.
class SettingsDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsDialog)

public:
    // `preset` is not owned and must outlive the dialog.
    SettingsDialog(QWidget* parent, CPreset* preset);
    ~SettingsDialog() override;

    // The layout chosen for typed keys: a rules name, or empty for Automatic.
    QString keyboardLayout() const;

    // Shows `settings`; `watcher` (not owned, may be null) is asked which application the user
    // clicks for "Take the focused application".
    void setFocusSettings(const FocusSettings& settings, FocusWatcher* watcher);
    // The settings as edited: rows without an application or a preset are left out.
    FocusSettings focusSettings() const;
    // How long "Take the focused application" waits for a click on another application.
    void setTakeTimeout(int milliseconds) { takeTimeoutMs = milliseconds; }

private slots:
    void on_checkBox_startupPreset_toggled(bool checked);
    void on_pushButton_browsePresetDir_clicked();
    void on_pushButton_browseStartupPreset_clicked();
    void on_buttonBox_accepted();
    void on_pushButton_addApplicationPreset_clicked();
    void on_pushButton_removeApplicationPreset_clicked();
    void on_pushButton_takeFocusedApplication_clicked();

private:
    std::unique_ptr<Ui::SettingsDialog> ui;
    void addApplicationPreset(const QString& application, const QString& file);
    void focusTaken(const FocusedApplication& application);
    void stopTaking();

    CPreset* preset;
    QPointer<FocusWatcher> focusWatcher;
    QTimer* takeTimer = nullptr;
    int takeTimeoutMs = 8000;
};
