// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs/learndialog.h"
#include "ui_learndialog.h"

#include "core/console/kaldenocommunication.h"
#include "core/mapping/cdatabase.h"
#include "core/mapping/controlsources.h"
#include "core/plugins/pluginreader.h"

#include <QPushButton>

namespace {

bool isFaderStart(int source)
{
    return ControlSources::isUsbSource(source) &&
           ControlSources::usbControl(source) == ControlSources::UsbControl::FaderStart;
}

// The name the user knows the control by: the entry name where there is an entry, else the
// caption without its "(P)" mark.
QString controlName(const CDatabase* database, int source)
{
    if (ControlSources::hasEntry(source))
        return database->sourceName(ControlSources::databaseIndex(source));
    QString caption = ControlSources::pressedCaption(source);
    if (caption.endsWith(QLatin1String(" (P)")))
        caption.chop(4);
    return caption;
}

} // namespace

LearnDialog::LearnDialog(QWidget* parent, kaldenocommunication* link, CDatabase* mappingDatabase, PluginFile* plugin,
                         const QString& function, int controlSource)
    : QDialog(parent)
    , ui(new Ui::LearnDialog)
    , currentPlugin(plugin)
    , database(mappingDatabase)
    , functionName(function)
    , console(link)
    , source(controlSource)
{
    ui->setupUi(this);

    ui->label_function->setText(QLatin1Char('<') + functionName + QLatin1Char('>'));
    ui->label_controlsignal->setText(QLatin1Char('<') + controlName(database, source) + QLatin1Char('>'));

    // The encoder's steps have only a pressed action.
    const bool singleEvent = ControlSources::isEncoderStep(source);
    if (singleEvent)
        ui->radioButton_pressed->setChecked(true);
    ui->radioButton_pressed->setEnabled(!singleEvent);
    ui->radioButton_released->setEnabled(!singleEvent);

    if (isFaderStart(source)) {
        ui->radioButton_pressed->setText(tr("Pressed   (fader UP)"));
        ui->radioButton_released->setText(tr("Released  (fader DOWN)"));
    } else {
        ui->radioButton_pressed->setText(tr("Pressed"));
        ui->radioButton_released->setText(tr("Released"));
    }

    if (!canStore()) {
        ui->label_notice->setText(tr("This control cannot be mapped yet."));
        ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    }

    writeLeds();
}

LearnDialog::~LearnDialog() = default;

void LearnDialog::writeLeds()
{
    if (console != nullptr)
        console->kaldeno_led_write(kAllLeds, KaldenoCodec::kLedOff);
    if (isSwitch())
        blinkLearnedSwitch(ui->radioButton_pressed->isChecked());
}

void LearnDialog::reject()
{
    QDialog::reject();
    requestRefresh();
}

void LearnDialog::on_buttonBox_accepted()
{
    PluginFunction function;
    const bool found = currentPlugin != nullptr && PluginReader::findFunction(*currentPlugin, functionName, function);
    if (!found || !canStore()) {
        // Nothing to store, but the LEDs must stop blinking.
        requestRefresh();
        return;
    }

    // A learned function is always sent as a shortcut, whatever the action held before.
    const KeyAction keys{function.key1, function.key2, function.key3, PressRelease};
    const int index = ControlSources::databaseIndex(source);
    if (ui->radioButton_pressed->isChecked()) {
        database->setPressedAction(keys, index);
        database->setPressedDescription(functionName, index);
    } else {
        database->setReleasedAction(keys, index);
        database->setReleasedDescription(functionName, index);
    }
    refreshed = true;
    database->setModified(true);
}

void LearnDialog::on_radioButton_pressed_toggled(bool checked)
{
    // LED numbers above 24 name no switch LED.
    if (isSwitch())
        blinkLearnedSwitch(checked);
}

void LearnDialog::on_buttonBox_rejected()
{
    // reject() has already asked for the refresh; this keeps Cancel's own handling in one place
    // should the form's connections change.
    requestRefresh();
}

bool LearnDialog::isSwitch() const
{
    return ControlSources::isSwitch(source);
}

bool LearnDialog::canStore() const
{
    return ControlSources::hasEntry(source);
}

void LearnDialog::blinkLearnedSwitch(bool pressed)
{
    if (console == nullptr)
        return;
    console->kaldeno_led_blink_write(static_cast<uchar>(source),
                                     pressed ? KaldenoCodec::kLedPressedAction : KaldenoCodec::kLedReleasedAction,
                                     KaldenoCodec::kLedOff, KaldenoCodec::kBlinkLearned);
}

void LearnDialog::requestRefresh()
{
    // The refresh rewrites the LEDs from the mapping; the modified flag keeps its value, so an
    // unsaved change is still offered for saving at Exit.
    if (refreshed)
        return;
    refreshed = true;
    database->setModified(database->isModified());
}
