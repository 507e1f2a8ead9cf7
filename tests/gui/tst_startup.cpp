// SPDX-License-Identifier: GPL-3.0-or-later
// A start that is safe from its first moment and never waits for a click, and the events of a
// studio's day that meet a dialog: what went wrong while the window was built is shown from the
// event loop, and while those boxes wait the console types, the tray answers, requests from
// outside are carried out and Exit or a signal ends the program. A dialog opened from a console
// report holds the next reports back; a preset opened from outside waits for the dialogs that
// work on the mapping; a cancelled logout and a reconnection leave things as they were.

#include "core/mapping/cdatabase.h"
#include "fakeconsolewatcher.h"
#include "fakehidapi.h"
#include "faketrayhost.h"
#include "gui/application.h"
#include "gui/cpreset.h"
#include "gui/desktopintegration.h"
#include "gui/mainwindow.h"
#include "gui/runend.h"
#include "gui/widgets/keyweaveresources.h"
#include "modaldialogs.h"
#include "platform/linux/terminationsignals.h"
#include "pluginfixtures.h"
#include "recordingkeyinjector.h"
#include "windowfixture.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

const QByteArray kFirmwareRequest = QByteArray::fromHex("00 02 41 00 00 00 00 00 00");
const QByteArray kSwitchStateRequest = QByteArray::fromHex("00 02 45 00 00 00 00 00 00");
const QByteArray kAllLedsBlinking = QByteArray::fromHex("00 06 03 ff 02 00 01 00 00");
// Switch 1 pressed: F5 (key index 30, virtual key 74).
const QString kSwitch1Keys = QStringLiteral("down 74 up 74");

using Fixture = WindowFixture;

void writeSettings(const QVariantMap& values)
{
    QSettings settings;
    settings.clear();
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(it.key(), it.value());
    settings.sync();
}

// A preset whose switch 1 types F5 when pressed, and whose switch 2 types F1.
bool writePreset(const QString& path, int switch2Key = 26)
{
    CDatabase db(nullptr);
    CPreset preset(nullptr, &db);
    db.setPressedKey1(30, 0);
    db.setPressedKey1(switch2Key, 1);
    return preset.savePreset(path);
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    return PluginFixtures::writeFile(path, bytes);
}

// Runs the event loop as main() does until the program ends or `quitAfterMs` passes.
int runProgram(MainWindow* window)
{
    QObject::connect(window, &MainWindow::applicationEnding, QCoreApplication::instance(), &QCoreApplication::quit);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, []() { QCoreApplication::exit(99); });
    watchdog.start(10000);
    return QCoreApplication::exec();
}

void clickButton(QWidget* dialog, QDialogButtonBox::StandardButton which)
{
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        box->button(static_cast<QMessageBox::StandardButton>(which))->click();
        return;
    }
    dialog->findChild<QDialogButtonBox*>()->button(which)->click();
}

} // namespace

class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void duringAStartUpBox_data();
    void duringAStartUpBox();
    void startUpPresetProblemIsReported_data();
    void startUpPresetProblemIsReported();
    void unwritableSettingsAreReportedOnce();
    void cancelledLogoutLeavesTheWindowAsItWas();
    void outsideOpenWaitsForMappingDialogs_data();
    void outsideOpenWaitsForMappingDialogs();
    void reconnectionKeepsQuickLearnBlinking();
    void learnDialogHoldsLaterReportsBack_data();
    void learnDialogHoldsLaterReportsBack();
    void keyboardProblemBoxStopsNoReport();

private:
    QString path(const QString& name) const { return workDir.path() + QLatin1Char('/') + name; }

    QTemporaryDir workDir;
};

void tst_Startup::initTestCase()
{
    keyweaveInitResources();
    Application::setIdentity();
    QVERIFY(workDir.isValid());
    QVERIFY(QDir::setCurrent(workDir.path()));
    QVERIFY(QDir(workDir.path()).mkpath(QStringLiteral("plugins")));
}

void tst_Startup::init()
{
    FakeHidApi::reset();
    writeSettings({});
}

void tst_Startup::cleanup()
{
    ModalDialogs::cancelPending();
    QDir(path(QStringLiteral("plugins"))).removeRecursively();
    QVERIFY(QDir(workDir.path()).mkpath(QStringLiteral("plugins")));
}

void tst_Startup::duringAStartUpBox_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("action");
    for (const char* box : {"invalid plugin", "truncated preset"}) {
        for (const char* action : {"console types", "tray click", "show request", "open request", "tray Exit"})
            QTest::addRow("%s box, %s", box, action) << QString::fromLatin1(box) << QString::fromLatin1(action);
    }
    // The handler is installed once per process, and a second signal ends it the hard way.
    QTest::addRow("invalid plugin box, SIGTERM") << "invalid plugin"
                                                 << "SIGTERM";
}

// Auto Connect and a start-up preset are set; the box waits while the user (or nobody) acts.
void tst_Startup::duringAStartUpBox()
{
    QFETCH(QString, box);
    QFETCH(QString, action);
    const bool pluginBox = box == QLatin1String("invalid plugin");
    const QString startupPreset = path(QStringLiteral("startup.kwp"));
    if (pluginBox) {
        QVERIFY(writeBytes(path(QStringLiteral("plugins/broken.xml")), "<novaltplugin></novaltplugin>\n"));
        QVERIFY(writePreset(startupPreset));
    } else {
        QVERIFY(writeBytes(startupPreset, "1,30,0,0,0,,0,0,0,0,\n2,26,0,0,0,,0,0,0,0,\n"));
    }
    const QString otherPreset = path(QStringLiteral("other.kwp"));
    QVERIFY(writePreset(otherPreset, 27));
    writeSettings({{QStringLiteral("LoadPresetAtStartup"), true},
                   {QStringLiteral("StartupPreset"), startupPreset},
                   {QStringLiteral("AutoConnect"), true}});
    FakeHidApi::setConsoleAttached(true);
    if (action == QLatin1String("SIGTERM"))
        QVERIFY(quitOnTerminationSignals(QCoreApplication::instance()));

    Fixture f;
    // Nothing has waited for a click: the console is open and the tray is live.
    QVERIFY(f.window->consoleLink()->isOpen());
    QVERIFY(FakeHidApi::writtenReports().contains(kSwitchStateRequest));
    QVERIFY(!f.formBuilt());

    const bool ends = action == QLatin1String("tray Exit") || action == QLatin1String("SIGTERM");
    QString typedDuringBox;
    bool visibleDuringBox = false;
    bool formDuringBox = false;
    QString titleDuringBox;
    const auto record = ModalDialogs::answerNextModal([&](QWidget* dialog) {
        if (action == QLatin1String("console types")) {
            FakeHidApi::queueInputReport({0x08, 0xC5, 0x01, 0, 0, 0, 0, 0});
            if (QTest::qWaitFor([&]() { return !f.keys->events.isEmpty() && !FakeHidApi::inputWaiting(); }, 2000))
                QTest::qWait(20); // and nothing more comes
            typedDuringBox = f.keys->toString();
        } else if (action == QLatin1String("tray click")) {
            f.window->systray_activated(QSystemTrayIcon::Trigger);
        } else if (action == QLatin1String("show request")) {
            f.window->showWindow();
        } else if (action == QLatin1String("open request")) {
            f.window->openPresetFile(otherPreset);
        } else if (action == QLatin1String("tray Exit")) {
            f.trayExit()->trigger();
        } else if (action == QLatin1String("SIGTERM")) {
            std::raise(SIGTERM);
        }
        visibleDuringBox = f.window->isVisible();
        formDuringBox = f.formBuilt();
        titleDuringBox = f.window->windowTitle();
        if (!ends) {
            clickButton(dialog, QDialogButtonBox::Ok);
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
    });
    QCOMPARE(runProgram(f.window.get()), 0);
    QVERIFY(record->answered);
    QCOMPARE(record->title, QStringLiteral("Read error"));
    QVERIFY(record->text.contains(pluginBox ? QStringLiteral("broken.xml") : QDir::toNativeSeparators(startupPreset)));

    if (action == QLatin1String("console types")) {
        QCOMPARE(typedDuringBox, pluginBox ? kSwitch1Keys : QString()); // the truncated preset maps nothing
    } else if (action == QLatin1String("tray click") || action == QLatin1String("show request")) {
        QVERIFY(visibleDuringBox);
        QVERIFY(formDuringBox);
        QVERIFY(f.window->isVisible());
    } else if (action == QLatin1String("open request")) {
        // Shown at once; opened once the box is answered.
        QVERIFY(visibleDuringBox);
        QVERIFY(!titleDuringBox.startsWith(QLatin1String("other.kwp")));
        QTRY_COMPARE(f.window->windowTitle(), QStringLiteral("other.kwp - Novalt Keyweave"));
        QCOMPARE(f.window->mappingDatabase()->pressedKey1(1), 27);
        QVERIFY(!f.window->mappingDatabase()->isModified());
    } else {
        // The program ended: the event loop returned at once, the LEDs and keys were let go as
        // for any end, and no further start-up box came.
        QVERIFY(!f.window->isVisible());
        QCOMPARE(ModalDialogs::pendingCount(), 0);
    }
    if (!ends)
        QVERIFY(f.window->consoleLink()->isOpen());
}

void tst_Startup::startUpPresetProblemIsReported_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents"); // empty: the file does not exist
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("box");
    QTest::newRow("missing") << "gone.kwp" << QByteArray() << "No such file or directory" << false;
    QTest::newRow("truncated") << "short.kwp" << QByteArray("1,30,0,0,0,,0,0,0,0,\n")
                               << "line count of file incorrect: 1" << true;
}

void tst_Startup::startUpPresetProblemIsReported()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    QFETCH(bool, box);
    const QString file = path(name);
    if (!contents.isEmpty())
        QVERIFY(writeBytes(file, contents));
    writeSettings({{QStringLiteral("LoadPresetAtStartup"), true}, {QStringLiteral("StartupPreset"), file}});

    const auto readError = ModalDialogs::answerMessageBox(QMessageBox::Ok, box ? 5000 : 300);
    Fixture f;
    QTRY_VERIFY(readError->answered || readError->timedOut);
    QCOMPARE(readError->answered, box);

    // Where the operator looks: the tray and the status line, naming the file and the reason.
    const QString expected =
        QStringLiteral("Start-up preset not loaded. Preset file %1: %2").arg(QDir::toNativeSeparators(file), reason);
    QCOMPARE(f.trayMessages, QStringList{expected});
    QCOMPARE(f.statusText(), expected);
    if (box)
        QVERIFY(readError->text.contains(QDir::toNativeSeparators(file)));
}

void tst_Startup::unwritableSettingsAreReportedOnce()
{
    // A regular file where the settings folder should be: no account may write there.
    const QString blocker = path(QStringLiteral("not-a-folder"));
    QVERIFY(writeBytes(blocker, "x"));
    Fixture f;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocker + QStringLiteral("/config"));
    f.window->writeApplicationSettings();
    f.window->show();
    f.window->close(); // writes them again
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qEnvironmentVariable("XDG_CONFIG_HOME"));

    QCOMPARE(f.trayMessages.size(), 1);
    QVERIFY(f.trayMessages.first().startsWith(QStringLiteral("Settings not saved: ")));
    QVERIFY(f.trayMessages.first().contains(QDir::toNativeSeparators(blocker)));
    QCOMPARE(f.statusText(), f.trayMessages.first());
}

// The session manager's save request, then a logout the user cancels: without a tray the close
// button must go on minimising the window, or the program would be out of reach.
void tst_Startup::cancelledLogoutLeavesTheWindowAsItWas()
{
    Fixture f(false);
    QVERIFY(f.window->isVisible());
    f.window->findChild<RunEnd*>()->prepareForSessionEnd();
    QVERIFY(f.window->close()); // the session closes the window at once: let it

    f.window->showWindow();
    QTest::qWait(1); // the logout was cancelled; the program runs on
    QVERIFY(!f.window->close());
    QVERIFY(f.window->isVisible());
    QVERIFY(f.window->isMinimized());
}

void tst_Startup::outsideOpenWaitsForMappingDialogs_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("editor") << "editor";
    QTest::newRow("learner") << "learner";
    QTest::newRow("settings") << "settings";
}

// The dialog's OK would write over a preset opened meanwhile: the open waits for it to close.
void tst_Startup::outsideOpenWaitsForMappingDialogs()
{
    QFETCH(QString, dialog);
    QVERIFY(writeBytes(path(QStringLiteral("plugins/studio.xml")), PluginFixtures::studioPlayer()));
    const QString file = path(QStringLiteral("request.kwp"));
    QVERIFY(writePreset(file, 27));
    Fixture f;
    f.window->showWindow();
    f.child<QComboBox>("comboBox_plugin")->setCurrentIndex(1);

    QString titleWhileOpen;
    const auto record = ModalDialogs::answerNextModal([&](QWidget* widget) {
        f.window->openPresetFile(file);
        titleWhileOpen = f.window->windowTitle();
        if (dialog == QLatin1String("learner"))
            static_cast<QDialog*>(widget)->reject();
        else
            clickButton(widget, QDialogButtonBox::Ok);
    });
    // The editor's OK stores its entry, a change: the open then asks about it first.
    const auto question = dialog == QLatin1String("editor") ? ModalDialogs::answerMessageBox(QMessageBox::No) : nullptr;
    if (dialog == QLatin1String("editor"))
        f.child<QPushButton>("pushButton_control_1")->click();
    else if (dialog == QLatin1String("learner"))
        f.window->on_pushButton_learn_clicked();
    else
        f.window->open_settings_dialog();
    QVERIFY(record->answered);
    QCOMPARE(titleWhileOpen, QStringLiteral("Novalt Keyweave"));

    QTRY_COMPARE(f.window->windowTitle(), QStringLiteral("request.kwp - Novalt Keyweave"));
    if (question)
        QCOMPARE(question->text, QStringLiteral("Do you want to save your changes?\n"));
    QCOMPARE(f.window->mappingDatabase()->pressedKey1(0), 30);
    QCOMPARE(f.window->mappingDatabase()->pressedKey1(1), 27);
    QVERIFY(!f.window->mappingDatabase()->isModified());
}

// The console comes back while quick learn waits: it goes on blinking, and the mapping's colours
// come only when quick learn ends.
void tst_Startup::reconnectionKeepsQuickLearnBlinking()
{
    FakeHidApi::setConsoleAttached(true);
    Fixture f;
    f.child<QPushButton>("pushButton")->click();
    f.window->mappingDatabase()->setPressedKey1(3, 0);

    QVector<QByteArray> writtenOnReturn;
    bool reopened = false;
    const auto learner = ModalDialogs::answerNextModal([&](QWidget* widget) {
        FakeHidApi::setConsoleAttached(false);
        FakeHidApi::queueReadFailure();
        const bool lost = QTest::qWaitFor([&]() { return !f.window->consoleLink()->isOpen(); }, 2000);
        FakeHidApi::setConsoleAttached(true);
        FakeHidApi::clearWrittenReports();
        reopened = lost && f.watcher->arrive() && f.window->consoleLink()->isOpen();
        writtenOnReturn = FakeHidApi::writtenReports();
        static_cast<QDialog*>(widget)->reject();
    });
    f.window->on_pushButton_learn_clicked();
    QVERIFY(learner->answered);
    QVERIFY(reopened);
    QCOMPARE(writtenOnReturn, (QVector<QByteArray>{kFirmwareRequest, kAllLedsBlinking, kSwitchStateRequest}));
    QCOMPARE(FakeHidApi::writtenReports().mid(writtenOnReturn.size()).last(),
             QByteArray::fromHex("00 08 04 02 00 00 00 00 00"));
}

void tst_Startup::learnDialogHoldsLaterReportsBack_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("Cancel") << false;
    QTest::newRow("OK") << true;
}

// The learn dialog runs inside the handling of the report that picked its control. Switch 5,
// which holds L_Ctrl while pressed, comes down in that same report and is let go while the
// dialog is open: its press is typed after the dialog closes, then its release, so Ctrl is not
// left held.
void tst_Startup::learnDialogHoldsLaterReportsBack()
{
    QFETCH(bool, ok);
    QVERIFY(writeBytes(path(QStringLiteral("plugins/studio.xml")), PluginFixtures::studioPlayer()));
    FakeHidApi::setConsoleAttached(true);
    Fixture f;
    f.window->showWindow();
    f.child<QPushButton>("pushButton")->click();
    f.child<QComboBox>("comboBox_plugin")->setCurrentIndex(1);
    CDatabase* db = f.window->mappingDatabase();
    db->setPressedAction({26, 0, 0, PressRelease}, 0); // switch 1: F1
    db->setPressedAction({3, 0, 0, ReleasePress}, 4);  // switch 5: holds L_Ctrl
    db->setReleasedAction({3, 0, 0, PressRelease}, 4); // and lets it go

    // Switches 1 and 5 in one report: 1 picks the control; 5 is let go while the dialog waits.
    const auto learner = ModalDialogs::answerNextModal([](QWidget*) {
        FakeHidApi::queueInputReport({0x08, 0xC5, 0x11, 0, 0, 0, 0, 0});
    });
    QString typedWhileOpen;
    bool waitingWhileOpen = false;
    const auto confirmation = ModalDialogs::answerNextModal([&](QWidget* dialog) {
        FakeHidApi::queueInputReport({0x08, 0xC5, 0x01, 0, 0, 0, 0, 0});
        QTest::qWait(100);
        typedWhileOpen = f.keys->toString();
        waitingWhileOpen = FakeHidApi::inputWaiting();
        clickButton(dialog, ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
    });
    f.window->on_pushButton_learn_clicked();
    QVERIFY(learner->answered);
    QVERIFY(confirmation->answered);
    QCOMPARE(confirmation->className, QStringLiteral("LearnDialog"));
    QCOMPARE(typedWhileOpen, QStringLiteral("down 70 up 70"));
    QVERIFY(waitingWhileOpen);

    QTRY_COMPARE(f.keys->toString(), QStringLiteral("down 70 up 70 up A2 down A2 down A2 up A2"));
    QVERIFY(!FakeHidApi::inputWaiting());
    QCOMPARE(db->pressedKey1(0), ok ? 3 : 26); // OK learned "Play next" (L_Ctrl+N) for switch 1
}

// The box that says the keyboard cannot be reached comes from the first key to type, inside a
// report's handling: it waits for nobody, and the reports behind it are read while it is shown.
void tst_Startup::keyboardProblemBoxStopsNoReport()
{
    FakeHidApi::setConsoleAttached(true);
    MainWindow window; // no display here: the platform's keyboard cannot type
    window.mappingDatabase()->setPressedKey1(30, 0);
    window.on_pushButton_clicked();
    QVERIFY(window.consoleLink()->isOpen());
    QSignalSpy presses(window.consoleLink(), &kaldenocommunication::switch_pressed);

    FakeHidApi::queueInputReport({0x08, 0xC5, 0x01, 0, 0, 0, 0, 0});
    QTRY_COMPARE(window.findChildren<QMessageBox*>().size(), 1);
    FakeHidApi::queueInputReport({0x08, 0xC5, 0x00, 0, 0, 0, 0, 0});
    FakeHidApi::queueInputReport({0x08, 0xC5, 0x02, 0, 0, 0, 0, 0});
    QTRY_COMPARE(presses.count(), 2);
    QVERIFY(!FakeHidApi::inputWaiting());
    QVERIFY(window.findChildren<QMessageBox*>().first()->isVisible());
    QCOMPARE(window.findChildren<QMessageBox*>().size(), 1);
}

QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
