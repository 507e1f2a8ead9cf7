// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/keyboard/windowsnativekeyreader.h"
#include "core/mapping/cdatabase.h"
#include "gui/dialogs/dialog.h"
#include "pluginfixtures.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// One action as the editor's widgets or the database hold it.
struct Action
{
    // Key fields are indexes into the key combo boxes, where -1 means no item; order is 1 for
    // Release -> Press, 0 for Press -> Release and -1 when shown() finds both or neither radio
    // button checked.
    int key1 = 0;
    int key2 = 0;
    int key3 = 0;
    int order = 0;
    QString description;
};

// QCOMPARE needs this equality to compare actions read from the widgets with actions read from the
// database.
bool operator==(const Action& a, const Action& b)
{
    return a.key1 == b.key1 && a.key2 == b.key2 && a.key3 == b.key3 && a.order == b.order &&
           a.description == b.description;
}

Action pressedOf(const CDatabase& db, int i)
{
    return {db.pressedKey1(i), db.pressedKey2(i), db.pressedKey3(i), db.pressedOrder(i), db.pressedDescription(i)};
}

Action releasedOf(const CDatabase& db, int i)
{
    return {db.releasedKey1(i), db.releasedKey2(i), db.releasedKey3(i), db.releasedOrder(i), db.releasedDescription(i)};
}

// Any non-zero order becomes ReleasePress, so an order of -1 would also be stored as Release ->
// Press.
KeyAction keysOf(const Action& a)
{
    return {a.key1, a.key2, a.key3, a.order != 0 ? ReleasePress : PressRelease};
}

// Writes both halves of entry i, keys and order first and then the description, which goes through
// a separate setter.
void store(CDatabase& db, int i, const Action& pressed, const Action& released)
{
    db.setPressedAction(keysOf(pressed), i);
    db.setPressedDescription(pressed.description, i);
    db.setReleasedAction(keysOf(released), i);
    db.setReleasedDescription(released.description, i);
}

// Fills every entry with values of its own, so a write to the wrong entry shows.
void fillDatabase(CDatabase& db)
{
    // Example: entry 4 gets pressed {5, 34, 0, 0, "P4"} and released {54, 0, 6, 1, "R4"}; because
    // the orders alternate, pressed and released never share an order within one entry.
    for (int i = 0; i < CDatabase::kEntryCount; ++i) {
        store(db, i, {i + 1, i + 30, 0, i % 2, QStringLiteral("P%1").arg(i)},
              {i + 50, 0, i + 2, (i + 1) % 2, QStringLiteral("R%1").arg(i)});
    }
}

// Wraps a Dialog opened at source `index` and gives the tests name-based access to its widgets.
class Editor
{
public:
    Editor(int index, CDatabase* db, PluginFile* plugin, bool pluginSelected)
        : dialog(nullptr, index, db, plugin, pluginSelected)
    {}

    // qFatal stops the whole run when an object name is missing, so a renamed widget is reported
    // at once instead of crashing on null later.
    template<typename T>
    T* w(const char* name)
    {
        T* widget = dialog.findChild<T*>(QLatin1String(name));
        if (widget == nullptr)
            qFatal("no widget %s", name);
        return widget;
    }
    // Takes a QString so that callers can build names with arg() and pass them straight in.
    QComboBox* combo(const QString& name) { return w<QComboBox>(name.toLatin1().constData()); }

    // The action the widgets show; `prefix` is "Press" or "Rel".
    Action shown(const QString& prefix)
    {
        Action a;
        a.key1 = combo(QStringLiteral("comboBox_Src%1Key1").arg(prefix))->currentIndex();
        a.key2 = combo(QStringLiteral("comboBox_Src%1Key2").arg(prefix))->currentIndex();
        a.key3 = combo(QStringLiteral("comboBox_Src%1Key3").arg(prefix))->currentIndex();
        const bool relPress =
            w<QRadioButton>(QStringLiteral("radioButton_Src%1ActionRelPress").arg(prefix).toLatin1())->isChecked();
        const bool pressRel =
            w<QRadioButton>(QStringLiteral("radioButton_Src%1ActionPressRel").arg(prefix).toLatin1())->isChecked();
        // Example: only "RelPress" checked gives 1, only "PressRel" checked gives 0, and both or
        // neither gives -1, so a broken radio group shows up as a mismatch.
        a.order = relPress && !pressRel ? 1 : (pressRel && !relPress ? 0 : -1);
        a.description = w<QLineEdit>(QStringLiteral("lineEdit_Src%1ActionDesc").arg(prefix).toLatin1())->text();
        return a;
    }

    void click(QDialogButtonBox::StandardButton button) { w<QDialogButtonBox>("buttonBox")->button(button)->click(); }

    // Types `keys` at the focus widget, as Windows numbers them: "+" presses, "-" releases a
    // virtual key (hex), with its scan code after a colon where it matters ("+11:11d" is the
    // right Ctrl).
    void type(const QString& keys)
    {
        // Example: "+11:1d" gives a press with virtual key 0x11 and scan code 0x1d; a token
        // without a colon gets scan code 0 because parts.value(1) is empty.
        for (const QString& key : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList parts = key.mid(1).split(QLatin1Char(':'));
            const quint32 virtualKey = parts.at(0).toUInt(nullptr, 16);
            const quint32 scanCode = parts.value(1).toUInt(nullptr, 16);
            // Only virtual key 0x1b carries a Qt key (Escape); every other event is
            // Qt::Key_unknown, so the dialog can only identify it through the native scan code and
            // virtual key.
            QKeyEvent event(key.startsWith(QLatin1Char('+')) ? QEvent::KeyPress : QEvent::KeyRelease,
                            virtualKey == 0x1b ? Qt::Key_Escape : Qt::Key_unknown, Qt::NoModifier, scanCode, virtualKey,
                            0);
            // Events go to the focus widget, as real typing would, and fall back to the dialog
            // when nothing has focus.
            QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, &event);
        }
    }

    // Shows the dialog and starts recording the action of `prefix` ("Pressed" or "Released").
    void record(const QString& prefix)
    {
        // Installs a reader for Windows native codes, because the key events built by type() carry
        // those codes.
        dialog.setKeyReader(std::make_unique<WindowsNativeKeyReader>());
        dialog.show();
        // The window has to be active before the record button can take focus and receive the
        // typed keys.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QPushButton* button = w<QPushButton>(QStringLiteral("pushButton_record%1").arg(prefix).toLatin1());
        button->setFocus();
        button->click();
        // Keys that arrive within kRecordingSettleMs of the click are ignored (see the last test),
        // so typing starts only after that window has passed.
        QTest::qWait(Dialog::kRecordingSettleMs + 10);
    }
    QString status(const QString& prefix)
    {
        return w<QLabel>(QStringLiteral("label_record%1").arg(prefix).toLatin1())->text();
    }

    Dialog dialog;
};

} // namespace

// Lets Action serve as a data-driven column through addColumn<Action> and QFETCH.
Q_DECLARE_METATYPE(Action)

class TestDialog : public QObject
{
    Q_OBJECT

private slots:
    void opensAtRequestedSourceWithStoredValues();
    void withoutPluginFunctionSelectorsAreDisabledAndEmpty();
    void releasedGroupHiddenForEncoderSteps_data();
    void releasedGroupHiddenForEncoderSteps();
    void takesOverPluginFunction_data();
    void takesOverPluginFunction();
    void emptyFunctionItemClearsAction();
    void sourceChangeShowsStoredValuesAndResetsPickers();
    void resetThenClose_data();
    void resetThenClose();
    void applyWithoutChangeStillMarksModified();
    void applyIsKeptWhenLaterCancelled();
    void keyOutsideTableShowsNoItem();
    void indexWithoutEntryOpensAtFirstEntry_data();
    void indexWithoutEntryOpensAtFirstEntry();
    void recordingFillsTheKeysLikeAHandChoice_data();
    void recordingFillsTheKeysLikeAHandChoice();
    void recordingEndsWithoutAChange_data();
    void recordingEndsWithoutAChange();
    void recordingWithoutAKeyReaderSaysSo();
    void keysOnTheirWayWhenRecordingStartsAreNotTaken();

private:
    // Built once for the test object and shared by every test; tests that depend on the plugin
    // first check fixture.loaded.
    PluginFixture fixture;
};

void TestDialog::opensAtRequestedSourceWithStoredValues()
{
    QVERIFY(fixture.loaded);
    CDatabase db;
    fillDatabase(db);
    // Entry 4 is "Switch 5"; per the fixture's table, keys 3 and 64 are L_Ctrl and KEY_N.
    store(db, 4, {3, 64, 0, 1, QStringLiteral("Jingle")}, {26, 0, 5, 0, QStringLiteral("Stop")});
    // Filling marks the database as modified, so the flag is cleared here and the final check sees
    // only writes made by the dialog.
    db.setModified(false);

    Editor e(4, &db, &fixture.plugin, true);
    QCOMPARE(e.dialog.windowTitle(), QStringLiteral("Keystroke Configuration Editor"));
    QCOMPARE(e.dialog.minimumSize(), QSize(461, 510));
    QCOMPARE(e.dialog.maximumSize(), QSize(461, 510));

    QComboBox* source = e.w<QComboBox>("comboBox_source");
    // Sources 0 to 23 are switches 1 to 24, followed by the encoder switch, increment (25) and
    // decrement (26).
    QCOMPARE(source->count(), 27);
    QCOMPARE(source->currentText(), QStringLiteral("Switch 5"));
    QCOMPARE(source->itemText(26), QStringLiteral("Encoder Decrement"));

    QComboBox* key1 = e.w<QComboBox>("comboBox_SrcPressKey1");
    // The key list holds "none" at index 0 followed by 91 keys, so stored key values map directly
    // to combo indexes.
    QCOMPARE(key1->count(), 92);
    QCOMPARE(key1->itemText(0), QStringLiteral("none"));
    QCOMPARE(key1->itemText(91), QStringLiteral("Numpad ."));
    QCOMPARE(key1->currentText(), QStringLiteral("L_Ctrl"));
    QCOMPARE(e.w<QComboBox>("comboBox_SrcPressKey2")->currentText(), QStringLiteral("KEY_N"));

    QCOMPARE(e.shown("Press"), (Action{3, 64, 0, 1, QStringLiteral("Jingle")}));
    QCOMPARE(e.shown("Rel"), (Action{26, 0, 5, 0, QStringLiteral("Stop")}));
    QVERIFY(e.w<QGroupBox>("groupBox_released")->isVisibleTo(&e.dialog));

    // The pickers list the plugin's functions after an empty item and start on it.
    for (const char* name : {"comboBox_pluginfunctionPressed", "comboBox_pluginfunctionReleased"}) {
        QComboBox* picker = e.w<QComboBox>(name);
        QVERIFY(picker->isEnabled());
        // The empty item plus the fixture's four functions gives five items.
        QCOMPARE(picker->count(), 5);
        QCOMPARE(picker->currentIndex(), 0);
        QCOMPARE(picker->itemText(0), QString());
        QCOMPARE(picker->itemText(1), QStringLiteral("Play next"));
        QCOMPARE(picker->itemText(3), QStringLiteral("Fade out"));
    }
    // Opening reads only.
    QVERIFY(!db.isModified());
}

void TestDialog::withoutPluginFunctionSelectorsAreDisabledAndEmpty()
{
    CDatabase db;
    fillDatabase(db);
    // A plugin is passed here, but pluginSelected is false, and that flag alone leaves the pickers
    // disabled and empty.
    Editor e(2, &db, &fixture.plugin, false);
    for (const char* name : {"comboBox_pluginfunctionPressed", "comboBox_pluginfunctionReleased"}) {
        QComboBox* picker = e.w<QComboBox>(name);
        QVERIFY(!picker->isEnabled());
        QCOMPARE(picker->count(), 0);
    }
    QCOMPARE(e.shown("Press"), pressedOf(db, 2));

    // Changing source must cope with pickers that have no items.
    e.w<QComboBox>("comboBox_source")->setCurrentIndex(7);
    QCOMPARE(e.shown("Press"), pressedOf(db, 7));
    QCOMPARE(e.shown("Rel"), releasedOf(db, 7));
}

void TestDialog::releasedGroupHiddenForEncoderSteps_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("visible");
    // Only sources 25 and 26, the encoder steps, hide the released group, whether the editor
    // opened on them or moved to them.
    QTest::newRow("switch 1 to encoder increment") << 0 << 25 << false;
    QTest::newRow("switch 1 to encoder decrement") << 0 << 26 << false;
    QTest::newRow("encoder increment to encoder switch") << 25 << 24 << true;
    QTest::newRow("encoder decrement to switch 24") << 26 << 23 << true;
    QTest::newRow("switch 5 to switch 6") << 4 << 5 << true;
}

void TestDialog::releasedGroupHiddenForEncoderSteps()
{
    QFETCH(int, start);
    QFETCH(int, target);
    QFETCH(bool, visible);
    CDatabase db;
    fillDatabase(db);
    Editor e(start, &db, nullptr, false);
    // Applies the same rule to the starting source, so each row also checks the state the editor
    // opened with.
    const bool startVisible = start != 25 && start != 26;
    QCOMPARE(e.w<QGroupBox>("groupBox_released")->isVisibleTo(&e.dialog), startVisible);

    e.w<QComboBox>("comboBox_source")->setCurrentIndex(target);
    QCOMPARE(e.w<QGroupBox>("groupBox_released")->isVisibleTo(&e.dialog), visible);
    QCOMPARE(e.shown("Press"), pressedOf(db, target));
}

void TestDialog::takesOverPluginFunction_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("picker");
    QTest::newRow("pressed") << "Press"
                             << "comboBox_pluginfunctionPressed";
    QTest::newRow("released") << "Rel"
                              << "comboBox_pluginfunctionReleased";
}

void TestDialog::takesOverPluginFunction()
{
    QFETCH(QString, prefix);
    QFETCH(QString, picker);
    QVERIFY(fixture.loaded);
    CDatabase db;
    fillDatabase(db);
    // Both actions start as Release -> Press, which a take-over replaces.
    store(db, 9, {7, 8, 9, 1, QStringLiteral("old pressed")}, {10, 11, 12, 1, QStringLiteral("old released")});
    db.setModified(false);
    const Action pressedBefore = pressedOf(db, 9);
    const Action releasedBefore = releasedOf(db, 9);
    QSignalSpy updates(&db, &CDatabase::updateView);

    Editor e(9, &db, &fixture.plugin, true);
    const QString other = prefix == QLatin1String("Press") ? QStringLiteral("Rel") : QStringLiteral("Press");
    const Action otherShown = e.shown(other);

    // Index 1 is the first function because index 0 is the empty item.
    e.combo(picker)->setCurrentIndex(1); // "Play next": 3, 64, 0
    QCOMPARE(e.shown(prefix), (Action{3, 64, 0, 0, QStringLiteral("Play next")}));
    QCOMPARE(e.combo(QStringLiteral("comboBox_Src%1Key1").arg(prefix))->currentText(), QStringLiteral("L_Ctrl"));
    QCOMPARE(e.combo(QStringLiteral("comboBox_Src%1Key2").arg(prefix))->currentText(), QStringLiteral("KEY_N"));
    QCOMPARE(e.combo(QStringLiteral("comboBox_Src%1Key3").arg(prefix))->currentText(), QStringLiteral("none"));
    // The take-over fills only the half that belongs to the picker; the other half keeps what it
    // showed.
    QCOMPARE(e.shown(other), otherShown);

    // Only the widgets changed so far.
    QCOMPARE(pressedOf(db, 9), pressedBefore);
    QCOMPARE(releasedOf(db, 9), releasedBefore);
    QVERIFY(!db.isModified());
    QCOMPARE(updates.count(), 0);

    // Apply writes both halves of the entry, sets the modified flag and emits updateView exactly
    // once.
    e.w<QPushButton>("pushButton_apply")->click();
    const Action taken{3, 64, 0, 0, QStringLiteral("Play next")};
    QCOMPARE(prefix == QLatin1String("Press") ? pressedOf(db, 9) : releasedOf(db, 9), taken);
    QCOMPARE(prefix == QLatin1String("Press") ? releasedOf(db, 9) : pressedOf(db, 9),
             prefix == QLatin1String("Press") ? releasedBefore : pressedBefore);
    QVERIFY(db.isModified());
    QCOMPARE(updates.count(), 1);
}

void TestDialog::emptyFunctionItemClearsAction()
{
    QVERIFY(fixture.loaded);
    CDatabase db;
    fillDatabase(db);
    db.setPressedOrder(true, 3);
    Editor e(3, &db, &fixture.plugin, true);
    QComboBox* picker = e.w<QComboBox>("comboBox_pluginfunctionPressed");

    picker->setCurrentIndex(3); // "Fade out": 5, 33, 0
    QCOMPARE(e.shown("Press"), (Action{5, 33, 0, 0, QStringLiteral("Fade out")}));
    // The test checks Release -> Press after the take-over, then picks the empty item, which must
    // clear the keys and the description and reset the order to Press -> Release as well.
    e.w<QRadioButton>("radioButton_SrcPressActionRelPress")->setChecked(true);

    picker->setCurrentIndex(0);
    QCOMPARE(e.shown("Press"), (Action{0, 0, 0, 0, QString()}));
    // Clearing the pressed half leaves the released half as stored.
    QCOMPARE(e.shown("Rel"), releasedOf(db, 3));
}

void TestDialog::sourceChangeShowsStoredValuesAndResetsPickers()
{
    QVERIFY(fixture.loaded);
    CDatabase db;
    fillDatabase(db);
    db.setPressedOrder(true, 12);
    Editor e(0, &db, &fixture.plugin, true);
    e.w<QComboBox>("comboBox_pluginfunctionPressed")->setCurrentIndex(2);
    e.w<QComboBox>("comboBox_pluginfunctionReleased")->setCurrentIndex(1);
    // Edits on source 0 that are never applied; the switch to source 12 below has to discard them.
    e.w<QLineEdit>("lineEdit_SrcRelActionDesc")->setText(QStringLiteral("edited"));

    e.w<QComboBox>("comboBox_source")->setCurrentIndex(12);
    QCOMPARE(e.w<QComboBox>("comboBox_pluginfunctionPressed")->currentIndex(), 0);
    QCOMPARE(e.w<QComboBox>("comboBox_pluginfunctionReleased")->currentIndex(), 0);
    QCOMPARE(e.shown("Press"), pressedOf(db, 12));
    QCOMPARE(e.shown("Rel"), releasedOf(db, 12));
    // Entry 12 was stored with Release -> Press, so the radio buttons follow the stored value and
    // not the reset picker.
    QCOMPARE(e.shown("Press").order, 1);

    // What was not applied to the first source is gone, and nothing was stored.
    e.w<QComboBox>("comboBox_source")->setCurrentIndex(0);
    QCOMPARE(e.shown("Press"), pressedOf(db, 0));
    QCOMPARE(e.shown("Rel"), releasedOf(db, 0));
    QVERIFY(!db.isModified());
}

void TestDialog::resetThenClose_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("cancel") << false;
    QTest::newRow("ok") << true;
}

void TestDialog::resetThenClose()
{
    QFETCH(bool, ok);
    QVERIFY(fixture.loaded);
    CDatabase db;
    fillDatabase(db);
    db.setPressedOrder(true, 6);
    db.setReleasedOrder(true, 6);
    db.setModified(false);
    // A second database filled the same way serves as the reference for entries that must stay
    // unchanged.
    CDatabase before;
    fillDatabase(before);
    before.setPressedOrder(true, 6);
    before.setReleasedOrder(true, 6);
    QSignalSpy updates(&db, &CDatabase::updateView);

    Editor e(6, &db, &fixture.plugin, true);
    e.w<QComboBox>("comboBox_pluginfunctionPressed")->setCurrentIndex(1);
    // Reset clears both halves in the widgets and returns the picker to its empty item, but writes
    // nothing until OK.
    e.w<QPushButton>("pushButton_reset")->click();
    QCOMPARE(e.shown("Press"), Action{});
    QCOMPARE(e.shown("Rel"), Action{});
    QCOMPARE(e.w<QComboBox>("comboBox_pluginfunctionPressed")->currentIndex(), 0);
    QCOMPARE(updates.count(), 0);

    e.click(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
    QCOMPARE(e.dialog.result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
    // Only entry 6, and only after OK, may differ from the reference; Cancel leaves every entry as
    // it was.
    for (int i = 0; i < CDatabase::kEntryCount; ++i) {
        const bool cleared = ok && i == 6;
        QCOMPARE(pressedOf(db, i), cleared ? Action{} : pressedOf(before, i));
        QCOMPARE(releasedOf(db, i), cleared ? Action{} : releasedOf(before, i));
    }
    QCOMPARE(db.isModified(), ok);
    QCOMPARE(updates.count(), ok ? 1 : 0);
}

void TestDialog::applyWithoutChangeStillMarksModified()
{
    CDatabase db;
    fillDatabase(db);
    db.setModified(false);
    QSignalSpy updates(&db, &CDatabase::updateView);
    // Source 25 hides its released group, yet Apply still writes that half back, which the checks
    // below confirm.
    const Action pressed = pressedOf(db, 25);
    const Action released = releasedOf(db, 25);

    // Encoder Increment: the hidden released action is written back unchanged too.
    Editor e(25, &db, nullptr, false);
    e.w<QPushButton>("pushButton_apply")->click();
    QCOMPARE(updates.count(), 1);
    QVERIFY(db.isModified());
    QCOMPARE(pressedOf(db, 25), pressed);
    QCOMPARE(releasedOf(db, 25), released);
    // The editor was never shown, so it is not visible here.
    QVERIFY(!e.dialog.isVisible());
    QCOMPARE(e.dialog.result(), 0); // Apply does not close the editor
}

void TestDialog::applyIsKeptWhenLaterCancelled()
{
    CDatabase db;
    fillDatabase(db);
    db.setModified(false);
    // Index 6 is the seventh source, which is edited later but never applied.
    const Action seventhPressed = pressedOf(db, 6);
    const Action seventhReleased = releasedOf(db, 6);

    Editor e(2, &db, nullptr, false);
    e.w<QComboBox>("comboBox_SrcPressKey1")->setCurrentIndex(45);
    e.w<QRadioButton>("radioButton_SrcRelActionRelPress")->setChecked(true);
    e.w<QLineEdit>("lineEdit_SrcPressActionDesc")->setText(QStringLiteral("Jingle 7"));
    // These three edits to source 2 are stored at this point; the Cancel below must not undo them.
    e.w<QPushButton>("pushButton_apply")->click();

    e.w<QComboBox>("comboBox_source")->setCurrentIndex(6);
    e.w<QComboBox>("comboBox_SrcPressKey1")->setCurrentIndex(11);
    e.click(QDialogButtonBox::Cancel);

    QCOMPARE(db.pressedKey1(2), 45);
    QCOMPARE(db.pressedDescription(2), QStringLiteral("Jingle 7"));
    // The released order is 1 because the released Release -> Press radio button was checked
    // before Apply.
    QCOMPARE(db.releasedOrder(2), 1);
    QCOMPARE(pressedOf(db, 6), seventhPressed);
    QCOMPARE(releasedOf(db, 6), seventhReleased);
    QVERIFY(db.isModified());
}

void TestDialog::keyOutsideTableShowsNoItem()
{
    QVERIFY(fixture.loaded);
    CDatabase db;
    // 200 lies past the 92 combo items and -3 is negative; in both cases the combo selects no item
    // (-1).
    db.setPressedKey2(200, 0);
    db.setReleasedKey1(-3, 0);

    Editor e(0, &db, &fixture.plugin, true);
    QCOMPARE(e.w<QComboBox>("comboBox_SrcPressKey2")->currentIndex(), -1);
    QCOMPARE(e.w<QComboBox>("comboBox_SrcRelKey1")->currentIndex(), -1);

    // A plugin key outside the table shows no item either ("Beyond the table": 120, 3, 0).
    e.w<QComboBox>("comboBox_pluginfunctionReleased")->setCurrentIndex(4);
    // Key 120 lies outside the table, so key1 becomes -1 while key2 (3) and the description are
    // still taken over.
    QCOMPARE(e.shown("Rel"), (Action{-1, 3, 0, 0, QStringLiteral("Beyond the table")}));

    // Apply stores what the selectors hold: -1 stands for "no item".
    e.w<QPushButton>("pushButton_apply")->click();
    QCOMPARE(db.pressedKey2(0), -1);
    QCOMPARE(db.releasedKey1(0), -1);
    QCOMPARE(db.releasedKey2(0), 3);
    // keyName returns an empty string for a stored -1.
    QCOMPARE(db.keyName(db.pressedKey2(0)), QString());

    // Shown again, the stored -1 still selects nothing.
    e.w<QComboBox>("comboBox_source")->setCurrentIndex(1);
    e.w<QComboBox>("comboBox_source")->setCurrentIndex(0);
    QCOMPARE(e.w<QComboBox>("comboBox_SrcPressKey2")->currentIndex(), -1);
}

void TestDialog::indexWithoutEntryOpensAtFirstEntry_data()
{
    QTest::addColumn<int>("index");
    // Indexes past the 27 sources, and negative ones, make the editor fall back to source 0.
    QTest::newRow("USB1 faderstart") << 27;
    QTest::newRow("USB4 CUE") << 38;
    QTest::newRow("negative") << -1;
}

void TestDialog::indexWithoutEntryOpensAtFirstEntry()
{
    QFETCH(int, index);
    CDatabase db;
    fillDatabase(db);
    db.setModified(false);
    Editor e(index, &db, nullptr, false);
    QCOMPARE(e.w<QComboBox>("comboBox_source")->currentIndex(), 0);
    QCOMPARE(e.w<QComboBox>("comboBox_source")->currentText(), QStringLiteral("Switch 1"));
    QCOMPARE(e.shown("Press"), pressedOf(db, 0));

    // OK writes to entry 0, so the fallback also decides which entry is stored, not only what is
    // shown.
    e.w<QComboBox>("comboBox_SrcPressKey3")->setCurrentIndex(12);
    e.click(QDialogButtonBox::Ok);
    QCOMPARE(db.pressedKey3(0), 12);
}

void TestDialog::recordingFillsTheKeysLikeAHandChoice_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<Action>("expected");

    // Source 3 holds pressed {4, 33, 0} "Release -> Press" "P3" and released {53, 0, 5} "R3".
    QTest::newRow("Ctrl+Shift+F5, modifiers first")
        << "Pressed"
        << "+74:3f +11:1d +10:2a -74:3f -10:2a -11:1d" << Action{3, 5, 30, 1, QStringLiteral("P3")};
    // Recording replaces all three keys, so key3 of R3 (5) becomes 0; the order and description
    // stay those of R3.
    QTest::newRow("right Ctrl alone") << "Released"
                                      << "+11:11d -11:11d" << Action{7, 0, 0, 0, QStringLiteral("R3")};
    // Enter and Space would press the dialog's buttons if they got through.
    QTest::newRow("Enter, Space") << "Pressed"
                                  << "+0d:1c +20:39 -20:39 -0d:1c" << Action{12, 11, 0, 1, QStringLiteral("P3")};
}

void TestDialog::recordingFillsTheKeysLikeAHandChoice()
{
    QFETCH(QString, prefix);
    QFETCH(QString, keys);
    QFETCH(Action, expected);
    CDatabase db;
    fillDatabase(db);
    db.setModified(false);
    Editor e(3, &db, &fixture.plugin, true);
    QSignalSpy recordingChanged(&e.dialog, &Dialog::recordingChanged);
    const QString otherPrefix = prefix == QLatin1String("Pressed") ? QStringLiteral("Rel") : QStringLiteral("Press");
    const Action other = e.shown(otherPrefix);

    e.record(prefix);
    // The status label tells the user that recording is running and that Esc cancels it.
    QCOMPARE(e.status(prefix), QStringLiteral("Press the key combination... (Esc to cancel)"));
    QCOMPARE(recordingChanged.size(), 1);
    e.type(keys);

    const QString shortPrefix = prefix == QLatin1String("Pressed") ? QStringLiteral("Press") : QStringLiteral("Rel");
    QCOMPARE(e.shown(shortPrefix), expected);
    QCOMPARE(e.shown(otherPrefix), other);
    QCOMPARE(e.status(prefix), QString());
    QCOMPARE(recordingChanged.size(), 2);
    // The second emission, at the end of recording, carries false.
    QCOMPARE(recordingChanged.at(1).at(0).toBool(), false);
    QVERIFY(e.dialog.isVisible());
    // Stored only by Apply, like any change of the widgets.
    QVERIFY(!db.isModified());
    e.w<QPushButton>("pushButton_apply")->click();
    QCOMPARE(prefix == QLatin1String("Pressed") ? pressedOf(db, 3) : releasedOf(db, 3), expected);
}

void TestDialog::recordingEndsWithoutAChange_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("status");

    // Every row ends the recording without changing the keys, and leaves the status message listed
    // next to it.
    QTest::newRow("Esc alone") << "+1b:01"
                               << "";
    QTest::newRow("key outside the table") << "+11:1d +14:3a -14:3a -11:1d"
                                           << "L_Ctrl+Caps Lock is not a key of the table";
    QTest::newRow("four keys") << "+11:1d +12:38 +10:2a +41:1e -41:1e -10:2a -12:38 -11:1d"
                               << "An action holds at most three keys";
    QTest::newRow("ten seconds without a key") << "timeout"
                                               << "";
    QTest::newRow("a click elsewhere") << "click"
                                       << "";
}

void TestDialog::recordingEndsWithoutAChange()
{
    QFETCH(QString, ending);
    QFETCH(QString, status);
    CDatabase db;
    fillDatabase(db);
    Editor e(3, &db, &fixture.plugin, true);
    const Action before = e.shown(QStringLiteral("Press"));
    QSignalSpy recordingChanged(&e.dialog, &Dialog::recordingChanged);

    e.record(QStringLiteral("Pressed"));
    QCOMPARE(recordingChanged.size(), 1);
    if (ending == QLatin1String("timeout")) {
        // The timer is shortened to 20 ms so the test need not wait 10 seconds; the key typed next
        // restarts it with the shorter interval, and QTRY waits for it to fire.
        auto* timer = e.dialog.findChild<QTimer*>(QStringLiteral("timer_recording"));
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 10000);
        timer->setInterval(20);
        e.type(QStringLiteral("+11:1d")); // a key restarts the wait
        QTRY_COMPARE(recordingChanged.size(), 2);
    } else if (ending == QLatin1String("close")) {
        e.dialog.reject();
        QCOMPARE(recordingChanged.size(), 2);
        return;
    } else if (ending == QLatin1String("click")) {
        // A mouse click on another widget also ends the recording.
        QTest::mouseClick(e.w<QLineEdit>("lineEdit_SrcPressActionDesc"), Qt::LeftButton);
    } else {
        e.type(ending);
    }

    // Every ending emits exactly one further recordingChanged.
    QCOMPARE(recordingChanged.size(), 2);
    QCOMPARE(e.shown(QStringLiteral("Press")), before);
    QCOMPARE(e.status(QStringLiteral("Pressed")), status);
    // Esc ended the recording, not the dialog; keys after the end reach the widgets again.
    QVERIFY(e.dialog.isVisible());
    // After recording has ended, Escape reaches the dialog again and rejects it, which hides it.
    e.type(QStringLiteral("+1b:01 -1b:01"));
    QVERIFY(!e.dialog.isVisible());
}

void TestDialog::recordingWithoutAKeyReaderSaysSo()
{
    // The offscreen platform's key events carry no native codes.
    CDatabase db;
    // No key reader is installed, so recording never starts: the status reports it and
    // recordingChanged is not emitted.
    Editor e(3, &db, &fixture.plugin, true);
    QSignalSpy recordingChanged(&e.dialog, &Dialog::recordingChanged);
    e.w<QPushButton>("pushButton_recordPressed")->click();
    QCOMPARE(e.status(QStringLiteral("Pressed")), QStringLiteral("Keys cannot be recorded on this desktop"));
    QCOMPARE(recordingChanged.size(), 0);
}

void TestDialog::keysOnTheirWayWhenRecordingStartsAreNotTaken()
{
    CDatabase db;
    fillDatabase(db);
    Editor e(3, &db, &fixture.plugin, true);
    const Action before = e.shown(QStringLiteral("Press"));
    e.dialog.setKeyReader(std::make_unique<WindowsNativeKeyReader>());
    QSignalSpy recordingChanged(&e.dialog, &Dialog::recordingChanged);
    e.w<QPushButton>("pushButton_recordPressed")->click();
    // Typed by the console just before the click, arriving just after it.
    e.type(QStringLiteral("+11:1d +53:1f -53:1f -11:1d"));
    QCOMPARE(e.shown(QStringLiteral("Press")), before);
    QCOMPARE(recordingChanged.size(), 1);

    QTest::qWait(Dialog::kRecordingSettleMs + 10);
    // Virtual key 0x70 is F1, table index 26 per the fixture; the order and description are kept
    // from before.
    e.type(QStringLiteral("+70:3b -70:3b"));
    QCOMPARE(e.shown(QStringLiteral("Press")), (Action{26, 0, 0, before.order, before.description}));
}

QTEST_MAIN(TestDialog)
#include "tst_dialog.moc"
