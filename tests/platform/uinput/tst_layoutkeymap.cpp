// SPDX-License-Identifier: GPL-3.0-or-later
// Which key the uinput backend sends for a key of the key table, on keymaps compiled from the
// system's layout data. The expected keys are read off the layouts (xkeyboard-config's symbols
// files): on a German keyboard "z" is the key where a US keyboard has Y, and so on.
#include "core/mapping/ckeycodes.h"
#include "platform/uinput/layoutkeymap.h"

#include <QTemporaryDir>
#include <QtTest>

#include <linux/input-event-codes.h>

#include <cstdlib>

namespace {

using KeyList = QList<QPair<QString, int>>;

int virtualKeyOf(const QString& name)
{
    return Ckeycodes().codeForName(name);
}

// Sets the XKB_DEFAULT_* variables as given (null: unset) while it lives.
class XkbEnvironment
{
public:
    XkbEnvironment(const char* layout, const char* variant)
    {
        for (const char* name : kNames) {
            m_saved << qgetenv(name);
            m_wasSet << qEnvironmentVariableIsSet(name);
            qunsetenv(name);
        }
        if (layout)
            qputenv("XKB_DEFAULT_LAYOUT", layout);
        if (variant)
            qputenv("XKB_DEFAULT_VARIANT", variant);
    }
    ~XkbEnvironment()
    {
        for (int i = 0; i < 4; ++i) {
            if (m_wasSet.at(i))
                qputenv(kNames[i], m_saved.at(i));
            else
                qunsetenv(kNames[i]);
        }
    }

private:
    static constexpr const char* kNames[4] = {"XKB_DEFAULT_LAYOUT", "XKB_DEFAULT_VARIANT", "XKB_DEFAULT_MODEL",
                                              "XKB_DEFAULT_OPTIONS"};
    QList<QByteArray> m_saved;
    QList<bool> m_wasSet;
};

} // namespace

class tst_LayoutKeymap : public QObject
{
    Q_OBJECT

private slots:
    void keysOfLayouts_data();
    void keysOfLayouts();
    void fixedKeysStayWhereTheyAre();
    void missingCharactersAreNamed();
    void compositorTextNamesItsLayout();
    void brokenTextIsRefused();
    void unknownLayoutIsRefused();
    void configuredLayout_data();
    void configuredLayout();
    void installedLayoutsListVariants();
};

void tst_LayoutKeymap::keysOfLayouts_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<KeyList>("keys"); // key table name, Linux key that types it

    // US: every key at its own place; "+" is shifted "=".
    QTest::newRow("us") << "us"
                        << "" << KeyList{{"KEY_A", KEY_A}, {"KEY_Z", KEY_Z}, {"KEY_Y", KEY_Y}, {"KEY_M", KEY_M},
                                         {"KEY_1", KEY_1}, {"-", KEY_MINUS}, {"+", KEY_EQUAL}};
    // German QWERTZ: z and y swapped, "-" right of ".", "+" right of "ü".
    QTest::newRow("de") << "de"
                        << "" << KeyList{{"KEY_Z", KEY_Y}, {"KEY_Y", KEY_Z}, {"KEY_A", KEY_A},
                                         {"KEY_0", KEY_0}, {"-", KEY_SLASH}, {"+", KEY_RIGHTBRACE}};
    QTest::newRow("de(nodeadkeys)") << "de"
                                    << "nodeadkeys" << KeyList{{"KEY_Z", KEY_Y}, {"-", KEY_SLASH}};
    // French AZERTY: a/q and z/w swapped, m right of l, digits shifted, "-" on the 6 key, "+"
    // shifted "=" right of ")".
    QTest::newRow("fr") << "fr"
                        << "" << KeyList{{"KEY_A", KEY_Q},         {"KEY_Q", KEY_A}, {"KEY_Z", KEY_W}, {"KEY_W", KEY_Z},
                                         {"KEY_M", KEY_SEMICOLON}, {"KEY_1", KEY_1}, {"KEY_0", KEY_0}, {"-", KEY_6},
                                         {"+", KEY_EQUAL}};
    // Swiss German: QWERTZ, "-" right of ".", "+" shifted 1.
    QTest::newRow("ch") << "ch"
                        << "" << KeyList{{"KEY_Z", KEY_Y}, {"KEY_Y", KEY_Z}, {"-", KEY_SLASH}, {"+", KEY_1}};
    // Belgian AZERTY: as French for letters, "-" right of ")", "+" shifted "=" right of ":".
    QTest::newRow("be") << "be"
                        << "" << KeyList{{"KEY_A", KEY_Q}, {"KEY_Z", KEY_W}, {"KEY_M", KEY_SEMICOLON},
                                         {"KEY_1", KEY_1}, {"-", KEY_EQUAL}, {"+", KEY_SLASH}};
    // UK: letters, digits, "-" and "+" where a US keyboard has them.
    QTest::newRow("gb")
        << "gb"
        << "" << KeyList{{"KEY_A", KEY_A}, {"KEY_Z", KEY_Z}, {"KEY_2", KEY_2}, {"-", KEY_MINUS}, {"+", KEY_EQUAL}};
    // Spanish: QWERTY letters, "-" right of ".", "+" right of the accent key.
    QTest::newRow("es") << "es"
                        << "" << KeyList{{"KEY_Z", KEY_Z}, {"KEY_Y", KEY_Y}, {"-", KEY_SLASH}, {"+", KEY_RIGHTBRACE}};
    // Russian has no Latin letter: they go to their US positions. Digits, "-" and "=+" are in
    // the US places.
    QTest::newRow("ru") << "ru"
                        << "" << KeyList{{"KEY_A", KEY_A}, {"KEY_Z", KEY_Z}, {"KEY_Q", KEY_Q},
                                         {"KEY_5", KEY_5}, {"-", KEY_MINUS}, {"+", KEY_EQUAL}};
    // Two layouts: the first decides.
    QTest::newRow("us,de") << "us,de"
                           << "" << KeyList{{"KEY_Z", KEY_Z}, {"KEY_Y", KEY_Y}, {"-", KEY_MINUS}, {"+", KEY_EQUAL}};
    QTest::newRow("de,us") << "de,us"
                           << ""
                           << KeyList{{"KEY_Z", KEY_Y}, {"KEY_Y", KEY_Z}, {"-", KEY_SLASH}, {"+", KEY_RIGHTBRACE}};
    QTest::newRow("fr(azerty),us") << "fr,us"
                                   << "azerty," << KeyList{{"KEY_A", KEY_Q}, {"KEY_M", KEY_SEMICOLON}};
    // A letter the first layout lacks comes from the next one that has it, as XTest finds it.
    QTest::newRow("ru,de") << "ru,de"
                           << "" << KeyList{{"KEY_Z", KEY_Y}, {"KEY_Y", KEY_Z}, {"KEY_A", KEY_A}, {"-", KEY_MINUS}};
}

void tst_LayoutKeymap::keysOfLayouts()
{
    QFETCH(QString, layout);
    QFETCH(QString, variant);
    QFETCH(KeyList, keys);

    LayoutNames names;
    names.layout = layout.toStdString();
    names.variant = variant.toStdString();
    std::string problem;
    const auto keymap = LayoutKeymap::fromNames(names, &problem);
    QVERIFY2(keymap, problem.c_str());
    for (const auto& key : keys) {
        const int virtualKey = virtualKeyOf(key.first);
        QVERIFY2(virtualKey != 0, qPrintable(key.first));
        QVERIFY2(keymap->evdevCode(static_cast<std::uint8_t>(virtualKey)) == key.second,
                 qPrintable(QStringLiteral("%1 is sent as %2, expected %3")
                                .arg(key.first)
                                .arg(keymap->evdevCode(static_cast<std::uint8_t>(virtualKey)))
                                .arg(key.second)));
    }
    // Every key of the table is sent as some key that the virtual keyboard has. (Two may share
    // one: on French "6" and "-" are the same key, unshifted and shifted.)
    const Ckeycodes table;
    for (int index = 1; index < Ckeycodes::kKeyCount; ++index) {
        const int key = keymap->evdevCode(static_cast<std::uint8_t>(table.keyCode(index)));
        QVERIFY2(key > KEY_RESERVED && key < BTN_MISC, qPrintable(table.keyName(index)));
    }
}

void tst_LayoutKeymap::fixedKeysStayWhereTheyAre()
{
    // On German, right Alt is AltGr (ISO_Level3_Shift), and the keypad has a decimal comma: the
    // keys stay where they are all the same.
    LayoutNames names;
    names.layout = "de";
    const auto keymap = LayoutKeymap::fromNames(names, nullptr);
    QVERIFY(keymap);
    const KeyList fixed{{"L_Ctrl", KEY_LEFTCTRL},    {"R_Ctrl", KEY_RIGHTCTRL},  {"L_Alt", KEY_LEFTALT},
                        {"R_Alt", KEY_RIGHTALT},     {"L_Shift", KEY_LEFTSHIFT}, {"R_Shift", KEY_RIGHTSHIFT},
                        {"L_Win", KEY_LEFTMETA},     {"R_Win", KEY_RIGHTMETA},   {"F5", KEY_F5},
                        {"Arrow Up", KEY_UP},        {"Numpad .", KEY_KPDOT},    {"Numpad 7", KEY_KP7},
                        {"Print Screen", KEY_SYSRQ}, {"Enter", KEY_ENTER}};
    for (const auto& key : fixed) {
        const int virtualKey = virtualKeyOf(key.first);
        QVERIFY2(virtualKey != 0, qPrintable(key.first));
        QCOMPARE(keymap->evdevCode(static_cast<std::uint8_t>(virtualKey)), key.second);
    }
    QCOMPARE(keymap->evdevCode(0), int(KEY_RESERVED));
    QVERIFY(keymap->atUsPosition().empty());
}

void tst_LayoutKeymap::missingCharactersAreNamed()
{
    LayoutNames names;
    names.layout = "ru";
    const auto keymap = LayoutKeymap::fromNames(names, nullptr);
    QVERIFY(keymap);
    std::vector<std::uint8_t> letters;
    for (std::uint8_t code = 0x41; code <= 0x5A; ++code)
        letters.push_back(code);
    QCOMPARE(keymap->atUsPosition(), letters);
    QCOMPARE(QString::fromStdString(keymap->description()), QStringLiteral("Russian (ru)"));
}

void tst_LayoutKeymap::compositorTextNamesItsLayout()
{
    // A compositor sends the keymap as text, the way xkbcommon writes it.
    LayoutNames names;
    names.layout = "de";
    const auto compiled = LayoutKeymap::fromNames(names, nullptr);
    QVERIFY(compiled);
    QCOMPARE(QString::fromStdString(compiled->description()), QStringLiteral("German (de)"));
    std::string problem;
    const auto received = LayoutKeymap::fromText(compiled->text(), &problem);
    QVERIFY2(received, problem.c_str());
    QCOMPARE(QString::fromStdString(received->description()), QStringLiteral("German (de)"));
    QCOMPARE(received->evdevCode(static_cast<std::uint8_t>(virtualKeyOf(QStringLiteral("KEY_Z")))), int(KEY_Y));
}

void tst_LayoutKeymap::brokenTextIsRefused()
{
    std::string problem;
    QVERIFY(!LayoutKeymap::fromText("xkb_keymap { xkb_symbols \"x\" { key <AE01> { [ 1", &problem));
    QVERIFY(!problem.empty());
    QVERIFY(!LayoutKeymap::fromText(std::string(), nullptr));
}

void tst_LayoutKeymap::unknownLayoutIsRefused()
{
    LayoutNames names;
    names.layout = "no-such-layout";
    std::string problem;
    QVERIFY(!LayoutKeymap::fromNames(names, &problem));
    QVERIFY2(QString::fromStdString(problem).contains(QLatin1String("no-such-layout")), problem.c_str());
}

void tst_LayoutKeymap::configuredLayout_data()
{
    QTest::addColumn<QByteArray>("environmentLayout"); // null: unset
    QTest::addColumn<QByteArray>("environmentVariant");
    QTest::addColumn<QByteArray>("file"); // null: no file
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("source");

    const QByteArray debianFile = "# KEYBOARD CONFIGURATION FILE\n\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"fr\"\n"
                                  "XKBVARIANT=\"azerty\"\nXKBOPTIONS=\"compose:ralt\"\n\nBACKSPACE=\"guess\"\n";
    QTest::newRow("environment first") << QByteArray("de") << QByteArray("nodeadkeys") << debianFile << "de"
                                       << "nodeadkeys"
                                       << ""
                                       << ""
                                       << "from XKB_DEFAULT_LAYOUT";
    QTest::newRow("system file") << QByteArray() << QByteArray() << debianFile << "fr"
                                 << "azerty"
                                 << "pc105"
                                 << "compose:ralt"
                                 << "from FILE";
    QTest::newRow("unquoted values") << QByteArray() << QByteArray() << QByteArray("XKBLAYOUT=ch\nXKBVARIANT=fr\n")
                                     << "ch"
                                     << "fr"
                                     << ""
                                     << ""
                                     << "from FILE";
    QTest::newRow("empty environment") << QByteArray("") << QByteArray() << QByteArray("XKBLAYOUT=\"es\"\n") << "es"
                                       << ""
                                       << ""
                                       << ""
                                       << "from FILE";
    QTest::newRow("file without layout") << QByteArray() << QByteArray() << QByteArray("XKBMODEL=pc105\n") << "us"
                                         << ""
                                         << ""
                                         << ""
                                         << "by default";
    QTest::newRow("nothing") << QByteArray() << QByteArray() << QByteArray() << "us"
                             << ""
                             << ""
                             << ""
                             << "by default";
}

void tst_LayoutKeymap::configuredLayout()
{
    QFETCH(QByteArray, environmentLayout);
    QFETCH(QByteArray, environmentVariant);
    QFETCH(QByteArray, file);
    QFETCH(QString, layout);
    QFETCH(QString, variant);
    QFETCH(QString, model);
    QFETCH(QString, options);
    QFETCH(QString, source);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("keyboard"));
    if (!file.isNull()) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    const XkbEnvironment environment(environmentLayout.isNull() ? nullptr : environmentLayout.constData(),
                                     environmentVariant.isNull() ? nullptr : environmentVariant.constData());
    std::string said;
    const LayoutNames names = configuredLayoutNames(path.toStdString(), &said);
    QCOMPARE(QString::fromStdString(names.layout), layout);
    QCOMPARE(QString::fromStdString(names.variant), variant);
    QCOMPARE(QString::fromStdString(names.model), model);
    QCOMPARE(QString::fromStdString(names.options), options);
    QCOMPARE(QString::fromStdString(said), QString(source).replace(QLatin1String("FILE"), path));
}

void tst_LayoutKeymap::installedLayoutsListVariants()
{
    const std::vector<InstalledLayout> layouts = installedLayouts();
    auto find = [&](const std::string& name) -> const InstalledLayout* {
        for (const InstalledLayout& layout : layouts) {
            if (layout.name == name)
                return &layout;
        }
        return nullptr;
    };
    const InstalledLayout* german = find("de");
    QVERIFY(german);
    QCOMPARE(QString::fromStdString(german->description), QStringLiteral("German"));
    const InstalledLayout* noDeadKeys = find("de(nodeadkeys)");
    QVERIFY(noDeadKeys);
    QCOMPARE(QString::fromStdString(noDeadKeys->description), QStringLiteral("German (no dead keys)"));
    // A listed name compiles as it is listed.
    QVERIFY(LayoutKeymap::fromNames(layoutNamesFor(noDeadKeys->name), nullptr));
    const LayoutNames split = layoutNamesFor("de(nodeadkeys)");
    QCOMPARE(QString::fromStdString(split.layout), QStringLiteral("de"));
    QCOMPARE(QString::fromStdString(split.variant), QStringLiteral("nodeadkeys"));
}

QTEST_GUILESS_MAIN(tst_LayoutKeymap)
#include "tst_layoutkeymap.moc"
