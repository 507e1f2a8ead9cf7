// SPDX-License-Identifier: GPL-3.0-or-later
// Console events to keystrokes and mapping to LED colours, without a window: the feedback object
// on a link to the hidapi stand-in and a recording keyboard.

#include "core/console/consolefeedback.h"
#include "core/console/kaldenocommunication.h"
#include "core/keyboard/heldkeytracker.h"
#include "core/mapping/cdatabase.h"
#include "fakehidapi.h"
#include "platform/linux/hidrawtransport.h"
#include "recordingkeyinjector.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Each test builds a fresh ConsoleFeedback over the link and the empty database that init
// prepares, then checks what reaches the recorder, the tracker, a signal or the fake device.
class tst_ConsoleFeedbackCore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void typesTheMappedAction();
    void releasesWhatAnActionLeftHeld();
    void typesNothingWhileKeysAreSuppressed();
    void announcesAKeyboardProblemOnce();
    void writesSwitchLedsForTheMapping();

private:
    // Created and started in init. Its raw pointer goes to every feedback object a test makes, and
    // cleanup destroys it after each test.
    std::unique_ptr<kaldenocommunication> link;
    std::unique_ptr<CDatabase> database;
    // Shared by every feedback a test makes. Each one gets a ForwardingKeyInjector aimed here, so
    // the recorder outlives them, and init clears its events because the member itself is never
    // recreated.
    RecordingKeyInjector recorder;

    // An empty problem text makes no announcement. A non-empty one is emitted through
    // keyboardProblem, as announcesAKeyboardProblemOnce checks.
    std::unique_ptr<ConsoleFeedback> feedback(const QString& problem = QString())
    {
        return std::make_unique<ConsoleFeedback>(link.get(), database.get(),
                                                 std::make_unique<ForwardingKeyInjector>(&recorder), problem);
    }
};

void tst_ConsoleFeedbackCore::init()
{
    // Reset before the link is built, so no attachment, queued report or written report carries
    // over from the previous test.
    FakeHidApi::reset();
    FakeHidApi::setConsoleAttached(true);
    link = std::make_unique<kaldenocommunication>(std::make_unique<HidrawTransport>());
    // Must succeed because the console was attached just before.
    QVERIFY(link->start());
    // Drops whatever starting the link wrote, so the LED test compares only the reports that
    // feedback sends.
    FakeHidApi::clearWrittenReports();
    database = std::make_unique<CDatabase>();
    recorder.events.clear();
}

void tst_ConsoleFeedbackCore::cleanup()
{
    // The database needs no reset here because init replaces it.
    link.reset();
}

void tst_ConsoleFeedbackCore::typesTheMappedAction()
{
    // Switch 5 pressed: L_Ctrl (3) + KEY_N (64); released: F1 (26).
    database->setPressedKey1(3, 4);
    database->setPressedKey2(64, 4);
    database->setReleasedKey1(26, 4);
    auto f = feedback();

    // The pressed action sends its two keys down in mapping order and up in reverse, giving the
    // first four recorded events. The release then sends the single key down and up.
    f->sourcePressed(4);
    f->sourceReleased(4);
    f->sourcePressed(30); // a USB channel contact has no entry: nothing
    QCOMPARE(recorder.toString(), QStringLiteral("down A2 down 4E up 4E up A2 down 70 up 70"));
}

void tst_ConsoleFeedbackCore::releasesWhatAnActionLeftHeld()
{
    database->setPressedKey1(5, 0); // L_Shift, Release -> Press: left down
    database->setPressedOrder(true, 0);
    auto f = feedback();
    // With the reversed order the press leaves one key down, which the tracker reports as held.
    f->sourcePressed(0);
    QCOMPARE(f->keyboard().heldKeys().size(), std::size_t(1));

    // Sends the missing up for the held key and empties the tracker, so the recorder ends with the
    // press's down followed by that up.
    f->releaseHeldKeys();
    QVERIFY(f->keyboard().heldKeys().empty());
    QVERIFY(recorder.toString().endsWith(QLatin1String("down A0 up A0")));
}

void tst_ConsoleFeedbackCore::typesNothingWhileKeysAreSuppressed()
{
    database->setPressedKey1(3, 4); // L_Ctrl + KEY_N
    database->setPressedKey2(64, 4);
    database->setReleasedKey1(5, 1); // switch 2 released: L_Shift, Release -> Press: left down
    database->setReleasedOrder(true, 1);
    auto f = feedback();
    // The released action with reversed order sends up then down, which leaves the key held when
    // suppression starts.
    f->sourceReleased(1);
    QCOMPARE(recorder.toString(), QStringLiteral("up A0 down A0"));
    recorder.events.clear();

    // A key held from before must not stay down through the recording.
    f->setKeysSuppressed(true);
    // Switching suppression on releases the held key at once.
    QCOMPARE(recorder.toString(), QStringLiteral("up A0"));
    recorder.events.clear();
    // Each of these would type if suppression were off. Here nothing at all reaches the recorder.
    f->sourcePressed(4);
    f->sourceReleased(4);
    f->sourceReleased(1);
    QCOMPARE(recorder.toString(), QString());

    // Lifting suppression does not press the earlier key again; only the new action appears.
    f->setKeysSuppressed(false);
    f->sourcePressed(4);
    QCOMPARE(recorder.toString(), QStringLiteral("down A2 down 4E up 4E up A2"));
}

void tst_ConsoleFeedbackCore::announcesAKeyboardProblemOnce()
{
    auto quiet = feedback();
    QSignalSpy none(quiet.get(), &ConsoleFeedback::keyboardProblem);
    // Without a problem text, a source event emits nothing.
    quiet->sourcePressed(0);
    QCOMPARE(none.count(), 0);

    auto troubled = feedback(QStringLiteral("no keyboard here"));
    QSignalSpy announced(troubled.get(), &ConsoleFeedback::keyboardProblem);
    // Three source events, including source 26, produce a single announcement that carries the
    // text given at construction.
    troubled->sourcePressed(0);
    troubled->sourceReleased(0);
    troubled->sourcePressed(26);
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.at(0).at(0).toString(), QStringLiteral("no keyboard here"));
}

void tst_ConsoleFeedbackCore::writesSwitchLedsForTheMapping()
{
    database->setPressedKey3(3, 0);  // switch 1: pressed only
    database->setReleasedKey2(3, 1); // switch 2: released only
    database->setPressedKey1(3, 4);  // switch 5: both
    database->setReleasedKey1(3, 4);
    auto f = feedback();
    // The switch number here counts from 1, while the database setters above count from 0: switch
    // 1 has only a pressed action, and switch 24 has none.
    QCOMPARE(f->switchLedColor(1), KaldenoCodec::kLedPressedAction);
    QCOMPARE(f->switchLedColor(24), KaldenoCodec::kLedOff);

    // Sends two reports, each led by a zero byte. The first is the all-LEDs-off record, the same
    // bytes that the codec test gives for ledRecord(kAllLeds, kLedOff). The second is one LED-all
    // message packing every switch's colour, matching the codec row for switches 1, 2 and 5.
    f->writeSwitchLeds();
    QCOMPARE(FakeHidApi::writtenReports(), (QVector<QByteArray>{QByteArray::fromHex("000402ff0000000000"),
                                                                QByteArray::fromHex("000804060300000000")}));

    FakeHidApi::clearWrittenReports();
    // Sends the same all-off report first, then one LED record per switch. Report i therefore
    // carries LED i with the colour switchLedColor(i) gives.
    f->writeSwitchLedsOneByOne();
    const QVector<QByteArray> written = FakeHidApi::writtenReports();
    QCOMPARE(written.size(), 1 + ControlSources::kSwitchCount);
    QCOMPARE(written.at(1), QByteArray::fromHex("000402010200000000"));
    QCOMPARE(written.at(5), QByteArray::fromHex("000402050300000000"));
    QCOMPARE(written.at(24), QByteArray::fromHex("000402180000000000"));
}

QTEST_GUILESS_MAIN(tst_ConsoleFeedbackCore)
#include "tst_consolefeedback_core.moc"
