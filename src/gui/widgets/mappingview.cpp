// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/mappingview.h"

#include "core/mapping/cdatabase.h"

#include <QLabel>
#include <QStringList>

MappingView::MappingView(QWidget* parent)
    : QGroupBox(parent)
{}

bool MappingView::findRows()
{
    // Only a complete search is kept: one that failed, as before the form has made its labels, is
    // tried again at the next call.
    if (rowsFound)
        return true;
    // Once, in a single pass over the view's labels: looking each of the 108 up by name went
    // through all of the window's widgets at every change of the mapping.
    const QList<QLabel*> labels = findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    for (QLabel* label : labels) {
        // "label_keymap_12", for one, gives the parts "label", "keymap" and "12": row 12, column
        // keymap.
        const QStringList parts = label->objectName().split(QLatin1Char('_'));
        bool isNumber = false;
        // A name that does not have exactly three parts, or whose third part is not a number,
        // leaves isNumber false and the label is passed over.
        const int row = parts.size() == 3 ? parts.at(2).toInt(&isNumber) : 0;
        if (!isNumber || row < 1 || row > ControlSources::kEntryCount)
            continue;
        // The rows in the names count from 1, while the array counts from 0: row 1 is rows[0].
        // Should two labels name the same row and column, the later one found is kept.
        Row& rowLabels = rows[static_cast<size_t>(row - 1)];
        const QString& column = parts.at(1);
        // A column name other than these four is ignored.
        if (column == QLatin1String("keymap"))
            rowLabels.keymap = label;
        else if (column == QLatin1String("keystroke"))
            rowLabels.keystroke = label;
        else if (column == QLatin1String("function"))
            rowLabels.function = label;
        else if (column == QLatin1String("action"))
            rowLabels.action = label;
    }
    // Any row still lacking one of its four labels makes the search fail, and rowsFound stays
    // false.
    for (const Row& row : rows) {
        if (!row.keymap || !row.keystroke || !row.function || !row.action)
            return false;
    }
    rowsFound = true;
    return true;
}

void MappingView::showMapping(const CDatabase& database, bool pressed)
{
    // Built by the form: until its labels are there, there is nothing to fill.
    if (!findRows())
        return;
    for (int row = 1; row <= ControlSources::kEntryCount; ++row) {
        const Row& labels = rows[static_cast<size_t>(row - 1)];
        // The database is looked up by the index ControlSources gives for the row, not by the row
        // number itself.
        const int index = ControlSources::databaseIndex(row);
        // In the released view, a source without a released action gets four empty labels, not
        // "-".
        if (!pressed && !ControlSources::hasReleasedAction(row)) {
            labels.keymap->setText(QString());
            labels.keystroke->setText(QString());
            labels.function->setText(QString());
            labels.action->setText(QString());
            continue;
        }
        const KeyAction keys = pressed ? database.pressedAction(index) : database.releasedAction(index);
        const QString description = pressed ? database.pressedDescription(index) : database.releasedDescription(index);
        const QString keystroke = keystrokeText(database, keys.key1, keys.key2, keys.key3);
        labels.keymap->setText(pressed ? ControlSources::pressedCaption(row) : ControlSources::releasedCaption(row));
        labels.keystroke->setText(keystroke);
        // An empty description is shown as "-".
        labels.function->setText(description.isEmpty() ? QStringLiteral("-") : description);
        // No keys give "-" in the action column too; otherwise order 0 shows "(P->R)" and any
        // other value "(R->P)".
        if (keystroke == QLatin1String("-"))
            labels.action->setText(QStringLiteral("-"));
        else
            labels.action->setText(keys.order == 0 ? QStringLiteral("(P->R)") : QStringLiteral("(R->P)"));
    }
}

QString MappingView::keystrokeText(const CDatabase& database, int key1, int key2, int key3)
{
    QStringList names;
    // A key of 0 is no key: keys 5, 0 and 7 give the name of 5, a '+' and the name of 7.
    for (const int key : {key1, key2, key3}) {
        if (key != 0)
            names << database.keyName(key);
    }
    // A key outside the table has no name but still takes its place between the '+'.
    const QString text = names.join(QLatin1Char('+'));
    // All three keys 0 give "-"; so does a single key whose name is empty.
    return text.isEmpty() ? QStringLiteral("-") : text;
}
