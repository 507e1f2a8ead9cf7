// SPDX-License-Identifier: GPL-3.0-or-later
// Recording a combination in the editor with real key events: the test's own X server is given a
// layout (setxkbmap), XTest presses keys by keycode into the editor, and the editor identifies
// them through the server's keymap, as it does on the user's desktop.
#include "core/mapping/cdatabase.h"
#include "core/plugins/pluginfile.h"
#include "gui/dialogs/dialog.h"
#include "ownxserver.h"

#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

// Runs setxkbmap against the test's X server with evdev rules, a pc105 model and the given layout,
// so that keycodes map the way a desktop with that layout maps them. QProcess::execute returns the
// exit code, or a negative value when the program cannot be started or crashes, so only a clean
// exit of 0 counts as success.
bool setServerLayout(const QString& layout)
{
    return QProcess::execute(QStringLiteral("setxkbmap"),
                             {QStringLiteral("-rules"), QStringLiteral("evdev"), QStringLiteral("-model"),
                              QStringLiteral("pc105"), QStringLiteral("-layout"), layout}) == 0;
}

} // namespace

// Each row sets the server's layout, opens the editor on entry 3, starts recording, plays key
// events through XTest and then reads back the three key selectors or the status text.
class tst_DialogRecording : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void keysFillTheSelectors_data();
    void keysFillTheSelectors();

private:
    // Xlib connection opened once in initTestCase and used only to send XTest key events. It stays
    // null if the server could not be reached.
    Display* display = nullptr;
    // Starts empty, so the first row always runs setxkbmap. Later rows run it again only when
    // their layout differs from the last one set, because the layout persists on the server
    // between rows.
    QString serverLayout;
};

void tst_DialogRecording::initTestCase()
{
    // ownXServerProblem returns an empty string when the test's own server is usable, otherwise a
    // message that becomes the failure text.
    const QString server = ownXServerProblem();
    QVERIFY2(server.isEmpty(), qPrintable(server));
    // A null name makes Xlib use the DISPLAY environment variable, which is the same server the Qt
    // widgets are drawn on.
    display = XOpenDisplay(nullptr);
    QVERIFY(display != nullptr);
}

void tst_DialogRecording::cleanupTestCase()
{
    // Guarded because initTestCase can fail before the display is opened.
    if (display)
        XCloseDisplay(display);
}

// Steps in the keys column are separated by single spaces. Each key step is a sign followed by a
// keycode: "+50 +71 -71 -50" holds Shift on 50 while pressing and releasing 71, then releases
// Shift.
void tst_DialogRecording::keysFillTheSelectors_data()
{
    QTest::addColumn<QString>("layout");
    // Keycodes of the server (evdev code + 8) by position on a PC keyboard: "+" presses, "-"
    // releases; "timeout" lets the wait run out, "focus" gives another window the focus.
    QTest::addColumn<QString>("keys");
    // The three key selectors, or what the group says; the action held F1 before.
    QTest::addColumn<QString>("expected");

    // The first two rows use the same keycode 52 under two layouts, and both the US and German
    // rows for keycodes 52 and 29 are included. Together they show that the selector follows the
    // server's keymap rather than the physical key position.
    QTest::newRow("us: Z") << "us"
                           << "+52 -52"
                           << "KEY_Z none none";
    QTest::newRow("de: the key at US Y is Z") << "de"
                                              << "+29 -29"
                                              << "KEY_Z none none";
    QTest::newRow("de: the key at US Z is Y") << "de"
                                              << "+52 -52"
                                              << "KEY_Y none none";
    QTest::newRow("us: Shift+F5") << "us"
                                  << "+50 +71 -71 -50"
                                  << "L_Shift F5 none";
    // The expected text names the Shift side and the digit, not the character the layout types
    // with Shift held.
    QTest::newRow("de: Shift+7 types a slash, is still 7") << "de"
                                                           << "+62 +16 -16 -62"
                                                           << "R_Shift KEY_7 none";
    QTest::newRow("us: left and right Ctrl") << "us"
                                             << "+105 +37 +38 -38 -37 -105"
                                             << "R_Ctrl L_Ctrl KEY_A";
    QTest::newRow("us: modifiers first") << "us"
                                         << "+71 +64 -71 -64"
                                         << "L_Alt F5 none";
    QTest::newRow("us: right Alt") << "us"
                                   << "+108 -108"
                                   << "R_Alt none none";
    // When a key cannot be shown in the table, the status label carries the message, and
    // keysFillTheSelectors then also requires the selectors to be left as they were.
    QTest::newRow("de: right Alt is AltGr") << "de"
                                            << "+108 +24 -24 -108"
                                            << "AltGr+Q is not a key of the table";
    QTest::newRow("de: sharp s") << "de"
                                 << "+20 -20"
                                 << "ß is not a key of the table";
    QTest::newRow("de: minus next to the period") << "de"
                                                  << "+61 -61"
                                                  << "- none none";
    QTest::newRow("us: keypad 1, not the main row's") << "us"
                                                      << "+87 -87"
                                                      << "Numpad 1 none none";
    QTest::newRow("us: keypad plus") << "us"
                                     << "+86 -86"
                                     << "Numpad + none none";
    QTest::newRow("de: keypad comma") << "de"
                                      << "+91 -91"
                                      << "Numpad . none none";
    QTest::newRow("us: Enter") << "us"
                               << "+36 -36"
                               << "Enter none none";
    QTest::newRow("us: keypad Enter") << "us"
                                      << "+104 -104"
                                      << "Numpad Enter is not a key of the table";
    // Cancelling with Esc, letting the wait run out and losing the focus must all end the
    // recording without touching the selectors. That is why these rows expect the entry's previous
    // content.
    QTest::newRow("us: Esc cancels") << "us"
                                     << "+9 -9"
                                     << "F1 none none";
    QTest::newRow("us: no key for the wait") << "us"
                                             << "timeout"
                                             << "F1 none none";
    QTest::newRow("us: focus lost") << "us"
                                    << "+37 focus -37"
                                    << "F1 none none";
}

void tst_DialogRecording::keysFillTheSelectors()
{
    QFETCH(QString, layout);
    QFETCH(QString, keys);
    QFETCH(QString, expected);

    // Re-running setxkbmap for every row is skipped when the layout is unchanged, which saves a
    // process start per row.
    if (layout != serverLayout) {
        QVERIFY(setServerLayout(layout));
        serverLayout = layout;
    }
    CDatabase db;
    // Entry 3's pressed action starts as key 26 with Release -> Press order. The "F1 none none"
    // expectations show that this is the state the selectors display before recording.
    db.setPressedAction({26, 0, 0, ReleasePress}, 3);
    PluginFile plugin;
    Dialog dialog(nullptr, 3, &db, &plugin, false);
    // No window manager gives the focus here: the window takes it.
    dialog.show();
    // The window must be exposed and active before recording, or the faked key events would go to
    // no window of this program.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The spy is attached before the click. Starting the recording must emit recordingChanged
    // once, and ending it must emit a second time.
    QSignalSpy recording(&dialog, &Dialog::recordingChanged);
    auto* record = dialog.findChild<QPushButton*>(QStringLiteral("pushButton_recordPressed"));
    QVERIFY(record->isEnabled());
    record->click();
    QCOMPARE(recording.size(), 1);
    // The first key event is sent only after the dialog's settle time plus a 10 ms margin, so the
    // dialog cannot drop it as arriving too early.
    QTest::qWait(Dialog::kRecordingSettleMs + 10);
    // The recording's timer is found by object name. The "timeout" step shortens its interval to
    // 50 ms and restarts it, so the wait runs out quickly instead of after its normal length.
    auto* timer = dialog.findChild<QTimer*>(QStringLiteral("timer_recording"));

    // A second top-level window that is shown only by a "focus" step, so that activation moves
    // away from the dialog while a key is held.
    QWidget other;
    for (const QString& step : keys.split(QLatin1Char(' '))) {
        if (step == QLatin1String("timeout")) {
            timer->setInterval(50);
            timer->start();
        } else if (step == QLatin1String("focus")) {
            other.show();
            QVERIFY(QTest::qWaitForWindowExposed(&other));
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        } else {
            // mid(1) drops the sign before the keycode is parsed, and the press flag is true only
            // for a "+" step. Xlib buffers requests, so XFlush sends each event to the server at
            // once rather than leaving it queued.
            XTestFakeKeyEvent(display, step.mid(1).toUInt(), step.startsWith(QLatin1Char('+')), CurrentTime);
            XFlush(display);
        }
    }
    // QTRY_COMPARE keeps processing events until the second recordingChanged arrives or the
    // default wait expires.
    QTRY_COMPARE(recording.size(), 2);

    const QString status = dialog.findChild<QLabel*>(QStringLiteral("label_recordPressed"))->text();
    QStringList selectors;
    for (int key = 1; key <= 3; ++key)
        selectors << dialog.findChild<QComboBox*>(QStringLiteral("comboBox_SrcPressKey%1").arg(key))->currentText();
    // When the status label has text, the row's expectation is that message. Otherwise it is the
    // three selector texts joined by spaces.
    QCOMPARE(status.isEmpty() ? selectors.join(QLatin1Char(' ')) : status, expected);
    if (!status.isEmpty())
        QCOMPARE(selectors.join(QLatin1Char(' ')), QStringLiteral("F1 none none"));
    // The order is the user's choice, not the recording's.
    QVERIFY(dialog.findChild<QRadioButton*>(QStringLiteral("radioButton_SrcPressActionRelPress"))->isChecked());
}

QTEST_MAIN(tst_DialogRecording)
#include "tst_dialogrecording.moc"
