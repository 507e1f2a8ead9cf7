// SPDX-License-Identifier: GPL-3.0-or-later
// Opening and closing the console link, and the reports its write slots send.

#include "core/console/hidapipolltransport.h"
#include "core/console/kaldenocommunication.h"
#include "fakehidapi.h"
#include "platform/linux/hidrawtransport.h"

#include <QSocketNotifier>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using WriteCall = std::function<int(kaldenocommunication&)>;
Q_DECLARE_METATYPE(WriteCall)

namespace {

const QByteArray kAllLedsOff = QByteArray::fromHex("00 04 02 ff 00 00 00 00 00");

// Whether the link wakes up on its own, reports or not.
bool pollTimerActive(const kaldenocommunication& link)
{
    for (const QTimer* timer : link.findChildren<QTimer*>()) {
        if (timer->isActive())
            return true;
    }
    return false;
}

std::unique_ptr<kaldenocommunication> makeLink(bool polled)
{
    if (polled)
        return std::make_unique<kaldenocommunication>(std::make_unique<HidapiPollTransport>());
    return std::make_unique<kaldenocommunication>(std::make_unique<HidrawTransport>());
}

} // namespace

class tst_KaldenoCommunication : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void startOpensConsoleAndReadsOnArrival();
    void pollingTransportPollsEveryMillisecond();
    void startWithoutConsole();
    void writes_data();
    void writes();
    void writesOnClosedLink_data() { writes_data(); }
    void writesOnClosedLink();
    void writeResult_data();
    void writeResult();
    void stopClosesAndSwitchesLedsOff_data();
    void stopClosesAndSwitchesLedsOff();
    void stopOnClosedLink_data() { stopClosesAndSwitchesLedsOff_data(); }
    void stopOnClosedLink();
    void destructorSwitchesLedsOffTwice();
    void failedReadEndsInStop();
    void nestedLoopLetsNoReportIn_data();
    void nestedLoopLetsNoReportIn();
    void waitingReportsLetThroughOutsideHandlingOnly_data() { nestedLoopLetsNoReportIn_data(); }
    void waitingReportsLetThroughOutsideHandlingOnly();
};

void tst_KaldenoCommunication::init()
{
    FakeHidApi::reset();
}

void tst_KaldenoCommunication::startOpensConsoleAndReadsOnArrival()
{
    FakeHidApi::setConsoleAttached(true);
    kaldenocommunication link(std::make_unique<HidrawTransport>());
    QVERIFY(!link.isOpen());

    QVERIFY(link.start());
    QVERIFY(link.isOpen());
    QVERIFY(FakeHidApi::isOpen());
    QVERIFY(FakeHidApi::isNonBlocking());
    const FakeHidApi::Calls calls = FakeHidApi::calls();
    QCOMPARE(calls.openVendorId, static_cast<unsigned short>(0x03EB));
    QCOMPARE(calls.openProductId, static_cast<unsigned short>(0x2402));
    QVERIFY(!calls.openWithSerial);
    QVERIFY(FakeHidApi::writtenReports().isEmpty());
#ifdef Q_OS_LINUX
    // Nothing wakes the link while the console is quiet; the node's notifier does when it speaks.
    QVERIFY(!pollTimerActive(link));
    QVERIFY(link.findChild<QSocketNotifier*>() != nullptr);
#endif

    QSignalSpy steps(&link, &kaldenocommunication::encoder_increment);
    FakeHidApi::queueInputReport({0x02, 0xC6});
    QTRY_COMPARE(steps.count(), 1);
}

void tst_KaldenoCommunication::pollingTransportPollsEveryMillisecond()
{
    FakeHidApi::setConsoleAttached(true);
    kaldenocommunication link(std::make_unique<HidapiPollTransport>());
    QVERIFY(!pollTimerActive(link));
    QVERIFY(link.start());
    QVERIFY(pollTimerActive(link));
    QVERIFY(FakeHidApi::isNonBlocking());
    QCOMPARE(FakeHidApi::calls().open, 1);

    QSignalSpy steps(&link, &kaldenocommunication::encoder_increment);
    FakeHidApi::queueInputReport({0x02, 0xC6});
    FakeHidApi::queueInputReport({0x02, 0xC6});
    QTRY_COMPARE(steps.count(), 2);
    QVERIFY(link.stop());
    QVERIFY(!pollTimerActive(link));
}

void tst_KaldenoCommunication::startWithoutConsole()
{
    // The link shows nothing itself: it answers false and keeps hidapi's reason for its owner.
    kaldenocommunication link(std::make_unique<HidrawTransport>());
    QVERIFY(!link.start());
    QVERIFY(!link.isOpen());
    QVERIFY(!pollTimerActive(link));
    QCOMPARE(FakeHidApi::calls().read, 0);
    QVERIFY(!link.lastError().isEmpty());

    // The quiet open after a loss gives its reason back itself and leaves start()'s alone.
    const auto reopened = link.reopen();
    QVERIFY(!reopened);
    QVERIFY(!reopened.error().isEmpty());
    QVERIFY(!link.isOpen());

    FakeHidApi::setConsoleAttached(true);
    QVERIFY(link.start());
    QVERIFY(link.lastError().isEmpty());
}

void tst_KaldenoCommunication::writes_data()
{
    QTest::addColumn<WriteCall>("write");
    QTest::addColumn<QByteArray>("expected");

    led_st led;
    led.lednr = 7;
    led.color = 3;
    led_blink_st blink;
    blink.lednr = 9;
    blink.color_on = 2;
    blink.color_off = 1;
    blink.blink_speed = 2;
    led_all_st all;
    const unsigned char colors[] = {0x1b, 0xe4, 0x00, 0xff, 0x55, 0xaa};
    std::copy(std::begin(colors), std::end(colors), std::begin(all.colors));

    QTest::newRow("led_write") << WriteCall([led](kaldenocommunication& l) { return l.led_write(led); })
                               << QByteArray::fromHex("00 04 02 07 03 00 00 00 00");
    QTest::newRow("led_blink_write") << WriteCall([blink](kaldenocommunication& l) { return l.led_blink_write(blink); })
                                     << QByteArray::fromHex("00 06 03 09 02 01 02 00 00");
    QTest::newRow("kaldeno_led_write(5, 2)")
        << WriteCall([](kaldenocommunication& l) { return l.kaldeno_led_write(5, 2); })
        << QByteArray::fromHex("00 04 02 05 02 00 00 00 00");
    QTest::newRow("kaldeno_led_write(255, 0)")
        << WriteCall([](kaldenocommunication& l) { return l.kaldeno_led_write(255, 0); }) << kAllLedsOff;
    QTest::newRow("kaldeno_led_all_write")
        << WriteCall([all](kaldenocommunication& l) { return l.kaldeno_led_all_write(all); })
        << QByteArray::fromHex("00 08 04 1b e4 00 ff 55 aa");
    QTest::newRow("kaldeno_led_blink_write(24, 2, 1, 2)")
        << WriteCall([](kaldenocommunication& l) { return l.kaldeno_led_blink_write(24, 2, 1, 2); })
        << QByteArray::fromHex("00 06 03 18 02 01 02 00 00");
    QTest::newRow("kaldeno_firmware_version_request")
        << WriteCall([](kaldenocommunication& l) { return l.kaldeno_firmware_version_request(); })
        << QByteArray::fromHex("00 02 41 00 00 00 00 00 00");
    QTest::newRow("kaldeno_switch_change_request")
        << WriteCall([](kaldenocommunication& l) { return l.kaldeno_switch_change_request(); })
        << QByteArray::fromHex("00 02 45 00 00 00 00 00 00");
}

void tst_KaldenoCommunication::writes()
{
    QFETCH(WriteCall, write);
    QFETCH(QByteArray, expected);

    FakeHidApi::setConsoleAttached(true);
    kaldenocommunication link(std::make_unique<HidrawTransport>());
    QVERIFY(link.start());
    QCOMPARE(write(link), 0);
    QCOMPARE(FakeHidApi::writtenReports(), QVector<QByteArray>{expected});
}

void tst_KaldenoCommunication::writesOnClosedLink()
{
    QFETCH(WriteCall, write);

    FakeHidApi::setConsoleAttached(true);
    kaldenocommunication link(std::make_unique<HidrawTransport>());
    QCOMPARE(write(link), -1);
    QVERIFY(link.start());
    QVERIFY(link.stop());
    FakeHidApi::clearWrittenReports();
    QCOMPARE(write(link), -1);
    QCOMPARE(FakeHidApi::writtenReports(), QVector<QByteArray>());
}

void tst_KaldenoCommunication::writeResult_data()
{
    QTest::addColumn<bool>("polled");
    QTest::addColumn<int>("libraryResult");
    QTest::addColumn<int>("expected");
    QTest::newRow("whole report") << false << int(FakeHidApi::kWriteWhole) << 0;
    QTest::newRow("failed") << false << -1 << -1;
    QTest::newRow("hidapi: whole report") << true << int(FakeHidApi::kWriteWhole) << 0;
    QTest::newRow("hidapi: failed") << true << -1 << -1;
    QTest::newRow("hidapi: short by one") << true << 8 << -1;
    QTest::newRow("hidapi: nothing") << true << 0 << -1;
}

void tst_KaldenoCommunication::writeResult()
{
    QFETCH(bool, polled);
    QFETCH(int, libraryResult);
    QFETCH(int, expected);

    FakeHidApi::setConsoleAttached(true);
    const std::unique_ptr<kaldenocommunication> link = makeLink(polled);
    QVERIFY(link->start());
    FakeHidApi::setWriteResult(libraryResult);
    QCOMPARE(link->kaldeno_led_write(5, 2), expected);
    QCOMPARE(link->kaldeno_switch_change_request(), expected);
    QVERIFY(link->isOpen());
}

void tst_KaldenoCommunication::stopClosesAndSwitchesLedsOff_data()
{
    QTest::addColumn<int>("exitResult");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<int>("unread"); // reports the console sent that the link has not read yet
    QTest::newRow("library shut down") << 0 << true << 0;
    QTest::newRow("library shutdown failed") << -1 << false << 0;
    // The node is closed with reports waiting in it: the LEDs still go off.
    QTest::newRow("reports left unread") << 0 << true << 2;
}

void tst_KaldenoCommunication::stopClosesAndSwitchesLedsOff()
{
    QFETCH(int, exitResult);
    QFETCH(bool, expected);
    QFETCH(int, unread);

    FakeHidApi::setConsoleAttached(true);
    kaldenocommunication link(std::make_unique<HidrawTransport>());
    QVERIFY(link.start());
    for (int i = 0; i < unread; ++i)
        FakeHidApi::queueInputReport({0x02, 0xC6});
    QCOMPARE(FakeHidApi::inputWaiting(), unread > 0);
    FakeHidApi::setExitResult(exitResult);
    QCOMPARE(link.stop(), expected);

    QCOMPARE(FakeHidApi::writtenReports(), QVector<QByteArray>{kAllLedsOff});
    QVERIFY(!link.isOpen());
    QVERIFY(!FakeHidApi::isOpen());
    QVERIFY(!pollTimerActive(link));
    QCOMPARE(FakeHidApi::calls().close, 1);
    QCOMPARE(FakeHidApi::calls().exit, 1);
}

void tst_KaldenoCommunication::stopOnClosedLink()
{
    QFETCH(int, exitResult);
    QFETCH(bool, expected);

    QFETCH(int, unread);

    kaldenocommunication link(std::make_unique<HidrawTransport>());
    for (int i = 0; i < unread; ++i)
        FakeHidApi::queueInputReport({0x02, 0xC6});
    FakeHidApi::setExitResult(exitResult);
    QCOMPARE(link.stop(), expected);

    QCOMPARE(FakeHidApi::writtenReports(), QVector<QByteArray>());
    QVERIFY(!pollTimerActive(link));
    QCOMPARE(FakeHidApi::calls().close, 0);
    QCOMPARE(FakeHidApi::calls().exit, 1);

    // Nothing is read from a closed link, even if its poll slot is run.
    QVERIFY(QMetaObject::invokeMethod(&link, "timerhandler", Qt::DirectConnection));
    QCOMPARE(FakeHidApi::calls().read, 0);
}

void tst_KaldenoCommunication::destructorSwitchesLedsOffTwice()
{
    FakeHidApi::setConsoleAttached(true);
    auto link = std::make_unique<kaldenocommunication>(std::make_unique<HidrawTransport>());
    QVERIFY(link->start());
    link.reset();

    QCOMPARE(FakeHidApi::writtenReports(), (QVector<QByteArray>{kAllLedsOff, kAllLedsOff}));
    QVERIFY(!FakeHidApi::isOpen());
    QCOMPARE(FakeHidApi::calls().exit, 1);
}

// An unplugged console shows up as a failed read; the owner answers the stop request by
// closing the link, from inside the link's own report handling.
void tst_KaldenoCommunication::failedReadEndsInStop()
{
    FakeHidApi::setConsoleAttached(true);
    kaldenocommunication link(std::make_unique<HidrawTransport>());
    connect(&link, &kaldenocommunication::press_stop_button, &link, &kaldenocommunication::stop);
    QSignalSpy receptions(&link, &kaldenocommunication::RXled);
    QSignalSpy losses(&link, &kaldenocommunication::console_lost);
    QVERIFY(link.start());

    FakeHidApi::queueReadFailure();
#ifdef Q_OS_LINUX
    // The hang-up wakes the link: the next turn of the event loop closes it, no tick later.
    QCoreApplication::processEvents();
    QVERIFY(!link.isOpen());
#endif
    QTRY_VERIFY(!link.isOpen());
    QCOMPARE(losses.count(), 1);
    QCOMPARE(receptions.count(), 1);
    QVERIFY(!FakeHidApi::isOpen());
    QVERIFY(!pollTimerActive(link));
    QCOMPARE(FakeHidApi::calls().readNull, 0);
}

void tst_KaldenoCommunication::nestedLoopLetsNoReportIn_data()
{
    QTest::addColumn<bool>("polled");
    QTest::newRow("node") << false;
    QTest::newRow("polled") << true;
}

// A slot that runs a nested event loop (a modal dialog opened from a console event) holds the
// next reports back until it returns; the rest of its own report comes first, then the reports
// that arrived meanwhile, in order.
void tst_KaldenoCommunication::nestedLoopLetsNoReportIn()
{
    QFETCH(bool, polled);
    FakeHidApi::setConsoleAttached(true);
    const std::unique_ptr<kaldenocommunication> link = makeLink(polled);
    QVERIFY(link->start());

    QStringList seen;
    bool nested = false;
    bool waitingAfterLoop = false;
    connect(link.get(), &kaldenocommunication::switch_pressed, this, [&](int n) {
        seen << QStringLiteral("press %1").arg(n);
        if (n != 1 || nested)
            return;
        nested = true;
        // Switch 3 joins, then all three are let go, while the slot's own loop runs.
        FakeHidApi::queueInputReport({0x08, 0xC5, 0x07, 0, 0, 0, 0, 0});
        FakeHidApi::queueInputReport({0x08, 0xC5, 0x00, 0, 0, 0, 0, 0});
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
        waitingAfterLoop = FakeHidApi::inputWaiting();
        seen << QStringLiteral("loop ended");
    });
    connect(link.get(), &kaldenocommunication::switch_released, this,
            [&](int n) { seen << QStringLiteral("release %1").arg(n); });

    // Switches 1 and 2 pressed in one report.
    FakeHidApi::queueInputReport({0x08, 0xC5, 0x03, 0, 0, 0, 0, 0});
    const QStringList expected = {QStringLiteral("press 1"),  QStringLiteral("loop ended"), QStringLiteral("press 2"),
                                  QStringLiteral("press 3"),  QStringLiteral("release 1"),  QStringLiteral("release 2"),
                                  QStringLiteral("release 3")};
    QTRY_COMPARE(seen.size(), expected.size());
    QCOMPARE(seen, expected);
    QVERIFY(waitingAfterLoop);
    QVERIFY(!FakeHidApi::inputWaiting());

    // Reading goes on as before once the handling is over.
    QSignalSpy steps(link.get(), &kaldenocommunication::encoder_increment);
    FakeHidApi::queueInputReport({0x02, 0xC6});
    QTRY_COMPARE(steps.count(), 1);
}

// Long work on the GUI thread asks the link for the reports waiting meanwhile; inside a report's
// own handling the next report still waits for that one to be done, and a closed link reads none.
void tst_KaldenoCommunication::waitingReportsLetThroughOutsideHandlingOnly()
{
    QFETCH(bool, polled);
    FakeHidApi::setConsoleAttached(true);
    const std::unique_ptr<kaldenocommunication> link = makeLink(polled);
    QVERIFY(link->start());
    QSignalSpy steps(link.get(), &kaldenocommunication::encoder_increment);

    // Without the event loop's turn.
    FakeHidApi::queueInputReport({0x02, 0xC6});
    link->letWaitingReportsThrough();
    QCOMPARE(steps.count(), 1);
    QVERIFY(!FakeHidApi::inputWaiting());

    int stepsInsidePress = -1;
    bool waitingInsidePress = false;
    connect(link.get(), &kaldenocommunication::switch_pressed, this, [&](int) {
        FakeHidApi::queueInputReport({0x02, 0xC6});
        link->letWaitingReportsThrough();
        stepsInsidePress = steps.count();
        waitingInsidePress = FakeHidApi::inputWaiting();
    });
    FakeHidApi::queueInputReport({0x08, 0xC5, 0x01, 0, 0, 0, 0, 0});
    link->letWaitingReportsThrough();
    QCOMPARE(stepsInsidePress, 1);
    QVERIFY(waitingInsidePress);
    // Its turn comes after the press, as the report's arrival would have it.
    QTRY_COMPARE(steps.count(), 2);

    // A closed link reads nothing.
    QVERIFY(link->stop());
    FakeHidApi::queueInputReport({0x02, 0xC6});
    link->letWaitingReportsThrough();
    QCOMPARE(steps.count(), 2);
}

QTEST_GUILESS_MAIN(tst_KaldenoCommunication)
#include "tst_kaldenocommunication.moc"
