// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace Translations {

namespace {
const char kCatalogueFolder[] = ":/translations";

QPointer<QTranslator> ownCatalogue;
QPointer<QTranslator> qtCatalogue;

void removeInstalled()
{
    for (QPointer<QTranslator>* translator : {&ownCatalogue, &qtCatalogue}) {
        if (*translator) {
            QCoreApplication::removeTranslator(*translator);
            delete translator->data();
        }
    }
}
} // namespace

QString install(const QStringList& languages)
{
    removeInstalled();
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return QString();
    // Each preferred language in turn, so that "LANGUAGE=es:fr" gives French where there is no
    // Spanish catalogue, and "LANGUAGE=en:de" stays English rather than falling through to German.
    for (const QString& name : languages) {
        const QLocale language(name);
        if (language.language() == QLocale::English)
            return QString();
        // Qt takes a name it does not know for the C locale: passed over, not English.
        if (language.language() == QLocale::C) {
            if (name == QLatin1String("C") || name == QLatin1String("POSIX"))
                return QString();
            continue;
        }
        auto* own = new QTranslator(application);
        if (!own->load(language, QStringLiteral("keyweave"), QStringLiteral("_"),
                       QString::fromLatin1(kCatalogueFolder))) {
            delete own;
            continue;
        }
        QCoreApplication::installTranslator(own);
        ownCatalogue = own;
        // Missing where Qt's translations are not installed (Debian: qttranslations5-l10n); the
        // program's own texts are translated all the same.
        auto* qt = new QTranslator(application);
        if (qt->load(language, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(qt);
            qtCatalogue = qt;
        } else {
            delete qt;
        }
        return language.name().section(QLatin1Char('_'), 0, 0);
    }
    return QString();
}

} // namespace Translations
