// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/console/consolewatcher.h"
#include "core/console/kaldenocommunication.h"
#include "core/focus/focusrules.h"
#include "core/mapping/controlsources.h"
#include "gui/ckaldenoplugin.h"
#include "gui/cpreset.h"
#include "gui/trayhost.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>

#include <array>
#include <memory>
#include <optional>

class Autostart;
class CDatabase;
class ConsoleFeedback;
class ConsoleReconnector;
class DesktopIntegration;
class FocusWatcher;
class KeyInjector;
class learner;
class QCloseEvent;
class QLabel;
class QPushButton;
class QTimer;

namespace Ui {
class MainWindow;
}

// The application's spine: owns the console link, the mapping database, the preset manager,
// the plugin reader, the tray icon and the keyboard backend, and wires them together. It
// lives hidden in the tray; closing the window only hides it, and only Exit ends the program.
// On a desktop without a tray it lives in its window instead, which closing then minimises.
// Its form is built when the window is first shown; until then the link, the keys and the LEDs
// run without it, and the form shows where they stand once built.
class MainWindow : public QMainWindow
{
    Q_OBJECT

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

    // Brings the window to the front: shown, no longer minimised, raised and active.
    void showWindow();
    // Opens `filename` as asked from outside (a second start, a file manager): shows the window,
    // asks about unsaved changes as Exit does, then reads the file as Open does. While a dialog
    // that works on the mapping (editor, quick learn, settings), a start-up box or another such
    // open is running, the file waits for it to close: the dialog's OK would write over it.
    void openPresetFile(const QString& filename);
    // The session is about to end (the session manager's save request): writes the settings now,
    // and lets the session close the window instead of hiding it, which would cancel the logout.
    // Only the closing that follows at once: a logout that is cancelled leaves the window as it was.
    void prepareForSessionEnd();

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

public:
    // For tests and the end-to-end harness: the objects the window owns.
    kaldenocommunication* consoleLink() const { return console; }
    CDatabase* mappingDatabase() const { return database; }
    CPreset* presetManager() const { return preset; }
    QSystemTrayIcon* systemTrayIcon() const;
    FocusWatcher* focusWatcher() const { return focus; }
    const FocusSettings& focusSettings() const { return focusRules.settings(); }

private:
    // Counts a dialog or box that a preset opened from outside must wait for, while it lives.
    class OutsideOpenBlocker
    {
    public:
        explicit OutsideOpenBlocker(MainWindow* window);
        ~OutsideOpenBlocker();
        OutsideOpenBlocker(const OutsideOpenBlocker&) = delete;
        OutsideOpenBlocker& operator=(const OutsideOpenBlocker&) = delete;

    private:
        MainWindow* window;
    };

    void openPendingPresetFiles();
    // The boxes of what went wrong while the window was built (invalid plugins, the start-up
    // preset, Auto Connect without a console), shown once the program runs: the console types,
    // the tray answers and requests from outside are taken while they wait for their OK.
    void reportStartUpProblems();
    // In the status line and as a tray message: seen also where nobody opens the window.
    void reportProblem(const QString& message);
    // START: opens the link and runs the start sequence. False when no console could be opened;
    // the console is then waited for, and the caller tells the user.
    bool startConsole();
    void openEditor(int databaseindex);
    // Fills the mapping view from the database, as the display says (pressed or released).
    void showMapping();
    QPushButton* usbButton(int sourceNumber) const;
    void setUsbButtonActive(int sourceNumber, bool active);
    // Brings the USB channel buttons' pictures up to the display, those that changed only.
    void showUsbButtons();
    // Asks for the next displayed frame (showFrame()), once however many changes come before it.
    void scheduleFrame();
    // One displayed frame: the USB channel buttons and the receive LED brought up to the display.
    void showFrame();
    void usbControlEvent(int n, ControlSources::UsbControl kind, bool pressed);
    void resetUsbButtons();
    // Asks, when the mapping has unsaved changes, whether to save them first (a box titled `title`);
    // true when the caller may go on: nothing to save, No, or Yes and saved.
    bool changesSettled(const QString& title);
    void closeApplication();
    // Builds the form, once, and brings it up to the display.
    void buildForm();
    // The START/STOP button's text and the plug picture.
    void showLinkRunning(bool running);
    void showConnectionText(const QString& text);
    void showStatusMessage(const QString& message);
    // What START does once the link is open, and what a reconnection does too: ask for the
    // firmware version, show the link running, write the LEDs, ask for the full switch state.
    void runStartSequence();
    void consoleReconnected();
    void endRun();
    void setStartWithSession(bool enabled);
    void trayAvailabilityChanged(bool available);
    void showCommunicationError();
    void showKeyboardProblem(const QString& message);
    // The focus moved: lets go of held keys and switches the preset as the focus rules say.
    void applicationFocusChanged(const FocusedApplication& application);
    void applyFocusSettings(const FocusSettings& settings);
    // A console event's keys were not typed: the status line, the tray now and then, and the
    // switch's LED blinking for a moment.
    void holdBack(int databaseindex, const FocusRules::Verdict& verdict);
    // The user chose the mapping (Open, Reset): it is the one to come back to.
    void userChoseMapping();
    // The focused application and the preset in effect, in the window and the tray tooltip.
    void showFocus();

    // What the window shows, whether its form exists or not. Every change goes here first; the
    // form, once built, is brought up to it at once, except the USB channel buttons and the
    // receive LED going dark, which console reports change: they follow at most once per
    // displayed frame.
    struct Display
    {
        bool linkRunning = false;
        QString connectionText; // empty: the form's own text
        QString statusMessage;
        bool receiving = false; // the receive LED
        bool nonStopShown = false;
        // Lit USB channel buttons, by source number.
        std::array<bool, ControlSources::kSourceCount + 1> usbActive{};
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
    // The USB channel buttons as their pictures show them, and the frame that brings them (and
    // the receive LED) up to the display.
    std::array<bool, ControlSources::kSourceCount + 1> usbShown{};
    QTimer* frameTimer = nullptr;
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
    // Console events to keystrokes, mapping to switch LED colours; holds the keyboard backend.
    ConsoleFeedback* feedback = nullptr;
    // Opens the link again when the console comes back after it went away.
    ConsoleReconnector* reconnector = nullptr;
    // Adds or removes the entry that starts Keyweave at login.
    std::unique_ptr<Autostart> autostart;
    // Connect to the console at start-up (the Auto Connect menu entry, a setting).
    bool autoConnect = false;
    bool closingRequested = false;
    bool sessionEnding = false;
    // What reading the start-up preset found, until it has been reported.
    std::optional<CPreset::QuietRead> startupPresetRead;
    // Auto Connect found no console at start; the box says so once the program runs.
    bool autoConnectFailed = false;
    // Dialogs and boxes open that an outside open waits for, and the files waiting.
    int outsideOpenBlockers = 0;
    QStringList pendingPresetFiles;
    // Quick learn, while it runs: it shows its own LEDs on the console.
    learner* activeLearner = nullptr;
    bool settingsProblemReported = false;
    // Which application has the focus, and what follows from it.
    FocusWatcher* focus = nullptr;
    FocusRules focusRules;
    // The mapping that was in effect before the first automatic switch.
    std::optional<CPreset::Snapshot> rememberedMapping;
    // For the pace of the guard's tray messages.
    QElapsedTimer clock;
    // Counts the held-back blinks of each switch LED: only the last one puts the colour back.
    std::array<int, ControlSources::kSwitchCount + 1> heldBackBlinks{};
    // Counts the preset files read or written, to see whether a dialog read one.
    int presetAnnouncements = 0;
    // A preset switch waits for the dialog that works on the mapping to close.
    bool focusSwitchWaiting = false;
    // The settings are written and the held keys let go once, however many ways of ending arrive.
    bool runEnded = false;
};
