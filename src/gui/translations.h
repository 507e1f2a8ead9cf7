// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

// The language the program speaks: its own catalogue for the user's language, embedded in the
// program, and Qt's catalogue of the same language for the texts Qt draws itself (the standard
// buttons of boxes, file dialogs). English is the program's own language and has no catalogue.
namespace Translations {

// Installs on the running application the catalogues of the first of `languages` (BCP 47 names
// in the user's order of preference, "de-AT") that is English or has a catalogue of the program,
// replacing those an earlier call installed. Returns that language's catalogue name ("de", "fr"),
// or the empty text when the program speaks English. The default is the user's list: LANGUAGE,
// LC_ALL, LC_MESSAGES, LANG on Unix, the display languages on Windows.
QString install(const QStringList& languages = QLocale().uiLanguages());

} // namespace Translations
