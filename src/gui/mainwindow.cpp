// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/mainwindow.h"

#include "config-keyweave.h"
#include "core/console/consolefeedback.h"
#include "core/console/consolereconnector.h"
#include "core/console/kaldenocodec.h"
#include "core/desktop/autostart.h"
#include "core/focus/focuswatcher.h"
#include "core/keyboard/heldkeytracker.h"
#include "core/mapping/cdatabase.h"
#include "core/mapping/controlsources.h"
#include "core/session/applicationsettings.h"
#include "gui/cpreset.h"
#include "gui/desktopintegration.h"
#include "gui/dialogs/aboutdialog.h"
#include "gui/dialogs/dialog.h"
#include "gui/dialogs/learner.h"
#include "gui/dialogs/settingsdialog.h"
#include "gui/systemtrayhost.h"
#include "gui/usbbuttonstyles.h"
#include "gui/widgets/fileiconloader.h"
#include "platform/autostartfactory.h"
#include "platform/consoletransportfactory.h"
#include "platform/consolewatcherfactory.h"
#include "platform/focuswatcherfactory.h"
#include "platform/keyinjectorfactory.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSessionManager>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>

namespace {

constexpr int kRxLedMs = 60;
constexpr int kNonStopBlinkMs = 500;
// One displayed frame at 60 Hz: console reports can come a thousand a second, a screen shows 60.
constexpr int kFrameMs = 16;
// A switch whose keys were held back blinks about this long, fast enough to catch the eye.
constexpr int kHeldBackBlinkMs = 1000;
constexpr uchar kHeldBackBlinkSpeed = 2;

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : MainWindow(parent, nullptr)
{}

MainWindow::MainWindow(QWidget* parent, std::unique_ptr<KeyInjector> injector, std::unique_ptr<ConsoleWatcher> watcher,
                       std::unique_ptr<TrayHost> trayHost, std::unique_ptr<FocusWatcher> focusWatcher)
    : QMainWindow(parent)
{
    clock.start();
    // The form is built when the window is first shown (buildForm()): a program that spends its
    // day in the tray need not lay out the text of 200 widgets, which alone starts the font system.
    setWindowIcon(iconLoadedOnFirstUse(QStringLiteral(":/resources/ico/KaldenoKeyboardIcon256x256.ico")));

    desktop = new DesktopIntegration(this, trayHost ? trayHost.release() : new SystemTrayHost);
    connect(desktop, &DesktopIntegration::exitRequested, this, &MainWindow::exitProgram);
    connect(desktop, &DesktopIntegration::showWindowRequested, this, &MainWindow::showWindow);
    connect(desktop, &DesktopIntegration::trayAvailabilityChanged, this, &MainWindow::trayAvailabilityChanged);

    setWindowTitle(QString::fromLatin1(kKeyweaveApplicationName));

    rxLedTimer = new QTimer(this);
    rxLedTimer->setObjectName(QStringLiteral("rxLedTimer"));
    nonStopTimer = new QTimer(this);
    nonStopTimer->setObjectName(QStringLiteral("nonStopTimer"));
    frameTimer = new QTimer(this);
    frameTimer->setObjectName(QStringLiteral("frameTimer"));
    frameTimer->setSingleShot(true);
    frameTimer->setInterval(kFrameMs);
    connect(frameTimer, &QTimer::timeout, this, &MainWindow::showFrame);
    console = new kaldenocommunication(createConsoleTransport(), this);
    database = new CDatabase(this);
    preset = new CPreset(this, database);
    // Its box of invalid files comes once the program runs (reportStartUpProblems()).
    plugin = new CKaldenoPlugin(this, CKaldenoPlugin::ProblemReport::Later);
    if (!watcher)
        watcher = createConsoleWatcher();
    reconnector = new ConsoleReconnector(console, watcher.get(), this);
    watcher.release()->setParent(reconnector);
    connect(reconnector, &ConsoleReconnector::reconnected, this, &MainWindow::consoleReconnected);

    QString keyboardProblem;
    if (!injector) {
        KeyInjectorChoice choice = createKeyInjector();
        injector = std::move(choice.injector);
        keyboardProblem = choice.problem;
    }
    feedback = new ConsoleFeedback(console, database, std::move(injector), keyboardProblem, this);
    connect(feedback, &ConsoleFeedback::keyboardProblem, this, &MainWindow::showKeyboardProblem);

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
    connect(console, &kaldenocommunication::press_stop_button, this, &MainWindow::on_pushButton_clicked);
    connect(console, &kaldenocommunication::usb_controls_image_update, this, &MainWindow::usb_controls_image_update);
    connect(rxLedTimer, &QTimer::timeout, this, &MainWindow::kaldeno_rx_led_off);
    connect(nonStopTimer, &QTimer::timeout, this, &MainWindow::nonstoptimer_handler);
    connect(preset, &CPreset::sendFileName, this, &MainWindow::changeWindowTitle);
    connect(preset, &CPreset::sendFileName, this, [this]() {
        ++presetAnnouncements;
        showFocus();
    });

    if (!focusWatcher)
        focusWatcher = createFocusWatcher();
    focus = focusWatcher.release();
    focus->setParent(this);
    // This program's own window gets the focus to edit the mapping in effect: that switches nothing.
    focusRules.setOwnApplicationIds(
        {QCoreApplication::applicationName(), QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()});
    connect(focus, &FocusWatcher::focusChanged, this, &MainWindow::applicationFocusChanged);

    autostart = createAutostart();

    // However the program ends (Exit, a termination signal, the session manager), the settings
    // are written and no key stays held.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QCoreApplication::aboutToQuit, this, &MainWindow::endRun);
        connect(application, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager&) { prepareForSessionEnd(); });
    }

    // Nothing here waits for the user: a studio PC that starts unattended must type with whatever
    // mapping could be read. What went wrong is shown once the program runs.
    readApplicationSettings();
    if (preset->LoadPresetAtStartup() && !preset->StartupPreset().isEmpty())
        startupPresetRead = preset->openPresetQuietly(preset->StartupPreset());
    // The application focused now chooses its preset as a later focus change would.
    applicationFocusChanged(focus->current());
    updateVirtualKeyboardMappingView();
    if (autoConnect)
        autoConnectFailed = !startConsole();

    // Without a tray the window is the only way in, and to Exit.
    if (!desktop->trayAvailable())
        show();
    QTimer::singleShot(0, this, &MainWindow::reportStartUpProblems);
}

void MainWindow::reportStartUpProblems()
{
    const OutsideOpenBlocker blocker(this);
    if (startupPresetRead && !startupPresetRead->read())
        reportProblem(tr("Start-up preset not loaded. %1").arg(CPreset::problemText(*startupPresetRead->error)));
    // Each box runs the event loop; Exit or a termination signal may end the run meanwhile.
    CKaldenoPlugin::showPluginErrors(plugin->scanProblems());
    if (runEnded)
        return;
    if (startupPresetRead)
        preset->showReadBoxes(preset->StartupPreset(), *startupPresetRead);
    startupPresetRead.reset();
    if (runEnded)
        return;
    // The console may have come while an earlier box waited.
    if (autoConnectFailed && !console->isOpen())
        showCommunicationError();
    autoConnectFailed = false;
}

void MainWindow::reportProblem(const QString& message)
{
    showStatusMessage(message);
    desktop->showProblem(message);
}

MainWindow::OutsideOpenBlocker::OutsideOpenBlocker(MainWindow* mainWindow)
    : window(mainWindow)
{
    ++window->outsideOpenBlockers;
}

MainWindow::OutsideOpenBlocker::~OutsideOpenBlocker()
{
    if (--window->outsideOpenBlockers == 0 && !window->pendingPresetFiles.isEmpty())
        QTimer::singleShot(0, window, &MainWindow::openPendingPresetFiles);
    if (window->outsideOpenBlockers == 0 && window->focusSwitchWaiting) {
        QTimer::singleShot(0, window, [w = window]() {
            if (!w->focusSwitchWaiting || w->outsideOpenBlockers > 0)
                return;
            w->focusSwitchWaiting = false;
            w->applicationFocusChanged(w->focus->current());
        });
    }
}

void MainWindow::openPendingPresetFiles()
{
    while (!pendingPresetFiles.isEmpty() && outsideOpenBlockers == 0 && !runEnded)
        openPresetFile(pendingPresetFiles.takeFirst());
}

void MainWindow::buildForm()
{
    if (ui != nullptr)
        return;
    // The form names the window's title, which by now may name the preset read at start.
    const QString title = windowTitle();
    ui = new Ui::MainWindow;
    ui->setupUi(this);
    setWindowTitle(title);
    // After the form: its widgets' own fonts (the bold captions) stand under the window's sheet.
    setStyleSheet(QStringLiteral("MainWindow {background-image: url(:/resources/png/EmptyBackground.png);}"));

    ui->groupBox_5->hide();
    ui->groupBox_6->hide();

    connect(ui->actionExit, &QAction::triggered, this, &MainWindow::exitProgram);
    connect(ui->actionAbout, &QAction::triggered, this, &MainWindow::showAbout);
    connect(ui->actionLoadPreset, &QAction::triggered, this, [this]() {
        const int before = presetAnnouncements;
        preset->openPresetDialog();
        if (presetAnnouncements != before)
            userChoseMapping();
    });
    connect(ui->actionSave_as, &QAction::triggered, preset, &CPreset::saveasPresetDialog);
    connect(ui->actionSavePreset, &QAction::triggered, preset, &CPreset::savePresetDialog);
    connect(ui->actionReset, &QAction::triggered, this, &MainWindow::actionReset);
    connect(ui->actionPresets, &QAction::triggered, this, &MainWindow::open_settings_dialog);

    ui->RXled->setOnColor(QLed::Red);
    ui->label_subtitle->setText(QStringLiteral("Keyweave V") + QString::fromLatin1(kKeyweaveVersion));

    // Inserting the first item makes it current, which runs the selection slot with index 0; the
    // display's choice is then made again, as the form shows it.
    const int pluginIndex = display.pluginIndex;
    ui->comboBox_plugin->addItem(tr("- none -"));
    for (const PluginFile& file : plugin->pluginList())
        ui->comboBox_plugin->addItem(file.file.fileName());
    if (plugin->pluginList().isEmpty())
        ui->comboBox_plugin->setEnabled(false);
    ui->comboBox_plugin->setCurrentIndex(pluginIndex);

    ui->actionStartWithSession->setChecked(autostart->isEnabled());
    connect(ui->actionStartWithSession, &QAction::toggled, this, &MainWindow::setStartWithSession);
    ui->actionAuto_Connect->setChecked(autoConnect);
    connect(ui->actionAuto_Connect, &QAction::toggled, this, [this](bool checked) { autoConnect = checked; });

    // The display, as it stands.
    showLinkRunning(display.linkRunning);
    if (!display.connectionText.isEmpty())
        ui->label_connect->setText(display.connectionText);
    showStatusMessage(display.statusMessage);
    ui->RXled->setValue(display.receiving);
    ui->label_nonstop->setVisible(display.nonStopShown);
    {
        const QSignalBlocker blocker(ui->radioButton_pressed);
        ui->radioButton_pressed->setChecked(display.showPressed);
        ui->radioButton_released->setChecked(!display.showPressed);
    }
    // The form's pictures are those of unlit buttons.
    usbShown.fill(false);
    showUsbButtons();
    showMapping();
    showFocus();
}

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

void MainWindow::setVisible(bool visible)
{
    // Before Qt polishes the window for showing.
    if (visible)
        buildForm();
    QMainWindow::setVisible(visible);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (closingRequested) {
        event->accept();
        endRun();
        emit applicationEnding();
        return;
    }
    // The session's save request has just written the settings.
    if (sessionEnding) {
        event->accept();
        return;
    }
    writeApplicationSettings();
    event->ignore();
    // Keys keep flowing either way; without a tray the window stays on the taskbar.
    if (desktop->trayAvailable())
        hide();
    else
        showMinimized();
}

void MainWindow::endRun()
{
    if (runEnded)
        return;
    runEnded = true;
    writeApplicationSettings();
    feedback->releaseHeldKeys();
}

void MainWindow::prepareForSessionEnd()
{
    writeApplicationSettings();
    // The session manager closes the windows right after its save request, before the event loop
    // turns again; a logout cancelled later must find the window hiding on close as before.
    sessionEnding = true;
    QTimer::singleShot(0, this, [this]() { sessionEnding = false; });
}

void MainWindow::showWindow()
{
    // show() alone leaves a minimised window minimised and a buried one buried.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void MainWindow::openPresetFile(const QString& filename)
{
    showWindow();
    if (outsideOpenBlockers > 0) {
        pendingPresetFiles << filename;
        return;
    }
    const OutsideOpenBlocker blocker(this);
    if (!QFileInfo(filename).isReadable()) {
        QMessageBox::critical(this, tr("Read error"),
                              tr("Cannot open preset file\n%1").arg(QDir::toNativeSeparators(filename)));
        return;
    }
    if (changesSettled(tr("Open")) && preset->openChosenPreset(filename))
        userChoseMapping();
}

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
    return answer == QMessageBox::No;
}

void MainWindow::trayAvailabilityChanged(bool available)
{
    // Hidden in a tray that has gone, the window would be out of reach. Minimised, it is on the
    // taskbar without covering the playout program.
    if (!available && isHidden())
        showMinimized();
}

void MainWindow::setStartWithSession(bool enabled)
{
    const Expected<void> changed = autostart->setEnabled(enabled);
    if (changed)
        return;
    QString title = tr("Start with the desktop session");
    if (ui != nullptr) {
        const QSignalBlocker blocker(ui->actionStartWithSession);
        ui->actionStartWithSession->setChecked(autostart->isEnabled());
        title = ui->actionStartWithSession->text();
    }
    QMessageBox::warning(this, title, changed.error());
}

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
    database->reset();
    // The empty mapping is no file's: Save must ask for a name rather than overwrite the file
    // just saved (often the user's backup).
    preset->forgetFile();
    setWindowTitle(QString::fromLatin1(kKeyweaveApplicationName));
    userChoseMapping();
}

bool MainWindow::startConsole()
{
    if (!console->start()) {
        // Whoever pressed START (or set Auto Connect) wants the console: take it when it comes.
        reconnector->startEnded(false);
        showStatusMessage(tr("Console not found: waiting for it to be plugged in"));
        return false;
    }
    reconnector->startEnded(true);
    usb_status_slot(1);
    runStartSequence();
    return true;
}

void MainWindow::on_pushButton_clicked()
{
    if (!console->isOpen()) {
        if (!startConsole())
            showCommunicationError();
    } else {
        const bool stopped = console->stop();
        // The link is closed even when stop() reports a failure: no console event can come to
        // release the keys that "Release -> Press" actions hold down.
        feedback->releaseHeldKeys();
        // Waits for the console again only when it went away; the user's STOP stands.
        reconnector->linkStopped();
        if (!stopped)
            return;
        if (reconnector->isWaiting()) {
            desktop->showConsoleWaiting();
            showStatusMessage(tr("Console disconnected: waiting for it to come back"));
        } else {
            usb_status_slot(0);
            showStatusMessage(QString());
        }
        showConnectionText(tr("Disconnected"));
        showLinkRunning(false);
        resetUsbButtons();
        kaldeno_nonstop_released();
    }
}

void MainWindow::runStartSequence()
{
    showStatusMessage(QString());
    console->kaldeno_firmware_version_request();
    showLinkRunning(true);
    // Quick learn shows its own LEDs until it ends.
    if (activeLearner != nullptr)
        activeLearner->writeLeds();
    else
        updateVirtualKeyboardMappingView();
    console->kaldeno_switch_change_request();
}

void MainWindow::consoleReconnected()
{
    desktop->showConsoleBack();
    runStartSequence();
}

void MainWindow::showLinkRunning(bool running)
{
    display.linkRunning = running;
    if (ui == nullptr)
        return;
    ui->pushButton->setText(running ? tr("STOP") : tr("START"));
    ui->label_connectpic->setStyleSheet(running ? QStringLiteral("image: url(:/resources/png/image004.png);")
                                                : QStringLiteral("image: url(:/resources/png/image002.png);"));
}

void MainWindow::showConnectionText(const QString& text)
{
    display.connectionText = text;
    if (ui != nullptr)
        ui->label_connect->setText(text);
}

void MainWindow::showStatusMessage(const QString& message)
{
    display.statusMessage = message;
    if (ui == nullptr)
        return;
    if (message.isEmpty())
        ui->statusBar->clearMessage();
    else
        ui->statusBar->showMessage(message);
}

void MainWindow::showCommunicationError()
{
    QMessageBox::critical(
        this, QCoreApplication::translate("kaldenocommunication", "Communication error"),
        QCoreApplication::translate("kaldenocommunication",
                                    "Zentmar Novalt console not found!\nMake sure the device is connected"));
}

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

void MainWindow::changeWindowTitle(QString filename)
{
    setWindowTitle(QFileInfo(filename).fileName() + QStringLiteral(" - ") +
                   QString::fromLatin1(kKeyweaveApplicationName));
}

// --- Console events ------------------------------------------------------------------------

void MainWindow::kaldeno_switch_pressed(int n)
{
    keystroke_source_pressed(ControlSources::databaseIndex(n));
}

void MainWindow::kaldeno_switch_released(int n)
{
    keystroke_source_released(ControlSources::databaseIndex(n));
}

void MainWindow::kaldeno_encoder_increment()
{
    keystroke_source_pressed(ControlSources::databaseIndex(ControlSources::kEncoderIncrement));
}

void MainWindow::kaldeno_encoder_decrement()
{
    keystroke_source_pressed(ControlSources::databaseIndex(ControlSources::kEncoderDecrement));
}

void MainWindow::kaldeno_led_event(led_st* /*led*/) {}

void MainWindow::kaldeno_led_blink_event(led_blink_st* /*led*/) {}

QPushButton* MainWindow::usbButton(int sourceNumber) const
{
    const int channel = ControlSources::usbChannel(sourceNumber);
    if (channel == 0)
        return nullptr;
    QPushButton* const buttons[ControlSources::kContactsPerChannel][ControlSources::kUsbChannelCount] = {
        {ui->pushButton_faderstart_1, ui->pushButton_faderstart_2, ui->pushButton_faderstart_3,
         ui->pushButton_faderstart_4},
        {ui->pushButton_on_1, ui->pushButton_on_2, ui->pushButton_on_3, ui->pushButton_on_4},
        {ui->pushButton_cue_1, ui->pushButton_cue_2, ui->pushButton_cue_3, ui->pushButton_cue_4},
    };
    return buttons[static_cast<int>(ControlSources::usbControl(sourceNumber))][channel - 1];
}

void MainWindow::setUsbButtonActive(int sourceNumber, bool active)
{
    if (!ControlSources::isUsbSource(sourceNumber))
        return;
    display.usbActive[sourceNumber] = active;
    scheduleFrame();
}

void MainWindow::scheduleFrame()
{
    if (ui != nullptr && !frameTimer->isActive())
        frameTimer->start();
}

void MainWindow::showUsbButtons()
{
    frameTimer->stop();
    if (ui == nullptr)
        return;
    // A style sheet polishes its widget anew: set only where the picture changes.
    for (int n = ControlSources::kFirstUsbSource; n <= ControlSources::kSourceCount; ++n) {
        const bool active = display.usbActive[n];
        if (usbShown[n] == active)
            continue;
        usbShown[n] = active;
        QPushButton* button = usbButton(n);
        using namespace UsbButtonStyles;
        if (ControlSources::usbControl(n) == ControlSources::UsbControl::FaderStart)
            button->setStyleSheet(QString::fromLatin1(active ? kFaderStartLit : kFaderStartUnlit));
        else
            button->setStyleSheet(QString::fromLatin1(active ? kSwitchLit : kSwitchUnlit));
    }
}

void MainWindow::showFrame()
{
    showUsbButtons();
    // The receive LED goes dark at the frame, not at its timer: under steady traffic the next
    // report lights it again within a millisecond, a change no frame would show.
    // QLed repaints at every setValue(), as its users may expect: set only a change.
    if (ui != nullptr && ui->RXled->value() != display.receiving)
        ui->RXled->setValue(display.receiving);
}

void MainWindow::resetUsbButtons()
{
    for (int n = ControlSources::kFirstUsbSource; n <= ControlSources::kSourceCount; ++n)
        setUsbButtonActive(n, false);
}

// The keystrokes first, then the button. Each slot restyles only a button of its own kind: a
// fader-start source given to the CUE slot types its keys but restyles nothing.
void MainWindow::usbControlEvent(int n, ControlSources::UsbControl kind, bool pressed)
{
    if (pressed)
        keystroke_source_pressed(ControlSources::databaseIndex(n));
    else
        keystroke_source_released(ControlSources::databaseIndex(n));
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

void MainWindow::usb_controls_image_update(unsigned char* state)
{
    for (int n = ControlSources::kFirstUsbSource; n <= ControlSources::kSourceCount; ++n)
        setUsbButtonActive(n, KaldenoCodec::controlActive(state, n));
    if (KaldenoCodec::nonStopActive(state))
        nonStopTimer->start(kNonStopBlinkMs);
    else
        kaldeno_nonstop_released();
}

void MainWindow::kaldeno_nonstop_pressed()
{
    nonStopTimer->start(kNonStopBlinkMs);
}

void MainWindow::kaldeno_nonstop_released()
{
    nonStopTimer->stop();
    display.nonStopShown = false;
    if (ui != nullptr)
        ui->label_nonstop->hide();
}

void MainWindow::nonstoptimer_handler()
{
    display.nonStopShown = !display.nonStopShown;
    if (ui != nullptr)
        ui->label_nonstop->setVisible(display.nonStopShown);
}

void MainWindow::kaldeno_rx_led_on(int /*nPackets*/)
{
    // Repainted only when it changes: lit here at once, dark at the frame after its timer,
    // whatever the report rate. A report before that frame leaves it lit, unpainted.
    display.receiving = true;
    if (ui != nullptr && !ui->RXled->value())
        ui->RXled->setValue(true);
    if (!rxLedTimer->isActive())
        rxLedTimer->start(kRxLedMs);
}

void MainWindow::kaldeno_rx_led_off()
{
    rxLedTimer->stop();
    display.receiving = false;
    scheduleFrame();
}

void MainWindow::kaldeno_firmware_response(firmware_version_response_st* version)
{
    showConnectionText(tr("NOVALT firmware v%1.%2").arg(version->major).arg(version->minor));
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
    const bool hasKeys = ControlSources::isEntryIndex(databaseindex) && database->pressedAction(databaseindex).hasKey();
    const FocusRules::Verdict verdict = focusRules.sourcePressed(databaseindex, hasKeys, clock.elapsed());
    if (verdict.kind == FocusRules::Verdict::Kind::Type)
        feedback->sourcePressed(databaseindex);
    else if (verdict.kind == FocusRules::Verdict::Kind::HoldBack)
        holdBack(databaseindex, verdict);
}

void MainWindow::keystroke_source_released(int databaseindex)
{
    const bool hasKeys =
        ControlSources::isEntryIndex(databaseindex) && database->releasedAction(databaseindex).hasKey();
    const FocusRules::Verdict verdict = focusRules.sourceReleased(databaseindex, hasKeys, clock.elapsed());
    if (verdict.kind == FocusRules::Verdict::Kind::Type)
        feedback->sourceReleased(databaseindex);
    else if (verdict.kind == FocusRules::Verdict::Kind::HoldBack)
        holdBack(databaseindex, verdict);
}

void MainWindow::holdBack(int databaseindex, const FocusRules::Verdict& verdict)
{
    showStatusMessage(verdict.message);
    if (verdict.trayMessage)
        desktop->showProblem(verdict.message);
    // Only the 24 switches have LEDs; quick learn shows LEDs of its own.
    const int source = databaseindex + 1;
    if (source < 1 || source > ControlSources::kSwitchCount || activeLearner != nullptr || !console->isOpen())
        return;
    const KaldenoCodec::LedColor color = feedback->switchLedColor(source);
    console->kaldeno_led_blink_write(static_cast<uchar>(source),
                                     color == KaldenoCodec::kLedOff ? KaldenoCodec::kLedBothActions : color,
                                     KaldenoCodec::kLedOff, kHeldBackBlinkSpeed);
    const int blink = ++heldBackBlinks[source];
    QTimer::singleShot(kHeldBackBlinkMs, this, [this, source, blink]() {
        if (heldBackBlinks[source] != blink || activeLearner != nullptr || !console->isOpen())
            return;
        console->kaldeno_led_write(static_cast<uchar>(source), feedback->switchLedColor(source));
    });
}

// --- The focused application ---------------------------------------------------------------

void MainWindow::applicationFocusChanged(const FocusedApplication& application)
{
    // The editor, quick learn and the Settings dialog write their values into the mapping on OK.
    const bool mappingInUse = outsideOpenBlockers > 0;
    focusSwitchWaiting = mappingInUse;
    const FocusRules::FocusStep step = focusRules.focusChanged(application, database->isModified(), mappingInUse);
    if (step.releaseHeldKeys)
        feedback->releaseHeldKeys();
    if (!step.notice.isEmpty())
        showStatusMessage(step.notice);
    switch (step.preset) {
    case FocusRules::FocusStep::Preset::Keep:
        break;
    case FocusRules::FocusStep::Preset::Open: {
        std::optional<CPreset::Snapshot> before;
        if (step.rememberMapping)
            before = preset->snapshot();
        const CPreset::QuietRead read = preset->openPresetQuietly(step.presetFile);
        const bool news = focusRules.presetSwitched(step, read.read());
        if (!read.read()) {
            // As with the start-up preset: nobody may be at the window, and the mapping stays.
            const QString message =
                tr("Preset for %1 not loaded. %2").arg(application.name, CPreset::problemText(*read.error));
            showStatusMessage(message);
            if (news)
                desktop->showProblem(message);
            break;
        }
        if (before)
            rememberedMapping = std::move(before);
        // The mapping is the file's; the view and the switch LEDs follow it.
        database->setModified(false);
        break;
    }
    case FocusRules::FocusStep::Preset::Restore:
        if (rememberedMapping) {
            preset->restore(*rememberedMapping);
            if (rememberedMapping->fileName.isEmpty())
                setWindowTitle(QString::fromLatin1(kKeyweaveApplicationName));
        }
        rememberedMapping.reset();
        focusRules.presetSwitched(step, true);
        database->setModified(false);
        break;
    }
    showFocus();
}

void MainWindow::applyFocusSettings(const FocusSettings& settings)
{
    focusRules.setSettings(settings);
    showFocus();
}

void MainWindow::userChoseMapping()
{
    focusRules.mappingChosenByUser();
    rememberedMapping.reset();
    showFocus();
}

void MainWindow::showFocus()
{
    const FocusSettings& settings = focusRules.settings();
    display.focusShown = !settings.applicationPresets.isEmpty() || settings.guardOn();
    const FocusedApplication application = focusRules.focused();
    display.focusedApplication = application.known ? application.name : tr("Unknown");
    const QString file = QFileInfo(preset->fileName()).fileName();
    display.activePreset = tr("Preset: %1").arg(file.isEmpty() ? tr("none") : file);
    desktop->showActivePreset(settings.applicationPresets.isEmpty() || file.isEmpty() ? QString() : file);
    if (ui == nullptr)
        return;
    ui->groupBox_focus->setVisible(display.focusShown);
    // Window titles and file names can be long: shown whole in the tooltip.
    const auto showElided = [](QLabel* label, const QString& text) {
        label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, label->width()));
        label->setToolTip(text);
    };
    showElided(ui->label_focusedApplication, display.focusedApplication);
    showElided(ui->label_activePreset, display.activePreset);
}

void MainWindow::showKeyboardProblem(const QString& message)
{
    // Not modal: this runs while a console report is handled, and the reports behind it must not wait.
    auto* box = new QMessageBox(QMessageBox::Warning, QString::fromLatin1(kKeyweaveApplicationName), message,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

// --- Mapping view --------------------------------------------------------------------------

void MainWindow::updateVirtualKeyboardMappingView()
{
    showMapping();
    updateControlSwitchLEDS2();
}

void MainWindow::on_radioButton_control_toggled(bool checked)
{
    // The USB channel group is never offered (its selector stays hidden and the database
    // holds no entries for those sources), so only the control module rows are shown.
    if (checked)
        showMapping();
}

void MainWindow::on_radioButton_pressed_toggled(bool checked)
{
    display.showPressed = checked;
    showMapping();
}

void MainWindow::showMapping()
{
    // A window not built yet shows the mapping when it is.
    if (ui != nullptr)
        ui->groupBox_2->showMapping(*database, display.showPressed);
}

// --- Plugins, editor, learn ----------------------------------------------------------------

void MainWindow::on_comboBox_plugin_currentIndexChanged(int index)
{
    const QList<PluginFile>& files = plugin->pluginList();
    if (index > files.size())
        return;
    display.pluginIndex = index > 0 ? index : 0;
    if (index > 0)
        currentPlugin = files.at(index - 1);
    if (ui == nullptr)
        return;
    ui->comboBox_learn->clear();
    if (index <= 0) {
        ui->lineEdit_name->clear();
        ui->lineEdit_vendor->clear();
        ui->lineEdit_version->clear();
        ui->lineEdit_nfunctions->clear();
        ui->groupBox_learn->setEnabled(false);
        return;
    }
    ui->groupBox_learn->setEnabled(true);
    ui->lineEdit_name->setText(CKaldenoPlugin::pluginName(currentPlugin));
    ui->lineEdit_vendor->setText(CKaldenoPlugin::pluginVendor(currentPlugin));
    ui->lineEdit_version->setText(CKaldenoPlugin::pluginVersion(currentPlugin));
    ui->lineEdit_nfunctions->setText(CKaldenoPlugin::pluginFunctionCount(currentPlugin));
    ui->comboBox_learn->addItems(CKaldenoPlugin::functionDescriptions(currentPlugin));
}

void MainWindow::openEditor(int databaseindex)
{
    const bool pluginSelected = display.pluginIndex != 0;
    const OutsideOpenBlocker blocker(this);
    Dialog editor(this, databaseindex, database, &currentPlugin, pluginSelected);
    connect(&editor, &Dialog::recordingChanged, feedback, &ConsoleFeedback::setKeysSuppressed);
    editor.exec();
}

void MainWindow::on_pushButton_learn_clicked()
{
    // The learn selector's choice; before the form exists, the first function, as it shows then.
    const QString functionName =
        ui != nullptr
            ? ui->comboBox_learn->currentText()
            : (display.pluginIndex != 0 ? CKaldenoPlugin::functionDescriptions(currentPlugin).value(0) : QString());
    const OutsideOpenBlocker blocker(this);
    auto* learn = new learner(this, console, database, &currentPlugin, functionName);
    // Every switch LED blinks while the learner waits.
    activeLearner = learn;
    learn->writeLeds();
    const int result = learn->exec();
    activeLearner = nullptr;
    if (result != QDialog::Accepted) {
        // Rewrites every switch LED from the mapping, which ends the blinking; the
        // unsaved-changes mark stays as it is.
        database->setModified(database->isModified());
    }
    delete learn;
}

// --- Settings and About --------------------------------------------------------------------

void MainWindow::readApplicationSettings()
{
    const ApplicationSettings settings = ApplicationSettings::read();
    preset->setLoadPresetAtStartup(settings.loadPresetAtStartup);
    preset->setStartupPreset(settings.startupPreset);
    preset->setPresetDir(settings.presetDir);
    autoConnect = settings.autoConnect;
    applyFocusSettings(settings.focus);
    if (ui != nullptr)
        ui->actionAuto_Connect->setChecked(autoConnect);
}

void MainWindow::writeApplicationSettings()
{
    const QString unwritable = ApplicationSettings{preset->LoadPresetAtStartup(), preset->StartupPreset(),
                                                   preset->PresetDir(), autoConnect, focusRules.settings()}
                                   .write();
    if (unwritable.isEmpty())
        return;
    qWarning() << "Could not write the settings to" << unwritable;
    // Once: the settings are written at every close of the window.
    if (!settingsProblemReported) {
        settingsProblemReported = true;
        reportProblem(tr("Settings not saved: %1 cannot be written.").arg(QDir::toNativeSeparators(unwritable)));
    }
}

void MainWindow::open_settings_dialog()
{
    const OutsideOpenBlocker blocker(this);
    SettingsDialog dialog(this, preset);
    dialog.setFocusSettings(focusRules.settings(), focus);
    if (dialog.exec() != QDialog::Accepted)
        return;
    applyKeyboardLayout(feedback->keyboard().backend(), dialog.keyboardLayout());
    applyFocusSettings(dialog.focusSettings());
    // Written at once: a list of presets typed in is work that a crash must not lose.
    writeApplicationSettings();
}

void MainWindow::showAbout()
{
    AboutDialog about(nullptr);
    about.exec();
}
