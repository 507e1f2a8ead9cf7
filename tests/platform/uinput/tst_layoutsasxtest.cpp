// SPDX-License-Identifier: GPL-3.0-or-later
// One preset types the same keys under X11 and Wayland: for each layout, the X server of the test
// is given that layout (setxkbmap), and the key that XTest picks for every character key of the
// key table must be the key that the uinput backend's lookup picks from the same layout compiled
// by xkbcommon. Where XTest finds no key at all (Latin letters on a Cyrillic layout) uinput sends
// the US position instead of nothing.
#include "core/mapping/ckeycodes.h"
#include "ownxserver.h"
#include "platform/uinput/layoutkeymap.h"
#include "platform/uinput/uinputkeyinjector.h"
#include "platform/x11/xtestkeyinjector.h"

#include <QProcess>
#include <QtTest>

class tst_LayoutsAsXTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameKeysAsXTest_data();
    void sameKeysAsXTest();
};

namespace {

bool setServerLayout(const QString& layout, const QString& variant)
{
    return QProcess::execute(QStringLiteral("setxkbmap"),
                             {"-rules", "evdev", "-model", "pc105", "-layout", layout, "-variant", variant}) == 0;
}

} // namespace

void tst_LayoutsAsXTest::initTestCase()
{
    const QString server = ownXServerProblem();
    QVERIFY2(server.isEmpty(), qPrintable(server));
}

void tst_LayoutsAsXTest::cleanupTestCase()
{
    setServerLayout(QStringLiteral("us"), QString());
}

void tst_LayoutsAsXTest::sameKeysAsXTest_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("variant");
    for (const char* layout : {"us", "de", "fr", "ch", "be", "gb", "es", "it", "se", "cz", "ru", "ua"})
        QTest::newRow(layout) << QString::fromLatin1(layout) << QString();
    QTest::newRow("de(nodeadkeys)") << "de"
                                    << "nodeadkeys";
    QTest::newRow("fr(bepo)") << "fr"
                              << "bepo";
    QTest::newRow("us(dvorak)") << "us"
                                << "dvorak";
    QTest::newRow("us,de") << "us,de"
                           << "";
    QTest::newRow("de,us") << "de,us"
                           << "";
    QTest::newRow("ru,de") << "ru,de"
                           << "";
}

void tst_LayoutsAsXTest::sameKeysAsXTest()
{
    QFETCH(QString, layout);
    QFETCH(QString, variant);

    QVERIFY(setServerLayout(layout, variant));
    std::string problem;
    const auto xtest = XTestKeyInjector::open(nullptr, &problem);
    QVERIFY2(xtest, problem.c_str());
    LayoutNames names;
    names.layout = layout.toStdString();
    names.variant = variant.toStdString();
    const auto keymap = LayoutKeymap::fromNames(names, &problem);
    QVERIFY2(keymap, problem.c_str());

    const Ckeycodes table;
    int compared = 0;
    for (int index = 1; index < Ckeycodes::kKeyCount; ++index) {
        const auto virtualKey = static_cast<std::uint8_t>(table.keyCode(index));
        const bool character = (virtualKey >= 0x30 && virtualKey <= 0x39) ||
                               (virtualKey >= 0x41 && virtualKey <= 0x5A) || virtualKey == 0xBD || virtualKey == 0xBB;
        if (!character)
            continue;
        const unsigned int keycode = xtest->keycodeFor(virtualKey);
        const int expected = keycode != 0 ? static_cast<int>(keycode) - 8 : UInputKeyInjector::linuxKeyCode(virtualKey);
        QVERIFY2(keymap->evdevCode(virtualKey) == expected,
                 qPrintable(QStringLiteral("%1: uinput sends %2, XTest %3")
                                .arg(table.keyName(index))
                                .arg(keymap->evdevCode(virtualKey))
                                .arg(keycode == 0 ? QStringLiteral("nothing") : QString::number(expected))));
        ++compared;
    }
    QCOMPARE(compared, 26 + 10 + 2);
}

QTEST_GUILESS_MAIN(tst_LayoutsAsXTest)
#include "tst_layoutsasxtest.moc"
