// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs/dialog.h"
#include "ui_dialog.h"

#include "core/mapping/cdatabase.h"
#include "core/mapping/controlsources.h"
#include "core/plugins/pluginreader.h"
#include "platform/nativekeyreaderfactory.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QTimer>

Dialog::Dialog(QWidget* parent, int databaseindex, CDatabase* mappingDatabase, PluginFile* plugin, bool pluginSelected)
    : QDialog(parent)
    , ui(new Ui::Dialog)
    , database(mappingDatabase)
    , currentPlugin(plugin)
    , recordingTimer(new QTimer(this))
{
    ui->setupUi(this);

    recordingTimer->setObjectName(QStringLiteral("timer_recording"));
    recordingTimer->setSingleShot(true);
    recordingTimer->setInterval(kRecordingTimeoutMs);
    connect(recordingTimer, &QTimer::timeout, this, [this] { endRecording(QString()); });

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
    // One list of the keys behind the six selectors: filling six lists of them item by item was
    // most of the editor's opening, in one block that no console report could pass.
    QStringList keyNames;
    keyNames.reserve(Ckeycodes::kKeyCount);
    for (int key = 0; key < Ckeycodes::kKeyCount; ++key)
        keyNames << database->keyName(key);
    auto* keys = new QStringListModel(keyNames, this);
    for (QComboBox* selector : keySelectors)
        selector->setModel(keys);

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

// A recording still running lets the console type again.
Dialog::~Dialog()
{
    endRecording(QString());
}

void Dialog::setKeyReader(std::unique_ptr<NativeKeyReader> reader)
{
    endRecording(QString());
    keyReader = std::move(reader);
    keyReaderChosen = true;
}

void Dialog::on_comboBox_source_currentIndexChanged(int index)
{
    if (!ControlSources::isEntryIndex(index))
        return;
    endRecording(QString());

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
    endRecording(QString());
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

void Dialog::on_pushButton_recordPressed_clicked()
{
    startRecording(true);
}

void Dialog::on_pushButton_recordReleased_clicked()
{
    startRecording(false);
}

void Dialog::startRecording(bool pressedAction)
{
    endRecording(QString());
    ui->label_recordPressed->clear();
    ui->label_recordReleased->clear();
    QLabel* status = pressedAction ? ui->label_recordPressed : ui->label_recordReleased;
    if (!keyReaderChosen) {
        keyReader = createNativeKeyReader(QGuiApplication::platformName());
        keyReaderChosen = true;
    }
    if (!keyReader) {
        status->setText(tr("Keys cannot be recorded on this desktop"));
        return;
    }
    keyReader->refresh();
    recording = std::make_unique<KeyRecording>();
    recordingPressed = pressedAction;
    status->setText(tr("Press the key combination... (Esc to cancel)"));
    // Every key event of the application passes here first, whichever widget has the focus.
    qApp->installEventFilter(this);
    recordingTimer->start();
    recordingSince.start();
    emit recordingChanged(true);
}

void Dialog::endRecording(const QString& message)
{
    if (!recording)
        return;
    recording.reset();
    qApp->removeEventFilter(this);
    recordingTimer->stop();
    (recordingPressed ? ui->label_recordPressed : ui->label_recordReleased)->setText(message);
    emit recordingChanged(false);
}

bool Dialog::eventFilter(QObject* watched, QEvent* event)
{
    if (!recording)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        // The toolkit hands a key event to the window first and then to its focus widget; only
        // the widget's copy counts, once.
        if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != this)
            return false;
        if (event->type() != QEvent::ShortcutOverride)
            handleRecordedKey(static_cast<QKeyEvent*>(event));
        event->accept();
        return true;
    case QEvent::MouseButtonPress:
        // A click elsewhere means the user has given up on the recording.
        endRecording(QString());
        return false;
    default:
        return false;
    }
}

void Dialog::handleRecordedKey(QKeyEvent* event)
{
    recordingTimer->start();
    if (event->isAutoRepeat())
        return;
    // Keys on their way since before the recording: with their presses dropped, their releases
    // find no press to pair with and are dropped too.
    if (event->type() == QEvent::KeyPress && recordingSince.elapsed() < kRecordingSettleMs)
        return;
    const NativeKey key =
        keyReader->identify(event->nativeScanCode(), event->nativeVirtualKey(), event->nativeModifiers());
    const KeyRecording::State state =
        event->type() == QEvent::KeyPress ? recording->press(key) : recording->release(key.code);
    switch (state) {
    case KeyRecording::State::Recording:
        return;
    case KeyRecording::State::Finished: {
        // Only the keys: the order of the action stays as the user set it.
        const KeyAction keys = recording->keys();
        const ActionWidgets action = recordingPressed ? pressedWidgets() : releasedWidgets();
        action.key1->setCurrentIndex(keys.key1);
        action.key2->setCurrentIndex(keys.key2);
        action.key3->setCurrentIndex(keys.key3);
        endRecording(QString());
        return;
    }
    case KeyRecording::State::Cancelled:
        endRecording(QString());
        return;
    case KeyRecording::State::NotInTable:
        endRecording(tr("%1 is not a key of the table").arg(recording->combination()));
        return;
    case KeyRecording::State::TooManyKeys:
        endRecording(tr("An action holds at most three keys"));
        return;
    }
}

void Dialog::changeEvent(QEvent* event)
{
    // Keys typed into another window are no longer the recording's.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        endRecording(QString());
    QDialog::changeEvent(event);
}

// Closed while recording (the window's close button), the console types again at once.
void Dialog::hideEvent(QHideEvent* event)
{
    endRecording(QString());
    QDialog::hideEvent(event);
}
