// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/focus/focussettings.h"

QStringList FocusSettings::parseIds(const QString& text)
{
    QStringList ids;
    // Splits on ";" and drops parts that are blank after trimming, so " ; " gives an empty list,
    // which turns the guard off.
    for (const QString& part : text.split(QLatin1Char(';'))) {
        const QString id = part.trimmed();
        if (!id.isEmpty())
            ids << id;
    }
    return ids;
}

QString FocusSettings::joinIds(const QStringList& ids)
{
    // Joining and parsing again gives the same list back as long as no id holds a ";" or blanks at
    // its ends.
    return ids.join(QLatin1Char(';'));
}

UnknownFocusPolicy FocusSettings::parsePolicy(const QString& text)
{
    // The text is trimmed first, so " HOLD " also counts as Hold.
    return text.trimmed().compare(QLatin1String("hold"), Qt::CaseInsensitive) == 0 ? UnknownFocusPolicy::Hold
                                                                                   : UnknownFocusPolicy::Type;
}

QString FocusSettings::policyText(UnknownFocusPolicy policy)
{
    return policy == UnknownFocusPolicy::Hold ? QStringLiteral("hold") : QStringLiteral("type");
}
