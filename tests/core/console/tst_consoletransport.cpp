// SPDX-License-Identifier: GPL-3.0-or-later
// What the link relies on from a transport, checked on both: the hidraw node read on arrival
// (Linux) and hidapi polled. Reports keep their boundaries and order, writes go out whole, a
// console that goes away fails its reads once its queued reports are read, and nothing from an
// earlier connection comes back after the console is opened again.

#include "core/console/hidapipolltransport.h"
#include "fakehidapi.h"

#ifdef Q_OS_LINUX
#include "platform/linux/hidrawtransport.h"
#include "platform/linux/udevconsolewatcher.h"
#endif

#include <QSocketNotifier>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Runs the event loop itself: QTest::qWait sleeps between its turns, which hides how often a
// timer would wake the program.
void runEventLoop(int ms)
{
    // A real loop quit by a single-shot timer lets every timer and socket notifier of the
    // transport fire as often as it would in the program.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// Every slot runs once per transport row from initTestCase_data, against a freshly reset fake
// device.
class tst_ConsoleTransport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void cleanup();

    void openWithoutConsole();
    void reportsOneAtATimeInOrder();
    void writeGoesOutWhole();
    void announcesArrivalsAndStopsAfterLoss();
    void reopeningStartsAfresh();
#ifdef Q_OS_LINUX
    void nothingWakesTheNodeWhileIdle();
    void consoleHidId_data();
    void consoleHidId();
#endif

private:
    // Fills the buffer with 0xEE before each read, so any byte the transport did not write stays
    // recognisable. It asks for the buffer's full 9 bytes.
    int read()
    {
        buffer.fill(0xEE);
        return transport->read(buffer.data(), 9);
    }
    // The count may go past what read returned, to show the untouched 0xEE after a short report.
    QByteArray bytesRead(int count) const
    {
        return QByteArray(reinterpret_cast<const char*>(buffer.data()), count);
    }

    std::unique_ptr<ConsoleTransport> transport;
    std::array<unsigned char, 9> buffer{};
};

// The hidraw row exists only on Linux; elsewhere only the polled transport is tested.
void tst_ConsoleTransport::initTestCase_data()
{
    QTest::addColumn<bool>("polled");
#ifdef Q_OS_LINUX
    QTest::newRow("hidraw node") << false;
#endif
    QTest::newRow("hidapi polled") << true;
}

void tst_ConsoleTransport::init()
{
    QFETCH_GLOBAL(bool, polled);
    FakeHidApi::reset();
    // The polled transport is built first and replaced only for the hidraw row, so non-Linux
    // builds never refer to HidrawTransport.
    transport = std::make_unique<HidapiPollTransport>();
#ifdef Q_OS_LINUX
    if (!polled)
        transport = std::make_unique<HidrawTransport>();
#endif
}

void tst_ConsoleTransport::cleanup()
{
    transport.reset();
}

void tst_ConsoleTransport::openWithoutConsole()
{
    // With nothing attached, open yields a false result carrying a non-empty error, and the closed
    // transport fails both read and write with -1.
    const auto missing = transport->open();
    QVERIFY(!missing);
    QVERIFY(!transport->isOpen());
    QVERIFY(!missing.error().isEmpty());
    QCOMPARE(read(), -1);
    QCOMPARE(transport->write(buffer.data(), 9), -1);

    // Once attached, open succeeds and leaves the fake device non-blocking.
    FakeHidApi::setConsoleAttached(true);
    QVERIFY(transport->open().hasValue());
    QVERIFY(FakeHidApi::isNonBlocking());
}

void tst_ConsoleTransport::reportsOneAtATimeInOrder()
{
    FakeHidApi::setConsoleAttached(true);
    QVERIFY(transport->open().hasValue());
    // An open transport with nothing queued returns 0, not -1, so an empty queue is not taken for
    // a loss.
    QCOMPARE(read(), 0);

    FakeHidApi::queueInputReport(QByteArray::fromHex("08c5010000000000"));
    FakeHidApi::queueInputReport(QByteArray::fromHex("02c6"));
    FakeHidApi::queueInputReport(QByteArray::fromHex("08c5020000000000ffffff")); // longer than asked for
    FakeHidApi::queueInputReport(QByteArray::fromHex("02c7"));
    // Each read returns exactly one queued report. The 8-byte report gives 8, and the 11-byte one
    // is cut to the 9 bytes asked for.
    QCOMPARE(read(), 8);
    QCOMPARE(bytesRead(8), QByteArray::fromHex("08c5010000000000"));
    QCOMPARE(read(), 2);
    QCOMPARE(bytesRead(3), QByteArray::fromHex("02c6ee")); // nothing stored past the report
    QCOMPARE(read(), 9);
    QCOMPARE(bytesRead(9), QByteArray::fromHex("08c5020000000000ff"));
    QCOMPARE(read(), 2); // the long report's rest is dropped, not read as a report
    QCOMPARE(bytesRead(2), QByteArray::fromHex("02c7"));
    QCOMPARE(read(), 0);
}

void tst_ConsoleTransport::writeGoesOutWhole()
{
    FakeHidApi::setConsoleAttached(true);
    QVERIFY(transport->open().hasValue());
    const QByteArray report = QByteArray::fromHex("00 04 02 05 02 00 00 00 00");
    const auto* bytes = reinterpret_cast<const unsigned char*>(report.constData());
    // Each call writes the whole 9-byte report and records it once. A write the device rejects is
    // passed back as -1.
    QCOMPARE(transport->write(bytes, report.size()), 9);
    QCOMPARE(transport->write(bytes, report.size()), 9);
    QCOMPARE(FakeHidApi::writtenReports(), (QVector<QByteArray>{report, report}));

    FakeHidApi::setWriteResult(-1);
    QCOMPARE(transport->write(bytes, report.size()), -1);
}

void tst_ConsoleTransport::announcesArrivalsAndStopsAfterLoss()
{
    FakeHidApi::setConsoleAttached(true);
    QVERIFY(transport->open().hasValue());
    QSignalSpy waiting(transport.get(), &ConsoleTransport::reportsWaiting);
    FakeHidApi::queueInputReport(QByteArray::fromHex("02c6"));
    // The signal comes through the event loop, so the test waits for it rather than checking at
    // once.
    QTRY_VERIFY(waiting.count() > 0);
    QCOMPARE(read(), 2);

    // Gone, with a report still queued: the report first, then failures, and no more
    // announcements, though nobody closes the transport.
    FakeHidApi::queueInputReport(QByteArray::fromHex("02c7"));
    FakeHidApi::queueReadFailure();
    // The report queued before the failure is still delivered, and every read after it fails.
    QCOMPARE(read(), 2);
    QCOMPARE(read(), -1);
    QCOMPARE(read(), -1);
    waiting.clear();
    // After the failure no further reportsWaiting arrives, yet the transport still counts as open
    // until someone closes it.
    runEventLoop(20);
    QCOMPARE(waiting.count(), 0);
    QVERIFY(transport->isOpen());
}

void tst_ConsoleTransport::reopeningStartsAfresh()
{
    FakeHidApi::setConsoleAttached(true);
    QVERIFY(transport->open().hasValue());
    FakeHidApi::queueInputReport(QByteArray::fromHex("08c5010000000000"));
    FakeHidApi::queueReadFailure();
    // Closing with a report and a failure still pending closes the fake device as well, and a read
    // on the closed transport fails.
    transport->close();
    QVERIFY(!transport->isOpen());
    QVERIFY(!FakeHidApi::isOpen());
    QCOMPARE(read(), -1);
    FakeHidApi::queueInputReport(QByteArray::fromHex("02c6")); // while closed: nobody hears it

    QVERIFY(transport->open().hasValue());
    // After reopening, neither the report pending at close nor the one sent while closed is read;
    // only reports queued after open arrive.
    QCOMPARE(read(), 0);
    FakeHidApi::queueInputReport(QByteArray::fromHex("02c7"));
    QCOMPARE(read(), 2);
    QCOMPARE(bytesRead(2), QByteArray::fromHex("02c7"));
}

#ifdef Q_OS_LINUX
void tst_ConsoleTransport::nothingWakesTheNodeWhileIdle()
{
    QFETCH_GLOBAL(bool, polled);
    FakeHidApi::setConsoleAttached(true);
    QVERIFY(transport->open().hasValue());
    // The polled transport owns a QTimer and no socket notifier, and the hidraw transport the
    // reverse.
    const bool hasTimer = !transport->findChildren<QTimer*>().isEmpty();
    QCOMPARE(hasTimer, polled);
    QCOMPARE(transport->findChild<QSocketNotifier*>() != nullptr, !polled);

    QSignalSpy waiting(transport.get(), &ConsoleTransport::reportsWaiting);
    // Over 30 ms with nothing queued, the polled transport keeps announcing on its timer, while
    // the hidraw node stays silent.
    runEventLoop(30);
    if (polled)
        QVERIFY(waiting.count() > 5);
    else
        QCOMPARE(waiting.count(), 0);
}

// Only text naming the console's maker and product matches, in either letter case. Another product
// or maker, decimal spelling, a missing field or empty text does not.
void tst_ConsoleTransport::consoleHidId_data()
{
    QTest::addColumn<QByteArray>("hidId");
    QTest::addColumn<bool>("console");
    QTest::newRow("the console, as udev writes it") << QByteArray("0003:000003EB:00002402") << true;
    QTest::newRow("lower case") << QByteArray("0003:000003eb:00002402") << true;
    QTest::newRow("another product of the maker") << QByteArray("0003:000003EB:00002403") << false;
    QTest::newRow("another maker") << QByteArray("0003:0000046D:00002402") << false;
    QTest::newRow("decimal digits that would match if read as decimal") << QByteArray("0003:1003:9218") << false;
    QTest::newRow("truncated") << QByteArray("0003:000003EB") << false;
    QTest::newRow("empty") << QByteArray("") << false;
}

void tst_ConsoleTransport::consoleHidId()
{
    QFETCH(QByteArray, hidId);
    QFETCH(bool, console);
    QCOMPARE(UdevConsoleWatcher::isConsoleHidId(hidId.constData()), console);
    // A null pointer is rejected as well.
    QVERIFY(!UdevConsoleWatcher::isConsoleHidId(nullptr));
}
#endif

QTEST_GUILESS_MAIN(tst_ConsoleTransport)
#include "tst_consoletransport.moc"
