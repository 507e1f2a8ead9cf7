// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's life cycle: start-up in the tray, START/STOP and unplug, hide on close,
// Exit and Reset with their questions, settings and the window title.

#include "core/console/consolereconnector.h"
#include "core/mapping/cdatabase.h"
#include "fakeconsolewatcher.h"
#include "fakehidapi.h"
#include "faketrayhost.h"
#include "gui/application.h"
#include "gui/cpreset.h"
#include "gui/mainwindow.h"
#include "gui/runend.h"
#include "gui/widgets/keyweaveresources.h"
#include "gui/widgets/qled.h"
#include "modaldialogs.h"
#include "pluginfixtures.h"
#include "presetbytes.h"
#include "recordingkeyinjector.h"
#include "windowfixture.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The reports here are compared whole, byte for byte, with what FakeHidApi records as written to
// the console.
const QByteArray kAllLedsOff = QByteArray::fromHex("00 04 02 ff 00 00 00 00 00");
// The first report of the start sequence, written as soon as the link opens.
const QByteArray kFirmwareRequest = QByteArray::fromHex("00 02 41 00 00 00 00 00 00");
// The last report of the start sequence; a test finding it among the written reports knows the
// whole sequence ran.
const QByteArray kSwitchStateRequest = QByteArray::fromHex("00 02 45 00 00 00 00 00 00");

using Fixture = WindowFixture;

// Gives an empty array for a file that cannot be opened, so a file that never existed reads the
// same before and after an action that must not write it.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Clears first, so only the given keys exist; init passes an empty map to wipe what the previous
// test stored. sync writes them out before the window, with its own QSettings, reads them.
void writeSettings(const QVariantMap& values)
{
    QSettings settings;
    settings.clear();
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(it.key(), it.value());
    settings.sync();
}

} // namespace

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsHiddenInTheTray();
    void formComesWithTheFirstShow_data();
    void formComesWithTheFirstShow();
    void pluginSelector();
    void startWithConsole();
    void startWithoutConsole();
    void stopAndUnplug_data();
    void stopAndUnplug();
    void closeHidesAndKeysStillFlow();
    void consoleGoneAndBack();
    void userStopIsNotUndone();
    void autoConnectWaitsForAbsentConsole();
    void trayActivation_data();
    void trayActivation();
    void exitProgram_data();
    void exitProgram();
    void resetConfiguration_data();
    void resetConfiguration();
    void settingsRoundTrip();
    void startupPresetAndAutoConnect();
    void windowTitleFromPreset();
    void keyboardProblemShownOnce();
    void switchButtonOpensEditor();
    void learnButtonBlinksAndRefreshes();
    void withoutTrayTheWindowIsTheWayIn();
    void showingBringsTheWindowToTheFront();
    void openPresetFromOutside_data();
    void openPresetFromOutside();
    void endingBySignalOrSessionWritesTheSettings();
    void startWithTheDesktopSession();
    void everySlotBeforeTheFirstShow();

private:
    QTemporaryDir workDir;
};

// The identity is set before any QSettings is made, since the settings file's name checked in
// settingsRoundTrip comes from it.
void tst_MainWindow::initTestCase()
{
    keyweaveInitResources();
    Application::setIdentity();
    QVERIFY(workDir.isValid());
    // No "plugins" folder here unless a test makes one.
    QVERIFY(QDir::setCurrent(workDir.path()));
}

// Each test starts with no console attached and no reports or calls recorded, so counts such as
// `calls().open` begin at zero.
void tst_MainWindow::init()
{
    FakeHidApi::reset();
    writeSettings({});
}

// Answers a failed test left unused would otherwise answer a dialog of the next test; the plugins
// folder goes because the window reads it when it is built.
void tst_MainWindow::cleanup()
{
    ModalDialogs::cancelPending();
    QDir(workDir.path() + QStringLiteral("/plugins")).removeRecursively();
}

// Settings were just cleared: this is the first run, with no preset, no auto-connect and no
// console.
void tst_MainWindow::startsHiddenInTheTray()
{
    Fixture f;
    QVERIFY(!f.window->isVisible());
    // A window that stays in the tray has no form yet: nothing of it is laid out or measured.
    QVERIFY(!f.formBuilt());
    QVERIFY(f.window->findChildren<QLabel*>().isEmpty());
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Novalt Keyweave"));
    QVERIFY(f.window->systemTrayIcon()->isVisible());
    QCOMPARE(f.window->systemTrayIcon()->toolTip(), QStringLiteral("Novalt KWR"));
    QVERIFY(sameIcon(f.window->systemTrayIcon()->icon(), QStringLiteral(":/resources/png/kaldeno_offline.png")));
    // The tray menu holds Exit and nothing else.
    QCOMPARE(f.window->systemTrayIcon()->contextMenu()->actions().size(), 1);
    QCOMPARE(f.window->systemTrayIcon()->contextMenu()->actions().first()->text(), QStringLiteral("Exit"));

    // First run: nothing loaded, no auto-connect, link closed.
    QVERIFY(!f.child<QAction>("actionAuto_Connect")->isChecked());
    QVERIFY(!f.window->consoleLink()->isOpen());
    // Without auto-connect the window never tries to open the device at start.
    QCOMPARE(FakeHidApi::calls().open, 0);
    QVERIFY(!f.window->mappingDatabase()->isModified());
    QCOMPARE(f.buttonText(), QStringLiteral("START"));
    QCOMPARE(f.child<QLabel>("label_subtitle")->text(), QStringLiteral("Keyweave V1.4"));
    QVERIFY(f.child<QLabel>("label_nonstop")->isHidden());
    QVERIFY(f.child<QGroupBox>("groupBox_5")->isHidden());
    QVERIFY(f.child<QGroupBox>("groupBox_6")->isHidden());
    QCOMPARE(f.window->size(), QSize(1024, 585));
    // Equal minimum and maximum sizes make the window fixed at 1024 by 585.
    QCOMPARE(f.window->minimumSize(), f.window->maximumSize());
    const QString windowIcon = QStringLiteral(":/resources/ico/KaldenoKeyboardIcon256x256.ico");
    QVERIFY(!f.window->windowIcon().isNull());
    // Comparing available sizes with those of the icon file checks that every size the file holds
    // reaches the window icon.
    QCOMPARE(f.window->windowIcon().availableSizes(), QIcon(windowIcon).availableSizes());
    QVERIFY(sameIcon(f.window->windowIcon(), windowIcon));

    // No plugins folder: only "- none -", disabled, learn group off.
    auto* combo = f.child<QComboBox>("comboBox_plugin");
    // With no plugins folder only the placeholder entry exists and the selector is disabled.
    QCOMPARE(combo->count(), 1);
    QCOMPARE(combo->itemText(0), QStringLiteral("- none -"));
    QVERIFY(!combo->isEnabled());
    QVERIFY(!f.child<QGroupBox>("groupBox_learn")->isEnabled());
}

void tst_MainWindow::formComesWithTheFirstShow_data()
{
    QTest::addColumn<bool>("linkStarted");
    QTest::newRow("idle") << false;
    QTest::newRow("link started, firmware known and a USB button lit while hidden") << true;
}

// The form, its style sheets that name pictures and the background come with the window's first
// show, and the form then shows what happened while the window was hidden; a style sheet the
// program set meanwhile is kept.
void tst_MainWindow::formComesWithTheFirstShow()
{
    // Both rows load a preset at start; the second also feeds console events to the hidden window
    // so the first show must replay them.
    QFETCH(bool, linkStarted);
    FakeHidApi::setConsoleAttached(linkStarted);
    const QString path = workDir.path() + QStringLiteral("/preset.kwp");
    {
        CDatabase db(nullptr);
        CPreset preset(nullptr, &db);
        db.setPressedKey1(26, 0); // switch 1 pressed → F1
        // The preset is written by a separate database and preset object, so the window reads it
        // from the file at start like any saved preset.
        QVERIFY(preset.savePreset(path));
    }
    writeSettings({{QStringLiteral("LoadPresetAtStartup"), true}, {QStringLiteral("StartupPreset"), path}});
    Fixture f;
    if (linkStarted) {
        f.window->on_pushButton_clicked(); // START
        QVERIFY(f.window->consoleLink()->isOpen());
        f.window->kaldeno_cue_pressed(36); // CUE of USB channel 3
        firmware_version_response_st version{};
        version.major = 3;
        version.minor = 7;
        // Passed straight to the slot; the form built later must show major 3 and minor 7 as
        // "v3.7".
        f.window->kaldeno_firmware_response(&version);
    }
    // Before the first show there is no form and the window's own style sheet, which names the
    // background picture, is still empty.
    QVERIFY(!f.formBuilt());
    QVERIFY(f.window->styleSheet().isEmpty());

    // showWindow builds the form, then fills it from the state the window kept while hidden.
    f.window->showWindow();
    QVERIFY(f.formBuilt());
    QCOMPARE(f.window->windowTitle(), QStringLiteral("preset.kwp - Novalt Keyweave"));
    QCOMPARE(f.child<QLabel>("label_keystroke_1")->text(), QStringLiteral("F1"));
    QCOMPARE(f.buttonText(), linkStarted ? QStringLiteral("STOP") : QStringLiteral("START"));
    QCOMPARE(f.connectText(), linkStarted ? QStringLiteral("NOVALT firmware v3.7") : QStringLiteral("Disconnected"));
    QVERIFY(f.statusText().isEmpty());

    const QString usbButton = QStringLiteral("background-image: url(:/resources/png/Switches/no_effect/31x31/"
                                             "image001.png);\nbackground-color: rgb(0, 75, 132);");
    const QString litUsbButton = QStringLiteral("background-image: url(:/resources/png/Switches/no_effect/31x31/"
                                                "image006a.png); background-color: rgb(0, 75, 132);");
    // The plug picture depends on whether the link was started before the show.
    const QString plug = linkStarted ? QStringLiteral("image: url(:/resources/png/image004.png);")
                                     : QStringLiteral("image: url(:/resources/png/image002.png);");
    QCOMPARE(f.window->styleSheet(),
             QStringLiteral("MainWindow {background-image: url(:/resources/png/EmptyBackground.png);}"));
    QCOMPARE(f.child<QLabel>("label")->styleSheet(),
             QStringLiteral("image: url(:/resources/png/Kaldeno_knob_numbers.jpg);\n"));
    QCOMPARE(f.child<QLabel>("label_2")->styleSheet(), QStringLiteral("image: url(:/resources/png/logo.png);"));
    QCOMPARE(f.child<QLabel>("label_connectpic")->styleSheet(), plug);
    QCOMPARE(f.child<QPushButton>("pushButton_cue_1")->styleSheet(), usbButton);
    QCOMPARE(f.child<QPushButton>("pushButton_on_4")->styleSheet(), usbButton);
    // Only channel 3's CUE was pressed, so only that button shows the lit picture; the others keep
    // the form's.
    QCOMPARE(f.child<QPushButton>("pushButton_cue_3")->styleSheet(), linkStarted ? litUsbButton : usbButton);
    QCOMPARE(f.child<QPushButton>("pushButton_faderstart_2")->styleSheet(),
             QStringLiteral("background-image: url(:/resources/png/faderstart_klein_6.png);\n"
                            "background-color: rgb(0,75,132);"));
    // The window's style sheet leaves the form's fonts alone: the bold of the mapping view's group
    // reaches its rows.
    QVERIFY(f.child<QLabel>("label_keymap_1")->font().bold());
    QVERIFY(f.child<QLabel>("label_subtitle")->font().bold());
    // Style sheets without pictures are the form's from the start.
    QCOMPARE(f.child<QLabel>("label_nonstop")->styleSheet(), QStringLiteral("color: rgb(232, 0, 0);"));

    // What the program sets after the first show is not undone by showing the window again. The
    // unlit picture is the form's own: the form and the window share it.
    f.window->kaldeno_cue_released(36);
    // Waits for frameTimer to stop after the release, so whatever it still had to apply has run
    // before the window is hidden.
    QTRY_VERIFY(!f.window->findChild<QTimer*>(QStringLiteral("frameTimer"))->isActive());
    f.window->hide();
    f.window->showWindow();
    // A second show must not bring back the lit picture the first show applied.
    QCOMPARE(f.child<QPushButton>("pushButton_cue_3")->styleSheet(), usbButton);
}

void tst_MainWindow::pluginSelector()
{
    // The plugin file exists before the Fixture because the window reads the plugins folder when
    // it is built.
    QVERIFY(QDir(workDir.path()).mkpath(QStringLiteral("plugins")));
    QVERIFY(PluginFixtures::writeFile(workDir.path() + QStringLiteral("/plugins/studio.xml"),
                                      PluginFixtures::studioPlayer()));

    Fixture f;
    auto* combo = f.child<QComboBox>("comboBox_plugin");
    QVERIFY(combo->isEnabled());
    // The placeholder plus the one file: two entries, and the selector is enabled.
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(1), QStringLiteral("studio.xml"));

    // Picking the file fills the name fields and the learn list and enables the learn group.
    combo->setCurrentIndex(1);
    QCOMPARE(f.child<QLineEdit>("lineEdit_name")->text(), QStringLiteral("Studio Player"));
    QCOMPARE(f.child<QLineEdit>("lineEdit_vendor")->text(), QStringLiteral("Example Radio Software"));
    QCOMPARE(f.child<QLineEdit>("lineEdit_version")->text(), QStringLiteral("2.0"));
    QCOMPARE(f.child<QLineEdit>("lineEdit_nfunctions")->text(), QStringLiteral("3"));
    auto* learn = f.child<QComboBox>("comboBox_learn");
    QCOMPARE(learn->count(), 3);
    QCOMPARE(learn->itemText(1), QStringLiteral("Stop"));
    QVERIFY(f.child<QGroupBox>("groupBox_learn")->isEnabled());

    // Back to the placeholder clears every field, empties the learn list and disables the group.
    combo->setCurrentIndex(0);
    QVERIFY(f.child<QLineEdit>("lineEdit_name")->text().isEmpty());
    QVERIFY(f.child<QLineEdit>("lineEdit_nfunctions")->text().isEmpty());
    QCOMPARE(learn->count(), 0);
    QVERIFY(!f.child<QGroupBox>("groupBox_learn")->isEnabled());
}

void tst_MainWindow::startWithConsole()
{
    FakeHidApi::setConsoleAttached(true);
    Fixture f;
    f.window->mappingDatabase()->setPressedKey1(3, 0); // switch 1 pressed → colour 2
    // Only the reports START writes are compared below.
    FakeHidApi::clearWrittenReports();

    f.child<QPushButton>("pushButton")->click();
    QVERIFY(f.window->consoleLink()->isOpen());
    QCOMPARE(f.buttonText(), QStringLiteral("STOP"));
    QVERIFY(sameIcon(f.window->systemTrayIcon()->icon(), QStringLiteral(":/resources/png/kaldeno_online.png")));
    QVERIFY(f.child<QLabel>("label_connectpic")->styleSheet().contains(QLatin1String("image004.png")));
    // Firmware request, the LEDs of the mapping, then the full switch state request.
    const QVector<QByteArray> expected = {kFirmwareRequest, kAllLedsOff,
                                          QByteArray::fromHex("00 08 04 02 00 00 00 00 00"), kSwitchStateRequest};
    // A QVector compare, so the order of the four reports is checked as well as their bytes.
    QCOMPARE(FakeHidApi::writtenReports(), expected);

    // The firmware reply is shown.
    FakeHidApi::queueInputReport({0x08, 0x81, 2, 7, 0, 0, 0, 0});
    QTRY_COMPARE(f.connectText(), QStringLiteral("NOVALT firmware v2.7"));
}

void tst_MainWindow::startWithoutConsole()
{
    // init left no console attached, so START fails with a message box and nothing is written to
    // the device.
    Fixture f;
    const auto box = ModalDialogs::answerMessageBox(QMessageBox::Ok);
    f.child<QPushButton>("pushButton")->click();
    QVERIFY(box->answered);
    QCOMPARE(box->title, QStringLiteral("Communication error"));
    QVERIFY(!f.window->consoleLink()->isOpen());
    QCOMPARE(f.buttonText(), QStringLiteral("START"));
    QCOMPARE(f.connectText(), QStringLiteral("Disconnected"));
    QVERIFY(sameIcon(f.window->systemTrayIcon()->icon(), QStringLiteral(":/resources/png/kaldeno_offline.png")));
    QVERIFY(FakeHidApi::writtenReports().isEmpty());
}

void tst_MainWindow::stopAndUnplug_data()
{
    QTest::addColumn<bool>("unplug");
    QTest::newRow("STOP button") << false;
    QTest::newRow("console unplugged") << true;
}

void tst_MainWindow::stopAndUnplug()
{
    // Both ways the link goes down must leave the window in the same state.
    QFETCH(bool, unplug);
    FakeHidApi::setConsoleAttached(true);
    Fixture f;
    f.child<QPushButton>("pushButton")->click();
    QVERIFY(f.window->consoleLink()->isOpen());
    // Non-stop active and a USB button lit before the link goes down.
    FakeHidApi::queueInputReport({0x08, 0x85, 0, 0, 0, 0x02, 0x04, 0});
    QTRY_VERIFY(f.child<QPushButton>("pushButton_cue_1")->styleSheet().contains(QLatin1String("image006a.png")));
    // Cleared so that the first report written after the link goes down can be checked.
    FakeHidApi::clearWrittenReports();

    if (unplug) {
        FakeHidApi::setConsoleAttached(false);
        // The failed read is how the window notices the console is gone; it is seen
        // asynchronously, hence QTRY.
        FakeHidApi::queueReadFailure();
        QTRY_VERIFY(!f.window->consoleLink()->isOpen());
    } else {
        f.child<QPushButton>("pushButton")->click();
    }
    QVERIFY(!f.window->consoleLink()->isOpen());
    QVERIFY(!FakeHidApi::isOpen());
    // value(0) is the first report written after the link went down: all LEDs off, in both rows.
    QCOMPARE(FakeHidApi::writtenReports().value(0), kAllLedsOff);
    QCOMPARE(f.connectText(), QStringLiteral("Disconnected"));
    QCOMPARE(f.buttonText(), QStringLiteral("START"));
    QVERIFY(f.child<QLabel>("label_connectpic")->styleSheet().contains(QLatin1String("image002.png")));
    QVERIFY(sameIcon(f.window->systemTrayIcon()->icon(), QStringLiteral(":/resources/png/kaldeno_offline.png")));
    // The USB button pictures go back later than the rest, so the check waits for them.
    QTRY_VERIFY(f.child<QPushButton>("pushButton_cue_1")->styleSheet().contains(QLatin1String("image001.png")));
    QVERIFY(f.child<QLabel>("label_nonstop")->isHidden());
    QVERIFY(!f.window->findChild<QTimer*>(QStringLiteral("nonStopTimer"))->isActive());
}

void tst_MainWindow::closeHidesAndKeysStillFlow()
{
    FakeHidApi::setConsoleAttached(true);
    Fixture f;
    CDatabase* db = f.window->mappingDatabase();
    // Switch 5 pressed types both keys, in pressed order with the second key.
    db->setPressedKey1(3, 4);  // switch 5: L_Ctrl+KEY_S
    db->setPressedKey2(69, 4); // KEY_S
    f.child<QPushButton>("pushButton")->click();

    f.window->show();
    QVERIFY(f.window->isVisible());
    // The close event is refused: the window only hides, the link and the program keep running.
    QVERIFY(f.window->close() == false); // hidden, not closed
    QVERIFY(!f.window->isVisible());

    FakeHidApi::queueInputReport({0x08, 0xC5, 0x10, 0, 0, 0, 0, 0});
    // The keys still reach the injector while the window is hidden.
    QTRY_COMPARE(f.keys->toString(), QStringLiteral("down A2 down 53 up 53 up A2"));
    QVERIFY(f.window->consoleLink()->isOpen());
}

// Unplugged while running, plugged in again: the window says it waits, then runs again with the
// whole start sequence, LEDs included, and types again.
void tst_MainWindow::consoleGoneAndBack()
{
    FakeHidApi::setConsoleAttached(true);
    Fixture f;
    f.window->mappingDatabase()->setPressedKey1(3, 0); // switch 1 pressed: L_Ctrl, LED colour 2
    f.child<QPushButton>("pushButton")->click();
    // A running link shows no status message.
    QVERIFY(f.statusText().isEmpty());

    FakeHidApi::setConsoleAttached(false);
    FakeHidApi::queueReadFailure();
    QTRY_VERIFY(!f.window->consoleLink()->isOpen());
    QCOMPARE(f.buttonText(), QStringLiteral("START"));
    QCOMPARE(f.connectText(), QStringLiteral("Disconnected"));
    QVERIFY(!f.trayOnline());
    QCOMPARE(f.statusText(), QStringLiteral("Console disconnected: waiting for it to come back"));
    // An unplanned loss makes the window watch for the console's return.
    QVERIFY(f.watcher->isWatching());

    FakeHidApi::setConsoleAttached(true);
    FakeHidApi::clearWrittenReports();
    // arrive() gives true when the window was watching; the link reopens within the call.
    QVERIFY(f.watcher->arrive());
    QVERIFY(f.window->consoleLink()->isOpen());
    const QVector<QByteArray> expected = {kFirmwareRequest, kAllLedsOff,
                                          QByteArray::fromHex("00 08 04 02 00 00 00 00 00"), kSwitchStateRequest};
    // The same reports, in the same order, as a START from the button.
    QCOMPARE(FakeHidApi::writtenReports(), expected);
    QCOMPARE(f.buttonText(), QStringLiteral("STOP"));
    QVERIFY(f.trayOnline());
    QVERIFY(f.statusText().isEmpty());
    // Watching stops once the console is back.
    QVERIFY(!f.watcher->isWatching());

    // The window must type again from reports read on the reopened link.
    FakeHidApi::queueInputReport({0x08, 0x85, 0, 0, 0, 0, 0, 0});
    FakeHidApi::queueInputReport({0x08, 0xC5, 0x01, 0, 0, 0, 0, 0});
    QTRY_COMPARE(f.keys->toString(), QStringLiteral("down A2 up A2"));
}

void tst_MainWindow::userStopIsNotUndone()
{
    FakeHidApi::setConsoleAttached(true);
    Fixture f;
    f.child<QPushButton>("pushButton")->click();
    // START, then STOP by the user.
    f.child<QPushButton>("pushButton")->click();
    QVERIFY(!f.window->consoleLink()->isOpen());
    QVERIFY(f.statusText().isEmpty());

    // A STOP by the user starts no watching, so a console arriving later reopens nothing.
    QVERIFY(!f.watcher->arrive()); // not listening at all
    // Lets any queued event run, so a reconnect posted late would still be caught.
    QTest::qWait(10);
    QVERIFY(!f.window->consoleLink()->isOpen());
    QCOMPARE(f.buttonText(), QStringLiteral("START"));
}

void tst_MainWindow::autoConnectWaitsForAbsentConsole()
{
    writeSettings({{QStringLiteral("AutoConnect"), true}});
    // Registered before the Fixture, because the box comes from the window's own start.
    const auto box = ModalDialogs::answerMessageBox(QMessageBox::Ok);
    Fixture f;
    // Shown once the program runs: the start waits for nobody.
    QTRY_VERIFY(box->answered);
    QCOMPARE(box->title, QStringLiteral("Communication error"));
    QVERIFY(!f.window->consoleLink()->isOpen());
    // After a failed auto-connect the window waits for the console, unlike a failed START by hand.
    QCOMPARE(f.statusText(), QStringLiteral("Console not found: waiting for it to be plugged in"));

    FakeHidApi::setConsoleAttached(true);
    // The console arriving opens the link with the whole start sequence, the switch state request
    // included.
    QVERIFY(f.watcher->arrive());
    QVERIFY(f.window->consoleLink()->isOpen());
    QCOMPARE(f.buttonText(), QStringLiteral("STOP"));
    QVERIFY(f.trayOnline());
    QVERIFY(FakeHidApi::writtenReports().contains(kSwitchStateRequest));
}

void tst_MainWindow::trayActivation_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("shown");
    // Of all activation reasons only a single click shows the window.
    QTest::newRow("single click") << int(QSystemTrayIcon::Trigger) << true;
    QTest::newRow("right click") << int(QSystemTrayIcon::Context) << false;
    QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << false;
    QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << false;
}

void tst_MainWindow::trayActivation()
{
    QFETCH(int, reason);
    QFETCH(bool, shown);
    Fixture f;
    // The signal is emitted directly, as the tray would on a click.
    emit f.window->systemTrayIcon()->activated(static_cast<QSystemTrayIcon::ActivationReason>(reason));
    QCOMPARE(f.window->isVisible(), shown);

    f.window->hide();
    // A click on a tray message shows the window whatever the reason row.
    emit f.window->systemTrayIcon()->messageClicked();
    QVERIFY(f.window->isVisible());

    // A right click on the icon while a message is up opens the menu and leaves the window.
    f.window->hide();
    QMenu* menu = f.window->systemTrayIcon()->contextMenu();
    menu->popup(QPoint(0, 0));
    // With the menu up, the message click is ignored and the menu stays.
    emit f.window->systemTrayIcon()->messageClicked();
    QVERIFY(!f.window->isVisible());
    QVERIFY(menu->isVisible());
    menu->hide();
}

void tst_MainWindow::exitProgram_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer");     // QMessageBox button, or 0 when no question is expected
    QTest::addColumn<QString>("saveAs"); // "" cancels the save dialog; "ok" a writable file; "bad" unwritable
    QTest::addColumn<bool>("ends");

    // Only a changed mapping asks; Cancel, a cancelled save or a failed save keep the program
    // running.
    QTest::newRow("unchanged: ends at once") << false << 0 << QString() << true;
    QTest::newRow("changed, No") << true << int(QMessageBox::No) << QString() << true;
    QTest::newRow("changed, Cancel") << true << int(QMessageBox::Cancel) << QString() << false;
    QTest::newRow("changed, Yes and saved") << true << int(QMessageBox::Yes) << QStringLiteral("ok") << true;
    QTest::newRow("changed, Yes, save cancelled") << true << int(QMessageBox::Yes) << QString() << false;
    QTest::newRow("changed, Yes, save failed") << true << int(QMessageBox::Yes) << QStringLiteral("bad") << false;
}

void tst_MainWindow::exitProgram()
{
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(QString, saveAs);
    QFETCH(bool, ends);

    Fixture f;
    f.window->show();
    if (modified) {
        f.window->mappingDatabase()->setPressedKey1(12, 0);
        f.window->mappingDatabase()->setModified(true);
    }
    // "bad" names a file in folders that do not exist, so writing it fails; "" stands for a
    // cancelled save dialog.
    const QString target = saveAs == QLatin1String("bad") ? workDir.path() + QStringLiteral("/missing/dir/x.kwp")
                           : saveAs.isEmpty()             ? QString()
                                                          : workDir.path() + QStringLiteral("/exit.kwp");
    // A file left by an earlier row would make the existence check below pass without a save.
    QFile::remove(target);
    // The prompt replaces the save dialog: it returns `target`, and an empty name counts as
    // cancelled.
    f.window->presetManager()->setFileNamePrompt(
        [target](CPreset::FileDialogKind, const QString&, const QString&) { return target; });

    ModalDialogs::ModalRecordPtr question;
    ModalDialogs::ModalRecordPtr writeError;
    // A box is registered only when that box is expected, so an unexpected one is not answered for
    // this row.
    if (answer != 0)
        question = ModalDialogs::answerMessageBox(static_cast<QMessageBox::StandardButton>(answer));
    if (saveAs == QLatin1String("bad"))
        writeError = ModalDialogs::answerMessageBox(QMessageBox::Ok);

    // applicationEnding is emitted once only when the program really ends.
    QSignalSpy ending(f.window.get(), &MainWindow::applicationEnding);
    f.window->exitProgram();

    if (question) {
        QVERIFY(question->answered);
        QCOMPARE(question->title, QStringLiteral("Close"));
        QCOMPARE(question->text, QStringLiteral("Do you want to save your changes?\n"));
        QCOMPARE(question->buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    }
    if (writeError) {
        QVERIFY(writeError->answered);
        QCOMPARE(writeError->title, QStringLiteral("Write error"));
    }
    // Ending hides the window; a refused exit leaves it shown with the changes still marked.
    QCOMPARE(f.window->isVisible(), !ends);
    QCOMPARE(ending.count(), ends ? 1 : 0);
    if (!ends)
        QVERIFY(f.window->mappingDatabase()->isModified());
    // Only "ok" leaves a written file behind.
    if (saveAs == QLatin1String("ok"))
        QVERIFY(QFile::exists(target));
}

void tst_MainWindow::resetConfiguration_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saveDialogAnswered"); // Yes only: the save dialog returns a name
    QTest::addColumn<bool>("resets");
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << false << false;
    // Yes with a cancelled save keeps the mapping: nothing is reset without the backup.
    QTest::newRow("No") << int(QMessageBox::No) << false << true;
    QTest::newRow("Yes, saved") << int(QMessageBox::Yes) << true << true;
    QTest::newRow("Yes, save cancelled") << int(QMessageBox::Yes) << false << false;
}

void tst_MainWindow::resetConfiguration()
{
    QFETCH(int, answer);
    QFETCH(bool, saveDialogAnswered);
    QFETCH(bool, resets);

    Fixture f;
    CDatabase* db = f.window->mappingDatabase();
    // Switch 8 (index 7) gets key 30 and a description, shown as "F5" in its label.
    db->setPressedKey1(30, 7);
    db->setPressedDescription(QStringLiteral("Play"), 7);
    const QString current = workDir.path() + QStringLiteral("/current.kwp");
    // Saved and opened again so the preset manager has a file name, which a reset must drop.
    QVERIFY(f.window->presetManager()->savePreset(current));
    QVERIFY(f.window->presetManager()->openPreset(current));
    const QString target = workDir.path() + QStringLiteral("/reset.kwp");
    QFile::remove(target);
    // Captured by reference: the prompt gives the backup name only in the rows where the save
    // dialog is answered.
    f.window->presetManager()->setFileNamePrompt([&](CPreset::FileDialogKind, const QString&, const QString&) {
        return saveDialogAnswered ? target : QString();
    });

    const auto question = ModalDialogs::answerMessageBox(static_cast<QMessageBox::StandardButton>(answer));
    // The question box is answered by the record registered just above.
    f.window->actionReset();
    QVERIFY(question->answered);
    QCOMPARE(question->title, QStringLiteral("Reset configuration"));
    QCOMPARE(question->text,
             QStringLiteral("This operation resets the entire configuration\nSave current configuration?"));

    QCOMPARE(db->pressedKey1(7), resets ? 0 : 30);
    QCOMPARE(db->pressedDescription(7), resets ? QString() : QStringLiteral("Play"));
    QCOMPARE(f.child<QLabel>("label_keystroke_8")->text(), resets ? QStringLiteral("-") : QStringLiteral("F5"));
    if (resets) {
        // The emptied mapping counts as changed, since it is saved nowhere.
        QVERIFY(db->isModified());
    }
    // The backup file exists exactly when the save dialog returned its name.
    QCOMPARE(QFile::exists(target), saveDialogAnswered);

    // The empty mapping is no file's: Save asks for a name and, cancelled, overwrites nothing
    // (neither the file loaded before nor the backup just saved).
    QCOMPARE(f.window->presetManager()->fileName(), resets ? QString() : current);
    QCOMPARE(f.window->windowTitle(),
             resets ? QStringLiteral("Novalt Keyweave") : QStringLiteral("current.kwp - Novalt Keyweave"));
    // A second prompt counts how often Save asks for a name and always cancels.
    int asked = 0;
    f.window->presetManager()->setFileNamePrompt([&](CPreset::FileDialogKind, const QString&, const QString&) {
        ++asked;
        return QString();
    });
    const QByteArray currentBefore = readAll(current);
    const QByteArray backupBefore = readAll(target);
    f.child<QAction>("actionSavePreset")->trigger();
    // Without a reset Save writes to current.kwp without asking, and the unchanged mapping leaves
    // its bytes as they were.
    QCOMPARE(asked, resets ? 1 : 0);
    QCOMPARE(readAll(current), currentBefore);
    QCOMPARE(readAll(target), backupBefore);
}

void tst_MainWindow::settingsRoundTrip()
{
    {
        Fixture f;
        // Each value is changed through the window, then written by closing it.
        f.window->presetManager()->setLoadPresetAtStartup(true);
        f.window->presetManager()->setStartupPreset(QStringLiteral("/nowhere/morning.kwp"));
        f.window->presetManager()->setPresetDir(QStringLiteral("/nowhere"));
        f.child<QAction>("actionAuto_Connect")->setChecked(true);
        f.window->close(); // hides, and writes the settings
    }
    {
        QSettings settings;
        QCOMPARE(settings.value(QStringLiteral("LoadPresetAtStartup")).toBool(), true);
        QCOMPARE(settings.value(QStringLiteral("StartupPreset")).toString(), QStringLiteral("/nowhere/morning.kwp"));
        QCOMPARE(settings.value(QStringLiteral("PresetDir")).toString(), QStringLiteral("/nowhere"));
        QCOMPARE(settings.value(QStringLiteral("AutoConnect")).toBool(), true);
        // Kept in the per-user store under our own organization and the application name.
        QVERIFY(settings.fileName().startsWith(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation)));
        QVERIFY(settings.fileName().endsWith(QLatin1String("Novalt Keyweave.conf")));
    }
    // The next start reads them back: auto-connect tries the console (none here: one box).
    const auto box = ModalDialogs::answerMessageBox(QMessageBox::Ok);
    Fixture f;
    // Shown once the program runs: the start waits for nobody.
    QTRY_VERIFY(box->answered);
    QCOMPARE(box->title, QStringLiteral("Communication error"));
    QVERIFY(f.child<QAction>("actionAuto_Connect")->isChecked());
    // The window read back every value written by the first window.
    QCOMPARE(f.window->presetManager()->StartupPreset(), QStringLiteral("/nowhere/morning.kwp"));
    QCOMPARE(f.window->presetManager()->PresetDir(), QStringLiteral("/nowhere"));
    QVERIFY(f.window->presetManager()->LoadPresetAtStartup());
    QVERIFY(!f.window->consoleLink()->isOpen());
    // Auto-connect with no console still leaves the window in the tray.
    QVERIFY(!f.window->isVisible());
}

void tst_MainWindow::startupPresetAndAutoConnect()
{
    const QString path = workDir.path() + QStringLiteral("/startup.kwp");
    {
        // A separate database and preset write the file, as an earlier run would have.
        CDatabase db(nullptr);
        CPreset preset(nullptr, &db);
        db.setPressedKey1(3, 0);  // switch 1 pressed → 2
        db.setReleasedKey1(5, 1); // switch 2 released → 1
        db.setPressedKey1(26, 4); // switch 5 both → 3
        db.setReleasedKey1(27, 4);
        QVERIFY(preset.savePreset(path));
    }
    writeSettings({{QStringLiteral("LoadPresetAtStartup"), true},
                   {QStringLiteral("StartupPreset"), path},
                   {QStringLiteral("AutoConnect"), true}});
    FakeHidApi::setConsoleAttached(true);

    Fixture f;
    // Auto-connect opened the link while the window was built, before any event loop ran.
    QVERIFY(f.window->consoleLink()->isOpen());
    QVERIFY(!f.window->isVisible());
    // A preset loaded at start is not a change.
    QVERIFY(!f.window->mappingDatabase()->isModified());
    QCOMPARE(f.window->windowTitle(), QStringLiteral("startup.kwp - Novalt Keyweave"));
    // The LED report of this preset's mapping is among those written at start; contains() leaves
    // out the order.
    QVERIFY(FakeHidApi::writtenReports().contains(QByteArray::fromHex("00 08 04 06 03 00 00 00 00")));
    // Key 26 pressed on switch 5 shows as F1 in that switch's label.
    QCOMPARE(f.child<QLabel>("label_keystroke_5")->text(), QStringLiteral("F1"));
}

void tst_MainWindow::windowTitleFromPreset()
{
    Fixture f;
    // Only the file's name reaches the title, not its folder.
    f.window->changeWindowTitle(QStringLiteral("/some/where/morning.kwp"));
    QCOMPARE(f.window->windowTitle(), QStringLiteral("morning.kwp - Novalt Keyweave"));

    const QString path = workDir.path() + QStringLiteral("/evening.kwp");
    // Saving under a new name retitles the window.
    QVERIFY(f.window->presetManager()->savePreset(path));
    QCOMPARE(f.window->windowTitle(), QStringLiteral("evening.kwp - Novalt Keyweave"));
}

void tst_MainWindow::keyboardProblemShownOnce()
{
    // No display here: the platform backend cannot type, and the user is told so once.
    FakeHidApi::setConsoleAttached(true);
    // Built without the fixture: the window uses its own platform key backend, which cannot type
    // here.
    MainWindow window;
    window.mappingDatabase()->setPressedKey1(30, 0);
    window.keystroke_source_pressed(0);
    // A second failed press must not add a second box.
    window.keystroke_source_pressed(0);
    const auto boxes = window.findChildren<QMessageBox*>();
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.first()->isVisible());
    // The box is shown without exec, so nothing waits for it to be answered.
    QVERIFY(!boxes.first()->isModal());
    QVERIFY(boxes.first()->text().contains(QLatin1String("cannot type keys")));
}

void tst_MainWindow::switchButtonOpensEditor()
{
    Fixture f;
    // Key 30 on switch 5, which the editor must show as F5.
    f.window->mappingDatabase()->setPressedKey1(30, 4);
    QString source;
    QString key;
    bool functionsEnabled = true;
    // Reads the editor's fields while it is open, then rejects it so nothing is changed.
    const auto editor = ModalDialogs::answerNextModal([&](QWidget* dialog) {
        source = dialog->findChild<QComboBox*>(QStringLiteral("comboBox_source"))->currentText();
        key = dialog->findChild<QComboBox*>(QStringLiteral("comboBox_SrcPressKey1"))->currentText();
        functionsEnabled = dialog->findChild<QComboBox*>(QStringLiteral("comboBox_pluginfunctionPressed"))->isEnabled();
        static_cast<QDialog*>(dialog)->reject();
    });
    f.child<QPushButton>("pushButton_control_5")->click();
    QVERIFY(editor->answered);
    QCOMPARE(editor->title, QStringLiteral("Keystroke Configuration Editor"));
    QCOMPARE(source, QStringLiteral("Switch 5"));
    QCOMPARE(key, QStringLiteral("F5"));
    QVERIFY(!functionsEnabled);                            // no plugin chosen
    // The rejected editor is deleted, not kept as a hidden child of the window.
    QVERIFY(f.window->findChildren<QDialog*>().isEmpty()); // nothing of it survives
}

void tst_MainWindow::learnButtonBlinksAndRefreshes()
{
    FakeHidApi::setConsoleAttached(true);
    Fixture f;
    f.child<QPushButton>("pushButton")->click();
    // Set after START, so the mapping's LEDs differ from those written at START.
    f.window->mappingDatabase()->setPressedKey1(3, 0);
    f.window->mappingDatabase()->setModified(true); // unsaved changes stay marked
    FakeHidApi::clearWrittenReports();

    // Closing the learner without a control: every LED blinks while it waits, and the
    // mapping's LEDs come back afterwards.
    const auto learner =
        ModalDialogs::answerNextModal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    // The learner is rejected without choosing a control.
    f.window->on_pushButton_learn_clicked();
    QVERIFY(learner->answered);
    QCOMPARE(learner->title, QStringLiteral("Quick function learner"));
    const QVector<QByteArray> expected = {QByteArray::fromHex("00 06 03 ff 02 00 01 00 00"), kAllLedsOff,
                                          QByteArray::fromHex("00 08 04 02 00 00 00 00 00")};
    // Three reports in order: the blink of every LED, all LEDs off, then the mapping's LEDs again.
    QCOMPARE(FakeHidApi::writtenReports(), expected);
    QVERIFY(f.window->mappingDatabase()->isModified());
    QVERIFY(f.window->findChildren<QDialog*>().isEmpty());
}

void tst_MainWindow::withoutTrayTheWindowIsTheWayIn()
{
    // false: no tray is available, so the window is shown at start.
    Fixture f(false);
    QVERIFY(f.window->isVisible());

    // The close button minimises: the window stays on the taskbar and keys keep flowing.
    f.window->close();
    QVERIFY(f.window->isVisible());
    QVERIFY(f.window->isMinimized());
    f.window->mappingDatabase()->setPressedKey1(30, 0);
    f.window->keystroke_source_pressed(0);
    // Key 30 reaches the injector although the window is minimised.
    QCOMPARE(f.keys->toString(), QStringLiteral("down 74 up 74"));

    // A tray host starts: the usual behaviour returns.
    f.window->showWindow();
    f.tray->setAvailable(true);
    f.window->close();
    QVERIFY(!f.window->isVisible());

    // It goes away again while the window is hidden: the window comes back, minimised, so as
    // not to cover the playout program.
    f.tray->setAvailable(false);
    // Losing the tray while hidden brings the window back, minimised.
    QVERIFY(f.window->isVisible());
    QVERIFY(f.window->isMinimized());

    // Exit from the File menu ends the program.
    QSignalSpy ending(f.window.get(), &MainWindow::applicationEnding);
    // Without a tray Exit is reached from the File menu; it ends the program once.
    f.child<QAction>("actionExit")->trigger();
    QCOMPARE(ending.count(), 1);
}

void tst_MainWindow::showingBringsTheWindowToTheFront()
{
    Fixture f;
    QWidget other;
    other.show();

    // Both ways in must restore and raise a minimised window behind another one.
    for (const char* how : {"tray icon", "tray message"}) {
        f.window->showMinimized();
        other.activateWindow();
        // Activation goes through the window system, so each check of the active window waits.
        QTRY_VERIFY(other.isActiveWindow());
        if (QByteArray(how) == "tray icon")
            emit f.window->systemTrayIcon()->activated(QSystemTrayIcon::Trigger);
        else
            emit f.window->systemTrayIcon()->messageClicked();
        QVERIFY2(f.window->isVisible(), how);
        QVERIFY2(!f.window->isMinimized(), how);
        QTRY_VERIFY2(f.window->isActiveWindow(), how);
    }
}

void tst_MainWindow::openPresetFromOutside_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer"); // 0: no question expected
    QTest::addColumn<bool>("opened");
    // Only a changed mapping asks before opening; Cancel keeps it.
    QTest::newRow("unchanged mapping") << false << 0 << true;
    QTest::newRow("changes, No") << true << int(QMessageBox::No) << true;
    QTest::newRow("changes, Cancel") << true << int(QMessageBox::Cancel) << false;
    QTest::newRow("changes, Yes and saved") << true << int(QMessageBox::Yes) << true;
}

void tst_MainWindow::openPresetFromOutside()
{
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(bool, opened);

    const QString path = workDir.path() + QStringLiteral("/night.kwp");
    {
        CDatabase db(nullptr);
        CPreset preset(nullptr, &db);
        db.setPressedKey1(27, 2); // switch 3 pressed: F2
        QVERIFY(preset.savePreset(path));
    }
    Fixture f;
    CDatabase* db = f.window->mappingDatabase();
    // The window's own mapping puts key 30 on switch 3; the file puts 27 there.
    db->setPressedKey1(30, 2);
    db->setModified(modified);
    const QString saved = workDir.path() + QStringLiteral("/before.kwp");
    QFile::remove(saved);
    // Yes saves the changed mapping under `saved` before opening the file.
    f.window->presetManager()->setFileNamePrompt(
        [saved](CPreset::FileDialogKind, const QString&, const QString&) { return saved; });

    ModalDialogs::ModalRecordPtr question;
    if (answer != 0)
        question = ModalDialogs::answerMessageBox(static_cast<QMessageBox::StandardButton>(answer));
    f.window->openPresetFile(path);

    // Opening a preset from outside shows the window in every row.
    QVERIFY(f.window->isVisible());
    if (question) {
        QVERIFY(question->answered);
        QCOMPARE(question->text, QStringLiteral("Do you want to save your changes?\n"));
        QCOMPARE(question->buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    }
    // Only Yes writes the file `saved`.
    QCOMPARE(QFile::exists(saved), answer == int(QMessageBox::Yes));
    QCOMPARE(db->pressedKey1(2), opened ? 27 : 30);
    QCOMPARE(f.window->windowTitle(),
             opened ? QStringLiteral("night.kwp - Novalt Keyweave") : QStringLiteral("Novalt Keyweave"));
    // An opened file is unchanged; after Cancel the changes stay marked.
    QCOMPARE(db->isModified(), !opened);

    // A file that is not there says so and changes nothing.
    const auto box = ModalDialogs::answerMessageBox(QMessageBox::Ok);
    f.window->openPresetFile(workDir.path() + QStringLiteral("/gone.kwp"));
    QVERIFY(box->answered);
    QCOMPARE(box->title, QStringLiteral("Read error"));
    QVERIFY(box->text.contains(QLatin1String("gone.kwp")));
    // A missing file keeps whatever mapping the first open left.
    QCOMPARE(db->pressedKey1(2), opened ? 27 : 30);

    // A file that is refused changes nothing either, the modified flag included.
    const QString broken = workDir.path() + QStringLiteral("/broken.kwp");
    QVERIFY(PresetBytes::writeBytes(broken, "not a preset\n"));
    // Cleared first, so a refused file setting the flag would be seen.
    db->setModified(false);
    const auto refusal = ModalDialogs::answerMessageBox(QMessageBox::Ok);
    f.window->openPresetFile(broken);
    QVERIFY(refusal->answered);
    QCOMPARE(refusal->title, QStringLiteral("Read error"));
    QCOMPARE(db->pressedKey1(2), opened ? 27 : 30);
    QVERIFY(!db->isModified());
}

void tst_MainWindow::endingBySignalOrSessionWritesTheSettings()
{
    // A termination signal or the session's end quits the event loop with no close event: the
    // settings changed since are written all the same, and held keys let go, once.
    {
        FakeHidApi::setConsoleAttached(true);
        Fixture f;
        // START opens the link before the key is held.
        f.child<QPushButton>("pushButton")->click();
        CDatabase* db = f.window->mappingDatabase();
        db->setPressedKey1(3, 0);
        db->setPressedOrder(true, 0); // "Release -> Press": leaves L_Ctrl down
        f.window->keystroke_source_pressed(0);
        // Only keys sent after this point are checked, namely those let go at the end.
        f.keys->events.clear();
        f.child<QAction>("actionAuto_Connect")->setChecked(true);
        // Queued, so quit runs once exec has started and exec returns at once with 0.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(QSettings().value(QStringLiteral("AutoConnect")).toBool(), true);
        // Only the held L_Ctrl is let go, once, as the loop ends.
        QCOMPARE(f.keys->toString(), QStringLiteral("up A2"));
    }
    // Clears what the first half wrote before the session part.
    writeSettings({});
    {
        // The session manager asks to save first; closing the window then must not refuse, which
        // would cancel the logout.
        Fixture f;
        f.window->show();
        f.window->presetManager()->setPresetDir(QStringLiteral("/shows"));
        // The RunEnd object is found among the window's children.
        f.window->findChild<RunEnd*>()->prepareForSessionEnd();
        QCOMPARE(QSettings().value(QStringLiteral("PresetDir")).toString(), QStringLiteral("/shows"));
        QSignalSpy ending(f.window.get(), &MainWindow::applicationEnding);
        // Unlike a plain close, the close after prepareForSessionEnd is accepted, and
        // applicationEnding is not emitted.
        QVERIFY(f.window->close());
        QVERIFY(!f.window->isVisible());
        QCOMPARE(ending.count(), 0);
    }
}

void tst_MainWindow::startWithTheDesktopSession()
{
    // The autostart entry the action writes and removes.
    const QString entry = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                          QStringLiteral("/autostart/keyweave.desktop");
    // An entry left by an earlier run would check the action at start.
    QFile::remove(entry);
    {
        Fixture f;
        auto* action = f.child<QAction>("actionStartWithSession");
        QVERIFY(f.child<QMenu>("menuSettings")->actions().contains(action));
        QCOMPARE(action->text(), QStringLiteral("Start with the desktop session"));
        QVERIFY(action->isCheckable());
        QVERIFY(!action->isChecked());
        // Checking the action writes the entry.
        action->trigger();
        QVERIFY(QFile::exists(entry));
    }
    {
        // The entry is the record: the next start shows the choice.
        Fixture f;
        auto* action = f.child<QAction>("actionStartWithSession");
        QVERIFY(action->isChecked());
        // Unchecking removes it.
        action->trigger();
        QVERIFY(!QFile::exists(entry));
    }
    {
        // Where the entry cannot be written the user is told, and the action stays off.
        const QString folder = QFileInfo(entry).absolutePath();
        // A plain file put where the autostart folder should be makes the entry impossible to
        // write.
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Fixture f;
        auto* action = f.child<QAction>("actionStartWithSession");
        // Registered before the trigger, since the warning comes from within it.
        const auto box = ModalDialogs::answerMessageBox(QMessageBox::Ok);
        action->trigger();
        QVERIFY(box->answered);
        QCOMPARE(box->icon, QMessageBox::Warning);
        QVERIFY(!action->isChecked());
        // Removing the blocking file lets later runs write the folder again.
        QVERIFY(QFile::remove(folder));
    }
}

// Every public slot works on a window whose form does not exist yet, and the form, once built,
// shows what they did.
void tst_MainWindow::everySlotBeforeTheFirstShow()
{
    // The plugin file exists before the Fixture so index 1 can be chosen in the selector below.
    QVERIFY(QDir(workDir.path()).mkpath(QStringLiteral("plugins")));
    QVERIFY(PluginFixtures::writeFile(workDir.path() + QStringLiteral("/plugins/studio.xml"),
                                      PluginFixtures::studioPlayer()));
    FakeHidApi::setConsoleAttached(true);
    Fixture f;
    MainWindow* w = f.window.get();
    w->mappingDatabase()->setReleasedKey1(26, 0); // switch 1 released: F1
    // Shared by every dialog opened below: each is rejected so nothing is changed.
    const auto rejectDialog = [](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); };

    w->on_pushButton_clicked(); // START
    w->usb_status_slot(1);
    w->systray_activated(QSystemTrayIcon::Context);
    w->changeWindowTitle(QStringLiteral("/x/early.kwp"));
    // Major 4 and minor 2 must later appear as "v4.2" in the built form.
    firmware_version_response_st version;
    version.major = 4;
    version.minor = 2;
    w->kaldeno_firmware_response(&version);
    led_st led;
    w->kaldeno_led_event(&led);
    led_blink_st blinkRecord;
    w->kaldeno_led_blink_event(&blinkRecord);
    w->kaldeno_switch_pressed(1);
    w->kaldeno_switch_released(1);
    w->kaldeno_encoder_increment();
    w->kaldeno_encoder_decrement();
    w->kaldeno_cue_pressed(36);
    w->kaldeno_on_pressed(32);
    w->kaldeno_on_released(32);
    w->kaldeno_faderstart_pressed(28);
    w->kaldeno_faderstart_released(28);
    unsigned char state[8] = {0x08, 0x85, 0, 0, 0, 0x02, 0, 0x20}; // non-stop, and CUE of channel 4
    w->usb_controls_image_update(state);
    w->kaldeno_nonstop_pressed();
    w->updateControlSwitchLEDS();
    w->updateControlSwitchLEDS2();
    w->keystroke_source_pressed(0);
    w->keystroke_source_released(0);
    w->updateVirtualKeyboardMappingView();
    w->on_radioButton_control_toggled(true);
    w->on_radioButton_pressed_toggled(false);
    w->on_comboBox_plugin_currentIndexChanged(1);
    w->writeApplicationSettings();
    w->readApplicationSettings();
    w->findChild<RunEnd*>()->prepareForSessionEnd();
    // Lets queued events and zero timers that the slots started run before the dialogs open.
    QTest::qWait(1);

    const auto editor = ModalDialogs::answerNextModal(rejectDialog);
    w->on_pushButton_control_7_clicked();
    QVERIFY(editor->answered);
    // className checks that the modal opened was the editor's class.
    QCOMPARE(editor->className, QStringLiteral("Dialog"));
    const auto learnerRecord = ModalDialogs::answerNextModal(rejectDialog);
    w->on_pushButton_learn_clicked();
    QVERIFY(learnerRecord->answered);
    QCOMPARE(learnerRecord->className, QStringLiteral("learner"));
    const auto settings = ModalDialogs::answerNextModal(rejectDialog);
    w->open_settings_dialog();
    QVERIFY(settings->answered);
    const auto about = ModalDialogs::answerNextModal(rejectDialog);
    w->showAbout();
    QVERIFY(about->answered);
    const auto reset = ModalDialogs::answerMessageBox(QMessageBox::Cancel);
    w->actionReset();
    QVERIFY(reset->answered);
    // None of the slots or dialogs built the form or showed the window.
    QVERIFY(!f.formBuilt());
    QVERIFY(!w->isVisible());

    // The receive LED and the non-stop label as a report and a blink tick leave them, held there.
    w->kaldeno_rx_led_on(0);
    w->nonstoptimer_handler();
    w->findChild<QTimer*>(QStringLiteral("nonStopTimer"))->stop();
    w->findChild<QTimer*>(QStringLiteral("rxLedTimer"))->stop();
    // A click on a tray message shows the window, built as the slots left it.
    w->systray_click();
    QVERIFY(w->isVisible());
    QVERIFY(f.formBuilt());
    QCOMPARE(f.buttonText(), QStringLiteral("STOP"));
    QCOMPARE(f.connectText(), QStringLiteral("NOVALT firmware v4.2"));
    QCOMPARE(w->windowTitle(), QStringLiteral("early.kwp - Novalt Keyweave"));
    QVERIFY(f.child<QLed>("RXled")->value());
    // The released side is chosen, as on_radioButton_pressed_toggled(false) left it.
    QVERIFY(f.child<QRadioButton>("radioButton_released")->isChecked());
    QCOMPARE(f.child<QLabel>("label_keymap_1")->text(), QStringLiteral("Switch 1 (R)"));
    QCOMPARE(f.child<QLabel>("label_keystroke_1")->text(), QStringLiteral("F1"));
    QCOMPARE(f.child<QComboBox>("comboBox_plugin")->currentIndex(), 1);
    QCOMPARE(f.child<QLineEdit>("lineEdit_name")->text(), QStringLiteral("Studio Player"));
    QCOMPARE(f.child<QComboBox>("comboBox_learn")->currentText(), QStringLiteral("Play next"));
    QVERIFY(f.child<QGroupBox>("groupBox_learn")->isEnabled());
    QVERIFY(f.child<QPushButton>("pushButton_cue_4")->styleSheet().contains(QLatin1String("image006a.png")));
    QVERIFY(f.child<QPushButton>("pushButton_on_1")->styleSheet().contains(QLatin1String("image001.png")));
    QVERIFY(!f.child<QLabel>("label_nonstop")->isHidden());

    // Exit, last: it ends the run.
    QSignalSpy ending(w, &MainWindow::applicationEnding);
    // Called last because it ends the program: applicationEnding comes once.
    w->exitProgram();
    QCOMPARE(ending.count(), 1);
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
