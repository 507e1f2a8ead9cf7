// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs/settingsdialog.h"

#include "gui/cpreset.h"
#include "platform/keyinjectorfactory.h"

#include "ui_settingsdialog.h"

#include <QFileDialog>

SettingsDialog::SettingsDialog(QWidget* parent, CPreset* presets)
    : QDialog(parent)
    , ui(std::make_unique<Ui::SettingsDialog>())
    , preset(presets)
{
    ui->setupUi(this);

    ui->lineEdit_presetDir->setText(preset->PresetDir());
    ui->lineEdit_startupPreset->setText(preset->StartupPreset());
    ui->checkBox_startupPreset->setChecked(preset->LoadPresetAtStartup());
    // setChecked() emits toggled only on a change; the start-up preset widgets
    // must match the box either way.
    on_checkBox_startupPreset_toggled(ui->checkBox_startupPreset->isChecked());

    // Automatic first, then the installed layouts; a stored layout that is no longer installed
    // stays listed, by its name, so that OK keeps it.
    ui->comboBox_keyboardLayout->addItem(tr("Automatic"), QString());
    for (const KeyboardLayoutOption& option : installedKeyboardLayouts())
        ui->comboBox_keyboardLayout->addItem(QStringLiteral("%1 (%2)").arg(option.description, option.name),
                                             option.name);
    const QString layout = storedKeyboardLayout();
    int current = ui->comboBox_keyboardLayout->findData(layout);
    if (current < 0) {
        ui->comboBox_keyboardLayout->addItem(layout, layout);
        current = ui->comboBox_keyboardLayout->count() - 1;
    }
    ui->comboBox_keyboardLayout->setCurrentIndex(current);
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::on_checkBox_startupPreset_toggled(bool checked)
{
    if (!checked)
        ui->lineEdit_startupPreset->clear();
    ui->lineEdit_startupPreset->setEnabled(checked);
    ui->pushButton_browseStartupPreset->setEnabled(checked);
}

void SettingsDialog::on_pushButton_browsePresetDir_clicked()
{
    const QString dir = QFileDialog::getExistingDirectory(this, tr("Open Directory"), QStringLiteral("/home"),
                                                          QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (!dir.isEmpty())
        ui->lineEdit_presetDir->setText(dir);
}

void SettingsDialog::on_pushButton_browseStartupPreset_clicked()
{
    const QString file =
        QFileDialog::getOpenFileName(this, tr("Select Startup Preset"), QString(), tr("Files (*.kwp)"));
    if (!file.isEmpty())
        ui->lineEdit_startupPreset->setText(file);
}

void SettingsDialog::on_buttonBox_accepted()
{
    preset->setPresetDir(ui->lineEdit_presetDir->text());
    preset->setStartupPreset(ui->lineEdit_startupPreset->text());
    preset->setLoadPresetAtStartup(ui->checkBox_startupPreset->isChecked());
    storeKeyboardLayout(keyboardLayout());
}

QString SettingsDialog::keyboardLayout() const
{
    return ui->comboBox_keyboardLayout->currentData().toString();
}
