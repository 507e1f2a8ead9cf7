// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/cpreset.h"

#include "core/mapping/cdatabase.h"
#include "core/mapping/presetfile.h"
#include "core/session/outsidepath.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTextCodec>

// The database is only pointed to, never owned, so it must outlive this object. The QObject parent
// also serves, through messageParent(), as the owner window of every message box.
CPreset::CPreset(QObject* parent, CDatabase* mappingDatabase)
    : QObject(parent)
    , database(mappingDatabase)
{}

QString CPreset::fileName() const
{
    return presetFileName;
}

// Only the name is cleared. No sendFileName() is emitted, so listeners keep the name they last
// received.
void CPreset::forgetFile()
{
    presetFileName.clear();
}

void CPreset::setFileNamePrompt(FileNamePrompt prompt)
{
    // askFileName() tests the prompt for emptiness, so an empty std::function brings the real
    // dialogs back.
    fileNamePrompt = std::move(prompt);
}

void CPreset::openPresetDialog()
{
    const QString filename = askFileName(FileDialogKind::Open);
    if (!filename.isEmpty())
        openChosenPreset(filename);
}

bool CPreset::openChosenPreset(const QString& filename)
{
    // The file is read as chosen by the user, so even one that cannot be opened gets a box. The
    // modified flag is cleared only after a successful read, so a refused file leaves it
    // untouched.
    if (!readPreset(filename, true))
        return false;
    database->setModified(false);
    return true;
}

bool CPreset::saveasPresetDialog()
{
    const QString filename = askFileName(FileDialogKind::Save);
    if (filename.isEmpty())
        return false;
    // A name whose save failed must not become current: Save would then write somewhere other
    // than the file the title names.
    const QString previous = presetFileName;
    // The name is made current before the write, so receivers of sendFileName() during
    // savePreset() already get it from fileName().
    presetFileName = filename;
    if (savePreset(filename))
        return true;
    presetFileName = previous;
    return false;
}

bool CPreset::savePresetDialog()
{
    // With no current file, Save behaves as Save As; a cancelled dialog there returns false with
    // nothing written.
    if (presetFileName.isEmpty())
        return saveasPresetDialog();
    return savePreset(presetFileName);
}

bool CPreset::openPreset(const QString& filename)
{
    // Because the file is not chosen by the user, a file that cannot be opened is only logged;
    // other errors still get a box.
    return readPreset(filename, false);
}

bool CPreset::readPreset(const QString& filename, bool chosenByUser)
{
    // The quiet read applies the file and makes it current before any box opens, so the boxes come
    // after the mapping has already changed.
    const QuietRead outcome = openPresetQuietly(filename);
    if (!outcome) {
        showError(outcome.error(), chosenByUser);
        return false;
    }
    showReadBoxes(filename, outcome);
    return true;
}

CPreset::QuietRead CPreset::openPresetQuietly(const QString& filename)
{
    const Expected<PresetFile::Contents, PresetFile::Error> preset = PresetFile::read(filename);
    // A failed read returns here, before apply(), so neither the database nor the current name
    // changes.
    if (!preset)
        return unexpected(preset.error());
    PresetFile::apply(preset->entries, *database);
    // The name becomes current and is announced only once the entries are in the database.
    presetFileName = filename;
    emit sendFileName(filename);
    // The list of undecodable line numbers becomes the success value; an empty list means every
    // line decoded.
    return preset->undecodableLines;
}

CPreset::Snapshot CPreset::snapshot() const
{
    Snapshot saved;
    // Each of the kLineCount entries is copied with its pressed and released action and
    // description, indexed as the database indexes them.
    for (int i = 0; i < PresetFile::kLineCount; ++i)
        saved.entries[i] = PresetFile::Entry{database->pressedAction(i), database->pressedDescription(i),
                                             database->releasedAction(i), database->releasedDescription(i)};
    saved.fileName = presetFileName;
    return saved;
}

void CPreset::restore(const Snapshot& saved)
{
    PresetFile::apply(saved.entries, *database);
    // An empty name is not announced, so listeners keep whatever name they last received although
    // fileName() is now empty.
    presetFileName = saved.fileName;
    if (!presetFileName.isEmpty())
        emit sendFileName(presetFileName);
}

void CPreset::showReadBoxes(const QString& filename, const QuietRead& outcome) const
{
    // An error is shown as for a start-up read: a file that cannot be opened only reaches the log.
    if (!outcome) {
        showError(outcome.error(), false);
        return;
    }
    if (outcome->isEmpty())
        return;
    QStringList lines;
    for (const int line : *outcome)
        lines << QString::number(line);
    // The file was read: a warning, not an error.
    QMessageBox::warning(
        messageParent(), tr("Read warning"),
        tr("Preset file %1 was read, but line %2 holds bytes that are not %3 text.\nThey are shown as \uFFFD, "
           "and saving the preset writes \uFFFD in their place.")
            .arg(QDir::toNativeSeparators(filename), lines.join(QStringLiteral(", ")),
                 QString::fromLatin1(QTextCodec::codecForLocale()->name())),
        QMessageBox::Ok);
}

bool CPreset::savePreset(const QString& filename)
{
    // An empty name is refused without a box, a signal or any change to the modified flag.
    if (filename.isEmpty())
        return false;
    // The bytes are built once and serve both the write and the comparison below, so the warning
    // judges exactly what reached the file.
    const QByteArray bytes = PresetFile::toBytes(*database);
    if (const Expected<void, PresetFile::Error> written = PresetFile::write(bytes, filename); !written) {
        showError(written.error());
        return false;
    }
    // The file is announced and the mapping marked unmodified only after the write succeeded; a
    // failed write has already returned with both untouched.
    emit sendFileName(filename);
    database->setModified(false);
    // changedBySaving() gives the entry indexes whose values would read back changed from these
    // bytes, and each is named in the box by its source name.
    const QList<int> changed = PresetFile::changedBySaving(*database, bytes);
    if (!changed.isEmpty()) {
        QStringList names;
        for (const int index : changed)
            names << database->sourceName(index);
        // The file was saved: a warning, not an error.
        QMessageBox::warning(messageParent(), tr("Save warning"),
                             tr("Preset file %1 was saved, but these entries will read back changed from it:\n%2\n\n"
                                "A description cannot keep a line break, text that %3 cannot hold, or a trailing "
                                "backslash before a description with a comma.")
                                 .arg(QDir::toNativeSeparators(filename), names.join(QStringLiteral(", ")),
                                      QString::fromLatin1(QTextCodec::codecForLocale()->name())),
                             QMessageBox::Ok);
    }
    return true;
}

bool CPreset::LoadPresetAtStartup() const
{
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
    startupPresetName = OutsidePath::absolute(preset);
}

QString CPreset::PresetDir() const
{
    return presetDirectory;
}

void CPreset::setPresetDir(const QString& dir)
{
    presetDirectory = OutsidePath::absolute(dir);
}

QString CPreset::askFileName(FileDialogKind kind) const
{
    const QString title =
        kind == FileDialogKind::Open ? tr("Open Novalt Keyboard Preset") : tr("Save Novalt Keyboard Preset");
    const QString filter = tr("Files (*.kwp)");
    // A prompt answers in place of the dialog, and its text is returned as it is, not made
    // absolute.
    if (fileNamePrompt)
        return fileNamePrompt(kind, title, filter);
    // The dialogs start in the working directory, unless the user cannot write there (an
    // installed Keyweave runs in the read-only folder of its plugins): then in the home folder.
    const QFileInfo workingDirectory(QDir::currentPath());
    // An empty start folder makes QFileDialog open in the working directory.
    const QString start = workingDirectory.isWritable() ? QString() : QDir::homePath();
    // What the static dialogs do, but Qt's own dialog gives back a typed name that begins with ':'
    // as it was typed, and only the dialog knows the folder that name belongs to.
    QFileDialog dialog(nullptr, title, start, filter);
    dialog.setAcceptMode(kind == FileDialogKind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Open accepts only an existing file, while Save accepts any name, so a new file can be
    // created.
    dialog.setFileMode(kind == FileDialogKind::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Cancelling, or accepting with nothing selected, gives the empty text that callers take as
    // cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    // The first selected name is made absolute against the folder the dialog was showing.
    return OutsidePath::absolute(dialog.selectedFiles().constFirst(), dialog.directory().absolutePath());
}

QWidget* CPreset::messageParent() const
{
    // qobject_cast gives null when the parent is not a widget, and the boxes then open without an
    // owner window.
    return qobject_cast<QWidget*>(parent());
}

void CPreset::showError(const PresetFile::Error& error, bool chosenByUser) const
{
    using Kind = PresetFile::Error::Kind;
    const QString file = QDir::toNativeSeparators(error.fileName);
    switch (error.kind) {
    case Kind::CannotOpen:
        // Only a file that was not chosen by the user stays out of a box; a user's choice falls
        // through to the box below.
        if (!chosenByUser) {
            // No box: a start-up preset that has gone away lets the program start quietly.
            qWarning().noquote() << "Cannot read preset file" << file << ":" << error.reason;
            break;
        }
        Q_FALLTHROUGH();
    case Kind::NotAFile:
    case Kind::TooLarge:
        QMessageBox::critical(messageParent(), tr("Read error"),
                              tr("Error during reading preset file %1\n%2").arg(file, error.reason), QMessageBox::Ok);
        break;
    case Kind::WrongLineCount:
        QMessageBox::critical(
            messageParent(), tr("Read error"),
            tr("Error during reading preset file %1\nLinecount of file incorrect: %2").arg(file).arg(error.lineCount),
            QMessageBox::Ok);
        break;
    // The box shows the failing line's number and the reason the reader gave.
    case Kind::BadLine:
        QMessageBox::critical(
            messageParent(), tr("Read error"),
            tr("Error during reading preset file %1\nLine %2: %3").arg(file).arg(error.line).arg(error.reason),
            QMessageBox::Ok);
        break;
    case Kind::CannotWrite:
        QMessageBox::critical(messageParent(), tr("Write error"),
                              tr("Error during writing preset file %1\n%2").arg(file, error.reason), QMessageBox::Ok);
        break;
    }
}
