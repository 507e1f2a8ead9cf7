// SPDX-License-Identifier: GPL-3.0-or-later
// The main window following the focused application: presets switched and brought back, unsaved
// changes kept, an unreadable preset reported, and the guard holding keys back with its message
// and LED blink. The focus comes from a stand-in watcher, the console from the hidapi stand-in.
#include "core/mapping/cdatabase.h"
#include "core/session/applicationsettings.h"
#include "fakehidapi.h"
#include "gui/application.h"
#include "gui/widgets/keyweaveresources.h"
#include "modaldialogs.h"
#include "presetbytes.h"
#include "windowfixture.h"

#include <QGroupBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A preset whose switch 1 types key index `key` when pressed; every other entry is empty.
QString writePreset(const QTemporaryDir& dir, const QString& name, int key)
{
    QByteArray bytes;
    for (int i = 0; i < CDatabase::kEntryCount; ++i)
        bytes += QByteArray::number(i) + "," + QByteArray::number(i == 0 ? key : 0) + ",0,0,0,,0,0,0,0,\r\n";
    const QString path = dir.filePath(name);
    return PresetBytes::writeBytes(path, bytes) ? path : QString();
}

const QString kCtrl = QStringLiteral("down A2 up A2"); // key index 3
const QString kKeyS = QStringLiteral("down 53 up 53"); // key index 69
const QString kEsc = QStringLiteral("down 1B up 1B");  // key index 1

} // namespace

class tst_FocusPresets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nothingChangesByDefault();
    void presetsFollowTheFocus();
    void unsavedChangesAndUnreadablePresetKeepTheMapping();
    void switchWaitsForTheEditorToClose();
    void guardHoldsKeysBackAndBlinks();

private:
    // Stores the settings and builds the window on them, the console running.
    std::unique_ptr<WindowFixture> start(const FocusSettings& focus, const QString& startupPreset = QString());
    QString takeKeys(WindowFixture& f)
    {
        const QString text = f.keys->toString();
        f.keys->events.clear();
        return text;
    }

    QTemporaryDir dir;
};

void tst_FocusPresets::initTestCase()
{
    keyweaveInitResources();
    Application::setIdentity();
    QVERIFY(dir.isValid());
}

void tst_FocusPresets::init()
{
    FakeHidApi::reset();
    FakeHidApi::setConsoleAttached(true);
    QSettings().clear();
}

void tst_FocusPresets::cleanup()
{
    ModalDialogs::cancelPending();
}

std::unique_ptr<WindowFixture> tst_FocusPresets::start(const FocusSettings& focus, const QString& startupPreset)
{
    ApplicationSettings settings;
    settings.loadPresetAtStartup = !startupPreset.isEmpty();
    settings.startupPreset = startupPreset;
    settings.autoConnect = true;
    settings.focus = focus;
    if (!settings.write())
        return nullptr;
    auto f = std::make_unique<WindowFixture>();
    FakeHidApi::clearWrittenReports();
    return f;
}

void tst_FocusPresets::nothingChangesByDefault()
{
    const QString startup = writePreset(dir, QStringLiteral("start.kwp"), 3);
    auto f = start(FocusSettings{}, startup);
    QVERIFY(f);
    for (const QString& application : {QStringLiteral("player"), QStringLiteral("browser"), QString()}) {
        if (application.isEmpty())
            f->focus->loseFocus();
        else
            f->focus->moveFocusTo(application);
        f->window->keystroke_source_pressed(0);
        QCOMPARE(takeKeys(*f), kCtrl);
    }
    QVERIFY(!f->child<QGroupBox>("groupBox_focus")->isVisibleTo(f->window.get()));
    QCOMPARE(f->window->systemTrayIcon()->toolTip(), QStringLiteral("Novalt KWR"));
    QVERIFY(FakeHidApi::writtenReports().isEmpty());
    QCOMPARE(f->trayMessages, QStringList{});
}

void tst_FocusPresets::presetsFollowTheFocus()
{
    const QString startup = writePreset(dir, QStringLiteral("start.kwp"), 3);
    const QString player = writePreset(dir, QStringLiteral("player.kwp"), 69);
    FocusSettings focus;
    focus.applicationPresets = {{QStringLiteral("player"), player}};
    auto f = start(focus, startup);
    QVERIFY(f);
    CDatabase* db = f->window->mappingDatabase();

    f->focus->moveFocusTo(QStringLiteral("Player"));
    QCOMPARE(db->pressedAction(0).key1, 69);
    QVERIFY(!db->isModified());
    QVERIFY(f->window->windowTitle().startsWith(QStringLiteral("player.kwp")));
    QVERIFY(f->window->systemTrayIcon()->toolTip().contains(QStringLiteral("player.kwp")));
    QCOMPARE(f->child<QLabel>("label_focusedApplication")->text(), QStringLiteral("Player"));
    QCOMPARE(f->child<QLabel>("label_activePreset")->text(), QStringLiteral("Preset: player.kwp"));
    // The switch LEDs follow the mapping.
    QVERIFY(!FakeHidApi::writtenReports().isEmpty());
    f->window->keystroke_source_pressed(0);
    QCOMPARE(takeKeys(*f), kKeyS);

    // This program's own window: the preset stays to be edited.
    f->focus->moveFocusTo(QCoreApplication::applicationName());
    QCOMPARE(db->pressedAction(0).key1, 69);

    f->focus->moveFocusTo(QStringLiteral("browser"));
    QCOMPARE(db->pressedAction(0).key1, 3);
    QVERIFY(f->window->windowTitle().startsWith(QStringLiteral("start.kwp")));
    QCOMPARE(f->window->presetManager()->fileName(), startup);
    f->window->keystroke_source_pressed(0);
    QCOMPARE(takeKeys(*f), kCtrl);

    // A key held by a "Release -> Press" action is let go before the switch, and its source's
    // release afterwards types nothing into the application that has the focus now.
    db->setPressedAction({1, 0, 0, ReleasePress}, 1);
    db->setReleasedAction({1, 0, 0, PressRelease}, 1);
    db->setModified(false);
    f->window->keystroke_source_pressed(1);
    QCOMPARE(takeKeys(*f), QStringLiteral("up 1B down 1B"));
    f->focus->moveFocusTo(QStringLiteral("player"));
    QCOMPARE(takeKeys(*f), QStringLiteral("up 1B"));
    f->window->keystroke_source_released(1);
    QCOMPARE(takeKeys(*f), QString());

    // A preset opened by the user is the one that comes back.
    const QString chosen = writePreset(dir, QStringLiteral("chosen.kwp"), 1);
    f->window->openPresetFile(chosen);
    f->focus->moveFocusTo(QStringLiteral("browser"));
    f->window->keystroke_source_pressed(0);
    QCOMPARE(takeKeys(*f), kEsc);
}

void tst_FocusPresets::unsavedChangesAndUnreadablePresetKeepTheMapping()
{
    const QString player = writePreset(dir, QStringLiteral("player2.kwp"), 69);
    const QString missing = dir.filePath(QStringLiteral("gone.kwp"));
    FocusSettings focus;
    focus.applicationPresets = {{QStringLiteral("player"), player}, {QStringLiteral("editor"), missing}};
    auto f = start(focus);
    QVERIFY(f);
    CDatabase* db = f->window->mappingDatabase();

    db->setPressedAction({3, 0, 0, PressRelease}, 0);
    db->setModified(true);
    f->focus->moveFocusTo(QStringLiteral("player"));
    QCOMPARE(db->pressedAction(0).key1, 3);
    QVERIFY(db->isModified());
    QVERIFY(f->statusText().contains(QStringLiteral("unsaved changes")));
    // Said once: the next focus change leaves the status line alone.
    f->window->statusBar()->clearMessage();
    f->focus->moveFocusTo(QStringLiteral("browser"));
    QCOMPARE(f->statusText(), QString());

    db->setModified(false);
    f->focus->moveFocusTo(QStringLiteral("editor"));
    QCOMPARE(db->pressedAction(0).key1, 3);
    QVERIFY(f->statusText().startsWith(QStringLiteral("Preset for editor not loaded.")));
    QVERIFY(f->statusText().contains(QStringLiteral("gone.kwp")));
    QCOMPARE(f->trayMessages.size(), 1);
    QCOMPARE(f->trayMessages.constLast(), f->statusText());
    f->window->keystroke_source_pressed(0);
    QCOMPARE(takeKeys(*f), kCtrl);
}

void tst_FocusPresets::switchWaitsForTheEditorToClose()
{
    const QString player = writePreset(dir, QStringLiteral("player3.kwp"), 69);
    FocusSettings focus;
    focus.applicationPresets = {{QStringLiteral("player"), player}};
    auto f = start(focus);
    QVERIFY(f);
    CDatabase* db = f->window->mappingDatabase();

    // The editor's OK would write its values over a preset read under it.
    int keyWhileOpen = -1;
    const auto editor = ModalDialogs::answerNextModal([&](QWidget* dialog) {
        f->focus->moveFocusTo(QStringLiteral("player"));
        keyWhileOpen = db->pressedAction(0).key1;
        dialog->close();
    });
    f->window->on_pushButton_control_1_clicked();
    QVERIFY(editor->answered);
    QCOMPARE(keyWhileOpen, 0);
    QTRY_COMPARE(db->pressedAction(0).key1, 69);
}

void tst_FocusPresets::guardHoldsKeysBackAndBlinks()
{
    const QString startup = writePreset(dir, QStringLiteral("guard.kwp"), 3);
    FocusSettings focus;
    focus.typeOnlyInto = QStringList{QStringLiteral("player")};
    auto f = start(focus, startup);
    QVERIFY(f);
    QVERIFY(f->child<QGroupBox>("groupBox_focus")->isVisibleTo(f->window.get()));

    f->focus->moveFocusTo(QStringLiteral("player"));
    f->window->keystroke_source_pressed(0);
    QCOMPARE(takeKeys(*f), kCtrl);

    f->focus->moveFocus({true, QStringLiteral("Web Browser"), {QStringLiteral("browser")}});
    FakeHidApi::clearWrittenReports();
    f->window->keystroke_source_pressed(0);
    f->window->keystroke_source_released(0);
    QCOMPARE(takeKeys(*f), QString());
    const QString message = QStringLiteral("Keys held back: Web Browser is not player");
    QCOMPARE(f->statusText(), message);
    QCOMPARE(f->trayMessages, QStringList{message});
    // Switch 1's LED blinks in its colour (a pressed action: 2), then shows it steadily again.
    QCOMPARE(FakeHidApi::writtenReports().value(0), QByteArray::fromHex("00 06 03 01 02 00 02 00 00"));
    QTRY_COMPARE_WITH_TIMEOUT(FakeHidApi::writtenReports().constLast(),
                              QByteArray::fromHex("00 04 02 01 02 00 00 00 00"), 3000);

    // Back in the playout program, keys are typed again; no second tray message within 10 s.
    f->focus->moveFocusTo(QStringLiteral("PLAYER"));
    f->window->keystroke_source_pressed(0);
    QCOMPARE(takeKeys(*f), kCtrl);
    f->focus->moveFocusTo(QStringLiteral("browser"));
    f->window->keystroke_source_pressed(0);
    QCOMPARE(f->trayMessages.size(), 1);
}

QTEST_MAIN(tst_FocusPresets)
#include "tst_focuspresets.moc"
