// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/mainwindow.h"

#include "config-keyweave.h"
#include "core/console/consolefeedback.h"
#include "core/console/consolereconnector.h"
#include "core/console/kaldenocodec.h"
#include "core/desktop/autostart.h"
#include "core/focus/focuswatcher.h"
#include "core/mapping/cdatabase.h"
#include "core/mapping/controlsources.h"
#include "core/session/applicationsettings.h"
#include "gui/consoleconnection.h"
#include "gui/consoleview.h"
#include "gui/cpreset.h"
#include "gui/desktopintegration.h"
#include "gui/dialogs/aboutdialog.h"
#include "gui/dialogs/dialog.h"
#include "gui/dialogs/learner.h"
#include "gui/dialogs/settingsdialog.h"
#include "gui/firstshowwarmup.h"
#include "gui/focuspresets.h"
#include "gui/mappinginuse.h"
#include "gui/paintonceonshow.h"
#include "gui/presetopener.h"
#include "gui/readymemory.h"
#include "gui/reportpump.h"
#include "gui/runend.h"
#include "gui/secondarywindowicons.h"
#include "gui/startupreport.h"
#include "gui/statusreporter.h"
#include "gui/systemtrayhost.h"
#include "gui/widgets/fileiconloader.h"
#include "platform/autostartfactory.h"
#include "platform/consoletransportfactory.h"
#include "platform/consolewatcherfactory.h"
#include "platform/focuswatcherfactory.h"
#include "platform/keyinjectorfactory.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTimer>

namespace {

constexpr int kRxLedMs = 60;
constexpr int kNonStopBlinkMs = 500;

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : MainWindow(parent, nullptr)
{}

MainWindow::MainWindow(QWidget* parent, std::unique_ptr<KeyInjector> injector, std::unique_ptr<ConsoleWatcher> watcher,
                       std::unique_ptr<TrayHost> trayHost, std::unique_ptr<FocusWatcher> focusWatcher)
    : QMainWindow(parent)
{
    // The form is built when the window is first shown (buildForm()): a program that spends its
    // day in the tray need not lay out the text of 200 widgets, which alone starts the font system.
    setWindowIcon(iconLoadedOnFirstUse(QString::fromLatin1(kWindowIconFile)));
    // Each of the program's windows, this one, the dialogs and the boxes, painted once as it shows;
    // those without an icon of their own hand the window system a small one.
    QCoreApplication::instance()->installEventFilter(new PaintOnceOnShow(this));
    QCoreApplication::instance()->installEventFilter(new SecondaryWindowIcons(this));

    desktop = new DesktopIntegration(this, trayHost ? trayHost.release() : new SystemTrayHost);
    connect(desktop, &DesktopIntegration::exitRequested, this, &MainWindow::exitProgram);
    connect(desktop, &DesktopIntegration::showWindowRequested, this, &MainWindow::showWindow);
    connect(desktop, &DesktopIntegration::trayAvailabilityChanged, this, &MainWindow::trayAvailabilityChanged);
    reporter = new StatusReporter(this, desktop);

    setWindowTitle(QString::fromLatin1(kKeyweaveApplicationName));

    rxLedTimer = new QTimer(this);
    rxLedTimer->setObjectName(QStringLiteral("rxLedTimer"));
    nonStopTimer = new QTimer(this);
    nonStopTimer->setObjectName(QStringLiteral("nonStopTimer"));
    consoleView = new ConsoleView(this);
    console = new kaldenocommunication(createConsoleTransport(), this);
    database = new CDatabase(this);
    preset = new CPreset(this, database);
    // Its box of invalid files comes once the program runs (StartUpReport::show()).
    plugin = new CKaldenoPlugin(this, CKaldenoPlugin::ProblemReport::Later);
    if (!watcher)
        watcher = createConsoleWatcher();
    reconnector = new ConsoleReconnector(console, watcher.get(), this);
    watcher.release()->setParent(reconnector);

    QString keyboardProblem;
    if (!injector) {
        KeyInjectorChoice choice = createKeyInjector();
        injector = std::move(choice.injector);
        keyboardProblem = choice.problem;
    }
    keyInjector = injector.get();
    feedback = new ConsoleFeedback(console, database, std::move(injector), keyboardProblem, this);
    connect(feedback, &ConsoleFeedback::keyboardProblem, reporter, &StatusReporter::showKeyboardProblem);
    connection = new ConsoleConnection(console, reconnector, feedback, consoleView, reporter, desktop, this);
    connect(connection, &ConsoleConnection::ledsDue, this, [this]() {
        // Quick learn shows its own LEDs until it ends.
        if (activeLearner != nullptr)
            activeLearner->writeLeds();
        else
            updateVirtualKeyboardMappingView();
    });
    connect(connection, &ConsoleConnection::stopped, this, &MainWindow::kaldeno_nonstop_released);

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

    mappingInUse = new MappingInUse(this);
    presetOpener = new PresetOpener(this, database, preset, mappingInUse);
    connect(presetOpener, &PresetOpener::showWindowRequested, this, &MainWindow::showWindow);
    connect(presetOpener, &PresetOpener::mappingChosen, this, &MainWindow::userChoseMapping);
    focusPresets = new FocusPresets(focusWatcher ? std::move(focusWatcher) : createFocusWatcher(), database, preset,
                                    feedback, console, mappingInUse, this);
    connect(focusPresets, &FocusPresets::notice, reporter, &StatusReporter::notice);
    connect(focusPresets, &FocusPresets::changed, this, &MainWindow::showFocus);
    connect(focusPresets, &FocusPresets::fileForgotten, this,
            [this]() { setWindowTitle(QString::fromLatin1(kKeyweaveApplicationName)); });

    autostart = createAutostart();

    runEnd = new RunEnd(this);
    connect(runEnd, &RunEnd::settingsDue, this, &MainWindow::writeApplicationSettings);
    connect(runEnd, &RunEnd::ending, feedback, &ConsoleFeedback::releaseHeldKeys);
    connect(runEnd, &RunEnd::ending, presetOpener, &PresetOpener::stop);
    startUpReport = new StartUpReport(preset, plugin, console, mappingInUse, runEnd, reporter, this);

    // Nothing here waits for the user: a studio PC that starts unattended must type with whatever
    // mapping could be read. What went wrong is shown once the program runs.
    readApplicationSettings();
    startUpReport->readStartupPreset();
    // The application focused now chooses its preset as a later focus change would.
    focusPresets->followCurrentFocus();
    updateVirtualKeyboardMappingView();
    if (autoConnect && !connection->start())
        startUpReport->autoConnectFailed();

    // Without a tray the window is the only way in, and to Exit.
    if (!desktop->trayAvailable())
        show();
    QTimer::singleShot(0, startUpReport, &StartUpReport::show);
}

void MainWindow::buildForm()
{
    if (ui != nullptr || buildingForm)
        return;
    // The form names the window's title, which by now may name the preset read at start.
    const QString title = windowTitle();
    // Report slots see no form until it is complete; fonts and icon are readied off this thread.
    buildingForm = true;
    warmUpForFirstShow(*this);
    auto* form = new Ui::MainWindow;
    form->setupUi(this);
    setWindowTitle(title);
    // After the form: its widgets' own fonts (the bold captions) stand under the window's sheet.
    setStyleSheet(QStringLiteral("MainWindow {background-image: url(:/resources/png/EmptyBackground.png);}"));
    ui = form;
    buildingForm = false;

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
    reporter->attach(ui->statusBar);
    {
        const QSignalBlocker blocker(ui->radioButton_pressed);
        ui->radioButton_pressed->setChecked(display.showPressed);
        ui->radioButton_released->setChecked(!display.showPressed);
    }
    consoleView->attach(ui);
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
    // Reports go through while the form is built, before Qt polishes the window for showing.
    const ReportPump reports(visible ? console : nullptr);
    if (visible) {
        buildForm();
        readyBackingStore(*this);
    }
    QMainWindow::setVisible(visible);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (closingRequested) {
        event->accept();
        runEnd->end();
        emit applicationEnding();
        return;
    }
    // The session's save request has just written the settings.
    if (runEnd->sessionClosing()) {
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

void MainWindow::openPresetFile(const QString& filename)
{
    presetOpener->open(filename);
}

void MainWindow::showWindow()
{
    // Making the native window asks for the icon, which the form's build readies.
    const ReportPump reports(console);
    buildForm();
    // show() alone leaves a minimised window minimised and a buried one buried.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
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
    if (presetOpener->changesSettled(tr("Close")))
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
    // The empty mapping is no file's: Save asks for a name, never overwrites the last (a backup).
    preset->forgetFile();
    setWindowTitle(QString::fromLatin1(kKeyweaveApplicationName));
    userChoseMapping();
}

void MainWindow::on_pushButton_clicked()
{
    if (console->isOpen())
        connection->stop();
    else if (!connection->start())
        reporter->showCommunicationError();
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

// The console echoes LED writes; the window keeps no picture of the switch LEDs to update.
void MainWindow::kaldeno_led_event(led_st* /*led*/) {}

// As kaldeno_led_event(): nothing in the window shows a blinking LED.
void MainWindow::kaldeno_led_blink_event(led_blink_st* /*led*/) {}

// The keystrokes first, then the button. Each slot restyles only a button of its own kind: a
// fader-start source given to the CUE slot types its keys but restyles nothing.
void MainWindow::usbControlEvent(int n, ControlSources::UsbControl kind, bool pressed)
{
    if (pressed)
        keystroke_source_pressed(ControlSources::databaseIndex(n));
    else
        keystroke_source_released(ControlSources::databaseIndex(n));
    if (ControlSources::isUsbSource(n) && ControlSources::usbControl(n) == kind)
        consoleView->setUsbActive(n, pressed);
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
        consoleView->setUsbActive(n, KaldenoCodec::controlActive(state, n));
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
    consoleView->setNonStopShown(false);
}

void MainWindow::nonstoptimer_handler()
{
    consoleView->setNonStopShown(!consoleView->nonStopShown());
}

void MainWindow::kaldeno_rx_led_on(int /*nPackets*/)
{
    consoleView->setReceiving(true);
    if (!rxLedTimer->isActive())
        rxLedTimer->start(kRxLedMs);
}

void MainWindow::kaldeno_rx_led_off()
{
    rxLedTimer->stop();
    consoleView->setReceiving(false);
}

void MainWindow::kaldeno_firmware_response(firmware_version_response_st* version)
{
    consoleView->setConnectionText(tr("NOVALT firmware v%1.%2").arg(version->major).arg(version->minor));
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

// The focus rules decide whether the keys are typed, held back or skipped.
void MainWindow::keystroke_source_pressed(int databaseindex)
{
    focusPresets->sourcePressed(databaseindex);
}

void MainWindow::keystroke_source_released(int databaseindex)
{
    focusPresets->sourceReleased(databaseindex);
}

void MainWindow::userChoseMapping()
{
    focusPresets->mappingChosenByUser();
}

void MainWindow::showFocus()
{
    const FocusSettings& settings = focusPresets->settings();
    display.focusShown = !settings.applicationPresets.isEmpty() || settings.guardOn();
    const FocusedApplication application = focusPresets->focused();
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

// --- Mapping view --------------------------------------------------------------------------

void MainWindow::updateVirtualKeyboardMappingView()
{
    showMapping();
    updateControlSwitchLEDS2();
}

void MainWindow::on_radioButton_control_toggled(bool checked)
{
    // The USB channel group is never offered (no selector, no entries): control module rows only.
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
    const MappingInUse::Scope scope(mappingInUse);
    ReportPump reports(console);
    Dialog editor(this, databaseindex, database, &currentPlugin, pluginSelected);
    reports.showModalAndStop(editor);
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
    const MappingInUse::Scope scope(mappingInUse);
    auto* learn = new learner(this, console, database, &currentPlugin, functionName);
    // Every switch LED blinks while the learner waits.
    activeLearner = learn;
    focusPresets->setLearnerActive(true);
    learn->writeLeds();
    const int result = learn->exec();
    activeLearner = nullptr;
    focusPresets->setLearnerActive(false);
    if (result != QDialog::Accepted) {
        // Rewrites every switch LED from the mapping, ending the blinking; the unsaved mark stays.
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
    focusPresets->setSettings(settings.focus);
    if (ui != nullptr)
        ui->actionAuto_Connect->setChecked(autoConnect);
}

void MainWindow::writeApplicationSettings()
{
    const Expected<void> written = ApplicationSettings{preset->LoadPresetAtStartup(), preset->StartupPreset(),
                                                       preset->PresetDir(), autoConnect, focusPresets->settings()}
                                       .write();
    if (written)
        return;
    qWarning().noquote() << written.error();
    // Once: the settings are written at every close of the window.
    if (!settingsProblemReported) {
        settingsProblemReported = true;
        reporter->reportProblem(written.error());
    }
}

void MainWindow::open_settings_dialog()
{
    const MappingInUse::Scope scope(mappingInUse);
    ReportPump reports(console);
    SettingsDialog dialog(this, preset);
    dialog.setFocusSettings(focusPresets->settings(), focusPresets->watcher());
    reports.showModalAndStop(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    applyKeyboardLayout(*keyInjector, dialog.keyboardLayout());
    focusPresets->setSettings(dialog.focusSettings());
    // Written at once: a list of presets typed in is work that a crash must not lose.
    writeApplicationSettings();
}

void MainWindow::showAbout()
{
    ReportPump reports(console);
    AboutDialog about(nullptr);
    reports.showModalAndStop(about);
    about.exec();
}
