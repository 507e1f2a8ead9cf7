// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/mapping/controlsources.h"

#include <QTest>

#include <climits>

// Registers the enum with the meta-type system, which QTest needs before it can carry the enum in
// a data column and fetch it.
Q_DECLARE_METATYPE(ControlSources::UsbControl)

class TestControlSources : public QObject
{
    Q_OBJECT

private slots:
    void source_data();
    void source();
    void usbSource_data();
    void usbSource();
    void indexRoundTrip();
};

// Source numbers start at 1, and the database index is one less. Sources 1 to 24 are switches, 25
// to 27 are the encoder's switch, increment and decrement, and 28 to 39 are four USB channels of
// three controls each. Only 1 to 27 have an entry (indexes 0 to 26); the USB sources are valid
// without one. Sources 0 and 40 fall outside, give index -1 and have every caption empty.
void TestControlSources::source_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("hasEntry");
    QTest::addColumn<QString>("entryName");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<QString>("released");
    QTest::addColumn<bool>("hasReleased");

    QTest::newRow("switch 1") << 1 << 0 << true << "Switch 1"
                              << "Switch 1 (P)"
                              << "Switch 1 (R)" << true;
    QTest::newRow("switch 5") << 5 << 4 << true << "Switch 5"
                              << "Switch 5 (P)"
                              << "Switch 5 (R)" << true;
    QTest::newRow("switch 24") << 24 << 23 << true << "Switch 24"
                               << "Switch 24 (P)"
                               << "Switch 24 (R)" << true;
    // The entry name writes "Switch" with a capital letter, while the captions write "Encoder
    // switch" in lower case. The row pins both spellings.
    QTest::newRow("encoder switch") << 25 << 24 << true << "Encoder Switch"
                                    << "Encoder switch (P)"
                                    << "Encoder switch (R)" << true;
    // An encoder step is a single event, so it has only a pressed caption, no released caption,
    // and no released action.
    QTest::newRow("encoder increment") << 26 << 25 << true << "Encoder Increment"
                                       << "Encoder increment"
                                       << "" << false;
    QTest::newRow("encoder decrement") << 27 << 26 << true << "Encoder Decrement"
                                       << "Encoder decrement"
                                       << "" << false;
    // USB sources have no entry name but still carry both a pressed and a released caption.
    QTest::newRow("USB1 faderstart") << 28 << 27 << false << ""
                                     << "USB1 faderstart (P)"
                                     << "USB1 faderstart (R)" << true;
    QTest::newRow("USB1 ON") << 29 << 28 << false << ""
                             << "USB1 ON (P)"
                             << "USB1 ON (R)" << true;
    QTest::newRow("USB1 CUE") << 30 << 29 << false << ""
                              << "USB1 CUE (P)"
                              << "USB1 CUE (R)" << true;
    QTest::newRow("USB2 faderstart") << 31 << 30 << false << ""
                                     << "USB2 faderstart (P)"
                                     << "USB2 faderstart (R)" << true;
    QTest::newRow("USB2 ON") << 32 << 31 << false << ""
                             << "USB2 ON (P)"
                             << "USB2 ON (R)" << true;
    QTest::newRow("USB3 CUE") << 36 << 35 << false << ""
                              << "USB3 CUE (P)"
                              << "USB3 CUE (R)" << true;
    QTest::newRow("USB4 faderstart") << 37 << 36 << false << ""
                                     << "USB4 faderstart (P)"
                                     << "USB4 faderstart (R)" << true;
    QTest::newRow("USB4 CUE") << 39 << 38 << false << ""
                              << "USB4 CUE (P)"
                              << "USB4 CUE (R)" << true;
    // Index -1 stands for "no index" in both rows outside the range.
    QTest::newRow("zero") << 0 << -1 << false << ""
                          << ""
                          << "" << false;
    QTest::newRow("past the end") << 40 << -1 << false << ""
                                  << ""
                                  << "" << false;
}

void TestControlSources::source()
{
    QFETCH(int, source);
    QFETCH(int, index);
    QFETCH(bool, hasEntry);
    QFETCH(QString, entryName);
    QFETCH(QString, pressed);
    QFETCH(QString, released);
    QFETCH(bool, hasReleased);

    // Validity comes from the index column: every row with index -1 must be invalid, and every
    // other row valid.
    QCOMPARE(ControlSources::isValid(source), index >= 0);
    QCOMPARE(ControlSources::databaseIndex(source), index);
    QCOMPARE(ControlSources::hasEntry(source), hasEntry);
    // isEntryIndex takes the database index, not the source number, yet must agree with hasEntry
    // for the same row.
    QCOMPARE(ControlSources::isEntryIndex(index), hasEntry);
    QCOMPARE(ControlSources::entryName(source), entryName);
    QCOMPARE(ControlSources::pressedCaption(source), pressed);
    QCOMPARE(ControlSources::releasedCaption(source), released);
    QCOMPARE(ControlSources::hasReleasedAction(source), hasReleased);
    // The entries without a release are the encoder's steps, and no other source is one.
    QCOMPARE(ControlSources::isEncoderStep(source), hasEntry && !hasReleased);
    // The switches are exactly the sources named "Switch n".
    QCOMPARE(ControlSources::isSwitch(source), entryName.startsWith(QLatin1String("Switch ")));
}

// The rows follow source = 28 + 3 × (channel − 1) + offset, with FaderStart, On and Cue as offsets
// 0, 1 and 2. For example, channel 2 On gives 28 + 3 + 1 = 32, and channel 4 Cue gives 28 + 9 + 2
// = 39. Channels outside 1 to 4 give 0, the invalid source.
void TestControlSources::usbSource_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<ControlSources::UsbControl>("control");
    QTest::addColumn<int>("source");
    QTest::newRow("1 faderstart") << 1 << ControlSources::UsbControl::FaderStart << 28;
    QTest::newRow("1 CUE") << 1 << ControlSources::UsbControl::Cue << 30;
    QTest::newRow("2 ON") << 2 << ControlSources::UsbControl::On << 32;
    QTest::newRow("4 CUE") << 4 << ControlSources::UsbControl::Cue << 39;
    QTest::newRow("channel 0") << 0 << ControlSources::UsbControl::On << 0;
    QTest::newRow("channel 5") << 5 << ControlSources::UsbControl::FaderStart << 0;
}

void TestControlSources::usbSource()
{
    QFETCH(int, channel);
    QFETCH(ControlSources::UsbControl, control);
    QFETCH(int, source);
    QCOMPARE(ControlSources::usbSource(channel, control), source);
}

// databaseIndex and sourceForIndex must undo each other for every valid source, and any index
// without a source must give 0.
void TestControlSources::indexRoundTrip()
{
    for (int source = 1; source <= ControlSources::kSourceCount; ++source)
        QCOMPARE(ControlSources::sourceForIndex(ControlSources::databaseIndex(source)), source);
    QCOMPARE(ControlSources::sourceForIndex(-1), 0);
    // 39 is one past index 38, which belongs to source 39, the last USB control.
    QCOMPARE(ControlSources::sourceForIndex(39), 0);
    // The int extremes check that a conversion which adds or subtracts 1 still rejects them
    // instead of wrapping into range.
    QCOMPARE(ControlSources::sourceForIndex(INT_MAX), 0);
    QCOMPARE(ControlSources::sourceForIndex(INT_MIN), 0);
    QVERIFY(!ControlSources::isEntryIndex(INT_MAX));
    QVERIFY(!ControlSources::isEntryIndex(INT_MIN));
}

QTEST_GUILESS_MAIN(TestControlSources)
#include "tst_controlsources.moc"
