// SPDX-License-Identifier: GPL-3.0-or-later
// The program in each of its languages: the catalogue chosen from the user's languages, the main
// window and the editor in German and French, with Qt's own buttons in the same language, and in
// English exactly the program's own texts. Whether the translated texts fit their widgets is
// tst_textsfit's, run once per language.

#include "core/mapping/cdatabase.h"
#include "core/plugins/pluginfile.h"
#include "faketrayhost.h"
#include "gui/dialogs/dialog.h"
#include "gui/mainwindow.h"
#include "gui/translations.h"
#include "gui/widgets/keyweaveresources.h"
#include "recordingkeyinjector.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using Texts = QMap<QString, QString>;
// The alias keeps the comma of QMap<QString, QString> out of the macro argument; the metatype lets
// QTest data columns hold whole text maps.
Q_DECLARE_METATYPE(Texts)

namespace {

// Every text that `root` and its named widgets, menus and actions show, by object name; a combo
// box's items as "name[i]", the window title as "windowTitle".
Texts textsOf(QWidget* root)
{
    // Keys are object names, so QMap::insert lets a later widget or action with the same name
    // replace an earlier entry.
    Texts texts;
    // findChildren does not return the root itself, so the root's own text enters only through
    // this key.
    texts.insert(QStringLiteral("windowTitle"), root->windowTitle());
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        // Unnamed widgets cannot be looked up by key, and names starting with "qt_" belong to
        // widgets Qt creates for itself, not to the program's forms.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        // The casts are tried in order and a widget matches at most one branch; widgets of any
        // other class add nothing.
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts.insert(name, label->text());
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts.insert(name, button->text());
        else if (auto* box = qobject_cast<QGroupBox*>(widget))
            texts.insert(name, box->title());
        else if (auto* menu = qobject_cast<QMenu*>(widget))
            texts.insert(name, menu->title());
        else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // Each item gets its own key, for example "comboBox_source[24]" for the 25th item, so
            // one entry can be checked without the whole list.
            for (int i = 0; i < combo->count(); ++i)
                texts.insert(QStringLiteral("%1[%2]").arg(name).arg(i), combo->itemText(i));
        }
    }
    // Actions are collected after the widgets, so an action that shares an object name with a
    // widget overwrites that widget's entry.
    for (QAction* action : root->findChildren<QAction*>()) {
        if (!action->objectName().isEmpty())
            texts.insert(action->objectName(), action->text());
    }
    // The map is returned by value, so callers may destroy the form right after reading it.
    return texts;
}

} // namespace

// QtTest calls cleanup after every row of every test function, so each row starts from the state
// that cleanup leaves.
class tst_Translations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Installing an empty list returns no catalogue and leaves English, as the "none" row of
    // chosenLanguage checks; this keeps one row's language from leaking into the next.
    void cleanup();
    void chosenLanguage_data();
    void chosenLanguage();
    void windowAndEditor_data();
    void windowAndEditor();
    void noTextLeftInEnglish_data();
    void noTextLeftInEnglish();

private:
    // The main window's texts (its form built) and the editor's, in the language installed now.
    Texts windowTexts() const;
    Texts editorTexts() const;
};

void tst_Translations::initTestCase()
{
    keyweaveInitResources();
}

void tst_Translations::cleanup()
{
    Translations::install(QStringList());
}

// The window lives only for this call, and the texts are taken while its form is shown.
Texts tst_Translations::windowTexts() const
{
    MainWindow window(nullptr, std::make_unique<RecordingKeyInjector>(), nullptr, std::make_unique<FakeTrayHost>(true));
    // Showing the window builds its form; without this call its named widgets would be missing
    // from the map.
    window.show();
    return textsOf(&window);
}

Texts tst_Translations::editorTexts() const
{
    CDatabase db(nullptr);
    PluginFile plugin;
    // The same arguments are used for every language, so English and translated maps of the editor
    // have the same keys.
    Dialog editor(nullptr, 0, &db, &plugin, true);
    Texts texts = textsOf(&editor);
    // Drawn by Qt, from Qt's own catalogue.
    texts.insert(
        QStringLiteral("Cancel"),
        editor.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Cancel)->text());
    // "Cancel" is not an object name but a key added here, and it is compared like any other.
    return texts;
}

void tst_Translations::chosenLanguage_data()
{
    // The languages are given in order of preference.
    QTest::addColumn<QStringList>("languages");
    // This is what install returns: the catalogue it loaded, or empty when the program stays in
    // English.
    QTest::addColumn<QString>("catalogue");
    // The text of "Exit" in the MainWindow context shows which translation is actually in effect.
    QTest::addColumn<QString>("exit");

    QTest::newRow("German") << QStringList{QStringLiteral("de-DE")} << "de"
                            << "Beenden";
    // A regional variant falls back to the catalogue of its base language, for example "de-AT" to
    // "de".
    QTest::newRow("German of Austria") << QStringList{QStringLiteral("de-AT")} << "de"
                                       << "Beenden";
    QTest::newRow("French of Canada") << QStringList{QStringLiteral("fr-CA")} << "fr"
                                      << "Quitter";
    QTest::newRow("English") << QStringList{QStringLiteral("en-US")} << ""
                             << "Exit";
    QTest::newRow("C locale") << QStringList{QStringLiteral("C")} << ""
                              << "Exit";
    QTest::newRow("none") << QStringList() << ""
                          << "Exit";
    // Languages without a catalogue are skipped and nothing is loaded.
    QTest::newRow("no catalogue") << QStringList{QStringLiteral("es-ES"), QStringLiteral("it")} << ""
                                  << "Exit";
    // Earlier languages without a catalogue do not stop the search: the first one that has a
    // catalogue wins.
    QTest::newRow("no catalogue, then French") << QStringList{QStringLiteral("es-ES"), QStringLiteral("fr-FR")} << "fr"
                                               << "Quitter";
    QTest::newRow("unknown name, then German") << QStringList{QStringLiteral("xx-YY"), QStringLiteral("de")} << "de"
                                               << "Beenden";
    // English counts as a chosen language, so it ends the search before German, and no catalogue
    // is loaded.
    QTest::newRow("English before German") << QStringList{QStringLiteral("en-GB"), QStringLiteral("de-DE")} << ""
                                           << "Exit";
}

void tst_Translations::chosenLanguage()
{
    QFETCH(QStringList, languages);
    QFETCH(QString, catalogue);
    QFETCH(QString, exit);

    // Another language first: each choice replaces the one before.
    Translations::install({QStringLiteral("fr")});
    // French is installed first, so an empty result together with "Exit" also proves that the
    // earlier translator was removed.
    QCOMPARE(Translations::install(languages), catalogue);
    QCOMPARE(QCoreApplication::translate("MainWindow", "Exit"), exit);
}

void tst_Translations::windowAndEditor_data()
{
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<Texts>("window");
    QTest::addColumn<Texts>("editor");

    // English: the program's own texts, exactly.
    QTest::newRow("English") << QStringList{QStringLiteral("C")}
                             << Texts{{"menuFile", "File"},
                                      {"actionExit", "Exit"},
                                      {"actionStartWithSession", "Start with the desktop session"},
                                      {"groupBox_3", "Choose Playout Plugin"},
                                      {"comboBox_plugin[0]", "- none -"},
                                      {"pushButton", "START"},
                                      {"label_connect", "Disconnected"},
                                      {"radioButton_released", "Released (R)"},
                                      {"label_nonstop", " >> NON-STOP ACTIVE! <<"},
                                      {"label_keymap_1", "Switch 1 (P)"},
                                      {"label_keymap_25", "Encoder switch (P)"}}
                             << Texts{{"windowTitle", "Keystroke Configuration Editor"},
                                      {"comboBox_source[0]", "Switch 1"},
                                      {"comboBox_source[24]", "Encoder Switch"},
                                      {"comboBox_SrcPressKey1[0]", "none"},
                                      {"comboBox_SrcPressKey1[11]", "Space"},
                                      {"comboBox_SrcPressKey1[3]", "L_Ctrl"},
                                      {"radioButton_SrcPressActionPressRel", "Press -> Release (default)"},
                                      {"groupBox_released", "Source Released Action"},
                                      {"Cancel", "Cancel"}};
    // Only these keys are compared; other texts of the forms may change freely.
    QTest::newRow("German") << QStringList{QStringLiteral("de-DE")}
                            << Texts{{"menuFile", "Datei"},
                                     {"actionExit", "Beenden"},
                                     {"actionStartWithSession", "Mit der Desktop-Sitzung starten"},
                                     {"groupBox_3", "Playout-Plugin wählen"},
                                     {"comboBox_plugin[0]", "- keines -"},
                                     {"pushButton", "START"},
                                     {"label_connect", "Nicht verbunden"},
                                     {"radioButton_released", "Losgel. (R)"},
                                     {"label_nonstop", " >> NON-STOP AKTIV! <<"},
                                     {"label_keymap_1", "Taste 1 (P)"},
                                     {"label_keymap_25", "Drehgeber-Taste (P)"}}
                            << Texts{{"windowTitle", "Tastenbelegung bearbeiten"},
                                     {"comboBox_source[0]", "Taste 1"},
                                     {"comboBox_source[24]", "Drehgeber-Taste"},
                                     {"comboBox_SrcPressKey1[0]", "keine"},
                                     {"comboBox_SrcPressKey1[11]", "Leertaste"},
                                     {"comboBox_SrcPressKey1[3]", "L_Strg"},
                                     {"radioButton_SrcPressActionPressRel", "Drücken -> Loslassen (Standard)"},
                                     {"groupBox_released", "Aktion beim Loslassen"},
                                     {"Cancel", "Abbrechen"}};
    // The French row checks fewer keys, and some keys of the German row are missing from it.
    QTest::newRow("French")
        << QStringList{QStringLiteral("fr-FR")}
        << Texts{{"menuFile", "Fichier"},    {"actionExit", "Quitter"},       {"groupBox_3", "Plugin de diffusion"},
                 {"pushButton", "DÉMARRER"}, {"label_connect", "Déconnecté"}, {"label_keymap_1", "Touche 1 (P)"}}
        << Texts{{"windowTitle", "Éditeur de raccourcis clavier"},
                 {"comboBox_source[0]", "Touche 1"},
                 {"comboBox_SrcPressKey1[11]", "Espace"},
                 {"Cancel", "Annuler"}};
}

void tst_Translations::windowAndEditor()
{
    QFETCH(QStringList, languages);
    QFETCH(Texts, window);
    QFETCH(Texts, editor);

    // Both helpers build their forms after this call, so their texts come out in the installed
    // language.
    Translations::install(languages);
    // Both maps are read before the loop starts, one pair per form.
    for (const auto& [expected, shown] : {std::pair{window, windowTexts()}, std::pair{editor, editorTexts()}}) {
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            // A key that is missing from the form fails here by its name, rather than comparing
            // against an empty value.
            QVERIFY2(shown.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(shown.value(it.key()), it.value());
        }
    }
}

void tst_Translations::noTextLeftInEnglish_data()
{
    QTest::addColumn<QString>("language");
    // Texts that are the same in English and in the language: names, numbers, the console's
    // labels, key caps.
    QTest::addColumn<QString>("alike");
    // The texts are matched as whole strings: "F12" passes through "F\d+", but "F12 key" would
    // not.
    const QString common =
        QStringLiteral("[-+0-9 ]*|USB\\d|ON|CUE|F\\d+|KEY_\\w|Tab|[LR]_(Alt|Win)|(Novalt )?Keyweave.*|"
                       "Presets");
    // German adds its own identical words; the French row allows "[LR]_Ctrl" instead, a text the
    // German catalogue translates as "L_Strg".
    QTest::newRow("German") << "de" << common + QStringLiteral("|Name:|Version:|START|Esc|[LR]_Shift");
    QTest::newRow("French") << "fr" << common + QStringLiteral("|[LR]_Ctrl");
}

void tst_Translations::noTextLeftInEnglish()
{
    QFETCH(QString, language);
    QFETCH(QString, alike);

    // Anchoring makes a pattern cover the whole text, so no part of a longer English phrase can
    // slip through.
    const QRegularExpression allowed(QRegularExpression::anchoredPattern(alike));
    // Read before the install below, in the English that cleanup left in place.
    const Texts english[] = {windowTexts(), editorTexts()};
    // The request is the bare code, so the returned catalogue must be that same code.
    QCOMPARE(Translations::install({language}), language);
    const Texts translated[] = {windowTexts(), editorTexts()};
    QStringList untranslated;
    for (int form = 0; form < 2; ++form) {
        for (auto it = english[form].cbegin(); it != english[form].cend(); ++it) {
            // A key absent from the translated map yields an empty value, which never equals a
            // non-empty English text, so a missing key is not reported; empty texts are skipped
            // entirely.
            if (!it.value().isEmpty() && translated[form].value(it.key()) == it.value() &&
                !allowed.match(it.value()).hasMatch())
                untranslated << QStringLiteral("%1 \"%2\"").arg(it.key(), it.value());
        }
    }
    // Every text left in English is listed with its key, one per line.
    QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(QLatin1Char('\n'))));
}

QTEST_MAIN(tst_Translations)
#include "tst_translations.moc"
