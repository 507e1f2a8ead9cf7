// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/mapping/presetfile.h"

#include "core/mapping/cdatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QTextCodec>

#include <algorithm>

namespace PresetFile {

namespace {

constexpr int kFieldCount = 11;
constexpr int kIndexField = 0;
constexpr int kPressedKeysField = 1; // then the other two keys and the order
constexpr int kPressedDescriptionField = 5;
constexpr int kReleasedKeysField = 6;
constexpr int kReleasedDescriptionField = 10;
// How much more is read at a time of a file that grew while it was being read.
constexpr qint64 kReadStep = 64 * 1024;

#ifdef Q_OS_WIN
const char kLineEnd[] = "\r\n";
#else
const char kLineEnd[] = "\n";
#endif

// Only commas need escaping, and only they are: every other character is written as it stands, so
// a line without a comma in its descriptions is exactly what the plain format writes. A line break
// cannot be written at all (it would end the line) and becomes a space.
QString escapeField(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char(','))
            escaped += QLatin1String("\\,");
        else if (c == QLatin1Char('\n'))
            escaped += QLatin1Char(' ');
        else
            escaped += c;
    }
    return escaped;
}

// Splits at the commas without a backslash before them; "\," becomes a comma. Any other backslash
// stands for itself.
QStringList splitEscaped(const QString& line)
{
    QStringList fields;
    QString field;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\\') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char(',')) {
            field += QLatin1Char(',');
            ++i;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

// Whether `fields` are 11 whose number fields are written as the writer writes them: decimal
// keys and an order of 0 or 1.
bool writtenByWriter(const QStringList& fields)
{
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+$"));
    if (fields.size() != kFieldCount)
        return false;
    for (int i = 0; i < kFieldCount; ++i) {
        if (i == kPressedDescriptionField || i == kReleasedDescriptionField)
            continue;
        if (!number.match(fields.at(i)).hasMatch())
            return false;
    }
    const auto isOrder = [](const QString& field) {
        return field == QLatin1String("0") || field == QLatin1String("1");
    };
    return isOrder(fields.at(kPressedKeysField + 3)) && isOrder(fields.at(kReleasedKeysField + 3));
}

// The fields of a line by the comma rule (see presetfile.h). A line that splits into 11 fields or
// fewer at every comma, as every line of the plain format does unless a description held a comma,
// is read that way. A longer one is read by its escapes only when that gives a line just as the
// writer writes it; otherwise it is a plain line with a comma in a description, and it reads as
// such: its fields after the eleventh are ignored.
QStringList splitFields(const QString& line)
{
    const QStringList plain = line.split(QLatin1Char(','));
    if (plain.size() <= kFieldCount)
        return plain;
    const QStringList escaped = splitEscaped(line);
    return writtenByWriter(escaped) ? escaped : plain;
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

KeyOrder readOrder(const QString& field)
{
    return readInt(field) != 0 ? ReleasePress : PressRelease;
}

KeyAction readAction(const QStringList& fields, int first)
{
    return {readInt(fields.at(first)), readInt(fields.at(first + 1)), readInt(fields.at(first + 2)),
            readOrder(fields.at(first + 3))};
}

QStringList actionFields(const KeyAction& action)
{
    return {QString::number(action.key1), QString::number(action.key2), QString::number(action.key3),
            QString::number(action.order)};
}

Error tooLarge(qint64 size)
{
    Error error;
    error.kind = Error::Kind::TooLarge;
    error.reason = QCoreApplication::translate("PresetFile", "The file holds %1 bytes; a preset file holds at most %2.")
                       .arg(size)
                       .arg(kMaxFileBytes);
    return error;
}

// Whether the codec reads all of `bytes` as text. A character cut off at the end counts as
// unreadable: decoded in one piece, as the reader does, it becomes U+FFFD too.
bool decodes(const QByteArray& bytes, QTextCodec* codec)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    codec->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// Which lines hold bytes the codec cannot read. Line ends are LF bytes in every encoding a
// preset may be in, so each line decodes on its own.
QList<int> undecodableLines(const QByteArray& bytes, QTextCodec* codec)
{
    QList<int> lines;
    if (decodes(bytes, codec))
        return lines;
    const QList<QByteArray> byteLines = bytes.split('\n');
    for (int i = 0; i < byteLines.size(); ++i) {
        if (!decodes(byteLines.at(i), codec))
            lines << i + 1;
    }
    return lines;
}

Error cannotOpen(const QFile& file)
{
    Error error;
    error.kind = Error::Kind::CannotOpen;
    error.reason = file.errorString();
    return error;
}

Error lineError(int line, const QString& reason)
{
    Error error;
    error.kind = Error::Kind::BadLine;
    error.line = line;
    error.reason = reason;
    return error;
}

} // namespace

QString Error::message() const
{
    const QString file = QDir::toNativeSeparators(fileName);
    switch (kind) {
    case Kind::WrongLineCount:
        return QCoreApplication::translate("PresetFile", "Preset file %1: line count of file incorrect: %2")
            .arg(file)
            .arg(lineCount);
    case Kind::BadLine:
        return QCoreApplication::translate("PresetFile", "Preset file %1: line %2: %3").arg(file).arg(line).arg(reason);
    case Kind::CannotWrite:
        return QCoreApplication::translate("PresetFile", "Preset file %1 not written: %2").arg(file, reason);
    case Kind::CannotOpen:
    case Kind::NotAFile:
    case Kind::TooLarge:
        break;
    }
    return QCoreApplication::translate("PresetFile", "Preset file %1: %2").arg(file, reason);
}

Expected<Contents, Error> parse(const QByteArray& bytes)
{
    if (bytes.size() > kMaxFileBytes)
        return unexpected(tooLarge(bytes.size()));
    QTextCodec* codec = QTextCodec::codecForLocale();
    const QStringList lines = splitLines(codec->toUnicode(bytes));
    if (lines.size() != kLineCount) {
        Error error;
        error.kind = Error::Kind::WrongLineCount;
        error.lineCount = lines.size();
        return unexpected(error);
    }

    // Collected apart and handed out only when every line is good, so that a damaged file cannot
    // leave a half-loaded mapping.
    Contents contents;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList fields = splitFields(lines.at(i));
        if (fields.size() < kFieldCount)
            return unexpected(
                lineError(i + 1, QCoreApplication::translate("PresetFile", "fewer than %1 fields").arg(kFieldCount)));
        const int index = readInt(fields.at(kIndexField));
        if (index < 0 || index >= kLineCount) {
            return unexpected(
                lineError(i + 1, QCoreApplication::translate("PresetFile", "entry index %1 is not between 0 and %2")
                                     .arg(index)
                                     .arg(kLineCount - 1)));
        }
        contents.entries[index] = Entry{readAction(fields, kPressedKeysField), fields.at(kPressedDescriptionField),
                                        readAction(fields, kReleasedKeysField), fields.at(kReleasedDescriptionField)};
    }
    contents.undecodableLines = undecodableLines(bytes, codec);
    return contents;
}

namespace {

Expected<Contents, Error> readFile(const QString& fileName)
{
    const QFileInfo info(fileName);
    QFile file(fileName);
    // Opening a pipe blocks until someone writes to it, and a device such as /dev/zero never ends:
    // only a regular file (or a link to one) is opened at all.
    if (info.exists() && !info.isFile()) {
        Error error;
        error.kind = Error::Kind::NotAFile;
        error.reason = info.isDir() ? QCoreApplication::translate("PresetFile", "This is a folder, not a file.")
                                    : QCoreApplication::translate("PresetFile", "This is not a regular file.");
        return unexpected(error);
    }
    if (info.size() > kMaxFileBytes)
        return unexpected(tooLarge(info.size()));
    if (!file.open(QIODevice::ReadOnly))
        return unexpected(cannotOpen(file));
    // What the file holds, in memory of its size rather than of the limit. One byte more than it
    // held tells a file that grew since it was looked at: that one is read on, a step at a time,
    // up to one byte beyond the limit.
    const qint64 expected = std::min(file.size(), kMaxFileBytes);
    QByteArray bytes = file.read(expected + 1);
    while (bytes.size() > expected && bytes.size() <= kMaxFileBytes) {
        const QByteArray more = file.read(std::min<qint64>(kReadStep, kMaxFileBytes + 1 - bytes.size()));
        if (more.isEmpty())
            break;
        bytes += more;
    }
    if (file.error() != QFileDevice::NoError)
        return unexpected(cannotOpen(file));
    return parse(bytes);
}

} // namespace

Expected<Contents, Error> read(const QString& fileName)
{
    Expected<Contents, Error> contents = readFile(fileName);
    if (contents)
        return contents;
    Error error = contents.error();
    error.fileName = fileName;
    return unexpected(std::move(error));
}

void apply(const Entries& entries, CDatabase& database)
{
    for (int i = 0; i < kLineCount; ++i) {
        if (!entries[i])
            continue;
        const Entry& entry = *entries[i];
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
        QStringList fields{QString::number(i)};
        fields << actionFields(database.pressedAction(i)) << escapeField(database.pressedDescription(i))
               << actionFields(database.releasedAction(i)) << escapeField(database.releasedDescription(i));
        text += fields.join(QLatin1Char(',')) + QLatin1String(kLineEnd);
    }
    return QTextCodec::codecForLocale()->fromUnicode(text);
}

QList<int> changedBySaving(const CDatabase& database)
{
    return changedBySaving(database, toBytes(database));
}

QList<int> changedBySaving(const CDatabase& database, const QByteArray& bytes)
{
    QList<int> changed;
    // What toBytes() writes always parses; were it ever refused, every entry would read back changed.
    const Expected<Contents, Error> back = parse(bytes);
    const Entries none;
    const Entries& entries = back ? back->entries : none;
    for (int i = 0; i < kLineCount; ++i) {
        const Entry inDatabase{database.pressedAction(i), database.pressedDescription(i), database.releasedAction(i),
                               database.releasedDescription(i)};
        if (entries[i] != inDatabase)
            changed << i;
    }
    return changed;
}

Expected<void, Error> write(const QByteArray& bytes, const QString& fileName)
{
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return {};

    Error error;
    error.kind = Error::Kind::CannotWrite;
    error.fileName = fileName;
    error.reason = file.errorString();
    return unexpected(error);
}

Expected<void, Error> write(const CDatabase& database, const QString& fileName)
{
    return write(toBytes(database), fileName);
}

} // namespace PresetFile
