// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/mapping/cdatabase.h"
#include "gui/cpreset.h"
#include "gui/dialogs/settingsdialog.h"
#include "platform/keyinjectorfactory.h"

#include "fakefocuswatcher.h"
#include "modaldialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The three preset values a test starts from. setValues writes them into the CPreset before a
// dialog is built, because the dialog reads them when it is constructed.
struct Values
{
    bool load;
    QString startupPreset;
    QString presetDir;
};

void setValues(CPreset& preset, const Values& values)
{
    preset.setLoadPresetAtStartup(values.load);
    preset.setStartupPreset(values.startupPreset);
    preset.setPresetDir(values.presetDir);
}

template<typename T>
T* child(QWidget* dialog, const char* name)
{
    // Lookups by object name. A missing name aborts the whole run with qFatal, which also works
    // inside modal answer callbacks, where a QVERIFY would only return from the lambda.
    auto* widget = dialog->findChild<T*>(QString::fromLatin1(name));
    if (widget == nullptr)
        qFatal("settings dialog has no %s", name);
    return widget;
}

void clickDialogButton(QWidget* dialog, QDialogButtonBox::StandardButton which)
{
    // Clicks one of the standard buttons of the dialog's button box, found by its object name.
    child<QDialogButtonBox>(dialog, "buttonBox")->button(which)->click();
}

// What a file chooser looked like when it was answered.
struct ChooserSeen
{
    QString title;
    // AnyFile is only the default until an answer fills in the mode the chooser actually had.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QFileDialog::Options options;
    QStringList nameFilters;
};

// Answers the next modal widget, which must be a file chooser: picks `path`, or cancels when
// `path` is empty.
ModalDialogs::ModalRecordPtr answerChooser(const QString& path, ChooserSeen* seen)
{
    // Any modal that is not a QFileDialog is closed so the test does not hang. Title, mode,
    // options and filters are recorded before the answer.
    return ModalDialogs::answerNextModal([path, seen](QWidget* widget) {
        auto* chooser = qobject_cast<QFileDialog*>(widget);
        if (chooser == nullptr) {
            widget->close();
            return;
        }
        seen->title = chooser->windowTitle();
        seen->mode = chooser->fileMode();
        seen->options = chooser->options();
        seen->nameFilters = chooser->nameFilters();
        if (path.isEmpty()) {
            chooser->reject();
            return;
        }
        // absolutePath is the folder holding path, so for a directory choice it is the parent
        // folder, and selectFile then picks the directory inside it.
        chooser->setDirectory(QFileInfo(path).absolutePath());
        chooser->selectFile(path);
        // QFileDialog::accept() checks the selection against the file mode before closing.
        static_cast<QDialog*>(chooser)->accept();
    });
}

} // namespace

class TestSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void constructionShowsPresetSettings_data();
    void constructionShowsPresetSettings();
    void uncheckingClearsAndDisablesStartupPreset();
    void okStoresTheFields_data();
    void okStoresTheFields();
    void browsingFillsFieldsAndCancelStoresNothing();
    void cancelledChooserKeepsField_data();
    void cancelledChooserKeepsField();
    void keyboardLayout_data();
    void keyboardLayout();
    void focusSettingsRoundTrip();
    void takeTheFocusedApplication();

private:
    // Both are created in init and deleted in cleanup. The preset is built on this database.
    CDatabase* database = nullptr;
    CPreset* preset = nullptr;
};

void TestSettingsDialog::init()
{
    database = new CDatabase(nullptr);
    preset = new CPreset(nullptr, database);
}

void TestSettingsDialog::cleanup()
{
    // The preset is deleted before the database it was built on. The stored keyboard layout is
    // cleared so a value left by one keyboardLayout row does not reach the next test.
    ModalDialogs::cancelPending();
    delete preset;
    preset = nullptr;
    delete database;
    database = nullptr;
    storeKeyboardLayout(QString());
}

// The startup preset field shows the stored path only when loading at startup is on. With it off
// the field is empty, even though the preset still holds the path.
void TestSettingsDialog::constructionShowsPresetSettings_data()
{
    QTest::addColumn<bool>("load");
    QTest::addColumn<QString>("startupPreset");
    QTest::addColumn<QString>("presetDir");
    QTest::addColumn<QString>("shownStartupPreset");

    QTest::newRow("load at startup") << true << "/presets/morning.kwp"
                                     << "/presets"
                                     << "/presets/morning.kwp";
    QTest::newRow("not loaded, preset kept") << false << "/presets/morning.kwp"
                                             << "/presets"
                                             << "";
    QTest::newRow("load without preset") << true << ""
                                         << ""
                                         << "";
    QTest::newRow("first run") << false << ""
                               << ""
                               << "";
}

void TestSettingsDialog::constructionShowsPresetSettings()
{
    QFETCH(bool, load);
    QFETCH(QString, startupPreset);
    QFETCH(QString, presetDir);
    QFETCH(QString, shownStartupPreset);
    setValues(*preset, {load, startupPreset, presetDir});

    SettingsDialog dialog(nullptr, preset);

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Preset Settings"));
    QCOMPARE(child<QLineEdit>(&dialog, "lineEdit_presetDir")->text(), presetDir);
    QCOMPARE(child<QCheckBox>(&dialog, "checkBox_startupPreset")->isChecked(), load);
    QCOMPARE(child<QLineEdit>(&dialog, "lineEdit_startupPreset")->text(), shownStartupPreset);
    QCOMPARE(child<QLineEdit>(&dialog, "lineEdit_startupPreset")->isEnabled(), load);
    QCOMPARE(child<QPushButton>(&dialog, "pushButton_browseStartupPreset")->isEnabled(), load);
    // Showing the dialog changes nothing until OK.
    QCOMPARE(preset->StartupPreset(), startupPreset);
    QCOMPARE(preset->LoadPresetAtStartup(), load);
    QCOMPARE(preset->PresetDir(), presetDir);
}

// Unchecking empties and disables the field and its Browse button. Checking again enables both but
// does not restore the old path.
void TestSettingsDialog::uncheckingClearsAndDisablesStartupPreset()
{
    setValues(*preset, {true, QStringLiteral("/presets/morning.kwp"), QStringLiteral("/presets")});
    SettingsDialog dialog(nullptr, preset);
    auto* box = child<QCheckBox>(&dialog, "checkBox_startupPreset");
    auto* field = child<QLineEdit>(&dialog, "lineEdit_startupPreset");
    auto* browse = child<QPushButton>(&dialog, "pushButton_browseStartupPreset");

    box->click();
    QVERIFY(!box->isChecked());
    QCOMPARE(field->text(), QString());
    QVERIFY(!field->isEnabled());
    QVERIFY(!browse->isEnabled());

    box->click();
    QVERIFY(field->isEnabled());
    QVERIFY(browse->isEnabled());
    QCOMPARE(field->text(), QString()); // the cleared path does not come back
}

// A null QString marks a field the row leaves untouched. The literal "" used in other columns is
// empty but not null, so isNull can tell the two apart.
void TestSettingsDialog::okStoresTheFields_data()
{
    QTest::addColumn<bool>("load");
    QTest::addColumn<QString>("startupPreset");
    QTest::addColumn<bool>("toggle");         // click the check box once
    QTest::addColumn<QString>("typedDir");    // null: leave the field alone
    QTest::addColumn<QString>("typedPreset"); // null: leave the field alone
    QTest::addColumn<bool>("storedLoad");
    QTest::addColumn<QString>("storedPreset");
    QTest::addColumn<QString>("storedDir");

    const QString none;
    QTest::newRow("unchanged") << true << "/presets/morning.kwp" << false << none << none << true
                               << "/presets/morning.kwp"
                               << "/presets";
    QTest::newRow("unchecked box stores empty preset")
        << false << "/presets/morning.kwp" << false << none << none << false << ""
        << "/presets";
    // The box starts checked and is clicked once, so OK stores load off together with an empty
    // preset.
    QTest::newRow("unchecking stores empty preset")
        << true << "/presets/morning.kwp" << true << none << none << false << ""
        << "/presets";
    // The box starts unchecked with no preset and is clicked once, so OK stores load on with an
    // empty preset.
    QTest::newRow("checked with empty field") << false << "" << true << none << none << true << ""
                                              << "/presets";
    // Typed paths that do not exist are stored unchanged, so OK does not check them on disk.
    QTest::newRow("typed paths stored as typed") << true << "/presets/morning.kwp" << false << "/no/such/dir"
                                                 << "/no/such/evening.kwp" << true << "/no/such/evening.kwp"
                                                 << "/no/such/dir";
}

void TestSettingsDialog::okStoresTheFields()
{
    QFETCH(bool, load);
    QFETCH(QString, startupPreset);
    QFETCH(bool, toggle);
    QFETCH(QString, typedDir);
    QFETCH(QString, typedPreset);
    QFETCH(bool, storedLoad);
    QFETCH(QString, storedPreset);
    QFETCH(QString, storedDir);
    setValues(*preset, {load, startupPreset, QStringLiteral("/presets")});

    SettingsDialog dialog(nullptr, preset);
    // The answer runs inside dialog.exec(), so the clicks and edits happen while the dialog is
    // modal, before OK ends it.
    const auto answered = ModalDialogs::answerNextModal([&](QWidget* widget) {
        if (toggle)
            child<QCheckBox>(widget, "checkBox_startupPreset")->click();
        if (!typedDir.isNull())
            child<QLineEdit>(widget, "lineEdit_presetDir")->setText(typedDir);
        if (!typedPreset.isNull())
            child<QLineEdit>(widget, "lineEdit_startupPreset")->setText(typedPreset);
        clickDialogButton(widget, QDialogButtonBox::Ok);
    });

    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(answered->answered);
    QCOMPARE(preset->LoadPresetAtStartup(), storedLoad);
    QCOMPARE(preset->StartupPreset(), storedPreset);
    QCOMPARE(preset->PresetDir(), storedDir);
}

void TestSettingsDialog::browsingFillsFieldsAndCancelStoresNothing()
{
    // A real directory and file are needed because the chooser's own accept checks the selection
    // against its mode, and ExistingFile only takes a file that exists.
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString chosenDir = temp.filePath(QStringLiteral("presets"));
    QVERIFY(QDir().mkpath(chosenDir));
    const QString chosenFile = temp.filePath(QStringLiteral("evening.kwp"));
    QFile file(chosenFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    setValues(*preset, {true, QStringLiteral("/presets/morning.kwp"), QStringLiteral("/presets")});

    SettingsDialog dialog(nullptr, preset);
    ChooserSeen dirChooser;
    ChooserSeen fileChooser;
    QString dirField;
    QString presetField;
    // The dialog's answer clicks both Browse buttons; each opens a chooser from inside it, which the
    // answers armed next pick from. Then it cancels the dialog.
    const auto settings = ModalDialogs::answerNextModal([&](QWidget* widget) {
        child<QPushButton>(widget, "pushButton_browsePresetDir")->click();
        dirField = child<QLineEdit>(widget, "lineEdit_presetDir")->text();
        child<QPushButton>(widget, "pushButton_browseStartupPreset")->click();
        presetField = child<QLineEdit>(widget, "lineEdit_startupPreset")->text();
        clickDialogButton(widget, QDialogButtonBox::Cancel);
    });
    // The answers are armed in the order the modals will open: the settings dialog first, then the
    // directory chooser from its first Browse, then the file chooser from its second.
    const auto dirAnswer = answerChooser(chosenDir, &dirChooser);
    const auto fileAnswer = answerChooser(chosenFile, &fileChooser);

    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(settings->answered);
    QVERIFY(dirAnswer->answered);
    QVERIFY(fileAnswer->answered);

    QCOMPARE(dirChooser.title, QStringLiteral("Open Directory"));
    QVERIFY(dirChooser.options.testFlag(QFileDialog::ShowDirsOnly));
    QVERIFY(dirChooser.options.testFlag(QFileDialog::DontResolveSymlinks));
    QCOMPARE(fileChooser.title, QStringLiteral("Select Startup Preset"));
    QCOMPARE(fileChooser.mode, QFileDialog::ExistingFile);
    // The directory chooser is checked only through its title and options, while the file chooser
    // is also checked for its mode and its single *.kwp filter.
    QCOMPARE(fileChooser.nameFilters, QStringList{QStringLiteral("Files (*.kwp)")});

    // The fields held the chosen paths, but after Cancel the preset still has its original three
    // values.
    QCOMPARE(dirField, chosenDir);
    QCOMPARE(presetField, chosenFile);
    QCOMPARE(preset->LoadPresetAtStartup(), true);
    QCOMPARE(preset->StartupPreset(), QStringLiteral("/presets/morning.kwp"));
    QCOMPARE(preset->PresetDir(), QStringLiteral("/presets"));
}

void TestSettingsDialog::cancelledChooserKeepsField_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::newRow("preset directory") << "pushButton_browsePresetDir"
                                      << "lineEdit_presetDir";
    QTest::newRow("startup preset") << "pushButton_browseStartupPreset"
                                    << "lineEdit_startupPreset";
}

void TestSettingsDialog::cancelledChooserKeepsField()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    setValues(*preset, {true, QStringLiteral("/presets/morning.kwp"), QStringLiteral("/presets")});
    SettingsDialog dialog(nullptr, preset);
    auto* edit = dialog.findChild<QLineEdit*>(field);
    QVERIFY(edit != nullptr);
    const QString before = edit->text();
    QVERIFY(!before.isEmpty());

    ChooserSeen seen;
    // The chooser answer is armed with an empty path, so it rejects. Clicking Browse opens the
    // chooser directly from the test, without exec on the settings dialog.
    const auto answer = answerChooser(QString(), &seen);
    auto* browse = dialog.findChild<QPushButton*>(button);
    QVERIFY(browse != nullptr);
    browse->click();

    QVERIFY(answer->answered);
    // className confirms the modal that was answered was a QFileDialog, not some other widget the
    // answer would have closed.
    QCOMPARE(answer->className, QStringLiteral("QFileDialog"));
    QCOMPARE(edit->text(), before);
}

// Entries carry the layout's rules name as item data, and their text is a description followed by
// that name in parentheses. Automatic's data is the empty string, so choose "" selects it through
// findData.
void TestSettingsDialog::keyboardLayout_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");  // the selected entry's text
    QTest::addColumn<QString>("choose"); // rules name to select, "" for Automatic, "-" to leave it
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("storedAfter");

    QTest::newRow("first run: Automatic") << ""
                                          << "Automatic"
                                          << "-" << true << "";
    QTest::newRow("stored layout shown") << "de(nodeadkeys)"
                                         << "German (no dead keys) (de(nodeadkeys))"
                                         << "-" << true << "de(nodeadkeys)";
    QTest::newRow("OK stores the choice") << ""
                                          << "Automatic"
                                          << "fr" << true << "fr";
    QTest::newRow("back to Automatic") << "fr"
                                       << "French (fr)"
                                       << "" << true << "";
    QTest::newRow("Cancel stores nothing") << "fr"
                                           << "French (fr)"
                                           << "de" << false << "fr";
    // A layout no longer installed is kept rather than lost on OK.
    QTest::newRow("unknown stored layout kept") << "gone(layout)"
                                                << "gone(layout)"
                                                << "-" << true << "gone(layout)";
}

void TestSettingsDialog::keyboardLayout()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, choose);
    QFETCH(bool, ok);
    QFETCH(QString, storedAfter);

    // The layout is stored before the dialog is built, because the combo selects its entry during
    // construction.
    storeKeyboardLayout(stored);
    SettingsDialog dialog(nullptr, preset);
    auto* combo = child<QComboBox>(&dialog, "comboBox_keyboardLayout");
    QCOMPARE(combo->itemText(0), QStringLiteral("Automatic"));
    // More than 100 entries shows the list holds installed layouts and not only Automatic. The
    // "unknown stored layout kept" row shows the raw name as an entry of its own.
    QVERIFY(combo->count() > 100);
    QCOMPARE(combo->currentText(), shown);
    if (choose != QLatin1String("-")) {
        const int index = combo->findData(choose);
        QVERIFY(index >= 0);
        combo->setCurrentIndex(index);
    }
    // The button is clicked without exec. OK stores the selection, and Cancel leaves the value
    // stored before the dialog.
    clickDialogButton(&dialog, ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
    QCOMPARE(storedKeyboardLayout(), storedAfter);
    // The value is checked through the accessor and directly under the KeyboardLayout settings
    // key.
    QCOMPARE(QSettings().value(QStringLiteral("KeyboardLayout"), QString()).toString(), storedAfter);
}

void TestSettingsDialog::focusSettingsRoundTrip()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString added = temp.filePath(QStringLiteral("news.kwp"));
    QFile file(added);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    FocusSettings shown;
    shown.applicationPresets = {{QStringLiteral("player"), QStringLiteral("/p/player.kwp")},
                                {QStringLiteral("editor"), QStringLiteral("/p/editor.kwp")}};
    shown.typeOnlyInto = QStringList{QStringLiteral("player"), QStringLiteral("studio")};
    shown.whenFocusUnknown = UnknownFocusPolicy::Hold;
    SettingsDialog dialog(nullptr, preset);
    // With a null watcher the dialog cannot take the focused application, so its button is
    // disabled.
    dialog.setFocusSettings(shown, nullptr);
    QCOMPARE(dialog.focusSettings(), shown);
    QVERIFY(!child<QPushButton>(&dialog, "pushButton_takeFocusedApplication")->isEnabled());

    auto* table = child<QTableWidget>(&dialog, "tableWidget_applicationPresets");
    // Removing row 0 drops "player". The added row gets its preset file from the chooser, but its
    // application cell is still empty.
    table->setCurrentCell(0, 0);
    child<QPushButton>(&dialog, "pushButton_removeApplicationPreset")->click();
    ChooserSeen seen;
    const auto answer = answerChooser(added, &seen);
    child<QPushButton>(&dialog, "pushButton_addApplicationPreset")->click();
    QVERIFY(answer->answered);
    QCOMPARE(seen.mode, QFileDialog::ExistingFile);
    QCOMPARE(table->rowCount(), 2);
    // A row without its application does not count until it has one.
    QCOMPARE(dialog.focusSettings().applicationPresets.size(), 1);
    // Surrounding spaces are trimmed, so the application is stored as "news".
    table->item(1, 0)->setText(QStringLiteral(" news "));
    // Text made only of a separator and spaces gives an empty list, matching a default
    // FocusSettings.
    child<QLineEdit>(&dialog, "lineEdit_typeOnlyInto")->setText(QStringLiteral(" ; "));
    // Index 0 gives the same policy as a default FocusSettings, since expected leaves that field
    // unset.
    child<QComboBox>(&dialog, "comboBox_whenFocusUnknown")->setCurrentIndex(0);

    FocusSettings expected;
    expected.applicationPresets = {{QStringLiteral("editor"), QStringLiteral("/p/editor.kwp")},
                                   {QStringLiteral("news"), added}};
    QCOMPARE(dialog.focusSettings(), expected);
    QVERIFY(!dialog.focusSettings().guardOn());
}

void TestSettingsDialog::takeTheFocusedApplication()
{
    // The fake watcher lets the test move focus by hand. The dialog listens to it only while a
    // take is pending.
    FakeFocusWatcher watcher;
    SettingsDialog dialog(nullptr, preset);
    dialog.setFocusSettings({}, &watcher);
    auto* take = child<QPushButton>(&dialog, "pushButton_takeFocusedApplication");
    auto* table = child<QTableWidget>(&dialog, "tableWidget_applicationPresets");
    QVERIFY(take->isEnabled());

    // Focus coming back to this program or becoming unknown is not the application clicked.
    take->click();
    // Focus that moves to this program's own name, or that is lost, is ignored, so no row appears
    // until another application gets the focus.
    watcher.moveFocusTo(QCoreApplication::applicationName());
    watcher.loseFocus();
    QCOMPARE(table->rowCount(), 0);
    // With no row selected, taking adds a new row named after the focused application. The
    // button's text then returns to its idle wording.
    watcher.moveFocus({true, QStringLiteral("Mixer"), {QStringLiteral("mixer-bin"), QStringLiteral("Mixer")}});
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Mixer"));
    QCOMPARE(take->text(), QStringLiteral("Take the focused application"));
    // Taken once: later focus changes fill nothing in.
    watcher.moveFocusTo(QStringLiteral("browser"));
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Mixer"));

    // Into the selected row; a wait that runs out takes nothing.
    table->setCurrentCell(0, 0);
    // The take wait is cut to 20 ms. QTRY_COMPARE waits until the button's text is back to idle,
    // which shows the wait ran out, and the focus change after that changes nothing.
    dialog.setTakeTimeout(20);
    take->click();
    QTRY_COMPARE(take->text(), QStringLiteral("Take the focused application"));
    watcher.moveFocusTo(QStringLiteral("player"));
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Mixer"));
    // A take with row 0 selected writes the application into that row instead of adding one, so
    // the table still has one row.
    take->click();
    watcher.moveFocusTo(QStringLiteral("player"));
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("player"));
}

QTEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
