// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's side of the console: control events in → keystrokes and button styles out,
// the switch LED colours written for the mapping, the mapping view texts, the receive LED and
// the non-stop indication.

#include "core/keyboard/windowsnativekeyreader.h"
#include "core/mapping/cdatabase.h"
#include "fakehidapi.h"
#include "gui/application.h"
#include "gui/dialogs/dialog.h"
#include "gui/mainwindow.h"
#include "gui/widgets/keyweaveresources.h"
#include "gui/widgets/qled.h"
#include "modaldialogs.h"
#include "paintcounter.h"
#include "recordingkeyinjector.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Both switchLeds and perLedRefresh expect this as the first report written, before the LED data.
const QByteArray kAllLedsOff = QByteArray::fromHex("00 04 02 ff 00 00 00 00 00");

// Up to three key codes for one action. The "no keys" row of keystrokeTexts shows all zeros
// displayed as "-".
struct Keys
{
    int k1, k2, k3;
};

class Fixture
{
public:
    // Builds a fresh main window on the fake HID with a console attached. The recording injector
    // moves into the window, so keys stays valid only while window lives.
    Fixture()
    {
        FakeHidApi::reset();
        FakeHidApi::setConsoleAttached(true);
        auto injector = std::make_unique<RecordingKeyInjector>();
        // The pointer is taken before the move, which leaves the unique_ptr empty.
        keys = injector.get();
        window = std::make_unique<MainWindow>(nullptr, std::move(injector));
        db = window->mappingDatabase();
        // Clearing after START means each test sees only the reports its own steps write.
        child<QPushButton>("pushButton")->click(); // START
        FakeHidApi::clearWrittenReports();
    }
    template<typename T>
    T* child(const QString& name) const
    {
        // Returns null if no descendant has that object name and type.
        return window->findChild<T*>(name);
    }
    template<typename T>
    T* child(const char* name) const
    {
        return child<T>(QLatin1String(name));
    }
    QString text(const char* kind, int row) const
    {
        // Labels are named label_<kind>_<row> with rows counted from 1, so text("keymap", 7) reads
        // database index 6, as setPressed(6, ...) and "Switch 7" in keystrokeTexts show.
        return child<QLabel>(QStringLiteral("label_%1_%2").arg(QLatin1String(kind)).arg(row))->text();
    }
    // index is the 0-based database entry. Switches 1 to 24 are 0 to 23, and 24, 25 and 26 are the
    // encoder switch, increment and decrement, as the labels compared in keystrokeTexts and
    // pressedReleasedSwitching show. order 0 is displayed as (P->R) and 1 as (R->P).
    void setPressed(int index, Keys k, int order = 0, const QString& description = QString())
    {
        db->setPressedAction({k.k1, k.k2, k.k3, static_cast<KeyOrder>(order)}, index);
        // Without a description a null string is stored, and the view then shows "-", as row 26 in
        // keystrokeTexts does.
        db->setPressedDescription(description, index);
    }
    void setReleased(int index, Keys k, int order = 0, const QString& description = QString())
    {
        db->setReleasedAction({k.k1, k.k2, k.k3, static_cast<KeyOrder>(order)}, index);
        db->setReleasedDescription(description, index);
    }
    // The USB channel buttons follow the display once per frame.
    void waitForFrame() const { QTRY_VERIFY(!child<QTimer>("frameTimer")->isActive()); }
    bool usbActive(const QString& button) const
    {
        const QString style = child<QPushButton>(button)->styleSheet();
        // A button counts as lit only when its style sheet names one of the two lit images; any
        // other style counts as off.
        return style.contains(QLatin1String("image006a.png")) || style.contains(QLatin1String("klein_6a.png"));
    }

    RecordingKeyInjector* keys = nullptr;
    std::unique_ptr<MainWindow> window;
    CDatabase* db = nullptr;
};

// Twelve buttons, three for each USB channel 1 to 4, so each check can confirm that exactly the
// expected ones are lit.
const QStringList kUsbButtons = {
    QStringLiteral("pushButton_faderstart_1"), QStringLiteral("pushButton_on_1"), QStringLiteral("pushButton_cue_1"),
    QStringLiteral("pushButton_faderstart_2"), QStringLiteral("pushButton_on_2"), QStringLiteral("pushButton_cue_2"),
    QStringLiteral("pushButton_faderstart_3"), QStringLiteral("pushButton_on_3"), QStringLiteral("pushButton_cue_3"),
    QStringLiteral("pushButton_faderstart_4"), QStringLiteral("pushButton_on_4"), QStringLiteral("pushButton_cue_4"),
};

} // namespace

class tst_ConsoleFeedback : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Queued input and written reports from one test never reach the next.
    void cleanup() { FakeHidApi::reset(); }

    void switchLeds_data();
    void switchLeds();
    void perLedRefresh();
    void controlEventsInjectMappedKeys_data();
    void controlEventsInjectMappedKeys();
    void usbButtonStyles();
    void fullStateMessage();
    void receiveLed();
    void receiveLedDarkensAtAFrame();
    void nonStopBlinking();
    void keystrokeTexts_data();
    void keystrokeTexts();
    void pressedReleasedSwitching();
    void mappingChangeRefreshesViewAndLeds();
    void consoleTypesNothingWhileTheEditorRecords();

private:
    QTemporaryDir workDir;
};

void tst_ConsoleFeedback::initTestCase()
{
    keyweaveInitResources();
    Application::setIdentity();
    // Set once for all tests, so any relative path the window uses resolves inside the temporary
    // folder.
    QVERIFY(QDir::setCurrent(workDir.path()));
}

void tst_ConsoleFeedback::switchLeds_data()
{
    QTest::addColumn<QString>("mapping"); // "switch:p|r|b" entries
    QTest::addColumn<QByteArray>("ledAll");
    QTest::newRow("empty mapping") << QString() << QByteArray::fromHex("00 08 04 00 00 00 00 00 00");
    QTest::newRow("1 pressed, 2 released, 5 both")
        << QStringLiteral("1:p 2:r 5:b") << QByteArray::fromHex("00 08 04 06 03 00 00 00 00");
    QString all;
    for (int n = 1; n <= 24; ++n)
        all += QStringLiteral("%1:b ").arg(n);
    QTest::newRow("every switch both") << all.trimmed() << QByteArray::fromHex("00 08 04 ff ff ff ff ff ff");
    QTest::newRow("24 pressed only") << QStringLiteral("24:p") << QByteArray::fromHex("00 08 04 00 00 00 00 00 80");
    // Entries past the 24 switches have no LED.
    QTest::newRow("encoder switch") << QStringLiteral("25:b") << QByteArray::fromHex("00 08 04 00 00 00 00 00 00");
}

void tst_ConsoleFeedback::switchLeds()
{
    QFETCH(QString, mapping);
    QFETCH(QByteArray, ledAll);
    Fixture f;
    // Only one key is set per side, key 3 for pressed and key 2 for released, so a non-zero code
    // in any slot makes that side count as mapped. n - 1 turns the 1-based switch into the
    // database index, so "25:b" writes index 24, which has no LED.
    for (const QString& item : mapping.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int n = item.section(QLatin1Char(':'), 0, 0).toInt();
        const QString kind = item.section(QLatin1Char(':'), 1);
        if (kind != QLatin1String("r"))
            f.db->setPressedKey3(40, n - 1); // only the third key: any key counts
        if (kind != QLatin1String("p"))
            f.db->setReleasedKey2(41, n - 1);
    }
    // The writes alone send nothing (see mappingChangeRefreshesViewAndLeds); setModified triggers
    // the refresh and the full LED write.
    f.db->setModified(true);
    const QVector<QByteArray> expected = {kAllLedsOff, ledAll};
    QCOMPARE(FakeHidApi::writtenReports(), expected);
}

void tst_ConsoleFeedback::perLedRefresh()
{
    Fixture f;
    // Switch 1 gets a pressed action and switch 24 a released one, so the first and last per-LED
    // reports differ from the rest.
    f.db->setPressedKey1(3, 0);
    f.db->setReleasedKey1(3, 23);
    // One all-off report, then one per switch: 1 + 24 = 25 reports.
    f.window->updateControlSwitchLEDS();
    const QVector<QByteArray> written = FakeHidApi::writtenReports();
    QCOMPARE(written.size(), 25);
    QCOMPARE(written.first(), kAllLedsOff);
    QCOMPARE(written.at(1), QByteArray::fromHex("00 04 02 01 02 00 00 00 00"));
    QCOMPARE(written.at(2), QByteArray::fromHex("00 04 02 02 00 00 00 00 00"));
    QCOMPARE(written.at(24), QByteArray::fromHex("00 04 02 18 01 00 00 00 00"));
}

void tst_ConsoleFeedback::controlEventsInjectMappedKeys_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QString>("expected");
    // Switch 3 pressed: L_Ctrl+KEY_S; released: F5. Encoder: up/down arrows. Encoder switch: Enter.
    QTest::newRow("switch 3 press") << QByteArray::fromHex("08c5040000000000") << "down A2 down 53 up 53 up A2";
    QTest::newRow("encoder switch") << QByteArray::fromHex("08c5000000010000") << "down 0D up 0D";
    QTest::newRow("encoder up") << QByteArray::fromHex("08c6000000000000") << "down 26 up 26";
    QTest::newRow("encoder down") << QByteArray::fromHex("08c7000000000000") << "down 28 up 28";
    QTest::newRow("unmapped switch 4") << QByteArray::fromHex("08c5080000000000") << "";
    // USB channels have no mapping entries: they light their button but type nothing.
    QTest::newRow("USB1 CUE") << QByteArray::fromHex("08c5000000000400") << "";
    QTest::newRow("non-stop key") << QByteArray::fromHex("08c5000000020000") << "";
}

void tst_ConsoleFeedback::controlEventsInjectMappedKeys()
{
    QFETCH(QByteArray, report);
    QFETCH(QString, expected);
    Fixture f;
    // Index 2 is switch 3, and indices 24 to 26 are the encoder switch and its two directions.
    f.setPressed(2, {3, 0, 69});
    f.setReleased(2, {0, 0, 30});
    f.setPressed(24, {12, 0, 0});
    f.setPressed(25, {15, 0, 0});
    f.setPressed(26, {16, 0, 0});
    f.setReleased(25, {1, 0, 0}); // never output: encoder steps have no release
    FakeHidApi::queueInputReport(report);
    // Waits until the window has taken the report, then pauses briefly so the injected keys are
    // recorded before the comparison.
    QTRY_VERIFY(!FakeHidApi::inputWaiting());
    QTest::qWait(5);
    QCOMPARE(f.keys->toString(), expected);
}

void tst_ConsoleFeedback::usbButtonStyles()
{
    Fixture f;
    // After one frame only this source's button may be lit, and the loop checks all twelve.
    f.window->kaldeno_cue_pressed(36);
    f.waitForFrame();
    for (const QString& button : kUsbButtons)
        QCOMPARE(f.usbActive(button), button == QLatin1String("pushButton_cue_3"));
    // A fader-start source given to the CUE slot restyles nothing.
    f.window->kaldeno_cue_pressed(28);
    f.waitForFrame();
    QVERIFY(!f.usbActive(QStringLiteral("pushButton_faderstart_1")));
    QVERIFY(!f.usbActive(QStringLiteral("pushButton_cue_1")));

    f.window->kaldeno_on_pressed(35);
    f.window->kaldeno_faderstart_pressed(37);
    f.waitForFrame();
    QVERIFY(f.usbActive(QStringLiteral("pushButton_on_3")));
    QVERIFY(f.usbActive(QStringLiteral("pushButton_faderstart_4")));
    // Each release clears its own button, so after the frame none of the twelve may remain lit.
    f.window->kaldeno_cue_released(36);
    f.window->kaldeno_on_released(35);
    f.window->kaldeno_faderstart_released(37);
    f.waitForFrame();
    for (const QString& button : kUsbButtons)
        QVERIFY2(!f.usbActive(button), qPrintable(button));
}

void tst_ConsoleFeedback::fullStateMessage()
{
    Fixture f;
    // Clears any keystrokes the fixture may have left, so the isEmpty check below covers only this
    // report.
    f.keys->events.clear();
    // Byte 6 = 0x05: fader start 1 and CUE 1; non-stop bit set in byte 5; switch 1 down.
    FakeHidApi::queueInputReport({0x08, 0x85, 0x01, 0, 0, 0x02, 0x05, 0x00});
    // QTRY waits for the report to be delivered and for the frame that restyles the buttons.
    QTRY_VERIFY(f.usbActive(QStringLiteral("pushButton_cue_1")));
    for (const QString& button : kUsbButtons)
        QCOMPARE(f.usbActive(button),
                 button == QLatin1String("pushButton_faderstart_1") || button == QLatin1String("pushButton_cue_1"));
    QVERIFY(f.child<QTimer>("nonStopTimer")->isActive());
    QVERIFY(f.keys->events.isEmpty()); // a full state injects nothing

    // A second full state replaces the first: channel 1's buttons go dark, the non-stop timer
    // stops and its label is hidden.
    FakeHidApi::queueInputReport({0x08, 0x85, 0, 0, 0, 0, 0, 0x20});
    QTRY_VERIFY(f.usbActive(QStringLiteral("pushButton_cue_4")));
    QVERIFY(!f.usbActive(QStringLiteral("pushButton_cue_1")));
    QVERIFY(!f.child<QTimer>("nonStopTimer")->isActive());
    QVERIFY(f.child<QLabel>("label_nonstop")->isHidden());
}

void tst_ConsoleFeedback::receiveLed()
{
    Fixture f;
    auto* led = f.child<QLed>("RXled");
    auto* timer = f.child<QTimer>("rxLedTimer");
    QCOMPARE(led->onColor(), QLed::Red);
    QVERIFY(!led->value());

    f.window->kaldeno_rx_led_on(0);
    QVERIFY(led->value());
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 60);
    // A later report does not restart the running timer (a restart would give it a new id).
    const int runningTimer = timer->timerId();
    // The second call comes while the timer is still running.
    f.window->kaldeno_rx_led_on(0);
    QCOMPARE(timer->timerId(), runningTimer);

    // QTRY waits for the timer to fire and darken the LED.
    QTRY_VERIFY(!led->value());
    QVERIFY(!timer->isActive());
}

// Under steady traffic the LED's timer ends and the next report lights it again within a
// millisecond: no frame would show it dark, so it is not painted dark and lit again.
void tst_ConsoleFeedback::receiveLedDarkensAtAFrame()
{
    Fixture f;
    auto* led = f.child<QLed>("RXled");
    auto* timer = f.child<QTimer>("rxLedTimer");
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    PaintCounter counter;
    led->installEventFilter(&counter);

    f.window->kaldeno_rx_led_on(0);
    QVERIFY(led->value());
    QTRY_VERIFY(counter.paints > 0);

    counter.paints = 0;
    // Off and on come back to back, and the timer is then stopped so it cannot darken the LED
    // during the wait. No paint in the frame plus 30 ms shows the LED was never redrawn dark in
    // between.
    f.window->kaldeno_rx_led_off();
    f.window->kaldeno_rx_led_on(0);
    timer->stop(); // held lit, whatever the machine's delays
    f.waitForFrame();
    QTest::qWait(30);
    QVERIFY(led->value());
    QCOMPARE(counter.paints, 0);

    // No report before the frame: dark, painted once.
    f.window->kaldeno_rx_led_off();
    QTRY_VERIFY(!led->value());
    QTRY_VERIFY(counter.paints > 0);
    QVERIFY(!f.child<QTimer>("frameTimer")->isActive());
}

void tst_ConsoleFeedback::nonStopBlinking()
{
    Fixture f;
    auto* label = f.child<QLabel>("label_nonstop");
    auto* timer = f.child<QTimer>("nonStopTimer");
    // The report sets the non-stop bit, and the blink timer starts before any tick has shown the
    // label.
    FakeHidApi::queueInputReport({0x08, 0xC5, 0, 0, 0, 0x02, 0, 0});
    QTRY_VERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 500);
    QVERIFY(!timer->isSingleShot());
    QVERIFY(label->isHidden()); // first shown 500 ms after the key became active

    // Each tick toggles: shown at 0.5 s, hidden at 1.0 s.
    f.window->nonstoptimer_handler();
    QVERIFY(!label->isHidden());
    QCOMPARE(label->text(), QStringLiteral(" >> NON-STOP ACTIVE! <<"));
    f.window->nonstoptimer_handler();
    QVERIFY(label->isHidden());
    f.window->nonstoptimer_handler();
    QVERIFY(!label->isHidden());

    // Release hides at once and stops the blinking.
    FakeHidApi::queueInputReport({0x08, 0xC5, 0, 0, 0, 0, 0, 0});
    QTRY_VERIFY(!timer->isActive());
    QVERIFY(label->isHidden());
}

void tst_ConsoleFeedback::keystrokeTexts_data()
{
    QTest::addColumn<int>("k1");
    QTest::addColumn<int>("k2");
    QTest::addColumn<int>("k3");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("keystroke");
    QTest::addColumn<QString>("action");
    // Zero codes are skipped, and a code outside the key table adds nothing after "L_Ctrl+". A
    // lone minus key and no keys both show "-" for keystroke and action.
    QTest::newRow("L_Ctrl+KEY_7") << 3 << 0 << 45 << 0 << "L_Ctrl+KEY_7"
                                  << "(P->R)";
    QTest::newRow("F5 alone") << 0 << 0 << 30 << 1 << "F5"
                              << "(R->P)";
    QTest::newRow("no keys") << 0 << 0 << 0 << 1 << "-"
                             << "-";
    QTest::newRow("minus key alone") << 48 << 0 << 0 << 0 << "-"
                                     << "-";
    QTest::newRow("plus after L_Ctrl") << 3 << 49 << 0 << 0 << "L_Ctrl++"
                                       << "(P->R)";
    QTest::newRow("key outside the table") << 3 << 200 << 0 << 0 << "L_Ctrl+"
                                           << "(P->R)";
    QTest::newRow("three keys") << 4 << 5 << 51 << 1 << "L_Alt+L_Shift+KEY_A"
                                << "(R->P)";
}

void tst_ConsoleFeedback::keystrokeTexts()
{
    QFETCH(int, k1);
    QFETCH(int, k2);
    QFETCH(int, k3);
    QFETCH(int, order);
    QFETCH(QString, keystroke);
    QFETCH(QString, action);
    Fixture f;
    // The same keys go to switch 7 (index 6) with a description and to encoder increment (index
    // 25) without one, whose function text falls back to "-".
    f.setPressed(6, {k1, k2, k3}, order, QStringLiteral("Jingle"));
    f.setPressed(25, {k1, k2, k3}, order);
    f.db->setModified(true);
    QCOMPARE(f.text("keymap", 7), QStringLiteral("Switch 7 (P)"));
    QCOMPARE(f.text("keystroke", 7), keystroke);
    QCOMPARE(f.text("action", 7), action);
    QCOMPARE(f.text("function", 7), QStringLiteral("Jingle"));
    QCOMPARE(f.text("keymap", 26), QStringLiteral("Encoder increment"));
    QCOMPARE(f.text("keystroke", 26), keystroke);
    QCOMPARE(f.text("function", 26), QStringLiteral("-"));
}

void tst_ConsoleFeedback::pressedReleasedSwitching()
{
    Fixture f;
    // Switch 1 gets different pressed and released actions, so the texts show which side is
    // selected.
    f.setPressed(0, {3, 0, 69}, 0, QStringLiteral("Play"));
    f.setReleased(0, {0, 30, 0}, 1, QStringLiteral(" "));
    f.setPressed(26, {16, 0, 0});
    f.db->setModified(true);
    // Cleared so that the check after the radio switch covers only that switch.
    FakeHidApi::clearWrittenReports();

    f.child<QRadioButton>("radioButton_released")->setChecked(true);
    QCOMPARE(f.text("keymap", 1), QStringLiteral("Switch 1 (R)"));
    QCOMPARE(f.text("keystroke", 1), QStringLiteral("F5"));
    QCOMPARE(f.text("action", 1), QStringLiteral("(R->P)"));
    QCOMPARE(f.text("function", 1), QStringLiteral(" ")); // blanks are shown as they are
    QCOMPARE(f.text("keymap", 25), QStringLiteral("Encoder switch (R)"));
    // The encoder increment and decrement rows are empty in the released view, while the encoder
    // switch row still shows.
    for (int row : {26, 27})
        for (const char* kind : {"keymap", "keystroke", "function", "action"})
            QVERIFY2(f.text(kind, row).isEmpty(), kind);
    QVERIFY(FakeHidApi::writtenReports().isEmpty()); // choosing the action does not touch the LEDs

    f.child<QRadioButton>("radioButton_pressed")->setChecked(true);
    QCOMPARE(f.text("keymap", 1), QStringLiteral("Switch 1 (P)"));
    QCOMPARE(f.text("keystroke", 1), QStringLiteral("L_Ctrl+KEY_S"));
    QCOMPARE(f.text("function", 1), QStringLiteral("Play"));
    QCOMPARE(f.text("keymap", 27), QStringLiteral("Encoder decrement"));
    QCOMPARE(f.text("keystroke", 27), QStringLiteral("Arrow Down"));
    QCOMPARE(f.text("action", 27), QStringLiteral("(P->R)"));
    // Index 23 has no pressed action, so its keystroke shows "-".
    QCOMPARE(f.text("keymap", 24), QStringLiteral("Switch 24 (P)"));
    QCOMPARE(f.text("keystroke", 24), QStringLiteral("-"));
}

void tst_ConsoleFeedback::mappingChangeRefreshesViewAndLeds()
{
    Fixture f;
    // Key code 30 goes into index 9, which is switch 10's row.
    f.db->setPressedKey1(30, 9);
    // Writers alone change nothing visible...
    QCOMPARE(f.text("keystroke", 10), QStringLiteral("-"));
    QVERIFY(FakeHidApi::writtenReports().isEmpty());
    // ...the refresh request shows the change and rewrites the LEDs.
    f.db->setModified(true);
    QCOMPARE(f.text("keystroke", 10), QStringLiteral("F5"));
    // value(1) is the full LED write that follows the all-off report. It returns an empty array if
    // fewer were written, which fails the comparison.
    QCOMPARE(FakeHidApi::writtenReports().value(1), QByteArray::fromHex("00 08 04 00 00 08 00 00 00"));
}

void tst_ConsoleFeedback::consoleTypesNothingWhileTheEditorRecords()
{
    Fixture f;
    f.setPressed(2, {3, 0, 69}); // switch 3: L_Ctrl+KEY_S
    QString whileRecording;
    QString afterRecording;
    // The callback runs while the editor dialog is open modally, so everything in it happens
    // during the button click below.
    const auto editor = ModalDialogs::answerNextModal([&](QWidget* widget) {
        auto* dialog = qobject_cast<Dialog*>(widget);
        QVERIFY(dialog);
        dialog->setKeyReader(std::make_unique<WindowsNativeKeyReader>());
        auto* record = dialog->findChild<QPushButton*>(QStringLiteral("pushButton_recordPressed"));
        record->click();
        // Waits past the dialog's settle time so that recording is active when the console events
        // arrive.
        QTest::qWait(Dialog::kRecordingSettleMs + 10);
        f.window->kaldeno_switch_pressed(3);
        f.window->kaldeno_switch_released(3);
        whileRecording = f.keys->toString();
        // Esc alone ends the recording; the console types again.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, 0x01, 0x1b, 0);
        QApplication::sendEvent(record, &esc);
        f.window->kaldeno_switch_pressed(3);
        afterRecording = f.keys->toString();
        // Rejecting closes the modal editor, so the click below returns.
        dialog->reject();
    });
    // This button opens the editor and blocks until the callback rejects it.
    f.child<QPushButton>("pushButton_control_1")->click();
    QVERIFY(editor->answered);
    QCOMPARE(whileRecording, QString());
    // Recorded strokes accumulate, so this holds only the press made after Esc; nothing was typed
    // while recording.
    QCOMPARE(afterRecording, QStringLiteral("down A2 down 53 up 53 up A2"));
}

QTEST_MAIN(tst_ConsoleFeedback)
#include "tst_consolefeedback.moc"
