// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs/dialog.h"
#include "ui_dialog.h"

#include "core/mapping/cdatabase.h"
#include "core/mapping/controlsources.h"
#include "core/plugins/pluginreader.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

Dialog::Dialog(QWidget* parent, int databaseindex, CDatabase* mappingDatabase, PluginFile* plugin, bool pluginSelected)
    : QDialog(parent)
    , ui(new Ui::Dialog)
    , database(mappingDatabase)
    , currentPlugin(plugin)
{
    ui->setupUi(this);

    // Filling the selectors would run the show and take-over slots on half-filled widgets; the
    // entry is shown once, at the end, instead.
    {
        const QSignalBlocker blockSource(ui->comboBox_source);
        for (int i = 0; i < CDatabase::kEntryCount; ++i)
            ui->comboBox_source->addItem(database->sourceName(i));
        ui->comboBox_source->setCurrentIndex(ControlSources::isEntryIndex(databaseindex) ? databaseindex : 0);
    }

    const QList<QComboBox*> keySelectors{ui->comboBox_SrcPressKey1, ui->comboBox_SrcPressKey2,
                                         ui->comboBox_SrcPressKey3, ui->comboBox_SrcRelKey1,
                                         ui->comboBox_SrcRelKey2,   ui->comboBox_SrcRelKey3};
    for (QComboBox* selector : keySelectors) {
        for (int key = 0; key < Ckeycodes::kKeyCount; ++key)
            selector->addItem(database->keyName(key));
    }

    const bool usePlugin = pluginSelected && currentPlugin != nullptr;
    const QStringList functions = usePlugin ? PluginReader::functionDescriptions(*currentPlugin) : QStringList();
    for (QComboBox* selector : {ui->comboBox_pluginfunctionPressed, ui->comboBox_pluginfunctionReleased}) {
        const QSignalBlocker block(selector);
        selector->setEnabled(usePlugin);
        if (usePlugin) {
            selector->addItem(QString());
            selector->addItems(functions);
        }
    }

    on_comboBox_source_currentIndexChanged(ui->comboBox_source->currentIndex());
}

Dialog::~Dialog() = default;

void Dialog::on_comboBox_source_currentIndexChanged(int index)
{
    if (!ControlSources::isEntryIndex(index))
        return;

    // Taking over the empty item may clear an action first; the stored values below win.
    resetFunctionSelector(ui->comboBox_pluginfunctionPressed);
    resetFunctionSelector(ui->comboBox_pluginfunctionReleased);

    showAction(pressedWidgets(), database->pressedAction(index), database->pressedDescription(index));
    showAction(releasedWidgets(), database->releasedAction(index), database->releasedDescription(index));

    ui->groupBox_released->setVisible(ControlSources::hasReleasedAction(ControlSources::sourceForIndex(index)));
}

void Dialog::on_pushButton_apply_clicked()
{
    const int s = ui->comboBox_source->currentIndex();
    if (!ControlSources::isEntryIndex(s))
        return;

    // Every field is written, also those of a hidden released action: they still hold the
    // values shown for this entry.
    const ActionWidgets pressed = pressedWidgets();
    database->setPressedAction(shownAction(pressed), s);
    database->setPressedDescription(pressed.description->text(), s);
    const ActionWidgets released = releasedWidgets();
    database->setReleasedAction(shownAction(released), s);
    database->setReleasedDescription(released.description->text(), s);
    database->setModified(true);
}

void Dialog::on_pushButton_reset_clicked()
{
    showAction(pressedWidgets(), KeyAction(), QString());
    showAction(releasedWidgets(), KeyAction(), QString());
    resetFunctionSelector(ui->comboBox_pluginfunctionPressed);
    resetFunctionSelector(ui->comboBox_pluginfunctionReleased);
}

void Dialog::on_buttonBox_accepted()
{
    on_pushButton_apply_clicked();
}

void Dialog::on_comboBox_pluginfunctionPressed_currentIndexChanged(int index)
{
    takeOverFunction(ui->comboBox_pluginfunctionPressed, index, pressedWidgets());
}

void Dialog::on_comboBox_pluginfunctionReleased_currentIndexChanged(int index)
{
    takeOverFunction(ui->comboBox_pluginfunctionReleased, index, releasedWidgets());
}

Dialog::ActionWidgets Dialog::pressedWidgets() const
{
    return {ui->comboBox_SrcPressKey1,
            ui->comboBox_SrcPressKey2,
            ui->comboBox_SrcPressKey3,
            ui->radioButton_SrcPressActionPressRel,
            ui->radioButton_SrcPressActionRelPress,
            ui->lineEdit_SrcPressActionDesc};
}

Dialog::ActionWidgets Dialog::releasedWidgets() const
{
    return {ui->comboBox_SrcRelKey1,
            ui->comboBox_SrcRelKey2,
            ui->comboBox_SrcRelKey3,
            ui->radioButton_SrcRelActionPressRel,
            ui->radioButton_SrcRelActionRelPress,
            ui->lineEdit_SrcRelActionDesc};
}

void Dialog::showAction(const ActionWidgets& widgets, const KeyAction& keys, const QString& description)
{
    // A key value outside the key table selects no item, as there is none to show.
    widgets.key1->setCurrentIndex(keys.key1);
    widgets.key2->setCurrentIndex(keys.key2);
    widgets.key3->setCurrentIndex(keys.key3);
    if (keys.order != PressRelease)
        widgets.releasePress->setChecked(true);
    else
        widgets.pressRelease->setChecked(true);
    widgets.description->setText(description);
}

// A key selector with no item gives -1, which is stored as it is: the key table answers it like
// any other value outside the table.
KeyAction Dialog::shownAction(const ActionWidgets& widgets)
{
    return {widgets.key1->currentIndex(), widgets.key2->currentIndex(), widgets.key3->currentIndex(),
            widgets.releasePress->isChecked() ? ReleasePress : PressRelease};
}

void Dialog::takeOverFunction(const QComboBox* selector, int index, const ActionWidgets& action)
{
    // Plugin functions are always sent as a shortcut, whatever the action held before.
    action.pressRelease->setChecked(true);

    if (index == 0) {
        showAction(action, KeyAction(), QString());
        return;
    }
    if (index < 0 || currentPlugin == nullptr)
        return;

    PluginFunction function;
    if (!PluginReader::findFunction(*currentPlugin, selector->currentText(), function))
        return;
    showAction(action, {function.key1, function.key2, function.key3, PressRelease}, function.description);
}

void Dialog::resetFunctionSelector(QComboBox* selector)
{
    if (selector->count() > 0)
        selector->setCurrentIndex(0);
}
