// SPDX-License-Identifier: GPL-3.0-or-later
// The console's byte layout without a link, timer or device: literal reports in, event lists out;
// records and requests in, literal message bytes out.

#include "core/console/kaldenocodec.h"

#include <QtTest>

#include <type_traits>
#include <variant>

using namespace KaldenoCodec;

namespace {

// Parses hex into a zero-filled Report, copying at most kReportLength bytes. Short text leaves
// zeros after it, and longer text is cut.
Report report(const char* hexText)
{
    const QByteArray bytes = QByteArray::fromHex(hexText);
    Report result{};
    std::copy_n(bytes.constData(), std::min<int>(bytes.size(), kReportLength), result.begin());
    return result;
}

QByteArray bytesOf(const Message& message)
{
    // Copies kMessageLength bytes, so rows compare whole messages, zero padding included.
    return QByteArray(reinterpret_cast<const char*>(message.data()), kMessageLength);
}

QStringList described(const Events& events)
{
    QStringList texts;
    for (const Event& event : events)
        texts << describe(event);
    return texts;
}

// The bytes of an event's record, empty when it carries none.
QByteArray payloadBytes(const Event& event)
{
    // An event without a record holds std::monostate. Any other record is copied byte for byte, so
    // the comparison checks its size and layout too.
    return std::visit(
        [](const auto& record) {
            if constexpr (std::is_same<std::decay_t<decltype(record)>, std::monostate>::value)
                return QByteArray();
            else
                return QByteArray(reinterpret_cast<const char*>(&record), int(sizeof record));
        },
        event.payload);
}

} // namespace

// Only free functions are exercised: there is no fixture, and each slot builds its reports from
// hex text.
class tst_KaldenoCodec : public QObject
{
    Q_OBJECT

private slots:
    void decodes_data();
    void decodes();
    void failedReadAsksForStop();
    void codesAndPayloads_data();
    void codesAndPayloads();
    void fullStateQueries_data();
    void fullStateQueries();
    void encodes_data();
    void encodes();
    void outputReportLeadsWithReportId();
    void switchLedColors();
};

void tst_KaldenoCodec::decodes_data()
{
    QTest::addColumn<QByteArray>("stateBefore"); // hex of the 9 reference bytes
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QByteArray>("stateAfter");

    // The reference before most rows. Rows that must leave it alone expect these nine zero bytes
    // back.
    const QByteArray zero = "000000000000000000";
    // What an unknown code, a zero code or an echoed request code turns into, the same event
    // failedRead gives.
    const QString stop = QStringLiteral("press_stop_button()");
    QTest::newRow("0x81 firmware") << zero << QByteArray("0881010700000000") << QStringList{"fimware_version()"}
                                   << zero;
    // 0x85 overwrites the reference with the received report, padded to nine bytes, and announces
    // only the image update, never per-control events.
    QTest::newRow("0x85 full state replaces the reference, no control events")
        << zero << QByteArray("0885ffffff033f3f") << QStringList{"usb_controls_image_update()"}
        << QByteArray("0885ffffff033f3f00");
    QTest::newRow("0xC2 LED") << zero << QByteArray("04c20502") << QStringList{"led_event()"} << zero;
    QTest::newRow("0xC3 LED blink") << zero << QByteArray("06c3180201") << QStringList{"led_blink_event()"} << zero;
    // 0xC4 produces no event and leaves the reference untouched.
    QTest::newRow("0xC4 ignored") << zero << QByteArray("08c4ffffffffffff") << QStringList() << zero;
    QTest::newRow("0xC6 encoder up") << zero << QByteArray("02c6") << QStringList{"encoder_increment()"} << zero;
    QTest::newRow("0xC7 encoder down") << zero << QByteArray("02c7") << QStringList{"encoder_decrement()"} << zero;
    QTest::newRow("0x82 unknown") << zero << QByteArray("0882") << QStringList{stop} << zero;
    QTest::newRow("0x00") << zero << QByteArray("0800") << QStringList{stop} << zero;
    QTest::newRow("0x45 request echoed") << zero << QByteArray("0245") << QStringList{stop} << zero;

    // Identical to the reference, 0xC5 gives no events, yet the reference is still overwritten
    // with the received bytes.
    QTest::newRow("0xC5 equal to the reference") << QByteArray("08c5040000001000") << QByteArray("08c5040000001000")
                                                 << QStringList() << QByteArray("08c504000000100000");
    // Events follow source order, switches before USB contacts, and the reference becomes the
    // received report.
    QTest::newRow("0xC5 switch 3 before USB 2 ON")
        << zero << QByteArray("08c5040000001000") << QStringList{"switch_pressed(3)", "on_pressed(32)"}
        << QByteArray("08c504000000100000");
    // A bit that cleared and another that set in the same byte give one release and one press;
    // source order puts switch 1's release first.
    QTest::newRow("0xC5 released and pressed in one byte, by bit")
        << QByteArray("08c501") << QByteArray("08c502") << QStringList{"switch_released(1)", "switch_pressed(2)"}
        << QByteArray("08c502000000000000");
    QTest::newRow("0xC5 switches 9 and 24")
        << zero << QByteArray("08c5000180") << QStringList{"switch_pressed(9)", "switch_pressed(24)"}
        << QByteArray("08c500018000000000");
    // The encoder switch is source 25. The non-stop key has no source number and is reported after
    // it.
    QTest::newRow("0xC5 encoder switch, then non-stop key")
        << zero << QByteArray("08c5000000030000") << QStringList{"switch_pressed(25)", "non_stop_pressed()"}
        << QByteArray("08c500000003000000");
    QTest::newRow("0xC5 every USB contact, channel by channel")
        << zero << QByteArray("08c5000000003f3f")
        << QStringList{"faderstart_pressed(28)", "on_pressed(29)", "cue_pressed(30)",
                       "faderstart_pressed(31)", "on_pressed(32)", "cue_pressed(33)",
                       "faderstart_pressed(34)", "on_pressed(35)", "cue_pressed(36)",
                       "faderstart_pressed(37)", "on_pressed(38)", "cue_pressed(39)"}
        << QByteArray("08c5000000003f3f00");
    // A reference set by 0x85 is compared by 0xC5 too: the bit set there and clear now gives a
    // release.
    QTest::newRow("0xC5 USB 4 CUE released") << QByteArray("0885000000000020") << QByteArray("08c5")
                                             << QStringList{"cue_released(39)"} << QByteArray("08c500000000000000");
    // Bits with no control are kept in the reference but announce nothing.
    QTest::newRow("0xC5 bits without a control: stored, not reported")
        << zero << QByteArray("08c5000000804040") << QStringList() << QByteArray("08c500000080404000");
}

void tst_KaldenoCodec::decodes()
{
    QFETCH(QByteArray, stateBefore);
    QFETCH(QByteArray, received);
    QFETCH(QStringList, events);
    QFETCH(QByteArray, stateAfter);

    // decode updates state in place. Afterwards both the event descriptions and the reference's
    // nine bytes are compared.
    Report state = report(stateBefore.constData());
    QCOMPARE(described(decode(report(received.constData()), state).events), events);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(state.data()), kReportLength).toHex(), stateAfter);
}

void tst_KaldenoCodec::failedReadAsksForStop()
{
    // A failed read yields the same stop request as an unknown code.
    QCOMPARE(described(failedRead()), QStringList{"press_stop_button()"});
}

void tst_KaldenoCodec::codesAndPayloads_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("payload"); // hex of the record every event carries; empty for none

    // The firmware record is the response itself, and the full-state record keeps all nine bytes,
    // padding included.
    QTest::newRow("0x81 firmware: the whole response")
        << QByteArray("08810107aabbccdd") << 0x81 << QByteArray("08810107aabbccdd");
    QTest::newRow("0x85 full state: all 9 bytes")
        << QByteArray("0885ffffff033f3f") << 0x85 << QByteArray("0885ffffff033f3f00");
    // LED records stop at their own length, four and six bytes here, and ignore the 0xff filler
    // after them.
    QTest::newRow("0xC2 LED") << QByteArray("04c20502ffffffff") << 0xC2 << QByteArray("04c20502");
    QTest::newRow("0xC3 LED blink") << QByteArray("06c318020102ffff") << 0xC3 << QByteArray("06c318020102");
    // Control changes, encoder steps and codes that lead to a stop carry no record.
    QTest::newRow("0xC5 change: controls only") << QByteArray("08c5ff") << 0xC5 << QByteArray();
    QTest::newRow("0xC6 encoder step") << QByteArray("02c6") << 0xC6 << QByteArray();
    QTest::newRow("0x82 unknown code, told as it is") << QByteArray("0882") << 0x82 << QByteArray();
    QTest::newRow("0x45 request code") << QByteArray("0245") << 0x45 << QByteArray();
}

// The link reads every report into one receive buffer, cleared and read into again after each:
// an event's record must be a copy of its own, not a view of the bytes it was decoded from.
void tst_KaldenoCodec::codesAndPayloads()
{
    QFETCH(QByteArray, received);
    QFETCH(int, code);
    QFETCH(QByteArray, payload);

    Report buffer = report(received.constData());
    Report state{};
    const Decoded decoded = decode(buffer, state);
    QCOMPARE(int(decoded.code), code);
    // Every row yields at least one event, so the payload loop below always checks something.
    QVERIFY(!decoded.events.isEmpty());

    // The buffer is overwritten and decoded again before the saved events' records are read. A
    // record that still viewed the buffer would show 0xEE bytes.
    buffer.fill(0xEE);
    decode(buffer, state);
    for (const Event& event : decoded.events)
        QCOMPARE(payloadBytes(event).toHex(), payload);
}

void tst_KaldenoCodec::fullStateQueries_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QList<int>>("active"); // the sources shown active
    QTest::addColumn<bool>("nonStop");

    // Only two bytes are given and the rest are zero, so no source reads as active.
    QTest::newRow("nothing") << QByteArray("0885") << QList<int>() << false;
    QTest::newRow("fader start 1 and CUE 1") << QByteArray("0885000000000500") << QList<int>{28, 30} << false;
    // The non-stop key is read through its own query and never appears among the numbered sources.
    QTest::newRow("switch 1, switch 16, encoder switch, non-stop")
        << QByteArray("0885018000030000") << QList<int>{1, 16, 25} << true;
    QTest::newRow("ON 3 and CUE 4") << QByteArray("0885000000000022") << QList<int>{35, 39} << false;
}

void tst_KaldenoCodec::fullStateQueries()
{
    QFETCH(QByteArray, state);
    QFETCH(QList<int>, active);
    QFETCH(bool, nonStop);

    const Report bytes = report(state.constData());
    QList<int> found;
    // The scan runs from 0 to two past kSourceCount, so 0 and numbers beyond the last source must
    // read as inactive for the lists to match.
    for (int source = 0; source <= ControlSources::kSourceCount + 1; ++source) {
        if (controlActive(bytes.data(), source))
            found << source;
    }
    QCOMPARE(found, active);
    QCOMPARE(nonStopActive(bytes.data()), nonStop);
}

void tst_KaldenoCodec::encodes_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("expected");

    led_st led;
    led.lednr = 7;
    led.color = 3;
    led_blink_st blink;
    blink.lednr = 9;
    blink.color_on = 2;
    blink.color_off = 1;
    blink.blink_speed = 2;

    // Indexed from 0 for switch 1. Entries left unset are value-initialised, like every entry of
    // the empty-mapping row.
    std::array<LedColor, ControlSources::kSwitchCount> colors{};
    colors[0] = kLedPressedAction;
    colors[1] = kLedReleasedAction;
    colors[4] = kLedBothActions;
    std::array<LedColor, ControlSources::kSwitchCount> allBoth{};
    allBoth.fill(kLedBothActions);

    // messageOf turns a record into a full message: the record's bytes followed by zeros, eight
    // bytes in all per the expected text.
    QTest::newRow("LED 5 colour 2") << bytesOf(messageOf(ledRecord(5, 2))) << QByteArray("0402050200000000");
    QTest::newRow("all LEDs off") << bytesOf(messageOf(ledRecord(kAllLeds, kLedOff))) << QByteArray("0402ff0000000000");
    QTest::newRow("LED record") << bytesOf(messageOf(led)) << QByteArray("0402070300000000");
    QTest::newRow("blink all") << bytesOf(
                                      messageOf(ledBlinkRecord(kAllLeds, kLedPressedAction, kLedOff, kBlinkWaiting)))
                               << QByteArray("0603ff0200010000");
    QTest::newRow("blink record") << bytesOf(messageOf(blink)) << QByteArray("0603090201020000");
    // Requests come back as whole messages and need no messageOf.
    QTest::newRow("firmware request") << bytesOf(firmwareVersionRequest()) << QByteArray("0241000000000000");
    QTest::newRow("switch state request") << bytesOf(switchStateRequest()) << QByteArray("0245000000000000");
    // One colour per switch is packed into a single record, which messageOf pads like the others.
    QTest::newRow("LED-all, switches 1, 2 and 5")
        << bytesOf(messageOf(ledAllMessage(colors))) << QByteArray("0804060300000000");
    QTest::newRow("LED-all, empty mapping") << bytesOf(messageOf(ledAllMessage({}))) << QByteArray("0804000000000000");
    QTest::newRow("LED-all, every switch both")
        << bytesOf(messageOf(ledAllMessage(allBoth))) << QByteArray("0804ffffffffffff");
}

void tst_KaldenoCodec::encodes()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, expected);
    // Compares hex text, so a failure shows which byte differs.
    QCOMPARE(message.toHex(), expected);
}

void tst_KaldenoCodec::outputReportLeadsWithReportId()
{
    // outputReport puts a zero byte before the eight message bytes, the nine-byte form the
    // feedback test sees written to the fake device.
    const Report out = outputReport(messageOf(ledRecord(5, 2)));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(out.data()), kReportLength).toHex(),
             QByteArray("000402050200000000"));
}

void tst_KaldenoCodec::switchLedColors()
{
    // The pressed and released flags choose one of four colours; ConsoleFeedback's per-switch
    // colours follow this choice.
    QCOMPARE(switchLedColor(false, false), kLedOff);
    QCOMPARE(switchLedColor(false, true), kLedReleasedAction);
    QCOMPARE(switchLedColor(true, false), kLedPressedAction);
    QCOMPARE(switchLedColor(true, true), kLedBothActions);
}

QTEST_GUILESS_MAIN(tst_KaldenoCodec)
#include "tst_kaldenocodec.moc"
