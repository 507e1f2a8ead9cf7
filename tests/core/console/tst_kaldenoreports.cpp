// SPDX-License-Identifier: GPL-3.0-or-later
// Console reports in, signals out: the link's dispatch of message codes, its comparison of
// switch state messages with the state it last saw, and its handling of every waiting report in
// order. Each test runs once per transport: the hidraw node read on arrival, and hidapi polled.

#include "core/console/hidapipolltransport.h"
#include "core/console/kaldenocommunication.h"
#include "fakehidapi.h"

#ifdef Q_OS_LINUX
#include "platform/linux/hidrawtransport.h"
#endif

#include <QtTest>

#include <memory>

namespace {

// Every signal of the link as text, in the order emitted, e.g. "switch_pressed(3)". Payloads
// behind pointers are read during delivery, the only time they are valid.
class SignalLog : public QObject
{
public:
    explicit SignalLog(kaldenocommunication* link)
    {
        using K = kaldenocommunication;
        auto number = [this](const char* name) { return [this, name](int n) { add(name, n); }; };
        auto plain = [this](const char* name) { return [this, name] { entries << QString::fromLatin1(name) + "()"; }; };
        connect(link, &K::RXled, this, number("RXled"));
        connect(link, &K::console_lost, this, plain("console_lost"));
        connect(link, &K::press_stop_button, this, plain("press_stop_button"));
        connect(link, &K::switch_pressed, this, number("switch_pressed"));
        connect(link, &K::switch_released, this, number("switch_released"));
        connect(link, &K::encoder_increment, this, plain("encoder_increment"));
        connect(link, &K::encoder_decrement, this, plain("encoder_decrement"));
        connect(link, &K::cue_pressed, this, number("cue_pressed"));
        connect(link, &K::cue_released, this, number("cue_released"));
        connect(link, &K::on_pressed, this, number("on_pressed"));
        connect(link, &K::on_released, this, number("on_released"));
        connect(link, &K::faderstart_pressed, this, number("faderstart_pressed"));
        connect(link, &K::faderstart_released, this, number("faderstart_released"));
        connect(link, &K::non_stop_pressed, this, plain("non_stop_pressed"));
        connect(link, &K::non_stop_released, this, plain("non_stop_released"));
        connect(link, &K::led_event, this,
                [this](led_st* led) { entries << QStringLiteral("led_event(%1,%2)").arg(led->lednr).arg(led->color); });
        connect(link, &K::led_blink_event, this, [this](led_blink_st* led) {
            entries << QStringLiteral("led_blink_event(%1,%2,%3,%4)")
                           .arg(led->lednr)
                           .arg(led->color_on)
                           .arg(led->color_off)
                           .arg(led->blink_speed);
        });
        connect(link, &K::fimware_version, this, [this](firmware_version_response_st* version) {
            entries << QStringLiteral("fimware_version(%1.%2)").arg(version->major).arg(version->minor);
        });
        connect(link, &K::usb_controls_image_update, this, [this](unsigned char* data) {
            const QByteArray bytes(reinterpret_cast<const char*>(data), kaldenocommunication::kReportLength);
            entries << QStringLiteral("usb_controls_image_update(%1)").arg(QString::fromLatin1(bytes.toHex()));
        });
    }

    QStringList entries;

private:
    void add(const char* name, int n) { entries << QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(n); }
};

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// The signals of a switch change from nothing to everything, in the order the console's state
// message lists its controls.
QStringList everyControlPressed()
{
    QStringList signalNames;
    for (int n = 1; n <= 25; ++n)
        signalNames << QStringLiteral("switch_pressed(%1)").arg(n);
    signalNames << QStringLiteral("non_stop_pressed()");
    const char* contacts[] = {"faderstart_pressed", "on_pressed", "cue_pressed"};
    for (int n = 28; n <= 39; ++n)
        signalNames << QStringLiteral("%1(%2)").arg(QLatin1String(contacts[(n - 28) % 3])).arg(n);
    return signalNames;
}

} // namespace

class tst_KaldenoReports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void cleanup();

    void dispatch_data();
    void dispatch();
    void noReportNoSignal();
    void switchChanges_data();
    void switchChanges();
    void sequences_data();
    void sequences();
    void waitingReportsHandledInOrder();
    void burstLongerThanOneWakeUp();
    void lostConsoleReportedOnce();
    void readNeverExceedsBuffer();

private:
    // Handles what is waiting, as the link does when its transport says reports arrived.
    void poll() { QVERIFY(QMetaObject::invokeMethod(link, "timerhandler", Qt::DirectConnection)); }
    QStringList feed(const QByteArray& report);

    kaldenocommunication* link = nullptr;
    SignalLog* log = nullptr;
};

void tst_KaldenoReports::initTestCase_data()
{
    QTest::addColumn<bool>("polled");
#ifdef Q_OS_LINUX
    QTest::newRow("hidraw node") << false;
#endif
    QTest::newRow("hidapi polled") << true;
}

void tst_KaldenoReports::init()
{
    QFETCH_GLOBAL(bool, polled);
    FakeHidApi::reset();
    FakeHidApi::setConsoleAttached(true);
    std::unique_ptr<ConsoleTransport> transport = std::make_unique<HidapiPollTransport>();
#ifdef Q_OS_LINUX
    if (!polled)
        transport = std::make_unique<HidrawTransport>();
#endif
    link = new kaldenocommunication(std::move(transport));
    log = new SignalLog(link);
    QVERIFY(link->start());
}

void tst_KaldenoReports::cleanup()
{
    delete log;
    delete link;
    log = nullptr;
    link = nullptr;
}

QStringList tst_KaldenoReports::feed(const QByteArray& report)
{
    log->entries.clear();
    FakeHidApi::queueInputReport(report);
    poll();
    return log->entries;
}

void tst_KaldenoReports::dispatch_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<bool>("readFails");
    QTest::addColumn<QStringList>("expected");

    const QString rx = QStringLiteral("RXled(0)");
    const QString stopRequest = QStringLiteral("press_stop_button()");
    QTest::newRow("0x81 firmware version")
        << hex("08 81 01 07 aa bb cc dd") << false << QStringList{rx, "fimware_version(1.7)"};
    QTest::newRow("0x85 full state, no control signals")
        << hex("08 85 ff ff ff 03 3f 3f") << false << QStringList{rx, "usb_controls_image_update(0885ffffff033f3f00)"};
    QTest::newRow("0xC2 LED") << hex("04 c2 05 02") << false << QStringList{rx, "led_event(5,2)"};
    QTest::newRow("0xC3 LED blink") << hex("06 c3 18 02 01 02") << false
                                    << QStringList{rx, "led_blink_event(24,2,1,2)"};
    QTest::newRow("0xC4 ignored") << hex("08 c4 ff ff ff ff ff ff") << false << QStringList{rx};
    QTest::newRow("0xC6 encoder up") << hex("02 c6") << false << QStringList{rx, "encoder_increment()"};
    QTest::newRow("0xC7 encoder down") << hex("02 c7") << false << QStringList{rx, "encoder_decrement()"};
    QTest::newRow("0x82 unknown") << hex("08 82") << false << QStringList{rx, stopRequest};
    QTest::newRow("0x00") << hex("08 00 01") << false << QStringList{rx, stopRequest};
    QTest::newRow("0x45 request code echoed") << hex("02 45") << false << QStringList{rx, stopRequest};
    QTest::newRow("one byte, no code") << hex("08") << false << QStringList{rx, stopRequest};
    QTest::newRow("failed read") << QByteArray() << true << QStringList{rx, "console_lost()", stopRequest};
}

void tst_KaldenoReports::dispatch()
{
    QFETCH(QByteArray, report);
    QFETCH(bool, readFails);
    QFETCH(QStringList, expected);

    if (readFails)
        FakeHidApi::queueReadFailure();
    else
        FakeHidApi::queueInputReport(report);
    poll();
    QCOMPARE(log->entries, expected);
}

void tst_KaldenoReports::noReportNoSignal()
{
    poll();
    QTest::qWait(5);
    QCOMPARE(log->entries, QStringList());
}

void tst_KaldenoReports::switchChanges_data()
{
    // State bytes 2 to 7 of the reference (sent as a full state message) and of the change message.
    QTest::addColumn<QByteArray>("reference");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("unchanged") << hex("04 00 00 00 10 00") << hex("04 00 00 00 10 00") << QStringList();
    QTest::newRow("switch 3 before USB 2 ON, pressed")
        << hex("00 00 00 00 00 00") << hex("04 00 00 00 10 00") << QStringList{"switch_pressed(3)", "on_pressed(32)"};
    QTest::newRow("switch 3 before USB 2 ON, released")
        << hex("04 00 00 00 10 00") << hex("00 00 00 00 00 00") << QStringList{"switch_released(3)", "on_released(32)"};
    QTest::newRow("release and press in one byte, bit order") << hex("01 00 00 00 00 00") << hex("02 00 00 00 00 00")
                                                              << QStringList{"switch_released(1)", "switch_pressed(2)"};
    QTest::newRow("switches 9 and 24") << hex("00 00 00 00 00 00") << hex("00 01 80 00 00 00")
                                       << QStringList{"switch_pressed(9)", "switch_pressed(24)"};
    QTest::newRow("encoder switch, then non-stop key") << hex("00 00 00 00 00 00") << hex("00 00 00 03 00 00")
                                                       << QStringList{"switch_pressed(25)", "non_stop_pressed()"};
    QTest::newRow("encoder switch and non-stop key released")
        << hex("00 00 00 03 00 00") << hex("00 00 00 00 00 00")
        << QStringList{"switch_released(25)", "non_stop_released()"};
    QTest::newRow("USB channels 1 and 2") << hex("00 00 00 00 00 00") << hex("00 00 00 00 3f 00")
                                          << QStringList{"faderstart_pressed(28)", "on_pressed(29)", "cue_pressed(30)",
                                                         "faderstart_pressed(31)", "on_pressed(32)", "cue_pressed(33)"};
    QTest::newRow("USB channels 3 and 4 released")
        << hex("00 00 00 00 00 3f") << hex("00 00 00 00 00 00")
        << QStringList{"faderstart_released(34)", "on_released(35)", "cue_released(36)",
                       "faderstart_released(37)", "on_released(38)", "cue_released(39)"};
    QTest::newRow("unused bits") << hex("00 00 00 00 00 00") << hex("00 00 00 fc c0 c0") << QStringList();
    QTest::newRow("unused bit changed beside a control")
        << hex("00 00 00 80 00 00") << hex("00 00 00 01 40 00") << QStringList{"switch_pressed(25)"};
    QTest::newRow("every control") << hex("00 00 00 00 00 00") << hex("ff ff ff 03 3f 3f") << everyControlPressed();
}

void tst_KaldenoReports::switchChanges()
{
    QFETCH(QByteArray, reference);
    QFETCH(QByteArray, message);
    QFETCH(QStringList, expected);

    feed(hex("08 85") + reference);
    expected.prepend(QStringLiteral("RXled(0)"));
    QCOMPARE(feed(hex("08 c5") + message), expected);
}

void tst_KaldenoReports::sequences_data()
{
    // Reports in hex, one poll each; "restart" stops and starts the link, "reopen" stops it and
    // opens it again as after a lost console; "fail" is a failed read.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");

    const QString rx = QStringLiteral("RXled(0)");
    QTest::newRow("a change message becomes the reference")
        << QStringList{"08c501", "08c501", "08c500"}
        << QStringList{rx, "switch_pressed(1)", rx, rx, "switch_released(1)"};
    QTest::newRow("a full state message becomes the reference silently")
        << QStringList{"088502", "08c502", "08c500"}
        << QStringList{rx, "usb_controls_image_update(088502000000000000)", rx, rx, "switch_released(2)"};
    QTest::newRow("the reference survives stop and start")
        << QStringList{"08c504", "restart", "08c504", "08c500"}
        << QStringList{rx, "switch_pressed(3)", rx, rx, "switch_released(3)"};
    // The buffer is cleared after each report, so the bytes a short report lacks read as 0.
    QTest::newRow("short change message after a press")
        << QStringList{"08c501000000", "08c5"} << QStringList{rx, "switch_pressed(1)", rx, "switch_released(1)"};
    QTest::newRow("one-byte report after an encoder step")
        << QStringList{"02c6", "08"} << QStringList{rx, "encoder_increment()", rx, "press_stop_button()"};
    QTest::newRow("failed read after an encoder step")
        << QStringList{"02c6", "fail"}
        << QStringList{rx, "encoder_increment()", rx, "console_lost()", "press_stop_button()"};
    // Switch 3 was down when the console went away; it is up when it comes back.
    QTest::newRow("reopened: the full state answer is the reference")
        << QStringList{"08c504", "reopen", "088500", "08c500", "08c501"}
        << QStringList{rx, "switch_pressed(3)", rx, "usb_controls_image_update(088500000000000000)", rx,
                       rx, "switch_pressed(1)"};
    QTest::newRow("reopened: a change before the answer is taken as the reference")
        << QStringList{"08c504", "reopen", "08c501", "088501", "08c500"}
        << QStringList{rx, "switch_pressed(3)", rx, rx, "usb_controls_image_update(088501000000000000)",
                       rx, "switch_released(1)"};
    QTest::newRow("reopened: encoder steps before the answer count")
        << QStringList{"reopen", "02c6", "088500"}
        << QStringList{rx, "encoder_increment()", rx, "usb_controls_image_update(088500000000000000)"};
}

void tst_KaldenoReports::sequences()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);

    for (const QString& step : steps) {
        if (step == QLatin1String("restart") || step == QLatin1String("reopen")) {
            QVERIFY(link->stop());
            QVERIFY(step == QLatin1String("restart") ? link->start() : link->reopen().hasValue());
            continue;
        }
        if (step == QLatin1String("fail"))
            FakeHidApi::queueReadFailure();
        else
            FakeHidApi::queueInputReport(QByteArray::fromHex(step.toLatin1()));
        poll();
    }
    QCOMPARE(log->entries, expected);
}

void tst_KaldenoReports::waitingReportsHandledInOrder()
{
    // A burst, as from a fast spin of the encoder: every report is handled, each one's signals
    // before the next report is read.
    FakeHidApi::queueInputReport(hex("02 c6"));
    FakeHidApi::queueInputReport(hex("08 c5 01"));
    FakeHidApi::queueInputReport(hex("02 c7"));
    FakeHidApi::queueInputReport(hex("08 c5 02"));
    poll();
    QCOMPARE(log->entries, (QStringList{"RXled(0)", "encoder_increment()", "RXled(0)", "switch_pressed(1)", "RXled(0)",
                                        "encoder_decrement()", "RXled(0)", "switch_released(1)", "switch_pressed(2)"}));
    QVERIFY(!FakeHidApi::inputWaiting());
}

void tst_KaldenoReports::burstLongerThanOneWakeUp()
{
    // More reports than one wake-up handles: the rest follow on the next turns of the event loop,
    // none lost, none twice, in order. The LED number carries the report's place.
    constexpr int kReports = 2 * kaldenocommunication::kMaxReportsPerWakeUp + 7;
    QVector<int> seen;
    connect(link, &kaldenocommunication::led_event, this, [&seen](led_st* led) { seen.append(led->lednr); });
    QVector<int> sent;
    for (int n = 0; n < kReports; ++n) {
        FakeHidApi::queueInputReport({0x04, 0xC2, static_cast<unsigned char>(n), 0x01});
        sent.append(n);
    }
    poll();
    QCOMPARE(seen.size(), int(kaldenocommunication::kMaxReportsPerWakeUp));
    QTRY_COMPARE(seen, sent);
}

void tst_KaldenoReports::lostConsoleReportedOnce()
{
    // Nobody stops the link here: it must not go on reporting the same loss.
    FakeHidApi::queueInputReport(hex("02 c6"));
    FakeHidApi::queueReadFailure();
    QTRY_VERIFY(log->entries.contains(QStringLiteral("press_stop_button()")));
    QTest::qWait(20);
    QCOMPARE(log->entries,
             (QStringList{"RXled(0)", "encoder_increment()", "RXled(0)", "console_lost()", "press_stop_button()"}));
}

void tst_KaldenoReports::readNeverExceedsBuffer()
{
    // A report longer than the console's: the read must ask for no more than the buffer holds
    // (the sanitizer build catches a larger copy), and the rest of it is dropped, not read as a
    // report of its own.
    QFETCH_GLOBAL(bool, polled);
    const QStringList entries = feed(hex("08 c5 01 00 00 00 00 00 ee ff ff ff ff ff"));
    if (polled)
        QCOMPARE(FakeHidApi::calls().maxReadLength, kaldenocommunication::kReportLength);
    QCOMPARE(entries, (QStringList{"RXled(0)", "switch_pressed(1)"}));
    QCOMPARE(feed(hex("02 c7")), (QStringList{"RXled(0)", "encoder_decrement()"}));
}

QTEST_GUILESS_MAIN(tst_KaldenoReports)
#include "tst_kaldenoreports.moc"
