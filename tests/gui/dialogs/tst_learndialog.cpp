// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/mapping/cdatabase.h"
#include "core/mapping/controlsources.h"
#include "fakehidapi.h"
#include "gui/dialogs/learndialog.h"
#include "learnconsole.h"
#include "modaldialogs.h"
#include "presetbytes.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using PresetBytes::snapshot;
using Reports = QVector<QByteArray>;

// Gives every entry distinct values: pressed key1 i+1, released key2 i+40, descriptions P<i> and
// R<i>, all in Release -> Press order. A change to any single entry therefore shows up in a
// snapshot comparison.
void fillDatabase(CDatabase& db)
{
    for (int i = 0; i < CDatabase::kEntryCount; ++i) {
        db.setPressedAction({i + 1, 0, 0, ReleasePress}, i);
        db.setPressedDescription(QStringLiteral("P%1").arg(i), i);
        db.setReleasedAction({0, i + 40, 0, ReleasePress}, i);
        db.setReleasedDescription(QStringLiteral("R%1").arg(i), i);
    }
}

} // namespace

// Each test builds a LearnDialog for one control source over a fresh LearnSetUp. The tests then
// check what it shows, which LED reports it writes through FakeHidApi, and what reaches the
// CDatabase.
class TestLearnDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsFunctionAndControl_data();
    void showsFunctionAndControl();
    void choosingActionBlinksInItsColour_data();
    void choosingActionBlinksInItsColour();
    void okStoresFunctionKeys_data();
    void okStoresFunctionKeys();
    void okWithUnknownFunctionStoresNothing_data();
    void okWithUnknownFunctionStoresNothing();
    void closingWithoutOkRefreshesOnce_data();
    void closingWithoutOkRefreshesOnce();

private:
    // Created anew in init and destroyed in cleanup, so no link, plugin or written reports carry
    // over between test rows.
    std::unique_ptr<LearnSetUp> setUp;
};

void TestLearnDialog::init()
{
    setUp = std::make_unique<LearnSetUp>();
    // problem() is empty when the set-up is usable. Otherwise its text is the failure message.
    QVERIFY2(setUp->problem().isEmpty(), qPrintable(setUp->problem()));
}

void TestLearnDialog::cleanup()
{
    // Modal answers still armed are cancelled before the set-up is destroyed, so an answer left
    // over from a failed row cannot act on a dialog in the next row.
    ModalDialogs::cancelPending();
    setUp.reset();
}

// Sources 1 to 24 are switches, 25 to 27 the encoder, and 28 and up the USB controls. Only
// switches get a blink report after the all-off report. The encoder's turns leave the radio
// buttons disabled, and the USB rows are shown but cannot be stored.
void TestLearnDialog::showsFunctionAndControl_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("pressedText");
    QTest::addColumn<QString>("releasedText");
    QTest::addColumn<bool>("choice");   // both radio buttons enabled
    QTest::addColumn<bool>("storable"); // OK enabled, no notice
    QTest::addColumn<Reports>("leds");

    // Default radio texts. The faderstart rows replace them with fader UP and DOWN wording.
    const QString p = QStringLiteral("Pressed");
    const QString r = QStringLiteral("Released");
    QTest::newRow("switch 1") << 1 << "<Switch 1>" << p << r << true << true << Reports{allLedsOff(), blink(1, 2)};
    QTest::newRow("switch 5") << 5 << "<Switch 5>" << p << r << true << true << Reports{allLedsOff(), blink(5, 2)};
    QTest::newRow("switch 24") << 24 << "<Switch 24>" << p << r << true << true << Reports{allLedsOff(), blink(24, 2)};
    QTest::newRow("encoder switch") << 25 << "<Encoder Switch>" << p << r << true << true << Reports{allLedsOff()};
    QTest::newRow("encoder increment") << 26 << "<Encoder Increment>" << p << r << false << true
                                       << Reports{allLedsOff()};
    QTest::newRow("encoder decrement") << 27 << "<Encoder Decrement>" << p << r << false << true
                                       << Reports{allLedsOff()};
    QTest::newRow("USB1 faderstart") << 28 << "<USB1 faderstart>"
                                     << "Pressed   (fader UP)"
                                     << "Released  (fader DOWN)" << true << false << Reports{allLedsOff()};
    QTest::newRow("USB2 faderstart") << 31 << "<USB2 faderstart>"
                                     << "Pressed   (fader UP)"
                                     << "Released  (fader DOWN)" << true << false << Reports{allLedsOff()};
    QTest::newRow("USB4 faderstart") << 37 << "<USB4 faderstart>"
                                     << "Pressed   (fader UP)"
                                     << "Released  (fader DOWN)" << true << false << Reports{allLedsOff()};
    QTest::newRow("USB2 ON") << 32 << "<USB2 ON>" << p << r << true << false << Reports{allLedsOff()};
    QTest::newRow("USB4 CUE") << 39 << "<USB4 CUE>" << p << r << true << false << Reports{allLedsOff()};
}

void TestLearnDialog::showsFunctionAndControl()
{
    QFETCH(int, source);
    QFETCH(QString, control);
    QFETCH(QString, pressedText);
    QFETCH(QString, releasedText);
    QFETCH(bool, choice);
    QFETCH(bool, storable);
    QFETCH(Reports, leds);
    CDatabase db;
    // The spy exists before construction, so any updateView emitted while the dialog is being
    // built would be counted. The test expects none.
    QSignalSpy updates(&db, &CDatabase::updateView);

    // The function text is shown inside angle brackets, so "Play next" appears as "<Play next>".
    LearnDialog d(nullptr, setUp->link(), &db, setUp->plugin(), QStringLiteral("Play next"), source);
    QCOMPARE(d.windowTitle(), QStringLiteral("Dialog"));
    QCOMPARE(d.findChild<QGroupBox*>(QStringLiteral("groupBox_2"))->title(), QStringLiteral("Playout function:"));
    QCOMPARE(d.findChild<QGroupBox*>(QStringLiteral("groupBox"))->title(), QStringLiteral("Function controlled by:"));
    QCOMPARE(d.findChild<QLabel*>(QStringLiteral("label_function"))->text(), QStringLiteral("<Play next>"));
    QCOMPARE(d.findChild<QLabel*>(QStringLiteral("label_controlsignal"))->text(), control);

    auto* pressed = d.findChild<QRadioButton*>(QStringLiteral("radioButton_pressed"));
    auto* released = d.findChild<QRadioButton*>(QStringLiteral("radioButton_released"));
    QCOMPARE(pressed->text(), pressedText);
    QCOMPARE(released->text(), releasedText);
    // Pressed is checked even when both buttons are disabled, as for the encoder increment and
    // decrement rows.
    QVERIFY(pressed->isChecked());
    QCOMPARE(pressed->isEnabled(), choice);
    QCOMPARE(released->isEnabled(), choice);

    QCOMPARE(d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled(), storable);
    const QString notice = d.findChild<QLabel*>(QStringLiteral("label_notice"))->text();
    // The notice is empty exactly when OK is enabled, so a row cannot have both an enabled OK and
    // a notice.
    QCOMPARE(notice, storable ? QString() : QStringLiteral("This control cannot be mapped yet."));

    // The whole list of written reports is compared, so both their order and their count matter.
    // For switch 5 this is the all-off report followed by blink(5, 2) for the checked Pressed
    // button.
    QCOMPARE(FakeHidApi::writtenReports(), leds);
    QCOMPARE(updates.count(), 0);
}

// Clicking Released and then Pressed makes a switch blink first with 1 and then with 2, matching
// the blink(n, 2) written at construction while Pressed is checked. Encoder switch and USB sources
// write no LED reports at all.
void TestLearnDialog::choosingActionBlinksInItsColour_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<Reports>("leds"); // after the construction's own reports
    QTest::newRow("switch 5") << 5 << Reports{blink(5, 1), blink(5, 2)};
    QTest::newRow("switch 17") << 17 << Reports{blink(17, 1), blink(17, 2)};
    QTest::newRow("encoder switch") << 25 << Reports{};
    QTest::newRow("USB1 CUE") << 30 << Reports{};
}

void TestLearnDialog::choosingActionBlinksInItsColour()
{
    QFETCH(int, source);
    QFETCH(Reports, leds);
    CDatabase db;
    LearnDialog d(nullptr, setUp->link(), &db, setUp->plugin(), QStringLiteral("Stop"), source);
    // Cleared after construction, so only the reports caused by the two clicks are compared.
    FakeHidApi::clearWrittenReports();

    d.findChild<QRadioButton*>(QStringLiteral("radioButton_released"))->click();
    d.findChild<QRadioButton*>(QStringLiteral("radioButton_pressed"))->click();
    QCOMPARE(FakeHidApi::writtenReports(), leds);
}

// The keys column holds the three key codes the plugin is expected to give for each function name.
// For example, "Play next" gives 3, 64, 0, whichever switch side it is stored on.
void TestLearnDialog::okStoresFunctionKeys_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("releasedAction");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QVector<int>>("keys");

    QTest::newRow("switch 5 pressed") << 5 << false << "Play next" << QVector<int>{3, 64, 0};
    QTest::newRow("switch 5 released") << 5 << true << "Play next" << QVector<int>{3, 64, 0};
    QTest::newRow("encoder switch released") << 25 << true << "Fade out" << QVector<int>{5, 33, 0};
    QTest::newRow("encoder increment") << 26 << false << "Stop" << QVector<int>{26, 0, 0};
    QTest::newRow("encoder decrement") << 27 << false << "Stop" << QVector<int>{26, 0, 0};
    // Keys outside the key table are stored as the plugin gives them.
    QTest::newRow("key beyond the table") << 2 << false << "Beyond the table" << QVector<int>{120, 3, 0};
}

void TestLearnDialog::okStoresFunctionKeys()
{
    QFETCH(int, source);
    QFETCH(bool, releasedAction);
    QFETCH(QString, function);
    QFETCH(QVector<int>, keys);
    CDatabase db;
    fillDatabase(db); // every action starts as Release -> Press
    // Cleared after filling, so the test can show that OK is what sets the modified flag.
    db.setModified(false);
    CDatabase expected;
    fillDatabase(expected);
    // databaseIndex maps the control source number to its entry. Only that entry, on the chosen
    // side, differs between db and expected.
    const int index = ControlSources::databaseIndex(source);
    // The learned action uses Press -> Release order, while fillDatabase wrote Release -> Press.
    // OK therefore has to overwrite the stored order as well as the keys.
    const KeyAction learned{keys[0], keys[1], keys[2], PressRelease};
    if (releasedAction) {
        expected.setReleasedAction(learned, index);
        expected.setReleasedDescription(function, index);
    } else {
        expected.setPressedAction(learned, index);
        expected.setPressedDescription(function, index);
    }
    QSignalSpy updates(&db, &CDatabase::updateView);

    LearnDialog d(nullptr, setUp->link(), &db, setUp->plugin(), function, source);
    // The answer runs once d.exec() has opened the dialog modally. It picks Released when the row
    // asks for it and then clicks OK, so exec returns Accepted.
    auto answer = ModalDialogs::answerNextModal([releasedAction](QWidget* w) {
        if (releasedAction)
            w->findChild<QRadioButton*>(QStringLiteral("radioButton_released"))->click();
        w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    QCOMPARE(d.exec(), int(QDialog::Accepted));
    QVERIFY(answer->answered);

    // snapshot turns the whole database into strings. Equality proves that no entry other than
    // index changed and that the description is the function name.
    QCOMPARE(snapshot(db), snapshot(expected));
    QVERIFY(db.isModified());
    // Exactly one updateView is emitted for a successful store.
    QCOMPARE(updates.count(), 1);
}

// None of these names is found by the plugin. "play next" differs from "Play next" only in case,
// so the lookup must be case sensitive for that row to store nothing.
void TestLearnDialog::okWithUnknownFunctionStoresNothing_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<bool>("modified");
    QTest::newRow("no such function") << "Rewind" << false;
    QTest::newRow("no such function, unsaved changes") << "Rewind" << true;
    QTest::newRow("differing capitals") << "play next" << false;
    QTest::newRow("empty function list") << "" << true;
}

void TestLearnDialog::okWithUnknownFunctionStoresNothing()
{
    QFETCH(QString, function);
    QFETCH(bool, modified);
    CDatabase db;
    fillDatabase(db);
    // Both starting values of the modified flag are tried, to show that OK with an unknown
    // function neither sets nor clears it.
    db.setModified(modified);
    const QStringList before = snapshot(db);
    QSignalSpy updates(&db, &CDatabase::updateView);

    LearnDialog d(nullptr, setUp->link(), &db, setUp->plugin(), function, 5);
    auto answer = ModalDialogs::answerNextModal(
        [](QWidget* w) { w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); });
    QCOMPARE(d.exec(), int(QDialog::Accepted));
    QVERIFY(answer->answered);

    QCOMPARE(snapshot(db), before);
    QCOMPARE(db.isModified(), modified);
    QCOMPARE(updates.count(), 1); // the refresh that ends the blinking
}

// The rows cover switch and USB sources, each way of closing, and both starting values of the
// modified flag.
void TestLearnDialog::closingWithoutOkRefreshesOnce_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("modified");
    QTest::newRow("Cancel") << 5 << "cancel" << false;
    QTest::newRow("Cancel, unsaved changes") << 5 << "cancel" << true;
    QTest::newRow("Escape") << 5 << "escape" << true;
    QTest::newRow("close button") << 12 << "close" << false;
    QTest::newRow("USB source, Cancel") << 31 << "cancel" << true;
    QTest::newRow("USB source, Escape") << 38 << "escape" << false;
}

void TestLearnDialog::closingWithoutOkRefreshesOnce()
{
    QFETCH(int, source);
    QFETCH(QString, way);
    QFETCH(bool, modified);
    CDatabase db;
    fillDatabase(db);
    db.setModified(modified);
    const QStringList before = snapshot(db);
    QSignalSpy updates(&db, &CDatabase::updateView);

    LearnDialog d(nullptr, setUp->link(), &db, setUp->plugin(), QStringLiteral("Play next"), source);
    // Any way other than "cancel" or "escape" closes the window directly, which stands for the
    // title bar's close button.
    auto answer = ModalDialogs::answerNextModal([way](QWidget* w) {
        if (way == QLatin1String("cancel"))
            w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        else if (way == QLatin1String("escape"))
            QTest::keyClick(w, Qt::Key_Escape);
        else
            w->close();
    });
    // All three ways must end the dialog as Rejected, and none of them may change the database or
    // its modified flag.
    QCOMPARE(d.exec(), int(QDialog::Rejected));
    QVERIFY(answer->answered);

    QCOMPARE(snapshot(db), before);
    QCOMPARE(db.isModified(), modified);
    // Even without OK, one updateView is emitted as the dialog ends.
    QCOMPARE(updates.count(), 1);
}

QTEST_MAIN(TestLearnDialog)
#include "tst_learndialog.moc"
