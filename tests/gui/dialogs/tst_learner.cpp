// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/console/kaldenocommunication.h"
#include "core/mapping/cdatabase.h"
#include "fakehidapi.h"
#include "gui/dialogs/learner.h"
#include "learnconsole.h"
#include "modaldialogs.h"
#include "pluginfixtures.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// How long an armed answer waits for a modal that should not appear. After that the record reports
// timedOut and not answered.
constexpr int kNoDialogWaitMs = 150;

// Emits one of the console link's control signals by name, as its report handling would.
void emitControl(kaldenocommunication& console, const QByteArray& signal, int n)
{
    // Signals are invoked by name. An argument of 0 means the signal is called without arguments,
    // as the encoder signals are, and any other value is passed as one int. invokeMethod returns
    // false when no such signal exists, and qFatal then stops the whole run.
    const bool ok = n == 0 ? QMetaObject::invokeMethod(&console, signal.constData())
                           : QMetaObject::invokeMethod(&console, signal.constData(), Q_ARG(int, n));
    if (!ok)
        qFatal("cannot emit %s", signal.constData());
}

} // namespace

// Each test builds a learner on a console link whose signals are emitted directly, except the last
// test, which feeds a raw input report through a real LearnSetUp link.
class TestLearner : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsWaiting();
    void progressAndTimeOut_data();
    void progressAndTimeOut();
    void firstControlReportPicksSource_data();
    void firstControlReportPicksSource();
    void nonStopKeyIsNotLearned();
    void learnsSwitchFromConsoleReport();

private:
    // One plugin fixture is shared by every test in the class, and each test passes its plugin to
    // the learner.
    PluginFixture fixture;
};

void TestLearner::init()
{
    // Reset before each test so written reports and queued input from an earlier test cannot be
    // seen by the next one.
    FakeHidApi::reset();
}

void TestLearner::cleanup()
{
    ModalDialogs::cancelPending();
}

void TestLearner::startsWaiting()
{
    // The console is built on a hidraw transport but never started, so control reports reach the
    // learner only through the signals the test emits.
    kaldenocommunication console(std::make_unique<HidrawTransport>());
    CDatabase db;
    learner l(nullptr, &console, &db, &fixture.plugin, QStringLiteral("Play next"));
    QCOMPARE(l.windowTitle(), QStringLiteral("Quick function learner"));
    QCOMPARE(l.minimumSize(), QSize(440, 122));
    QCOMPARE(l.maximumSize(), QSize(440, 122));
    QCOMPARE(l.findChild<QLabel*>(QStringLiteral("label"))->text(),
             QStringLiteral("Press a switch, rotate encoder or start fader... "));
    QCOMPARE(l.findChild<QLabel*>(QStringLiteral("label_2"))->text(), QStringLiteral("Waiting...."));
    auto* bar = l.findChild<QProgressBar*>(QStringLiteral("progressBar"));
    // The bar starts at 24 before the first tick replaces that value.
    QCOMPARE(bar->value(), 24);
    QCOMPARE(bar->text(), QString());

    auto* timer = l.findChild<QTimer*>(QStringLiteral("timer"));
    QVERIFY(timer != nullptr);
    // The timer already runs with a 10 ms interval as soon as the learner is constructed.
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 10);
    // The real timer drives the same tick.
    QTRY_VERIFY(bar->value() < 24);
}

void TestLearner::progressAndTimeOut_data()
{
    QTest::addColumn<bool>("modified");
    QTest::newRow("saved mapping") << false;
    QTest::newRow("unsaved changes") << true;
}

void TestLearner::progressAndTimeOut()
{
    QFETCH(bool, modified);
    kaldenocommunication console(std::make_unique<HidrawTransport>());
    CDatabase db;
    // Entry 4 holds pressed key1 7 so the test can show that a time-out leaves existing data as it
    // was.
    db.setPressedKey1(7, 4);
    db.setModified(modified);
    QSignalSpy updates(&db, &CDatabase::updateView);

    learner l(nullptr, &console, &db, &fixture.plugin, QStringLiteral("Play next"));
    auto* timer = l.findChild<QTimer*>(QStringLiteral("timer"));
    timer->stop(); // the test drives the ticks
    auto* bar = l.findChild<QProgressBar*>(QStringLiteral("progressBar"));

    // The bar shows tick / 10 rounded down: tick 9 gives 0, tick 10 gives 1, tick 555 gives 55 and
    // tick 1000 gives 100. At 10 ms a tick, that is ten seconds of waiting.
    const QMap<int, int> expected{{1, 0}, {9, 0}, {10, 1}, {555, 55}, {999, 99}, {1000, 100}};
    for (int tick = 1; tick <= 1000; ++tick) {
        l.timer_overflow();
        if (expected.contains(tick))
            QCOMPARE(bar->value(), expected.value(tick));
    }
    // Result 0 means the learner has not ended after 1000 ticks, and no refresh has been sent yet.
    QCOMPARE(l.result(), 0);
    QCOMPARE(updates.count(), 0);

    timer->start(); // so the test sees the time-out stop it
    // The 1001st tick is the time-out, and it writes this debug line. ignoreMessage expects it and
    // keeps it out of the test log.
    QTest::ignoreMessage(QtDebugMsg, "timeout!!");
    // The time-out accepts the learner, stops the timer and refreshes once. The database and its
    // modified flag stay as they were.
    l.timer_overflow();
    QCOMPARE(l.result(), int(QDialog::Accepted));
    QVERIFY(!timer->isActive());
    QCOMPARE(updates.count(), 1);
    QCOMPARE(db.isModified(), modified);
    QCOMPARE(db.pressedKey1(4), 7);
    QCOMPARE(db.pressedDescription(4), QString());

    // A report after the time-out opens no confirmation.
    auto late = ModalDialogs::answerNextModal([](QWidget* w) { w->close(); }, kNoDialogWaitMs);
    // The signal is emitted after the time-out, when the learner must no longer react to it.
    emit console.switch_pressed(5);
    QTRY_VERIFY(late->timedOut);
    QVERIFY(!late->answered);
}

// Each row gives the link signal to emit, its argument (0 for signals without one) and the control
// label the confirmation must show.
void TestLearner::firstControlReportPicksSource_data()
{
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("control");

    QTest::newRow("switch pressed") << QByteArray("switch_pressed") << 5 << "<Switch 5>";
    QTest::newRow("switch released") << QByteArray("switch_released") << 24 << "<Switch 24>";
    QTest::newRow("encoder switch") << QByteArray("switch_pressed") << 25 << "<Encoder Switch>";
    QTest::newRow("encoder increment") << QByteArray("encoder_increment") << 0 << "<Encoder Increment>";
    QTest::newRow("encoder decrement") << QByteArray("encoder_decrement") << 0 << "<Encoder Decrement>";
    QTest::newRow("fader up") << QByteArray("faderstart_pressed") << 31 << "<USB2 faderstart>";
    QTest::newRow("fader down") << QByteArray("faderstart_released") << 28 << "<USB1 faderstart>";
    QTest::newRow("ON pressed") << QByteArray("on_pressed") << 32 << "<USB2 ON>";
    QTest::newRow("ON released") << QByteArray("on_released") << 35 << "<USB3 ON>";
    QTest::newRow("CUE pressed") << QByteArray("cue_pressed") << 39 << "<USB4 CUE>";
    QTest::newRow("CUE released") << QByteArray("cue_released") << 30 << "<USB1 CUE>";
}

void TestLearner::firstControlReportPicksSource()
{
    QFETCH(QByteArray, signal);
    QFETCH(int, n);
    QFETCH(QString, control);
    kaldenocommunication console(std::make_unique<HidrawTransport>());
    CDatabase db;
    QSignalSpy updates(&db, &CDatabase::updateView);
    learner l(nullptr, &console, &db, &fixture.plugin, QStringLiteral("Play next"));
    auto* timer = l.findChild<QTimer*>(QStringLiteral("timer"));

    // These are filled in while the confirmation is still open, because afterwards its labels are
    // gone and the timer state may have changed.
    QString shownControl;
    QString shownFunction;
    QObject* parent = nullptr;
    bool timerStopped = false;
    auto confirmation = ModalDialogs::answerNextModal([&](QWidget* w) {
        shownControl = w->findChild<QLabel*>(QStringLiteral("label_controlsignal"))->text();
        shownFunction = w->findChild<QLabel*>(QStringLiteral("label_function"))->text();
        parent = w->parent();
        timerStopped = !timer->isActive();
        w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    // The emission is synchronous: the learner's slot opens LearnDialog modally and the armed
    // answer runs inside it. That is why the checks below need no wait.
    emitControl(console, signal, n);

    QVERIFY(confirmation->answered);
    QCOMPARE(confirmation->className, QStringLiteral("LearnDialog"));
    QCOMPARE(shownControl, control);
    QCOMPARE(shownFunction, QStringLiteral("<Play next>"));
    // The confirmation is a child of the learner, and the learner's timer was stopped before the
    // confirmation appeared.
    QCOMPARE(parent, &l);
    QVERIFY(timerStopped);
    // The learner ends Accepted even though the confirmation was cancelled. The one refresh comes
    // from that Cancel.
    QCOMPARE(l.result(), int(QDialog::Accepted));
    QCOMPARE(updates.count(), 1); // the Cancel refresh

    // Only the first report counts: later ones, of any kind, open nothing. One answer per report,
    // so a fault shows as a failure rather than a dialog that blocks the test.
    QVector<ModalDialogs::ModalRecordPtr> later;
    // Three answers are armed, one for each report emitted below.
    for (int i = 0; i < 3; ++i)
        later << ModalDialogs::answerNextModal([](QWidget* w) { w->close(); }, kNoDialogWaitMs);
    emit console.switch_pressed(7);
    emit console.encoder_increment();
    emit console.faderstart_pressed(34);
    for (const ModalDialogs::ModalRecordPtr& record : later) {
        QTRY_VERIFY(record->timedOut);
        QVERIFY(!record->answered);
    }
}

// The non-stop key is not a learnable source: no confirmation opens, the learner does not end, and
// its timer keeps running.
void TestLearner::nonStopKeyIsNotLearned()
{
    kaldenocommunication console(std::make_unique<HidrawTransport>());
    CDatabase db;
    learner l(nullptr, &console, &db, &fixture.plugin, QStringLiteral("Play next"));
    auto none = ModalDialogs::answerNextModal([](QWidget* w) { w->close(); }, kNoDialogWaitMs);
    emit console.non_stop_pressed();
    emit console.non_stop_released();
    QTRY_VERIFY(none->timedOut);
    QCOMPARE(l.result(), 0);
    QVERIFY(l.findChild<QTimer*>(QStringLiteral("timer"))->isActive());
}

// The whole path: the modal learner waits, the console reports switch 5 through the link, the
// confirmation's OK stores the function and the learner ends accepted.
void TestLearner::learnsSwitchFromConsoleReport()
{
    // Uses a real LearnSetUp so that the report passes through the link's own report handling
    // instead of an emitted signal.
    LearnSetUp setUp;
    QVERIFY2(setUp.problem().isEmpty(), qPrintable(setUp.problem()));
    CDatabase db;
    // Entry 4 starts with a pressed order flag and a released key, so the test can show that
    // learning on the pressed side resets that order to 0 and leaves the released side alone.
    db.setPressedOrder(true, 4);
    db.setReleasedKey1(9, 4);
    db.setModified(false);

    learner l(nullptr, setUp.link(), &db, setUp.plugin(), QStringLiteral("Play next"));
    // The first armed answer meets the learner's own modal. It only queues an input report and
    // returns, so exec keeps running while the link reads the report and opens the confirmation,
    // which the second armed answer meets.
    auto waiting = ModalDialogs::answerNextModal([](QWidget*) {
        // Switch 5 goes down: bit 4 of byte 2 of a switch change message.
        FakeHidApi::queueInputReport({0x08, 0xC5, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00});
    });
    QVector<QByteArray> ledsWhileConfirming;
    auto confirmation = ModalDialogs::answerNextModal([&](QWidget* w) {
        // The LED reports are captured while the confirmation is open: all LEDs off, then switch 5
        // blinking in the pressed colour.
        ledsWhileConfirming = FakeHidApi::writtenReports();
        w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });

    QCOMPARE(l.exec(), int(QDialog::Accepted));
    QVERIFY(waiting->answered);
    QVERIFY(confirmation->answered);
    QCOMPARE(confirmation->className, QStringLiteral("LearnDialog"));
    QCOMPARE(ledsWhileConfirming, (QVector<QByteArray>{allLedsOff(), blink(5, 2)}));

    // 3, 64, 0 are the keys the plugin gives for "Play next", the same as in the LearnDialog
    // tests.
    QCOMPARE(db.pressedKey1(4), 3);
    QCOMPARE(db.pressedKey2(4), 64);
    QCOMPARE(db.pressedKey3(4), 0);
    QCOMPARE(db.pressedOrder(4), 0);
    QCOMPARE(db.pressedDescription(4), QStringLiteral("Play next"));
    QCOMPARE(db.releasedKey1(4), 9);
    QVERIFY(db.isModified());
    // The link is stopped while db and the learner still exist, before the set-up is destroyed at
    // the end of the scope.
    setUp.link()->stop();
}

QTEST_MAIN(TestLearner)
#include "tst_learner.moc"
