// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/console/consolewatcher.h"
#include "core/console/kaldenocommunication.h"
#include "core/focus/focuswatcher.h"
#include "core/mapping/controlsources.h"
#include "gui/ckaldenoplugin.h"
#include "gui/cpreset.h"
#include "gui/trayhost.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QString>
#include <QSystemTrayIcon>

#include <memory>

class Autostart;
class CDatabase;
class ConsoleConnection;
class ConsoleFeedback;
class ConsoleReconnector;
class ConsoleView;
class DesktopIntegration;
class FocusPresets;
class KeyInjector;
class MappingInUse;
class PresetOpener;
class RunEnd;
class StartUpReport;
class StatusReporter;
class learner;
class QCloseEvent;
class QTimer;

namespace Ui {
class MainWindow;
}

// The application's spine: owns the console link, the mapping database, the preset manager,
// the plugin reader, the tray icon and the keyboard backend, and wires them together. It
// lives hidden in the tray; closing the window only hides it, and only Exit ends the program.
// On a desktop without a tray it lives in its window instead, which closing then minimises.
// Its form is built when the window is first shown; until then the link, the keys and the LEDs
// run without it, and the form shows where they stand once built. What is not the window's own
// work is done by the helpers it owns: ConsoleConnection, ConsoleView, FocusPresets, PresetOpener,
// StatusReporter, StartUpReport and RunEnd.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    explicit MainWindow(QWidget* parent = nullptr);
    // Uses `injector` for keystroke output instead of the backend the platform offers, and
    // `watcher` (when given) to hear of the console's arrival instead of the system's notifications,
    // and `trayHost` (when given) to learn whether there is a tray instead of asking Qt, and
    // `focusWatcher` (when given) to hear which application has the focus instead of the desktop.
    MainWindow(QWidget* parent, std::unique_ptr<KeyInjector> injector,
               std::unique_ptr<ConsoleWatcher> watcher = nullptr, std::unique_ptr<TrayHost> trayHost = nullptr,
               std::unique_ptr<FocusWatcher> focusWatcher = nullptr);
    ~MainWindow() override;

    void setVisible(bool visible) override;

    // Brings the window to the front: shown, no longer minimised, raised and active.
    void showWindow();
    // Opens `filename` as asked from outside (a second start, a file manager): shows the window,
    // asks about unsaved changes as Exit does, then reads the file as Open does. While a dialog
    // that works on the mapping (editor, quick learn, settings), a start-up box or another such
    // open is running, the file waits for it to close: the dialog's OK would write over it.
    void openPresetFile(const QString& filename);

    // For tests and the end-to-end harness: the objects the window owns.
    kaldenocommunication* consoleLink() const { return console; }
    CDatabase* mappingDatabase() const { return database; }
    CPreset* presetManager() const { return preset; }
    QSystemTrayIcon* systemTrayIcon() const;

signals:
    // Exit was confirmed and the window has closed: the program should end now. The tray keeps
    // the program alive otherwise (it does not quit when its last window closes).
    void applicationEnding();

protected:
    void closeEvent(QCloseEvent* event) override;

public slots:
    void exitProgram();
    void actionReset();
    void on_pushButton_clicked();
    void usb_status_slot(int status);
    void systray_activated(QSystemTrayIcon::ActivationReason reason);
    void systray_click();
    void changeWindowTitle(QString filename);

    // Console events and LED feedback.
    void kaldeno_switch_pressed(int n);
    void kaldeno_switch_released(int n);
    void kaldeno_encoder_increment();
    void kaldeno_encoder_decrement();
    void kaldeno_led_event(led_st* led);
    void kaldeno_led_blink_event(led_blink_st* led);
    void kaldeno_cue_pressed(int n);
    void kaldeno_cue_released(int n);
    void kaldeno_on_pressed(int n);
    void kaldeno_on_released(int n);
    void kaldeno_faderstart_pressed(int n);
    void kaldeno_faderstart_released(int n);
    void usb_controls_image_update(unsigned char* state);
    void kaldeno_nonstop_pressed();
    void kaldeno_nonstop_released();
    void kaldeno_rx_led_on(int nPackets);
    void kaldeno_rx_led_off();
    void kaldeno_firmware_response(firmware_version_response_st* version);
    void nonstoptimer_handler();
    void updateControlSwitchLEDS();
    void updateControlSwitchLEDS2();

    // Keystroke output.
    void keystroke_source_pressed(int databaseindex);
    void keystroke_source_released(int databaseindex);

    // Mapping view.
    void updateVirtualKeyboardMappingView();
    void on_radioButton_control_toggled(bool checked);
    void on_radioButton_pressed_toggled(bool checked);

    // Plugin selection and quick learn.
    void on_comboBox_plugin_currentIndexChanged(int index);
    void on_pushButton_learn_clicked();

    // Settings and About.
    void open_settings_dialog();
    void writeApplicationSettings();
    void readApplicationSettings();
    void showAbout();

    // The switch buttons on the console picture open the editor at their source.
    void on_pushButton_control_1_clicked() { openEditor(ControlSources::databaseIndex(1)); }
    void on_pushButton_control_2_clicked() { openEditor(ControlSources::databaseIndex(2)); }
    void on_pushButton_control_3_clicked() { openEditor(ControlSources::databaseIndex(3)); }
    void on_pushButton_control_4_clicked() { openEditor(ControlSources::databaseIndex(4)); }
    void on_pushButton_control_5_clicked() { openEditor(ControlSources::databaseIndex(5)); }
    void on_pushButton_control_6_clicked() { openEditor(ControlSources::databaseIndex(6)); }
    void on_pushButton_control_7_clicked() { openEditor(ControlSources::databaseIndex(7)); }
    void on_pushButton_control_8_clicked() { openEditor(ControlSources::databaseIndex(8)); }
    void on_pushButton_control_9_clicked() { openEditor(ControlSources::databaseIndex(9)); }
    void on_pushButton_control_10_clicked() { openEditor(ControlSources::databaseIndex(10)); }
    void on_pushButton_control_11_clicked() { openEditor(ControlSources::databaseIndex(11)); }
    void on_pushButton_control_12_clicked() { openEditor(ControlSources::databaseIndex(12)); }
    void on_pushButton_control_13_clicked() { openEditor(ControlSources::databaseIndex(13)); }
    void on_pushButton_control_14_clicked() { openEditor(ControlSources::databaseIndex(14)); }
    void on_pushButton_control_15_clicked() { openEditor(ControlSources::databaseIndex(15)); }
    void on_pushButton_control_16_clicked() { openEditor(ControlSources::databaseIndex(16)); }
    void on_pushButton_control_17_clicked() { openEditor(ControlSources::databaseIndex(17)); }
    void on_pushButton_control_18_clicked() { openEditor(ControlSources::databaseIndex(18)); }
    void on_pushButton_control_19_clicked() { openEditor(ControlSources::databaseIndex(19)); }
    void on_pushButton_control_20_clicked() { openEditor(ControlSources::databaseIndex(20)); }
    void on_pushButton_control_21_clicked() { openEditor(ControlSources::databaseIndex(21)); }
    void on_pushButton_control_22_clicked() { openEditor(ControlSources::databaseIndex(22)); }
    void on_pushButton_control_23_clicked() { openEditor(ControlSources::databaseIndex(23)); }
    void on_pushButton_control_24_clicked() { openEditor(ControlSources::databaseIndex(24)); }

private:
    void openEditor(int databaseindex);
    // Fills the mapping view from the database, as the display says (pressed or released).
    void showMapping();
    void usbControlEvent(int n, ControlSources::UsbControl kind, bool pressed);
    void closeApplication();
    // Builds the form, once, and brings it up to the display.
    void buildForm();
    void setStartWithSession(bool enabled);
    void trayAvailabilityChanged(bool available);
    // The user chose the mapping (Open, Reset): it is the one to come back to.
    void userChoseMapping();
    // The focused application and the preset in effect, in the window and the tray tooltip.
    void showFocus();

    // What the window shows, whether its form exists or not. Every change goes here first; the
    // form, once built, is brought up to it at once. What it shows of the console is
    // ConsoleView's.
    struct Display
    {
        bool showPressed = true; // the mapping view shows the pressed actions, else the released
        int pluginIndex = 0;     // the choice of comboBox_plugin: 0 none, n the n-th plugin
        // Only while application presets or the guard are set up.
        bool focusShown = false;
        QString focusedApplication;
        QString activePreset;
    };

    // Built when the window is first shown.
    Ui::MainWindow* ui = nullptr;
    Display display;
    ConsoleView* consoleView = nullptr;
    kaldenocommunication* console = nullptr;
    CDatabase* database = nullptr;
    CPreset* preset = nullptr;
    CKaldenoPlugin* plugin = nullptr;
    // The plugin chosen in comboBox_plugin: its file and parsed document.
    PluginFile currentPlugin;
    QTimer* rxLedTimer = nullptr;
    QTimer* nonStopTimer = nullptr;
    // The tray icon, its menu and messages.
    DesktopIntegration* desktop = nullptr;
    // Console events to keystrokes, mapping to switch LED colours; owns the keyboard backend.
    ConsoleFeedback* feedback = nullptr;
    // The backend `feedback` types through, for the keyboard layout the Settings dialog chooses.
    KeyInjector* keyInjector = nullptr;
    // Opens the link again when the console comes back after it went away.
    ConsoleReconnector* reconnector = nullptr;
    // START and STOP, and the console taken back when it comes again.
    ConsoleConnection* connection = nullptr;
    // The dialogs and boxes open that work on the mapping, which changes from elsewhere wait for.
    MappingInUse* mappingInUse = nullptr;
    PresetOpener* presetOpener = nullptr;
    // Which application has the focus, and what follows from it for the mapping and the keys.
    FocusPresets* focusPresets = nullptr;
    RunEnd* runEnd = nullptr;
    // The status line, tray messages and the boxes of a console or keyboard that cannot be used.
    StatusReporter* reporter = nullptr;
    StartUpReport* startUpReport = nullptr;
    // Adds or removes the entry that starts Keyweave at login.
    std::unique_ptr<Autostart> autostart;
    // Connect to the console at start-up (the Auto Connect menu entry, a setting).
    bool autoConnect = false;
    bool closingRequested = false;
    // Quick learn, while it runs: it shows its own LEDs on the console.
    learner* activeLearner = nullptr;
    bool settingsProblemReported = false;
    // buildForm() is running: a report slot that shows the window must not build a second form.
    bool buildingForm = false;
    // Counts the preset files read or written, to see whether a dialog read one.
    int presetAnnouncements = 0;
};
