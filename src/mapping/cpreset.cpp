/*
 * Moves the whole mapping between a CDatabase and a preset file. openPreset decodes the file and
 * checks every line, and only then writes each entry through the database setters. savePreset
 * reads the database getters, escapes the descriptions and commits the text through QSaveFile. The
 * dialog slots get a name from askFileName, which uses an installed prompt before the file
 * dialogs, and keep presetFileName and the modified flag in step with the outcome. Faults are
 * shown in message boxes over the parent window, and sendFileName goes out after each successful
 * read or write.
 */
#include "mapping/cpreset.h"

#include "mapping/cdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QStringList>
#include <QTextCodec>
#include <QVector>

namespace {

constexpr int kFieldCount = 11;
constexpr int kIndexField = 0;
constexpr int kPressedDescriptionField = 5;
constexpr int kReleasedDescriptionField = 10;

#ifdef Q_OS_WIN
// Windows lines end in CR LF; splitLines drops the CR, so files from either system read the same.
const char kLineEnd[] = "\r\n";
#else
const char kLineEnd[] = "\n";
#endif

QString escapeField(const QString& text)
{
    QString escaped;
    // Each character is examined once, so an escape is never escaped again: a,b\c becomes a\,b\\c.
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
        // A backslash that is the last character has nothing to escape and is kept. For example,
        // 1,a\,b,c gives the three fields 1, a,b and c, and a backslash before t stays together
        // with the t.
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
    // The last field is added even when it is empty: a line ending in a comma gives one more empty
    // field, and an empty line gives one empty field.
    fields << field;
    return fields;
}

// The lines of a file as a line-reading loop sees them: LF or CR LF ends a line, and text after
// the last line end counts as one more line.
QStringList splitLines(const QString& text)
{
    // Empty text yields no lines rather than one empty line, so an empty file fails the line
    // count.
    if (text.isEmpty())
        return QStringList();
    // For example, a CR LF b LF splits into a CR, b and an empty trailing piece. The empty piece
    // is dropped and the CR cut off, leaving a and b. A CR alone inside a line does not end it.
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
    // A damaged number field therefore reads as no key, or as entry index 0, rather than failing
    // the line.
    return field.toInt(); // not a decimal number: 0
}

} // namespace

CPreset::CPreset(QObject* parent, CDatabase* mappingDatabase)
    : QObject(parent)
    , database(mappingDatabase)
{}

QString CPreset::fileName() const
{
    return presetFileName;
}

void CPreset::setFileNamePrompt(FileNamePrompt prompt)
{
    fileNamePrompt = std::move(prompt);
}

void CPreset::openPresetDialog()
{
    const QString filename = askFileName(FileDialogKind::Open);
    if (filename.isEmpty())
        return;
    // openPreset leaves the modified flag alone. Here a file that was read clears it and a failed
    // read sets it, and setModified emits updateView either way, so the view shows the result.
    database->setModified(!openPreset(filename));
}

bool CPreset::saveasPresetDialog()
{
    const QString filename = askFileName(FileDialogKind::Save);
    if (filename.isEmpty())
        return false;
    // A name whose save failed must not become current: Save would then write somewhere other
    // than the file the title names.
    const QString previous = presetFileName;
    presetFileName = filename;
    if (savePreset(filename))
        return true;
    presetFileName = previous;
    return false;
}

bool CPreset::savePresetDialog()
{
    // With no current file this behaves like Save As, which also makes the chosen name current.
    if (presetFileName.isEmpty())
        return saveasPresetDialog();
    return savePreset(presetFileName);
}

bool CPreset::openPreset(const QString& filename)
{
    QFile file(filename);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Decoded with the locale codec, the same one savePreset encodes with.
    const QStringList lines = splitLines(QTextCodec::codecForLocale()->toUnicode(file.readAll()));

    // Exactly kEntryCount lines are required. A file that cannot be opened has already returned
    // above without a message box.
    if (lines.size() != CDatabase::kEntryCount) {
        QMessageBox::critical(messageParent(), tr("Read error"),
                              tr("Error during reading preset file\nLinecount of file incorrect: ") +
                                  QString::number(lines.size()),
                              QMessageBox::Ok);
        return false;
    }

    // Check every line before changing anything, so a damaged file cannot leave a half-loaded mapping.
    QVector<QStringList> parsed;
    parsed.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList fields = splitFields(lines.at(i));
        QString fault;
        // Fields past the eleventh are accepted and ignored.
        if (fields.size() < kFieldCount) {
            fault = tr("fewer than %1 fields").arg(kFieldCount);
        } else {
            // A non-numeric index reads as 0 and passes this check, so that line is applied to
            // entry 0.
            const int index = readInt(fields.at(kIndexField));
            if (index < 0 || index >= CDatabase::kEntryCount)
                fault = tr("entry index %1 is not between 0 and %2").arg(index).arg(CDatabase::kEntryCount - 1);
        }
        if (!fault.isEmpty()) {
            QMessageBox::critical(messageParent(), tr("Read error"),
                                  tr("Error during reading preset file %1\nLine %2: %3")
                                      .arg(QDir::toNativeSeparators(filename))
                                      .arg(i + 1)
                                      .arg(fault),
                                  QMessageBox::Ok);
            return false;
        }
        parsed.append(fields);
    }

    // Lines may come in any order; a later line for the same entry wins.
    for (const QStringList& fields : parsed) {
        // Each line names its own entry, so a file that repeats an index lacks another one, and
        // the missing entry keeps its current mapping.
        const int index = readInt(fields.at(kIndexField));
        database->setPressedKey1(readInt(fields.at(1)), index);
        database->setPressedKey2(readInt(fields.at(2)), index);
        database->setPressedKey3(readInt(fields.at(3)), index);
        // Any non-zero order field reads as ReleasePress.
        database->setPressedOrder(readInt(fields.at(4)) != 0, index);
        database->setPressedDescription(fields.at(kPressedDescriptionField), index);
        database->setReleasedKey1(readInt(fields.at(6)), index);
        database->setReleasedKey2(readInt(fields.at(7)), index);
        database->setReleasedKey3(readInt(fields.at(8)), index);
        database->setReleasedOrder(readInt(fields.at(9)) != 0, index);
        database->setReleasedDescription(fields.at(kReleasedDescriptionField), index);
    }

    // The name becomes current only after every line was applied.
    presetFileName = filename;
    emit sendFileName(filename);
    return true;
}

bool CPreset::savePreset(const QString& filename)
{
    // An empty name fails without a message box.
    if (filename.isEmpty())
        return false;

    QString text;
    for (int i = 0; i < CDatabase::kEntryCount; ++i) {
        // The field order matches what openPreset reads. Keys and orders are written as their
        // stored numbers, and descriptions are escaped so that their commas and line breaks cannot
        // split the line.
        const QStringList fields{QString::number(i),
                                 QString::number(database->pressedKey1(i)),
                                 QString::number(database->pressedKey2(i)),
                                 QString::number(database->pressedKey3(i)),
                                 QString::number(database->pressedOrder(i)),
                                 escapeField(database->pressedDescription(i)),
                                 QString::number(database->releasedKey1(i)),
                                 QString::number(database->releasedKey2(i)),
                                 QString::number(database->releasedKey3(i)),
                                 QString::number(database->releasedOrder(i)),
                                 escapeField(database->releasedDescription(i))};
        text += fields.join(QLatin1Char(',')) + QLatin1String(kLineEnd);
    }
    const QByteArray bytes = QTextCodec::codecForLocale()->fromUnicode(text);

    // The previous file is replaced only by a completely written new one.
    QSaveFile file(filename);
    // The checks are chained, so a failed open or a short write never reaches commit. errorString
    // then supplies the reason shown to the user.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        QMessageBox::critical(
            messageParent(), tr("Write error"),
            tr("Error during writing preset file %1\n%2").arg(QDir::toNativeSeparators(filename), file.errorString()),
            QMessageBox::Ok);
        return false;
    }

    // Reached only after a successful commit: the title receives the name and the mapping counts
    // as saved. presetFileName is not changed here, because the dialog slots set it.
    emit sendFileName(filename);
    database->setModified(false);
    return true;
}

bool CPreset::LoadPresetAtStartup() const
{
    // The three startup settings are only stored by this class; nothing in it reads them.
    return loadAtStartup;
}

void CPreset::setLoadPresetAtStartup(bool loadpreset)
{
    loadAtStartup = loadpreset;
}

QString CPreset::StartupPreset() const
{
    return startupPresetName;
}

void CPreset::setStartupPreset(const QString& preset)
{
    startupPresetName = preset;
}

QString CPreset::PresetDir() const
{
    return presetDirectory;
}

void CPreset::setPresetDir(const QString& dir)
{
    presetDirectory = dir;
}

QString CPreset::askFileName(FileDialogKind kind) const
{
    const QString title =
        kind == FileDialogKind::Open ? tr("Open Novalt Keyboard Preset") : tr("Save Novalt Keyboard Preset");
    const QString filter = tr("Files (*.kwp)");
    // An installed prompt replaces both dialogs entirely and is not given the start folder chosen
    // below.
    if (fileNamePrompt)
        return fileNamePrompt(kind, title, filter);
    // The dialogs start in the working directory, unless the user cannot write there (an
    // installed Keyweave runs in the read-only folder of its plugins): then in the home folder.
    const QFileInfo workingDirectory(QDir::currentPath());
    // An empty start folder lets QFileDialog open in the working directory.
    const QString start = workingDirectory.isWritable() ? QString() : QDir::homePath();
    if (kind == FileDialogKind::Open)
        return QFileDialog::getOpenFileName(nullptr, title, start, filter);
    return QFileDialog::getSaveFileName(nullptr, title, start, filter);
}

QWidget* CPreset::messageParent() const
{
    // Null when the parent is not a widget; the message boxes then have no owner window.
    return qobject_cast<QWidget*>(parent());
}
