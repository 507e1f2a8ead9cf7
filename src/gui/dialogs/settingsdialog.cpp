// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs/settingsdialog.h"

#include "core/focus/focuswatcher.h"
#include "gui/cpreset.h"
#include "gui/offthreadwork.h"
#include "platform/keyinjectorfactory.h"

#include "ui_settingsdialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableWidgetItem>
#include <QTimer>

// Fills the widgets from the preset and the stored keyboard layout. The focus settings arrive
// later through setFocusSettings, which is why the take button starts disabled here and is enabled
// only there.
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
    // Reading the layouts' catalogue takes milliseconds: off the GUI thread, with keys flowing.
    QVector<KeyboardLayoutOption> layouts;
    // The lambda fills the local list through its reference capture, and the loop below reads that
    // list once the call has returned.
    runOffTheGuiThread([&layouts]() { layouts = installedKeyboardLayouts(); });
    for (const KeyboardLayoutOption& option : qAsConst(layouts))
        ui->comboBox_keyboardLayout->addItem(QStringLiteral("%1 (%2)").arg(option.description, option.name),
                                             option.name);
    // Each installed layout keeps its name as item data, so the stored name is looked up by data.
    // For example, with Automatic and three installed layouts there are four items; a stored name
    // matching none of them becomes a fifth item at index 4, which is then selected.
    const QString layout = storedKeyboardLayout();
    int current = ui->comboBox_keyboardLayout->findData(layout);
    if (current < 0) {
        ui->comboBox_keyboardLayout->addItem(layout, layout);
        current = ui->comboBox_keyboardLayout->count() - 1;
    }
    ui->comboBox_keyboardLayout->setCurrentIndex(current);

    // The policy is kept as an int in the item data. focusSettings casts currentData back to the
    // enum, and setFocusSettings selects an item by the same int.
    ui->comboBox_whenFocusUnknown->addItem(tr("Type the keys"),
                                           QVariant::fromValue(static_cast<int>(UnknownFocusPolicy::Type)));
    ui->comboBox_whenFocusUnknown->addItem(tr("Hold the keys back"),
                                           QVariant::fromValue(static_cast<int>(UnknownFocusPolicy::Hold)));
    ui->tableWidget_applicationPresets->horizontalHeader()->resizeSection(0, 130);
    ui->pushButton_takeFocusedApplication->setEnabled(false);
    // A single-shot timer limits how long a take of the focused application waits. While it runs,
    // the take button's handler treats a second click as cancel.
    takeTimer = new QTimer(this);
    takeTimer->setSingleShot(true);
    connect(takeTimer, &QTimer::timeout, this, &SettingsDialog::stopTaking);
}

SettingsDialog::~SettingsDialog() = default;

// Clearing the path on uncheck means OK stores an empty start-up preset together with the
// unchecked box.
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

// Only the preset, start-up and layout settings are written here. The focus settings are left in
// the table for the caller to read through focusSettings().
void SettingsDialog::on_buttonBox_accepted()
{
    preset->setPresetDir(ui->lineEdit_presetDir->text());
    preset->setStartupPreset(ui->lineEdit_startupPreset->text());
    preset->setLoadPresetAtStartup(ui->checkBox_startupPreset->isChecked());
    storeKeyboardLayout(keyboardLayout());
}

// Replaces every row with the given presets. Since each added row becomes current, the last one is
// current afterwards. A null watcher, or one that is not available, leaves taking disabled and
// explains why in the tooltip.
void SettingsDialog::setFocusSettings(const FocusSettings& settings, FocusWatcher* watcher)
{
    ui->tableWidget_applicationPresets->setRowCount(0);
    for (const ApplicationPreset& entry : settings.applicationPresets)
        addApplicationPreset(entry.application, entry.preset);
    ui->lineEdit_typeOnlyInto->setText(settings.typeOnlyInto.join(QStringLiteral("; ")));
    ui->comboBox_whenFocusUnknown->setCurrentIndex(
        ui->comboBox_whenFocusUnknown->findData(static_cast<int>(settings.whenFocusUnknown)));
    focusWatcher = watcher;
    const bool known = watcher != nullptr && watcher->available();
    ui->pushButton_takeFocusedApplication->setEnabled(known);
    ui->pushButton_takeFocusedApplication->setToolTip(
        known ? QString() : tr("This desktop does not tell which application has the focus."));
}

FocusSettings SettingsDialog::focusSettings() const
{
    FocusSettings settings;
    const QTableWidget* table = ui->tableWidget_applicationPresets;
    // Cells are trimmed, and a row missing either the application or the preset is dropped. For
    // example, a row with "editor" but a blank file is not returned.
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* application = table->item(row, 0);
        const QTableWidgetItem* file = table->item(row, 1);
        ApplicationPreset entry{application ? application->text().trimmed() : QString(),
                                file ? file->text().trimmed() : QString()};
        if (!entry.application.isEmpty() && !entry.preset.isEmpty())
            settings.applicationPresets << entry;
    }
    settings.typeOnlyInto = FocusSettings::parseIds(ui->lineEdit_typeOnlyInto->text());
    settings.whenFocusUnknown = static_cast<UnknownFocusPolicy>(ui->comboBox_whenFocusUnknown->currentData().toInt());
    return settings;
}

// The new row is made current so that a focus take which follows fills in this row's application
// cell.
void SettingsDialog::addApplicationPreset(const QString& application, const QString& file)
{
    QTableWidget* table = ui->tableWidget_applicationPresets;
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, 0, new QTableWidgetItem(application));
    auto* fileItem = new QTableWidgetItem(file);
    fileItem->setToolTip(file);
    table->setItem(row, 1, fileItem);
    table->setCurrentCell(row, 0);
}

void SettingsDialog::on_pushButton_addApplicationPreset_clicked()
{
    const QString file = QFileDialog::getOpenFileName(this, tr("Select Preset for an Application"),
                                                      ui->lineEdit_presetDir->text(), tr("Files (*.kwp)"));
    if (file.isEmpty())
        return;
    // The path is stored absolute, and the still empty application cell is then opened for
    // editing.
    addApplicationPreset(QString(), QFileInfo(file).absoluteFilePath());
    // The application's id comes next: typed in, or taken from the focus.
    ui->tableWidget_applicationPresets->editItem(
        ui->tableWidget_applicationPresets->item(ui->tableWidget_applicationPresets->rowCount() - 1, 0));
}

void SettingsDialog::on_pushButton_removeApplicationPreset_clicked()
{
    const int row = ui->tableWidget_applicationPresets->currentRow();
    // currentRow is -1 when no row is selected, and then nothing is removed.
    if (row >= 0)
        ui->tableWidget_applicationPresets->removeRow(row);
}

void SettingsDialog::on_pushButton_takeFocusedApplication_clicked()
{
    if (focusWatcher == nullptr)
        return;
    // Clicking while the timer runs ends the take instead of restarting it. UniqueConnection keeps
    // repeated starts from connecting focusTaken twice.
    if (takeTimer->isActive()) {
        stopTaking();
        return;
    }
    connect(focusWatcher, &FocusWatcher::focusChanged, this, &SettingsDialog::focusTaken, Qt::UniqueConnection);
    ui->pushButton_takeFocusedApplication->setText(tr("Now click the application"));
    takeTimer->start(takeTimeoutMs);
}

void SettingsDialog::focusTaken(const FocusedApplication& application)
{
    // The focus coming back to this dialog, or to no application, is not the user's choice.
    const QString own = QCoreApplication::applicationName();
    const QString ownFile = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    // The focus coming back to this program is recognised both by its application name and by its
    // executable's base name.
    if (!application.known || application.matches(own) || application.matches(ownFile))
        return;
    // The application's name is preferred over its ids. value(0) yields an empty string when there
    // are no ids, and then taking simply keeps waiting for the next focus change.
    const QString id = application.name.isEmpty() ? application.ids.value(0) : application.name;
    if (id.isEmpty())
        return;
    stopTaking();
    QTableWidget* table = ui->tableWidget_applicationPresets;
    // With no row selected a new row is added for the id; otherwise the id overwrites the
    // application cell of the selected row.
    if (table->currentRow() < 0)
        addApplicationPreset(id, QString());
    else
        table->item(table->currentRow(), 0)->setText(id);
}

// Reached on the timeout, on a second click and after a successful take; each path disconnects
// from the watcher and restores the button's text.
void SettingsDialog::stopTaking()
{
    takeTimer->stop();
    if (focusWatcher != nullptr)
        disconnect(focusWatcher, &FocusWatcher::focusChanged, this, &SettingsDialog::focusTaken);
    ui->pushButton_takeFocusedApplication->setText(tr("Take the focused application"));
}

// Returns the data of the selected item, which is the layout name that OK stores.
QString SettingsDialog::keyboardLayout() const
{
    return ui->comboBox_keyboardLayout->currentData().toString();
}
