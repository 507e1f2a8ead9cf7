/*
 * Reads and writes preset files in the same text layout as CPreset, but without dialogs or message
 * boxes. Faults come back as an Error with a kind, plus a line number and reason for a bad line.
 * read opens the file and hands its bytes to parse, which yields either an error or the entries
 * indexed by entry number. apply then writes those entries into a CDatabase. toBytes renders the
 * database as file text, and write stores it through QSaveFile, returning an error only when that
 * fails.
 */
#include "mapping/presetfile.h"

#include "mapping/cdatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTextCodec>

namespace PresetFile {

namespace {

constexpr int kFieldCount = 11;
constexpr int kIndexField = 0;
constexpr int kPressedKeysField = 1; // then the other two keys and the order
constexpr int kPressedDescriptionField = 5;
constexpr int kReleasedKeysField = 6;
constexpr int kReleasedDescriptionField = 10;

#ifdef Q_OS_WIN
const char kLineEnd[] = "\r\n";
#else
const char kLineEnd[] = "\n";
#endif

QString escapeField(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            escaped += QLatin1String("\\\\");
        else if (c == QLatin1Char(','))
            escaped += QLatin1String("\\,");
        else if (c == QLatin1Char('\n'))
            escaped += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            escaped += QLatin1String("\\r");
        else
            escaped += c;
    }
    return escaped;
}

// Splits at the commas that are not escaped and undoes the writer's escapes. Any other backslash
// is kept as it stands: files written before commas were escaped may hold one in a description.
QStringList splitFields(const QString& line)
{
    QStringList fields;
    QString field;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            const QChar next = line.at(i + 1);
            QChar unescaped;
            if (next == QLatin1Char('\\') || next == QLatin1Char(','))
                unescaped = next;
            else if (next == QLatin1Char('n'))
                unescaped = QLatin1Char('\n');
            else if (next == QLatin1Char('r'))
                unescaped = QLatin1Char('\r');
            if (!unescaped.isNull()) {
                field += unescaped;
                ++i;
                continue;
            }
        }
        if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

// The lines of a file as a line-reading loop sees them: LF or CR LF ends a line, and text after
// the last line end counts as one more line.
QStringList splitLines(const QString& text)
{
    if (text.isEmpty())
        return QStringList();
    QStringList lines = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

int readInt(const QString& field)
{
    return field.toInt(); // not a decimal number: 0
}

// Any non-zero number reads as ReleasePress, so a field of 2 is stored as 1.
KeyOrder readOrder(const QString& field)
{
    return readInt(field) != 0 ? ReleasePress : PressRelease;
}

// Reads four fields starting at first: three keys, then the order. With kReleasedKeysField, 6,
// these are fields 6 to 9.
KeyAction readAction(const QStringList& fields, int first)
{
    return {readInt(fields.at(first)), readInt(fields.at(first + 1)), readInt(fields.at(first + 2)),
            readOrder(fields.at(first + 3))};
}

QStringList actionFields(const KeyAction& action)
{
    // The order is written as its number, which readOrder reads back.
    return {QString::number(action.key1), QString::number(action.key2), QString::number(action.key3),
            QString::number(action.order)};
}

Error lineError(int line, const QString& reason)
{
    Error error;
    error.kind = Error::Kind::BadLine;
    // Lines are counted from 1 for the message.
    error.line = line;
    error.reason = reason;
    return error;
}

} // namespace

ReadResult parse(const QByteArray& bytes)
{
    ReadResult result;
    const QStringList lines = splitLines(QTextCodec::codecForLocale()->toUnicode(bytes));
    // Empty input splits into no lines and is reported here with lineCount 0.
    if (lines.size() != kLineCount) {
        Error error;
        error.kind = Error::Kind::WrongLineCount;
        error.lineCount = lines.size();
        result.error = error;
        return result;
    }

    // Collected apart and handed out only when every line is good, so that a damaged file cannot
    // leave a half-loaded mapping.
    Entries entries;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList fields = splitFields(lines.at(i));
        // Fields past the eleventh are accepted and ignored.
        if (fields.size() < kFieldCount) {
            result.error =
                lineError(i + 1, QCoreApplication::translate("PresetFile", "fewer than %1 fields").arg(kFieldCount));
            return result;
        }
        // A non-numeric index reads as 0 and passes the range check.
        const int index = readInt(fields.at(kIndexField));
        if (index < 0 || index >= kLineCount) {
            result.error =
                lineError(i + 1, QCoreApplication::translate("PresetFile", "entry index %1 is not between 0 and %2")
                                     .arg(index)
                                     .arg(kLineCount - 1));
            return result;
        }
        // A later line with the same index replaces the earlier one, and an entry that no line
        // names stays empty in entries.
        entries[index] = Entry{readAction(fields, kPressedKeysField), fields.at(kPressedDescriptionField),
                               readAction(fields, kReleasedKeysField), fields.at(kReleasedDescriptionField)};
    }
    // On success result.error stays unset, which is how a caller tells the two outcomes apart.
    result.entries = entries;
    return result;
}

ReadResult read(const QString& fileName)
{
    QFile file(fileName);
    ReadResult result;
    if (!file.open(QIODevice::ReadOnly)) {
        Error error;
        error.kind = Error::Kind::CannotOpen;
        error.reason = file.errorString();
        result.error = error;
    } else {
        result = parse(file.readAll());
    }
    // The file name is added here for every kind of error, because parse only sees bytes.
    if (result.error)
        result.error->fileName = fileName;
    return result;
}

void apply(const Entries& entries, CDatabase& database)
{
    for (int i = 0; i < kLineCount; ++i) {
        // An entry the file did not name is skipped, so the database keeps its current mapping.
        // Nothing here sets the modified flag or emits updateView; that is left to the caller.
        if (!entries[i])
            continue;
        const Entry& entry = *entries[i];
        // setPressedAction goes through the order setter, so the stored order ends up 0 or 1.
        database.setPressedAction(entry.pressed, i);
        database.setPressedDescription(entry.pressedDescription, i);
        database.setReleasedAction(entry.released, i);
        database.setReleasedDescription(entry.releasedDescription, i);
    }
}

QByteArray toBytes(const CDatabase& database)
{
    QString text;
    for (int i = 0; i < kLineCount; ++i) {
        // Same layout as the reader expects: index, pressed action, pressed description, released
        // action, released description.
        QStringList fields{QString::number(i)};
        fields << actionFields(database.pressedAction(i)) << escapeField(database.pressedDescription(i))
               << actionFields(database.releasedAction(i)) << escapeField(database.releasedDescription(i));
        text += fields.join(QLatin1Char(',')) + QLatin1String(kLineEnd);
    }
    // Encoded with the locale codec that parse decodes with.
    return QTextCodec::codecForLocale()->fromUnicode(text);
}

std::optional<Error> write(const CDatabase& database, const QString& fileName)
{
    const QByteArray bytes = toBytes(database);
    QSaveFile file(fileName);
    // After a failed open or a short write, commit is never reached and QSaveFile leaves the
    // existing file as it was.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return std::nullopt;

    Error error;
    error.kind = Error::Kind::CannotWrite;
    error.fileName = fileName;
    // The QSaveFile's errorString supplies the reason.
    error.reason = file.errorString();
    return error;
}

} // namespace PresetFile
