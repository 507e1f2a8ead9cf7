// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mainwindow.h"

#include "app/desktopintegration.h"
#include "app/systemtrayhost.h"
#include "config-keyweave.h"
#include "console/consolefeedback.h"
#include "console/consolereconnector.h"
#include "console/consolewatcher.h"
#include "console/kaldenocodec.h"
#include "dialogs/aboutdialog.h"
#include "dialogs/dialog.h"
#include "dialogs/learner.h"
#include "dialogs/settingsdialog.h"
#include "mapping/cdatabase.h"
#include "mapping/controlsources.h"
#include "mapping/cpreset.h"
#include "platform/autostart.h"
#include "platform/heldkeytracker.h"
#include "platform/keyinjectorfactory.h"
#include "ui_mainwindow.h"
#include "widgets/fileiconloader.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSessionManager>
#include <QSettings>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>

namespace {

// The RX LED goes off 60 ms after the packet that lit it. A packet that arrives while the timer
// runs lights the LED but does not restart the timer, so a steady stream makes the LED flicker
// rather than stay lit.
constexpr int kRxLedMs = 60;
// Each timeout toggles the NON-STOP label, so the label is shown for 500 ms and hidden for 500 ms:
// one blink per second.
constexpr int kNonStopBlinkMs = 500;
// Mapping rows are numbered 1 to kMappingRows in the view's label names. The database indices
// behind them run from 0 to kMappingRows - 1.
constexpr int kMappingRows = ControlSources::kEntryCount;

// Fader-start buttons swap between these two sheets as their source goes active and inactive. Only
// the picture changes; the background colour is the same in both.
const char kFaderActiveStyle[] =
    "background-image: url(:/resources/png/faderstart_klein_6a.png); background-color: rgb(0, 75, 132);";
const char kFaderInactiveStyle[] =
    "background-image: url(:/resources/png/faderstart_klein_6.png); background-color: rgb(0, 75, 132);";
// The sheets for ON and CUE buttons, chosen in setUsbButtonActive() by the source's control kind.
const char kSwitchActiveStyle[] = "background-image: url(:/resources/png/Switches/no_effect/31x31/image006a.png); "
                                  "background-color: rgb(0, 75, 132);";
const char kSwitchInactiveStyle[] = "background-image: url(:/resources/png/Switches/no_effect/31x31/image001.png); "
                                    "background-color: rgb(0, 75, 132);";

// Settings keys, in the order they are read and written.
const char kKeyLoadPresetAtStartup[] = "LoadPresetAtStartup";
const char kKeyStartupPreset[] = "StartupPreset";
const char kKeyPresetDir[] = "PresetDir";
const char kKeyAutoConnect[] = "AutoConnect";

} // namespace

// Leaves the key injector empty, so the full constructor picks one with createKeyInjector() and
// keeps the problem text that comes with that choice.
MainWindow::MainWindow(QWidget* parent)
    : MainWindow(parent, nullptr)
{}

// Each part passed as null is replaced by the real one: the injector by createKeyInjector(), the
// watcher by createConsoleWatcher(), the tray host by a SystemTrayHost. The desktop integration is
// made before anything that can report status to it.
MainWindow::MainWindow(QWidget* parent, std::unique_ptr<KeyInjector> injector, std::unique_ptr<ConsoleWatcher> watcher,
                       std::unique_ptr<TrayHost> trayHost)
    : QMainWindow(parent)
{
    // The form is built when the window is first shown (buildForm()): a program that spends its
    // day in the tray need not lay out the text of 200 widgets, which alone starts the font system.
    setWindowIcon(iconLoadedOnFirstUse(QStringLiteral(":/resources/ico/KaldenoKeyboardIcon256x256.ico")));

    // Ownership of a passed tray host moves to the desktop integration through release(). Without
    // a passed host, a new SystemTrayHost is handed over instead.
    desktop = new DesktopIntegration(this, trayHost ? trayHost.release() : new SystemTrayHost);
    connect(desktop, &DesktopIntegration::exitRequested, this, &MainWindow::exitProgram);
    connect(desktop, &DesktopIntegration::showWindowRequested, this, &MainWindow::showWindow);
    connect(desktop, &DesktopIntegration::trayAvailabilityChanged, this, &MainWindow::trayAvailabilityChanged);

    // The bare program name stays the title until a preset file names it through
    // changeWindowTitle().
    setWindowTitle(QString::fromLatin1(kKeyweaveApplicationName));

    // Both timers are children of the window, so they die with it. They are only started by
    // console events.
    rxLedTimer = new QTimer(this);
    rxLedTimer->setObjectName(QStringLiteral("rxLedTimer"));
    nonStopTimer = new QTimer(this);
    nonStopTimer->setObjectName(QStringLiteral("nonStopTimer"));
    // The console link is deleted explicitly at the start of the destructor, not left to the
    // QObject child teardown.
    console = new kaldenocommunication(this);
    database = new CDatabase(this);
    preset = new CPreset(this, database);
    plugin = new CKaldenoPlugin(this);
    if (!watcher)
        watcher = createConsoleWatcher();
    // get() is taken before release() because release() empties the unique_ptr. From the next line
    // on, the watcher belongs to the reconnector as its Qt child and is deleted with it.
    reconnector = new ConsoleReconnector(console, watcher.get(), this);
    watcher.release()->setParent(reconnector);
    connect(reconnector, &ConsoleReconnector::reconnected, this, &MainWindow::consoleReconnected);

    // Stays empty when an injector is passed in, since only createKeyInjector() reports a problem.
    QString keyboardProblem;
    if (!injector) {
        KeyInjectorChoice choice = createKeyInjector();
        injector = std::move(choice.injector);
        keyboardProblem = choice.problem;
    }
    // The feedback object now owns the injector, and every keystroke goes through it. It also
    // receives the problem text found while choosing the injector.
    feedback = new ConsoleFeedback(console, database, std::move(injector), keyboardProblem, this);
    connect(feedback, &ConsoleFeedback::keyboardProblem, this, &MainWindow::showKeyboardProblem);

    // Any change to the mapping redraws the view, if it is built, and rewrites the console's
    // switch LEDs.
    connect(database, &CDatabase::updateView, this, &MainWindow::updateVirtualKeyboardMappingView);
    connect(console, &kaldenocommunication::switch_pressed, this, &MainWindow::kaldeno_switch_pressed);
    connect(console, &kaldenocommunication::switch_released, this, &MainWindow::kaldeno_switch_released);
    connect(console, &kaldenocommunication::encoder_increment, this, &MainWindow::kaldeno_encoder_increment);
    connect(console, &kaldenocommunication::encoder_decrement, this, &MainWindow::kaldeno_encoder_decrement);
    connect(console, &kaldenocommunication::RXled, this, &MainWindow::kaldeno_rx_led_on);
    connect(console, &kaldenocommunication::cue_pressed, this, &MainWindow::kaldeno_cue_pressed);
    connect(console, &kaldenocommunication::cue_released, this, &MainWindow::kaldeno_cue_released);
    connect(console, &kaldenocommunication::on_pressed, this, &MainWindow::kaldeno_on_pressed);
    connect(console, &kaldenocommunication::on_released, this, &MainWindow::kaldeno_on_released);
    connect(console, &kaldenocommunication::faderstart_pressed, this, &MainWindow::kaldeno_faderstart_pressed);
    connect(console, &kaldenocommunication::faderstart_released, this, &MainWindow::kaldeno_faderstart_released);
    connect(console, &kaldenocommunication::led_event, this, &MainWindow::kaldeno_led_event);
    connect(console, &kaldenocommunication::led_blink_event, this, &MainWindow::kaldeno_led_blink_event);
    connect(console, &kaldenocommunication::fimware_version, this, &MainWindow::kaldeno_firmware_response);
    connect(console, &kaldenocommunication::non_stop_pressed, this, &MainWindow::kaldeno_nonstop_pressed);
    connect(console, &kaldenocommunication::non_stop_released, this, &MainWindow::kaldeno_nonstop_released);
    // The console's own stop request runs the same slot as the START/STOP button. With the link
    // open, that slot stops the link.
    connect(console, &kaldenocommunication::press_stop_button, this, &MainWindow::on_pushButton_clicked);
    connect(console, &kaldenocommunication::usb_controls_image_update, this, &MainWindow::usb_controls_image_update);
    connect(rxLedTimer, &QTimer::timeout, this, &MainWindow::kaldeno_rx_led_off);
    connect(nonStopTimer, &QTimer::timeout, this, &MainWindow::nonstoptimer_handler);
    // The preset reports the file it opened or saved, and that file name becomes the window title.
    connect(preset, &CPreset::sendFileName, this, &MainWindow::changeWindowTitle);

    // Read by buildForm() for the "start with session" action, and written by
    // setStartWithSession().
    autostart = createAutostart();

    // However the program ends (Exit, a termination signal, the session manager), the settings
    // are written and no key stays held.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // endRun() is guarded by runEnded. Exit therefore writes the settings and releases the
        // keys once, even though both closeEvent() and aboutToQuit call it.
        connect(application, &QCoreApplication::aboutToQuit, this, &MainWindow::endRun);
        // Sets sessionEnding, so the close the session manager sends next is accepted instead of
        // hiding the window in the tray.
        connect(application, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager&) { prepareForSessionEnd(); });
    }

    // Must come before the lines below: the startup preset, its switch and autoConnect are all
    // read from the settings here.
    readApplicationSettings();
    // This runs before the form exists. The title the preset sets is kept by buildForm(), which
    // saves the title across setupUi().
    if (preset->LoadPresetAtStartup() && !preset->StartupPreset().isEmpty())
        preset->openPreset(preset->StartupPreset());
    // With no form yet, this only writes the console's switch LEDs from the mapping just loaded.
    updateVirtualKeyboardMappingView();
    // Acts like a press of START. If no console is found, an error box is shown and the
    // reconnector is told to wait for the console.
    if (autoConnect)
        on_pushButton_clicked();

    // Without a tray the window is the only way in, and to Exit.
    if (!desktop->trayAvailable())
        show();
}

// Idempotent: the first setVisible(true) builds the form, and later calls return at once. The
// connections below are therefore made only once.
void MainWindow::buildForm()
{
    if (ui != nullptr)
        return;
    // The form names the window's title, which by now may name the preset read at start.
    const QString title = windowTitle();
    // The form lives until the destructor. Code that can run before the first show checks ui for
    // null.
    ui = new Ui::MainWindow;
    ui->setupUi(this);
    // setupUi() writes the form's own title, so the title saved above is put back.
    setWindowTitle(title);
    // After the form: its widgets' own fonts (the bold captions) stand under the window's sheet.
    setStyleSheet(QStringLiteral("MainWindow {background-image: url(:/resources/png/EmptyBackground.png);}"));

    ui->groupBox_5->hide();
    ui->groupBox_6->hide();
    // Must run before the first fillControlView(), which the last line of this method reaches
    // through on_radioButton_control_toggled().
    findMappingRowLabels();

    connect(ui->actionExit, &QAction::triggered, this, &MainWindow::exitProgram);
    connect(ui->actionAbout, &QAction::triggered, this, &MainWindow::showAbout);
    connect(ui->actionLoadPreset, &QAction::triggered, preset, &CPreset::openPresetDialog);
    connect(ui->actionSave_as, &QAction::triggered, preset, &CPreset::saveasPresetDialog);
    connect(ui->actionSavePreset, &QAction::triggered, preset, &CPreset::savePresetDialog);
    connect(ui->actionReset, &QAction::triggered, this, &MainWindow::actionReset);
    connect(ui->actionPresets, &QAction::triggered, this, &MainWindow::open_settings_dialog);

    ui->RXled->setOnColor(QLed::Red);
    ui->label_subtitle->setText(QStringLiteral("Keyweave V") + QString::fromLatin1(kKeyweaveVersion));
    ui->label_nonstop->hide();

    // Inserting the first item makes it current, which runs the selection slot with index 0.
    ui->comboBox_plugin->addItem(QStringLiteral("- none -"));
    // The plugin entries follow "- none -", so combo index i stands for pluginList() entry i - 1.
    // on_comboBox_plugin_currentIndexChanged() and openEditor() rely on this offset.
    for (const PluginFile& file : plugin->pluginList())
        ui->comboBox_plugin->addItem(file.file.fileName());
    // With no plugins, the combo stays on "- none -". The index-0 slot has already disabled the
    // learn group.
    if (plugin->pluginList().isEmpty())
        ui->comboBox_plugin->setEnabled(false);

    // The check state is set before toggled is connected, so showing the stored state does not
    // call setStartWithSession() and rewrite the autostart entry.
    ui->actionStartWithSession->setChecked(autostart->isEnabled());
    connect(ui->actionStartWithSession, &QAction::toggled, this, &MainWindow::setStartWithSession);
    // Same order as for autostart: the initial check comes before the connection, so only user
    // toggles change autoConnect.
    ui->actionAuto_Connect->setChecked(autoConnect);
    connect(ui->actionAuto_Connect, &QAction::toggled, this, [this](bool checked) { autoConnect = checked; });

    // What happened before the window was first shown.
    if (console->isOpen())
        showLinkRunning(true);
    // Replays what the cached setters stored while there was no form: connection text, status
    // message and the active USB buttons.
    if (!connectionText.isEmpty())
        ui->label_connect->setText(connectionText);
    if (!statusMessage.isEmpty())
        ui->statusBar->showMessage(statusMessage);
    // Sources are numbered from kFirstUsbSource through kSourceCount inclusive, and
    // usbButtonsActive is indexed by that number directly.
    for (int n = ControlSources::kFirstUsbSource; n <= ControlSources::kSourceCount; ++n) {
        if (usbButtonsActive[n])
            setUsbButtonActive(n, true);
    }
    // Fills the mapping view now that the row labels are found.
    on_radioButton_control_toggled(ui->radioButton_control->isChecked());
}

// ui is deleted last. Any other children of the window are destroyed afterwards by QObject's own
// teardown.
MainWindow::~MainWindow()
{
    // The link first: its destructor switches the console's LEDs off and closes the device.
    delete console;
    console = nullptr;
    delete ui;
}

QSystemTrayIcon* MainWindow::systemTrayIcon() const
{
    return desktop->trayIcon();
}

// show(), showMinimized() and hide() all pass through setVisible(), so the form is built on any
// first show, whichever call makes it.
void MainWindow::setVisible(bool visible)
{
    // Before Qt polishes the window for showing.
    if (visible)
        buildForm();
    QMainWindow::setVisible(visible);
}

// There are three cases. After Exit, the run ends and the application is asked to quit. During
// logout, the close is accepted. Any other close, such as the title bar button, keeps the program
// running.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (closingRequested) {
        event->accept();
        endRun();
        // main connects this signal to QCoreApplication::quit, which ends the event loop.
        emit applicationEnding();
        return;
    }
    // The session's save request has just written the settings.
    if (sessionEnding) {
        event->accept();
        return;
    }
    // Settings are written even though the program goes on running, so that a kill afterwards does
    // not lose them.
    writeApplicationSettings();
    event->ignore();
    // Keys keep flowing either way; without a tray the window stays on the taskbar.
    if (desktop->trayAvailable())
        hide();
    else
        showMinimized();
}

// Safe to reach twice: a closing window calls it, and so does aboutToQuit. Only the first call
// writes settings and releases held keys.
void MainWindow::endRun()
{
    if (runEnded)
        return;
    runEnded = true;
    writeApplicationSettings();
    feedback->releaseHeldKeys();
}

// The settings are written here because the close that follows during logout skips
// writeApplicationSettings().
void MainWindow::prepareForSessionEnd()
{
    writeApplicationSettings();
    sessionEnding = true;
}

// Clearing only the minimised bit keeps a maximised window maximised.
void MainWindow::showWindow()
{
    // show() alone leaves a minimised window minimised and a buried one buried.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

// Called for a preset named on the command line or handed over by a second start. The window is
// shown first so that the boxes below have a visible parent.
void MainWindow::openPresetFile(const QString& filename)
{
    showWindow();
    // Also false for a missing file, so a missing file gets the same read error box.
    if (!QFileInfo(filename).isReadable()) {
        QMessageBox::critical(this, tr("Read error"),
                              tr("Cannot open preset file\n%1").arg(QDir::toNativeSeparators(filename)));
        return;
    }
    // A Cancel, or a failed save, in the unsaved-changes question leaves the current mapping
    // loaded.
    if (changesSettled(tr("Open")))
        preset->openChosenPreset(filename);
}

// Returns true when there is nothing to save, when the user saves successfully, or when the user
// answers No. An unmodified database returns true without asking.
bool MainWindow::changesSettled(const QString& title)
{
    if (!database->isModified())
        return true;
    const auto answer =
        QMessageBox::question(this, title, tr("Do you want to save your changes?\n"),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton);
    // Going on after a cancelled or failed save would lose the changes.
    if (answer == QMessageBox::Yes)
        return preset->savePresetDialog();
    // Cancel, and Escape, which the box maps to Cancel since it has a Cancel button, both give
    // false.
    return answer == QMessageBox::No;
}

// Only a hidden window is moved. A visible one is already reachable.
void MainWindow::trayAvailabilityChanged(bool available)
{
    // Hidden in a tray that has gone, the window would be out of reach. Minimised, it is on the
    // taskbar without covering the playout program.
    if (!available && isHidden())
        showMinimized();
}

// An empty problem string means the autostart change worked.
void MainWindow::setStartWithSession(bool enabled)
{
    const std::string problem = autostart->setEnabled(enabled);
    if (problem.empty())
        return;
    {
        // Blocks toggled while the check is put back to the real autostart state; otherwise it
        // would call setStartWithSession() again.
        const QSignalBlocker blocker(ui->actionStartWithSession);
        ui->actionStartWithSession->setChecked(autostart->isEnabled());
    }
    QMessageBox::warning(this, ui->actionStartWithSession->text(), QString::fromStdString(problem));
}

// Sets the flag before close(), so closeEvent() ends the run instead of hiding the window in the
// tray.
void MainWindow::closeApplication()
{
    closingRequested = true;
    close();
}

void MainWindow::exitProgram()
{
    if (changesSettled(tr("Close")))
        closeApplication();
}

// Yes saves to a new file first, No resets without saving, and Cancel or Escape keep everything as
// it is.
void MainWindow::actionReset()
{
    const auto answer =
        QMessageBox::question(this, tr("Reset configuration"),
                              tr("This operation resets the entire configuration\nSave current configuration?"),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton);
    if (answer == QMessageBox::Yes) {
        // The user wanted the mapping kept in a file first; without that file, keep the mapping.
        if (!preset->saveasPresetDialog())
            return;
    } else if (answer != QMessageBox::No) {
        return;
    }
    // Goes ahead only after Yes with a successful save, or after No.
    database->reset();
    // The empty mapping is no file's: Save must ask for a name rather than overwrite the file
    // just saved (often the user's backup).
    preset->forgetFile();
    // The title goes back to the bare program name, matching the file just forgotten.
    setWindowTitle(QString::fromLatin1(kKeyweaveApplicationName));
}

// A single button toggles the link: a closed console is started, an open one is stopped. The
// console's own stop request lands here too.
void MainWindow::on_pushButton_clicked()
{
    if (!console->isOpen()) {
        // The error box is modal, so the reconnector learns of the failure only after the user
        // closes it.
        if (!console->start()) {
            showCommunicationError();
            // Whoever pressed START (or set Auto Connect) wants the console: take it when it comes.
            reconnector->startEnded(false);
            showStatusMessage(tr("Console not found: waiting for it to be plugged in"));
            return;
        }
        // The tray is switched to running with status 1, then the start sequence asks the console
        // for its firmware version and switch states.
        reconnector->startEnded(true);
        usb_status_slot(1);
        runStartSequence();
    } else {
        // The held keys are released and the reconnector is told before the result is checked, so
        // both happen whatever stop() returns.
        const bool stopped = console->stop();
        // The link is closed even when stop() reports a failure: no console event can come to
        // release the keys that "Release -> Press" actions hold down.
        feedback->releaseHeldKeys();
        // Waits for the console again only when it went away; the user's STOP stands.
        reconnector->linkStopped();
        if (!stopped)
            return;
        // True when the reconnector decided to wait for the console to come back. The tray then
        // shows its waiting message instead of a plain stopped state.
        if (reconnector->isWaiting()) {
            desktop->showConsoleWaiting();
            showStatusMessage(tr("Console disconnected: waiting for it to come back"));
        } else {
            usb_status_slot(0);
            showStatusMessage(QString());
        }
        // The buttons are cleared and the non-stop blink is stopped, since no console event will
        // come to release them.
        showConnectionText(tr("Disconnected"));
        showLinkRunning(false);
        resetUsbButtons();
        kaldeno_nonstop_released();
    }
}

// Shared by START and by an automatic reconnect. The firmware answer arrives later, through
// kaldeno_firmware_response(), and fills the connection text.
void MainWindow::runStartSequence()
{
    showStatusMessage(QString());
    console->kaldeno_firmware_version_request();
    showLinkRunning(true);
    updateVirtualKeyboardMappingView();
    console->kaldeno_switch_change_request();
}

// The tray shows the console as back before the same start sequence that START runs.
void MainWindow::consoleReconnected()
{
    desktop->showConsoleBack();
    runStartSequence();
}

// Keeps no state of its own. buildForm() derives it from console->isOpen().
void MainWindow::showLinkRunning(bool running)
{
    if (ui == nullptr)
        return;
    ui->pushButton->setText(running ? tr("STOP") : tr("START"));
    ui->label_connectpic->setStyleSheet(running ? QStringLiteral("image: url(:/resources/png/image004.png);")
                                                : QStringLiteral("image: url(:/resources/png/image002.png);"));
}

// Cached so that a form built later shows the same text.
void MainWindow::showConnectionText(const QString& text)
{
    connectionText = text;
    if (ui != nullptr)
        ui->label_connect->setText(text);
}

// Cached like the connection text. An empty message clears the status bar instead of showing an
// empty one.
void MainWindow::showStatusMessage(const QString& message)
{
    statusMessage = message;
    if (ui == nullptr)
        return;
    if (message.isEmpty())
        ui->statusBar->clearMessage();
    else
        ui->statusBar->showMessage(message);
}

// The texts are looked up in the "kaldenocommunication" translation context, not this window's.
void MainWindow::showCommunicationError()
{
    QMessageBox::critical(
        this, QCoreApplication::translate("kaldenocommunication", "Communication error"),
        QCoreApplication::translate("kaldenocommunication",
                                    "Zentmar Novalt console not found!\nMake sure the device is connected"));
}

// The integer goes to the tray as is: 0 for stopped, 1 for running.
void MainWindow::usb_status_slot(int status)
{
    desktop->showLinkStatus(status);
}

void MainWindow::systray_activated(QSystemTrayIcon::ActivationReason reason)
{
    desktop->iconActivated(reason);
}

void MainWindow::systray_click()
{
    desktop->messageClicked();
}

// Only the file's name is shown: "presets/morning.kwp" gives "morning.kwp - " followed by the
// program name.
void MainWindow::changeWindowTitle(QString filename)
{
    setWindowTitle(QFileInfo(filename).fileName() + QStringLiteral(" - ") +
                   QString::fromLatin1(kKeyweaveApplicationName));
}

// --- Console events ------------------------------------------------------------------------

void MainWindow::kaldeno_switch_pressed(int n)
{
    // Console switches count from 1 and database indices from 0, so switch 3 is index 2.
    keystroke_source_pressed(n - 1);
}

void MainWindow::kaldeno_switch_released(int n)
{
    keystroke_source_released(n - 1);
}

void MainWindow::kaldeno_encoder_increment()
{
    // The encoder sends only presses: a turn types the pressed keys and never calls the released
    // path.
    keystroke_source_pressed(ControlSources::kEncoderIncrement - 1);
}

void MainWindow::kaldeno_encoder_decrement()
{
    keystroke_source_pressed(ControlSources::kEncoderDecrement - 1);
}

void MainWindow::kaldeno_led_event(led_st* /*led*/) {}

void MainWindow::kaldeno_led_blink_event(led_blink_st* /*led*/) {}

// Returns null for any source that has no USB channel, shown as channel 0.
QPushButton* MainWindow::usbButton(int sourceNumber) const
{
    const int channel = ControlSources::usbChannel(sourceNumber);
    if (channel == 0)
        return nullptr;
    // Each row is one kind of control and each column one channel, from 1 to 4.
    QPushButton* const buttons[ControlSources::kContactsPerChannel][ControlSources::kUsbChannelCount] = {
        {ui->pushButton_faderstart_1, ui->pushButton_faderstart_2, ui->pushButton_faderstart_3,
         ui->pushButton_faderstart_4},
        {ui->pushButton_on_1, ui->pushButton_on_2, ui->pushButton_on_3, ui->pushButton_on_4},
        {ui->pushButton_cue_1, ui->pushButton_cue_2, ui->pushButton_cue_3, ui->pushButton_cue_4},
    };
    // The UsbControl value picks the row, so the rows must stay in that enum's order: fader start,
    // ON, CUE.
    return buttons[static_cast<int>(ControlSources::usbControl(sourceNumber))][channel - 1];
}

void MainWindow::setUsbButtonActive(int sourceNumber, bool active)
{
    if (!ControlSources::isUsbSource(sourceNumber))
        return;
    // The state is stored before the ui check, so a source pressed while the window is hidden
    // appears active when the form is built.
    usbButtonsActive[sourceNumber] = active;
    if (ui == nullptr)
        return;
    QPushButton* button = usbButton(sourceNumber);
    if (button == nullptr)
        return;
    if (ControlSources::usbControl(sourceNumber) == ControlSources::UsbControl::FaderStart)
        button->setStyleSheet(QString::fromLatin1(active ? kFaderActiveStyle : kFaderInactiveStyle));
    else
        button->setStyleSheet(QString::fromLatin1(active ? kSwitchActiveStyle : kSwitchInactiveStyle));
}

// Used after STOP, since no release event follows once the link is closed.
void MainWindow::resetUsbButtons()
{
    for (int n = ControlSources::kFirstUsbSource; n <= ControlSources::kSourceCount; ++n)
        setUsbButtonActive(n, false);
}

// The keystrokes first, then the button. Each slot restyles only a button of its own kind: a
// fader-start source given to the CUE slot types its keys but restyles nothing.
void MainWindow::usbControlEvent(int n, ControlSources::UsbControl kind, bool pressed)
{
    // The source number is passed through unchecked, so a source outside the USB range still types
    // its keys.
    if (pressed)
        keystroke_source_pressed(n - 1);
    else
        keystroke_source_released(n - 1);
    if (ControlSources::isUsbSource(n) && ControlSources::usbControl(n) == kind)
        setUsbButtonActive(n, pressed);
}

void MainWindow::kaldeno_cue_pressed(int n)
{
    usbControlEvent(n, ControlSources::UsbControl::Cue, true);
}

void MainWindow::kaldeno_cue_released(int n)
{
    usbControlEvent(n, ControlSources::UsbControl::Cue, false);
}

void MainWindow::kaldeno_on_pressed(int n)
{
    usbControlEvent(n, ControlSources::UsbControl::On, true);
}

void MainWindow::kaldeno_on_released(int n)
{
    usbControlEvent(n, ControlSources::UsbControl::On, false);
}

void MainWindow::kaldeno_faderstart_pressed(int n)
{
    usbControlEvent(n, ControlSources::UsbControl::FaderStart, true);
}

void MainWindow::kaldeno_faderstart_released(int n)
{
    usbControlEvent(n, ControlSources::UsbControl::FaderStart, false);
}

// The console reports its whole control state at once. Every USB button is set from it, so buttons
// missed while the link was down are corrected.
void MainWindow::usb_controls_image_update(unsigned char* state)
{
    for (int n = ControlSources::kFirstUsbSource; n <= ControlSources::kSourceCount; ++n)
        setUsbButtonActive(n, KaldenoCodec::controlActive(state, n));
    // An active non-stop restarts the blink timer. An inactive one stops the blink and hides the
    // label.
    if (KaldenoCodec::nonStopActive(state))
        nonStopTimer->start(kNonStopBlinkMs);
    else
        kaldeno_nonstop_released();
}

void MainWindow::kaldeno_nonstop_pressed()
{
    nonStopTimer->start(kNonStopBlinkMs);
}

// Also called after STOP, so the label does not stay in whatever blink phase it was in.
void MainWindow::kaldeno_nonstop_released()
{
    nonStopTimer->stop();
    if (ui != nullptr)
        ui->label_nonstop->hide();
}

// Each timeout flips the label's visibility.
void MainWindow::nonstoptimer_handler()
{
    if (ui != nullptr)
        ui->label_nonstop->setVisible(ui->label_nonstop->isHidden());
}

// The packet count is ignored; any report just lights the LED.
void MainWindow::kaldeno_rx_led_on(int /*nPackets*/)
{
    if (ui == nullptr)
        return;
    ui->RXled->setValue(true);
    // The timer is not restarted while it runs, so the LED's off time is counted from the first
    // packet of a burst.
    if (!rxLedTimer->isActive())
        rxLedTimer->start(kRxLedMs);
}

// Stopping the single-shot-like timer here means the next packet starts it afresh.
void MainWindow::kaldeno_rx_led_off()
{
    rxLedTimer->stop();
    if (ui != nullptr)
        ui->RXled->setValue(false);
}

// For example, major 2 and minor 5 give "NOVALT firmware v2.5".
void MainWindow::kaldeno_firmware_response(firmware_version_response_st* version)
{
    showConnectionText(QStringLiteral("NOVALT firmware v%1.%2").arg(version->major).arg(version->minor));
}

void MainWindow::updateControlSwitchLEDS()
{
    feedback->writeSwitchLedsOneByOne();
}

void MainWindow::updateControlSwitchLEDS2()
{
    feedback->writeSwitchLeds();
}

// --- Keystroke output ----------------------------------------------------------------------

void MainWindow::keystroke_source_pressed(int databaseindex)
{
    // Every console source reaches the keyboard through this call, with a 0-based database index.
    feedback->sourcePressed(databaseindex);
}

void MainWindow::keystroke_source_released(int databaseindex)
{
    feedback->sourceReleased(databaseindex);
}

void MainWindow::showKeyboardProblem(const QString& message)
{
    // Not modal: this runs while a console report is handled, and the reports behind it must not wait.
    auto* box = new QMessageBox(QMessageBox::Warning, QString::fromLatin1(kKeyweaveApplicationName), message,
                                QMessageBox::Ok, this);
    // The box has the window as parent, deletes itself when closed, and is not modal, so several
    // problems can be shown at once.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

// --- Mapping view --------------------------------------------------------------------------

void MainWindow::updateVirtualKeyboardMappingView()
{
    // A window not built yet shows the mapping when it is.
    if (ui != nullptr)
        on_radioButton_control_toggled(ui->radioButton_control->isChecked());
    // The LEDs are written even when the form is not built, so the console matches the mapping at
    // all times.
    updateControlSwitchLEDS2();
}

void MainWindow::on_radioButton_control_toggled(bool checked)
{
    // The USB channel group is never offered (its selector stays hidden and the database
    // holds no entries for those sources), so only the control module rows are shown.
    if (!checked)
        return;
    // The pressed/released radio button picks which half of the mapping is shown.
    if (ui->radioButton_pressed->isChecked())
        showControlPressedView();
    else
        showControlReleasedView();
}

// Runs both when this radio button is checked and when it is unchecked, choosing the pressed or
// the released view accordingly.
void MainWindow::on_radioButton_pressed_toggled(bool checked)
{
    if (!ui->radioButton_control->isChecked())
        return;
    if (checked)
        showControlPressedView();
    else
        showControlReleasedView();
}

void MainWindow::showControlPressedView()
{
    fillControlView(true);
}

void MainWindow::showControlReleasedView()
{
    fillControlView(false);
}

void MainWindow::findMappingRowLabels()
{
    // Once, in a single pass over the view's labels (label_<column>_<row>): looking each of the 108
    // up by name went through all of the window's widgets, at start-up and after every change of
    // the mapping.
    const QList<QLabel*> labels = ui->groupBox_2->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    // Only direct children of groupBox_2 are searched, so the row labels must sit directly in that
    // group.
    for (QLabel* label : labels) {
        const QStringList parts = label->objectName().split(QLatin1Char('_'));
        bool isNumber = false;
        // The name must have exactly three parts. For example, "label_keymap_12" gives row 12,
        // while "label_title" gives row 0 and is skipped.
        const int row = parts.size() == 3 ? parts.at(2).toInt(&isNumber) : 0;
        // Rows outside 1..kMappingRows are skipped; a bad row index would write outside
        // mappingRows.
        if (!isNumber || row < 1 || row > kMappingRows)
            continue;
        MappingRowLabels& rowLabels = mappingRows[row - 1];
        const QString& column = parts.at(1);
        if (column == QLatin1String("keymap"))
            rowLabels.keymap = label;
        else if (column == QLatin1String("keystroke"))
            rowLabels.keystroke = label;
        else if (column == QLatin1String("function"))
            rowLabels.function = label;
        else if (column == QLatin1String("action"))
            rowLabels.action = label;
    }
    // Checked in debug builds only. A label missing from the form would otherwise leave a null
    // pointer for fillControlView() to use.
    for (const MappingRowLabels& rowLabels : mappingRows)
        Q_ASSERT(rowLabels.keymap && rowLabels.keystroke && rowLabels.function && rowLabels.action);
}

// In the released view, a row without a released action shows four empty cells instead of "-"
// placeholders.
void MainWindow::fillControlView(bool pressed)
{
    auto labels = [this](int row) -> const MappingRowLabels& { return mappingRows[row - 1]; };
    auto rowShown = [pressed](int row) { return pressed || ControlSources::hasReleasedAction(row); };

    for (int row = 1; row <= kMappingRows; ++row)
        labels(row).keymap->setText(
            rowShown(row) ? (pressed ? ControlSources::pressedCaption(row) : ControlSources::releasedCaption(row))
                          : QString());
    for (int row = 1; row <= kMappingRows; ++row)
        labels(row).keystroke->setText(!rowShown(row) ? QString()
                                       : pressed      ? pressedKeystrokeText(row - 1)
                                                      : releasedKeystrokeText(row - 1));
    for (int row = 1; row <= kMappingRows; ++row)
        labels(row).function->setText(!rowShown(row) ? QString()
                                      : pressed      ? pressedDescriptionText(row - 1)
                                                     : releasedDescriptionText(row - 1));
    // The action column reads the keystroke text written just above, so this pass must stay after
    // the keystroke pass.
    for (int row = 1; row <= kMappingRows; ++row) {
        QString order;
        if (rowShown(row)) {
            // An order of 0 shows "(P->R)" and any other value "(R->P)". A row with no keys shows
            // "-".
            const int value = pressed ? database->pressedOrder(row - 1) : database->releasedOrder(row - 1);
            if (labels(row).keystroke->text() == QLatin1String("-"))
                order = QStringLiteral("-");
            else
                order = value == 0 ? QStringLiteral("(P->R)") : QStringLiteral("(R->P)");
        }
        labels(row).action->setText(order);
    }
}

// Zero keys are skipped, and a '+' goes only between keys that are present. For example, 0, A, B
// gives "A+B", and three zeros give "-".
QString MainWindow::keystrokeText(int key1, int key2, int key3) const
{
    QString text;
    if (key1 != 0)
        text += database->keyName(key1);
    if (key2 != 0) {
        if (key1 != 0)
            text += QLatin1Char('+');
        text += database->keyName(key2);
    }
    if (key3 != 0) {
        if (key1 != 0 || key2 != 0)
            text += QLatin1Char('+');
        text += database->keyName(key3);
    }
    // fillControlView() compares the action column against this exact "-" to blank it.
    return text.isEmpty() ? QStringLiteral("-") : text;
}

QString MainWindow::pressedKeystrokeText(int databaseindex) const
{
    return keystrokeText(database->pressedKey1(databaseindex), database->pressedKey2(databaseindex),
                         database->pressedKey3(databaseindex));
}

QString MainWindow::releasedKeystrokeText(int databaseindex) const
{
    return keystrokeText(database->releasedKey1(databaseindex), database->releasedKey2(databaseindex),
                         database->releasedKey3(databaseindex));
}

// An empty description shows "-", like an empty keystroke.
QString MainWindow::pressedDescriptionText(int databaseindex) const
{
    const QString text = database->pressedDescription(databaseindex);
    return text.isEmpty() ? QStringLiteral("-") : text;
}

QString MainWindow::releasedDescriptionText(int databaseindex) const
{
    const QString text = database->releasedDescription(databaseindex);
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// --- Plugins, editor, learn ----------------------------------------------------------------

void MainWindow::on_comboBox_plugin_currentIndexChanged(int index)
{
    // The learn list is emptied in every case. Index 0 is "- none -", and -1 comes from a cleared
    // combo.
    ui->comboBox_learn->clear();
    if (index <= 0) {
        ui->lineEdit_name->clear();
        ui->lineEdit_vendor->clear();
        ui->lineEdit_version->clear();
        ui->lineEdit_nfunctions->clear();
        ui->groupBox_learn->setEnabled(false);
        return;
    }
    const QList<PluginFile> files = plugin->pluginList();
    // An index past the plugin list leaves the plugin fields as they were, with the learn list
    // emptied.
    if (index - 1 >= files.size())
        return;
    ui->groupBox_learn->setEnabled(true);
    // The editor and the learner get a pointer to this member, so it must outlive both dialogs.
    currentPlugin = files.at(index - 1);
    ui->lineEdit_name->setText(CKaldenoPlugin::pluginName(currentPlugin));
    ui->lineEdit_vendor->setText(CKaldenoPlugin::pluginVendor(currentPlugin));
    ui->lineEdit_version->setText(CKaldenoPlugin::pluginVersion(currentPlugin));
    ui->lineEdit_nfunctions->setText(CKaldenoPlugin::pluginFunctionCount(currentPlugin));
    ui->comboBox_learn->addItems(CKaldenoPlugin::functionDescriptions(currentPlugin));
}

void MainWindow::openEditor(int databaseindex)
{
    // Index 0 is "- none -", so any other index means a plugin is selected.
    const bool pluginSelected = ui->comboBox_plugin->currentIndex() != 0;
    Dialog editor(this, databaseindex, database, &currentPlugin, pluginSelected);
    editor.exec();
}

void MainWindow::on_pushButton_learn_clicked()
{
    const QString functionName = ui->comboBox_learn->currentText();
    // The learner is deleted right after exec() returns.
    auto* learn = new learner(this, console, database, &currentPlugin, functionName);
    // All LEDs blink while the learner waits for a console control to be pressed.
    console->kaldeno_led_blink_write(kAllLeds, KaldenoCodec::kLedPressedAction, KaldenoCodec::kLedOff,
                                     KaldenoCodec::kBlinkWaiting);
    if (learn->exec() != QDialog::Accepted) {
        // Rewrites every switch LED from the mapping, which ends the blinking; the
        // unsaved-changes mark stays as it is.
        database->setModified(database->isModified());
    }
    delete learn;
}

// --- Settings and About --------------------------------------------------------------------

void MainWindow::readApplicationSettings()
{
    // Missing keys give false or an empty string, so the first run loads no preset and does not
    // connect.
    QSettings settings;
    preset->setLoadPresetAtStartup(settings.value(QString::fromLatin1(kKeyLoadPresetAtStartup), false).toBool());
    preset->setStartupPreset(settings.value(QString::fromLatin1(kKeyStartupPreset), QString()).toString());
    preset->setPresetDir(settings.value(QString::fromLatin1(kKeyPresetDir), QString()).toString());
    autoConnect = settings.value(QString::fromLatin1(kKeyAutoConnect), false).toBool();
    // Before the form exists, buildForm() sets the check from autoConnect instead.
    if (ui != nullptr)
        ui->actionAuto_Connect->setChecked(autoConnect);
}

void MainWindow::writeApplicationSettings()
{
    QSettings settings;
    settings.setValue(QString::fromLatin1(kKeyLoadPresetAtStartup), preset->LoadPresetAtStartup());
    settings.setValue(QString::fromLatin1(kKeyStartupPreset), preset->StartupPreset());
    settings.setValue(QString::fromLatin1(kKeyPresetDir), preset->PresetDir());
    settings.setValue(QString::fromLatin1(kKeyAutoConnect), autoConnect);
    // sync() writes at once, so the status check below sees a failure to write.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qWarning() << "Could not write the settings to" << settings.fileName();
}

void MainWindow::open_settings_dialog()
{
    SettingsDialog dialog(this, preset);
    // The keyboard layout is applied only when the dialog is accepted.
    if (dialog.exec() == QDialog::Accepted)
        applyKeyboardLayout(feedback->keyboard().backend(), dialog.keyboardLayout());
}

void MainWindow::showAbout()
{
    AboutDialog about(nullptr);
    about.exec();
}
