/*
 * Edits one entry of a CDatabase, a source with a pressed and a released action of three keys, an
 * order and a description each. Choosing a source loads that entry into the widgets; Apply or OK
 * writes every widget back and marks the database modified, while Reset only clears the widgets.
 * When a plugin is selected, choosing one of its functions fills the keys and description of that
 * action from the plugin. Selector indices are the stored values: item k of a key selector is key
 * k.
 */
#include "dialogs/dialog.h"
#include "ui_dialog.h"

#include "mapping/cdatabase.h"
#include "plugins/pluginreader.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {

// Sources without a release: the encoder's two steps.
constexpr int kEncoderIncrementIndex = 25;
constexpr int kEncoderDecrementIndex = 26;

// A combo with no current item reports -1, which fails here as kEntryCount does.
bool isEntryIndex(int databaseindex)
{
    return databaseindex >= 0 && databaseindex < CDatabase::kEntryCount;
}

} // namespace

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
        // An out-of-range databaseindex, such as -1 or kEntryCount, opens the dialog on entry 0.
        ui->comboBox_source->setCurrentIndex(isEntryIndex(databaseindex) ? databaseindex : 0);
    }

    // Item i of each key selector is key value i, so setCurrentIndex() and currentIndex() carry
    // the database's key numbers unchanged.
    const QList<QComboBox*> keySelectors{ui->comboBox_SrcPressKey1, ui->comboBox_SrcPressKey2,
                                         ui->comboBox_SrcPressKey3, ui->comboBox_SrcRelKey1,
                                         ui->comboBox_SrcRelKey2,   ui->comboBox_SrcRelKey3};
    for (QComboBox* selector : keySelectors) {
        for (int key = 0; key < Ckeycodes::kKeyCount; ++key)
            selector->addItem(database->keyName(key));
    }

    // Without a plugin the function selectors stay disabled and empty, so resetFunctionSelector()
    // leaves them alone.
    const bool usePlugin = pluginSelected && currentPlugin != nullptr;
    const QStringList functions = usePlugin ? PluginReader::functionDescriptions(*currentPlugin) : QStringList();
    for (QComboBox* selector : {ui->comboBox_pluginfunctionPressed, ui->comboBox_pluginfunctionReleased}) {
        // Adding the first item makes it current, which would run takeOverFunction() and clear the
        // action widgets.
        const QSignalBlocker block(selector);
        selector->setEnabled(usePlugin);
        if (usePlugin) {
            // Item 0 is the blank "no function" item that takeOverFunction() treats as clearing
            // the action; function k becomes item k+1.
            selector->addItem(QString());
            selector->addItems(functions);
        }
    }

    // Called by hand because the blocked combo emitted nothing; this loads the first entry into
    // every widget.
    on_comboBox_source_currentIndexChanged(ui->comboBox_source->currentIndex());
}

Dialog::~Dialog() = default;

void Dialog::on_comboBox_source_currentIndexChanged(int index)
{
    if (!isEntryIndex(index))
        return;

    // Taking over the empty item may clear an action first; the stored values below win.
    resetFunctionSelector(ui->comboBox_pluginfunctionPressed);
    resetFunctionSelector(ui->comboBox_pluginfunctionReleased);

    // A key value outside the key table selects no item, as there is none to show.
    ui->comboBox_SrcPressKey1->setCurrentIndex(database->pressedKey1(index));
    ui->comboBox_SrcPressKey2->setCurrentIndex(database->pressedKey2(index));
    ui->comboBox_SrcPressKey3->setCurrentIndex(database->pressedKey3(index));
    ui->comboBox_SrcRelKey1->setCurrentIndex(database->releasedKey1(index));
    ui->comboBox_SrcRelKey2->setCurrentIndex(database->releasedKey2(index));
    ui->comboBox_SrcRelKey3->setCurrentIndex(database->releasedKey3(index));

    ui->lineEdit_SrcPressActionDesc->setText(database->pressedDescription(index));
    ui->lineEdit_SrcRelActionDesc->setText(database->releasedDescription(index));

    // Any nonzero stored order checks the Release -> Press button, zero the Press -> Release one.
    if (database->pressedOrder(index) != 0)
        ui->radioButton_SrcPressActionRelPress->setChecked(true);
    else
        ui->radioButton_SrcPressActionPressRel->setChecked(true);
    if (database->releasedOrder(index) != 0)
        ui->radioButton_SrcRelActionRelPress->setChecked(true);
    else
        ui->radioButton_SrcRelActionPressRel->setChecked(true);

    // Entries 25 and 26, the encoder steps, have no release, so the released group is hidden; its
    // widgets still got this entry's values above.
    ui->groupBox_released->setVisible(index != kEncoderIncrementIndex && index != kEncoderDecrementIndex);
}

void Dialog::on_pushButton_apply_clicked()
{
    const int s = ui->comboBox_source->currentIndex();
    if (!isEntryIndex(s))
        return;

    // Every field is written, also those of a hidden released action: they still hold the
    // values shown for this entry.
    database->setPressedKey1(ui->comboBox_SrcPressKey1->currentIndex(), s);
    database->setPressedKey2(ui->comboBox_SrcPressKey2->currentIndex(), s);
    database->setPressedKey3(ui->comboBox_SrcPressKey3->currentIndex(), s);
    database->setReleasedKey1(ui->comboBox_SrcRelKey1->currentIndex(), s);
    database->setReleasedKey2(ui->comboBox_SrcRelKey2->currentIndex(), s);
    database->setReleasedKey3(ui->comboBox_SrcRelKey3->currentIndex(), s);
    // isChecked() is true for Release -> Press, the button the loader checks for a nonzero order.
    database->setPressedOrder(ui->radioButton_SrcPressActionRelPress->isChecked(), s);
    database->setReleasedOrder(ui->radioButton_SrcRelActionRelPress->isChecked(), s);
    database->setPressedDescription(ui->lineEdit_SrcPressActionDesc->text(), s);
    database->setReleasedDescription(ui->lineEdit_SrcRelActionDesc->text(), s);
    // Marked modified even when no widget differs from what was loaded.
    database->setModified(true);
}

void Dialog::on_pushButton_reset_clicked()
{
    // Only the widgets are cleared; the database keeps the entry until Apply or OK writes these
    // blanks.
    const QList<QComboBox*> keySelectors{ui->comboBox_SrcPressKey1, ui->comboBox_SrcPressKey2,
                                         ui->comboBox_SrcPressKey3, ui->comboBox_SrcRelKey1,
                                         ui->comboBox_SrcRelKey2,   ui->comboBox_SrcRelKey3};
    for (QComboBox* selector : keySelectors)
        selector->setCurrentIndex(0);
    ui->lineEdit_SrcPressActionDesc->clear();
    ui->lineEdit_SrcRelActionDesc->clear();
    ui->radioButton_SrcPressActionPressRel->setChecked(true);
    ui->radioButton_SrcRelActionPressRel->setChecked(true);
    // Moving a function selector to item 0 runs takeOverFunction(), which clears the same widgets
    // again, so the result is the same.
    resetFunctionSelector(ui->comboBox_pluginfunctionPressed);
    resetFunctionSelector(ui->comboBox_pluginfunctionReleased);
}

void Dialog::on_buttonBox_accepted()
{
    // OK writes the entry just as Apply does.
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
    // Members in ActionWidgets order: the three keys, the Press -> Release button, then the
    // description.
    return {ui->comboBox_SrcPressKey1, ui->comboBox_SrcPressKey2, ui->comboBox_SrcPressKey3,
            ui->radioButton_SrcPressActionPressRel, ui->lineEdit_SrcPressActionDesc};
}

Dialog::ActionWidgets Dialog::releasedWidgets() const
{
    return {ui->comboBox_SrcRelKey1, ui->comboBox_SrcRelKey2, ui->comboBox_SrcRelKey3,
            ui->radioButton_SrcRelActionPressRel, ui->lineEdit_SrcRelActionDesc};
}

void Dialog::takeOverFunction(const QComboBox* selector, int index, const ActionWidgets& action)
{
    // Plugin functions are always sent as a shortcut, whatever the action held before.
    action.pressRelease->setChecked(true);

    // The blank item: the action loses its keys and description but keeps the order just set.
    if (index == 0) {
        action.key1->setCurrentIndex(0);
        action.key2->setCurrentIndex(0);
        action.key3->setCurrentIndex(0);
        action.description->clear();
        return;
    }
    // -1 comes when the selector has been emptied.
    if (index < 0 || currentPlugin == nullptr)
        return;

    PluginFunction function;
    // The function is found by the text shown, its description; unknown text leaves the widgets as
    // they were, apart from the order.
    if (!PluginReader::findFunction(*currentPlugin, selector->currentText(), function))
        return;
    // Plugin key values are used as selector indices directly; one outside the key table selects
    // no item.
    action.key1->setCurrentIndex(function.key1);
    action.key2->setCurrentIndex(function.key2);
    action.key3->setCurrentIndex(function.key3);
    action.description->setText(function.description);
}

void Dialog::resetFunctionSelector(QComboBox* selector)
{
    // Changing to index 0 fires takeOverFunction() when the index was not already 0.
    if (selector->count() > 0)
        selector->setCurrentIndex(0);
}
