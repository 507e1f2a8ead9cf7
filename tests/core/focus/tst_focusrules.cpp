// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/focus/focusrules.h"

#include "fakefocuswatcher.h"

#include <QSet>
#include <QtTest>

namespace {

// Plays a script of focus changes and console events through the rules, as the window does,
// and writes down what the window is asked to do. Script words:
//   @app    the focus moves to the application known as "app"; @? the focus becomes unknown
//   +N -N   database index N pressed / released (indexes 0 to 4 have keys, 9 has none)
//   *       the mapping now has unsaved changes; = it is saved
//   [ ]     a dialog that works on the mapping opens / closes (the focus is then told again)
//   t+N     N seconds pass
// Log words: "release" (held keys let go), "open F", "restore", "unreadable F" (the status line
// says so; with "!" the tray too), "notice", "type +N", "hold +N" ("hold! +N" with a tray
// message), "skip +N" (nothing typed, nothing said).
class Driver : public QObject
{
public:
    // Builds the rules from the row's settings and wires the fake watcher so that each focus
    // change is answered as the window would answer it. The paths in `unreadable` stand for preset
    // files that fail to load.
    Driver(const FocusSettings& settings, QSet<QString> unreadable)
        : rules(settings)
        , unreadableFiles(std::move(unreadable))
    {
        // Registers "keyweave" as the program's own window. The presets leave the mapping alone
        // when it takes focus ("own window ... keep it"), but the guard treats it as any other
        // application ("own window is another application").
        rules.setOwnApplicationIds({QStringLiteral("keyweave")});
        connect(&watcher, &FocusWatcher::focusChanged, this, [this](const FocusedApplication& application) {
            // The rules see the modified and dialog flags as they are at this moment in the
            // script. A "*" or "[" therefore holds back the switch of the focus changes that
            // follow it.
            const FocusRules::FocusStep step = rules.focusChanged(application, modified, dialogOpen);
            if (step.releaseHeldKeys)
                log << QStringLiteral("release");
            if (!step.notice.isEmpty())
                log << QStringLiteral("notice");
            // Keep returns before presetSwitched. That call is therefore only made when a preset
            // is opened or restored.
            if (step.preset == FocusRules::FocusStep::Preset::Keep)
                return;
            const bool read = !unreadableFiles.contains(step.presetFile);
            // A successful open is logged here. A failed one is logged further down as
            // "unreadable", after presetSwitched has decided about the tray.
            if (step.preset == FocusRules::FocusStep::Preset::Open && read)
                log << QStringLiteral("open ") + step.presetFile;
            else if (step.preset == FocusRules::FocusStep::Preset::Restore)
                log << QStringLiteral("restore");
            // The answer from presetSwitched turns on the tray. In the unreadable row, @player
            // gives "!", @browser then gives nothing because nothing was ever opened, and @player
            // again gives no "!". After @editor opens, @player gets "!" again.
            const bool tray = rules.presetSwitched(step, read);
            if (!read)
                log << QStringLiteral("unreadable%1 %2").arg(tray ? QStringLiteral("!") : QString(), step.presetFile);
        });
    }

    // Each space-separated word changes the fake focus, the flags or the clock, or sends one
    // source event. The log is never cleared, so a second run would add to the first.
    QString run(const QString& script)
    {
        for (const QString& word : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // "@?" must be tested before the general "@" prefix. Otherwise it would move the focus
            // to an application named "?".
            if (word == QLatin1String("@?"))
                watcher.loseFocus();
            else if (word.startsWith(QLatin1Char('@')))
                watcher.moveFocusTo(word.mid(1));
            else if (word == QLatin1String("*"))
                modified = true;
            else if (word == QLatin1String("="))
                modified = false;
            else if (word == QLatin1String("["))
                dialogOpen = true;
            else if (word == QLatin1String("]")) {
                // The flag is cleared before the current focus is announced again. Only then can
                // the rules carry out the switch they held back. In the dialog row, "open
                // /p/player.kwp" appears only at "]", after "type +1".
                dialogOpen = false;
                watcher.moveFocus(watcher.current());
            } else if (word.startsWith(QLatin1String("t+")))
                nowMs += word.mid(2).toInt() * 1000;
            else
                event(word);
        }
        return log.join(QStringLiteral(", "));
    }

private:
    void event(const QString& word)
    {
        // The sign is dropped before parsing, so "+9" and "-9" both give index 9. The index then
        // lacks keys, which the guard row shows as "skip".
        const int index = word.mid(1).toInt();
        const bool hasKeys = index <= 4;
        // The clock goes in with each event; the guard uses it to space out its tray messages.
        const FocusRules::Verdict verdict = word.startsWith(QLatin1Char('+'))
                                                ? rules.sourcePressed(index, hasKeys, nowMs)
                                                : rules.sourceReleased(index, hasKeys, nowMs);
        switch (verdict.kind) {
        case FocusRules::Verdict::Kind::Type:
            log << QStringLiteral("type ") + word;
            break;
        case FocusRules::Verdict::Kind::HoldBack:
            // A held-back event must always come with a status message. On failure, QVERIFY
            // returns from event before anything is logged.
            QVERIFY(!verdict.message.isEmpty());
            log << (verdict.trayMessage ? QStringLiteral("hold! ") : QStringLiteral("hold ")) + word;
            break;
        case FocusRules::Verdict::Kind::Skip:
            log << QStringLiteral("skip ") + word;
            break;
        }
    }

    FakeFocusWatcher watcher;
    FocusRules rules;
    QSet<QString> unreadableFiles;
    bool modified = false;
    bool dialogOpen = false;
    // The clock starts at 1000 ms and moves only on "t+N".
    std::int64_t nowMs = 1000;
    QStringList log;
};

// Builds settings that hold only application presets, keeping the order of the pairs. The guard
// stays off.
FocusSettings presets(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    FocusSettings settings;
    for (const auto& [application, file] : entries)
        settings.applicationPresets << ApplicationPreset{QString::fromLatin1(application), QString::fromLatin1(file)};
    return settings;
}

// Builds settings that hold only the guard. The id list goes through the same parser as the stored
// text, so " player ; studio " gives two trimmed ids.
FocusSettings guard(const char* typeOnlyInto, UnknownFocusPolicy unknown = UnknownFocusPolicy::Type)
{
    FocusSettings settings;
    settings.typeOnlyInto = FocusSettings::parseIds(QString::fromLatin1(typeOnlyInto));
    settings.whenFocusUnknown = unknown;
    return settings;
}

} // namespace

// Needed so that addColumn and QFETCH can carry FocusSettings.
Q_DECLARE_METATYPE(FocusSettings)

class TestFocusRules : public QObject
{
    Q_OBJECT

private slots:
    void script_data();
    void script();
    void heldBackMessageNamesBothApplications();
};

void TestFocusRules::script_data()
{
    QTest::addColumn<FocusSettings>("settings");
    QTest::addColumn<QString>("unreadable");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    // "Editor" is capitalised while the scripts say @EDITOR and @editor. The rows therefore show
    // that preset ids match in any case.
    const FocusSettings twoPresets = presets({{"player", "/p/player.kwp"}, {"Editor", "/p/editor.kwp"}});
    const FocusSettings both = [&] {
        FocusSettings settings = twoPresets;
        settings.typeOnlyInto = QStringList{QStringLiteral("player"), QStringLiteral("editor")};
        return settings;
    }();

    // Nothing configured: whatever the focus does, every event types and nothing switches.
    QTest::newRow("defaults change nothing") << FocusSettings{} << QString() << "@player +1 @browser -1 @? +2 -2 +9 -9"
                                             << "type +1, type -1, type +2, type -2, type +9, type -9";

    // Application presets.
    QTest::newRow("switch and come back")
        << twoPresets << QString() << "@player +1 -1 @browser +1 @EDITOR @player @browser"
        << "release, open /p/player.kwp, type +1, type -1, release, restore, type +1, release, open /p/editor.kwp, "
           "release, open /p/player.kwp, release, restore";
    // Trace: @a opens /p/x.kwp. @b names the same file, so nothing is logged. @keyweave, @? and @b
    // again keep the preset, and only @c, which has no entry, restores.
    QTest::newRow("same preset is not read again, own window and unknown focus keep it")
        << presets({{"a", "/p/x.kwp"}, {"b", "/p/x.kwp"}}) << QString() << "@a @b @keyweave @? @b @c"
        << "release, open /p/x.kwp, release, restore";
    QTest::newRow("no entry and no switch yet: nothing to bring back") << twoPresets << QString() << "@browser @mail"
                                                                       << "";
    // A release whose press went out before a switch is skipped, since the switch already let go
    // of the held keys. The second @browser changes nothing, so +2 and -2 type.
    QTest::newRow("focus change between press and release")
        << twoPresets << QString() << "+1 @player -1 +1 @browser -1 +2 @browser -2"
        << "type +1, release, open /p/player.kwp, skip -1, type +1, release, restore, skip -1, type +2, type -2";
    // The notice comes at the first held focus change only. The next @editor and @player say
    // nothing, and the switch happens at the first focus change after "=".
    QTest::newRow("unsaved changes hold the switch, said once")
        << twoPresets << QString() << "* @player @editor @player = @editor"
        << "notice, release, open /p/editor.kwp";
    // Unlike unsaved changes, an open dialog gives no notice. The second "]" and the final
    // @browser find the mapping already restored.
    QTest::newRow("an open dialog holds the switch until it closes, quietly")
        << twoPresets << QString() << "[ @player +1 ] +1 [ @browser ] ] @browser"
        << "type +1, release, open /p/player.kwp, type +1, release, restore";
    // "*" also blocks the restore when leaving a preset's application. @mail stays silent, and "="
    // lets the next @browser restore.
    QTest::newRow("unsaved changes also keep an automatic preset")
        << twoPresets << QString() << "@player * @browser @mail = @browser"
        << "release, open /p/player.kwp, notice, release, restore";
    QTest::newRow("unreadable preset: mapping stays, tray once per file in a row")
        << twoPresets << "/p/player.kwp"
        << "@player +1 -1 @browser @player @editor @player"
        << "release, unreadable! /p/player.kwp, type +1, type -1, release, unreadable /p/player.kwp, release, "
           "open /p/editor.kwp, release, unreadable! /p/player.kwp";

    // The guard.
    QTest::newRow("guard types into the target only")
        << guard("player") << QString() << "@player +1 -1 @browser +1 -1 +9 -9 @Player +3 -3"
        << "type +1, type -1, release, hold! +1, hold -1, skip +9, skip -9, type +3, type -3";
    // "STUDIO" matches "studio" from the padded list, so neither case nor blanks matter.
    QTest::newRow("guard: several targets, ids any case")
        << guard(" player ; studio ") << QString() << "@STUDIO +1 -1 @player +2 -2"
        << "type +1, type -1, type +2, type -2";
    // The release takes its press's verdict: -1 types in browser, -2 is held back in player. In
    // the presets row, by contrast, a release after a switch is skipped.
    QTest::newRow("guard: release follows its press")
        << guard("player") << QString() << "@player +1 @browser -1 +2 @player -2"
        << "type +1, release, type -1, hold! +2, hold -2";
    // Trace: +1 at 1000 ms shows the tray. +2 at 10000 ms (9 s later) does not. +3 at 11000 ms (10
    // s) does again, and +4 at the same moment does not.
    QTest::newRow("guard: tray message at most once in 10 s")
        << guard("player") << QString() << "@browser +1 t+9 +2 t+1 +3 +4"
        << "release, hold! +1, hold +2, hold! +3, hold +4";
    QTest::newRow("guard: unknown focus types by default")
        << guard("player") << QString() << "@? +1 -1 @player +2 @? -2"
        << "type +1, type -1, type +2, type -2";
    // With Hold, leaving the target for unknown focus lets go of held keys. -2 still types because
    // its press did.
    QTest::newRow("guard: unknown focus held back on request")
        << guard("player", UnknownFocusPolicy::Hold) << QString() << "@? +1 -1 @player +2 @? -2"
        << "hold! +1, hold -1, type +2, release, type -2";
    QTest::newRow("guard: own window is another application") << guard("player") << QString() << "@keyweave +1"
                                                              << "release, hold! +1";

    // Both: the switch and the guard answer each focus change.
    QTest::newRow("presets and guard together")
        << both << QString() << "@player +1 @browser -1 +2 @editor -2 +3 -3"
        << "release, open /p/player.kwp, type +1, release, restore, skip -1, hold! +2, release, open /p/editor.kwp, "
           "skip -2, type +3, type -3";
}

// Runs one row: a fresh Driver per row, so no rules state carries over between rows.
void TestFocusRules::script()
{
    QFETCH(FocusSettings, settings);
    QFETCH(QString, unreadable);
    QFETCH(QString, script);
    QFETCH(QString, expected);

    QSet<QString> unreadableFiles;
    // An empty column leaves the set empty instead of adding an empty path to it.
    if (!unreadable.isEmpty())
        unreadableFiles << unreadable;
    Driver driver(settings, unreadableFiles);
    QCOMPARE(driver.run(script), expected);
}

// Calls FocusRules directly, with no Driver, to check the message text that the script rows only
// require to be non-empty.
void TestFocusRules::heldBackMessageNamesBothApplications()
{
    FocusRules rules(guard("player;studio", UnknownFocusPolicy::Hold));
    // The message names the application by its display name, "Web Browser", not by its id. It
    // lists the targets joined with ", ".
    rules.focusChanged({true, QStringLiteral("Web Browser"), {QStringLiteral("browser")}}, false);
    QCOMPARE(rules.sourcePressed(0, true, 0).message,
             QStringLiteral("Keys held back: Web Browser is not player, studio"));
    // A default-constructed application counts as unknown focus. Under Hold a press is then held
    // back with the "(unknown)" wording.
    rules.focusChanged({}, false);
    QVERIFY(rules.sourcePressed(0, true, 0)
                .message.startsWith(QStringLiteral("Keys held back: The focused application (unknown) is not player")));
}

QTEST_GUILESS_MAIN(TestFocusRules)
#include "tst_focusrules.moc"
