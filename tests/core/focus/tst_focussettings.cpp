// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/session/applicationsettings.h"

#include <QSettings>
#include <QtTest>

// Checks how the focus part of ApplicationSettings is laid out in QSettings, and how hand-edited
// values are read back.
class TestFocusSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void roundTrip();
    void defaultsWriteNothing();
    void editedFile_data();
    void editedFile();
};

// Names the organisation and application so that every default-constructed QSettings here opens a
// store used only by this test. Clearing it before each test keeps one test's keys out of the
// next.
void TestFocusSettings::init()
{
    QCoreApplication::setOrganizationName(QStringLiteral("KeyweaveTest"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_focussettings"));
    QSettings().clear();
}

// The presets are stored as a QSettings array, which numbers its entries from 1. The id list is
// one ";"-joined string, and the policy is the word "hold".
void TestFocusSettings::roundTrip()
{
    ApplicationSettings written;
    written.startupPreset = QStringLiteral("/p/start.kwp");
    written.focus.applicationPresets = {{QStringLiteral("player"), QStringLiteral("/p/player.kwp")},
                                        {QStringLiteral("editor"), QStringLiteral("/p/with;semicolon.kwp")},
                                        {QStringLiteral("mail"), QStringLiteral("/p/mail.kwp")}};
    written.focus.typeOnlyInto = QStringList{QStringLiteral("player"), QStringLiteral("studio")};
    written.focus.whenFocusUnknown = UnknownFocusPolicy::Hold;
    QVERIFY(written.write());

    const QSettings store;
    QCOMPARE(store.value(QStringLiteral("ApplicationPresets/size")).toInt(), 3);
    QCOMPARE(store.value(QStringLiteral("ApplicationPresets/1/Application")).toString(), QStringLiteral("player"));
    // A preset path containing ";" comes back whole, because each path sits in its own array key
    // rather than in a joined string.
    QCOMPARE(store.value(QStringLiteral("ApplicationPresets/2/Preset")).toString(),
             QStringLiteral("/p/with;semicolon.kwp"));
    QCOMPARE(store.value(QStringLiteral("TypeOnlyInto")).toString(), QStringLiteral("player;studio"));
    QCOMPARE(store.value(QStringLiteral("WhenFocusUnknown")).toString(), QStringLiteral("hold"));

    // A read of what was just written must give equal focus settings.
    QCOMPARE(ApplicationSettings::read().focus, written.focus);

    // A shorter list leaves no entry of the longer one behind.
    written.focus.applicationPresets.removeLast();
    QVERIFY(written.write());
    QCOMPARE(ApplicationSettings::read().focus, written.focus);
    // After the list shrinks from 3 to 2 entries, entry 3 must be gone, so write cannot just
    // overwrite the first entries.
    QVERIFY(!QSettings().contains(QStringLiteral("ApplicationPresets/3/Application")));
}

// Writing default focus settings must take out the keys that earlier non-default values put in.
void TestFocusSettings::defaultsWriteNothing()
{
    ApplicationSettings withFocus;
    withFocus.focus.applicationPresets = {{QStringLiteral("player"), QStringLiteral("/p/player.kwp")}};
    withFocus.focus.typeOnlyInto = QStringList{QStringLiteral("player")};
    withFocus.focus.whenFocusUnknown = UnknownFocusPolicy::Hold;
    QVERIFY(withFocus.write());

    // Back to the defaults: the file holds the keys it held before these settings existed.
    QVERIFY(ApplicationSettings{}.write());
    // Only the four keys outside focus remain; no focus key stays behind with a default value.
    QCOMPARE(QSettings().allKeys(), (QStringList{QStringLiteral("AutoConnect"), QStringLiteral("LoadPresetAtStartup"),
                                                 QStringLiteral("PresetDir"), QStringLiteral("StartupPreset")}));
    QCOMPARE(ApplicationSettings::read().focus, FocusSettings{});
}

void TestFocusSettings::editedFile_data()
{
    QTest::addColumn<QString>("typeOnlyInto");
    QTest::addColumn<QString>("whenUnknown");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<bool>("hold");

    // Blanks are trimmed and the empty pieces between ";;" and after the last ";" are dropped.
    // "HOLD" is read as Hold whatever its case.
    QTest::newRow("blanks and empty ids") << " player ;; studio ;"
                                          << "HOLD" << QStringList{"player", "studio"} << true;
    // A list with no ids turns the guard off. An empty policy word falls back to Type.
    QTest::newRow("only separators: guard off") << " ; ;"
                                                << "" << QStringList{} << false;
    // An unknown policy word is read as Type, the default, rather than rejected.
    QTest::newRow("unknown policy word: default") << "player"
                                                  << "block" << QStringList{"player"} << false;
}

void TestFocusSettings::editedFile()
{
    QFETCH(QString, typeOnlyInto);
    QFETCH(QString, whenUnknown);
    QFETCH(QStringList, ids);
    QFETCH(bool, hold);

    QSettings store;
    store.setValue(QStringLiteral("TypeOnlyInto"), typeOnlyInto);
    store.setValue(QStringLiteral("WhenFocusUnknown"), whenUnknown);
    // Entries that could never apply are dropped; the others keep their order.
    store.beginWriteArray(QStringLiteral("ApplicationPresets"), 3);
    store.setArrayIndex(0);
    store.setValue(QStringLiteral("Application"), QStringLiteral(" "));
    store.setValue(QStringLiteral("Preset"), QStringLiteral("/p/a.kwp"));
    store.setArrayIndex(1);
    store.setValue(QStringLiteral("Application"), QStringLiteral("editor"));
    store.setArrayIndex(2);
    store.setValue(QStringLiteral("Application"), QStringLiteral(" player "));
    store.setValue(QStringLiteral("Preset"), QStringLiteral("/p/player.kwp"));
    store.endArray();
    // Writes the values out before read() looks at the store.
    store.sync();

    const FocusSettings focus = ApplicationSettings::read().focus;
    QCOMPARE(focus.typeOnlyInto, ids);
    // guardOn is expected to be true exactly when at least one id is left after parsing.
    QCOMPARE(focus.guardOn(), !ids.isEmpty());
    QCOMPARE(focus.whenFocusUnknown, hold ? UnknownFocusPolicy::Hold : UnknownFocusPolicy::Type);
    QCOMPARE(focus.applicationPresets,
             (QList<ApplicationPreset>{{QStringLiteral("player"), QStringLiteral("/p/player.kwp")}}));
}

QTEST_GUILESS_MAIN(TestFocusSettings)
#include "tst_focussettings.moc"
