// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/mapping/presetfile.h"

#include <QObject>
#include <QString>

#include <functional>

class CDatabase;
class QWidget;

#include <QList>

// The preset manager: reads and writes the whole mapping as preset files (*.kwp, see
// presetfile.h) and shows what went wrong in a box over the main window. A file is applied only
// when all of its lines are good, and it is replaced only once the new contents are completely
// written.
//
// Also offers the Open, Save and Save As dialogs, remembers the current preset file and announces
// it for the window title, and carries the three preset settings.
class CPreset final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CPreset)

public:
    enum class FileDialogKind
    {
        Open,
        Save
    };
    // Asks the user for a file name and returns it, or the empty text when cancelled.
    using FileNamePrompt = std::function<QString(FileDialogKind kind, const QString& title, const QString& filter)>;

    // `parent` is the main window: message boxes are shown over it. `database` is not owned.
    CPreset(QObject* parent, CDatabase* database);

    // The current preset file: the last one read successfully or saved through a dialog.
    QString fileName() const;
    // Leaves no current file: the next Save asks for a name. For a mapping that no longer is the
    // file's (Reset), which Save must not write over the file.
    void forgetFile();

    // Replaces the file dialogs (tests answer them with this); an empty prompt restores them.
    void setFileNamePrompt(FileNamePrompt prompt);

    // What reading a preset found, for a caller that tells the user later: the start-up preset
    // is read before the program runs, and its boxes must not keep the console waiting.
    // Once read: the lines read with characters that are not text in the local encoding (see
    // openPreset()). The error's message() words it for the status line and the tray.
    using QuietRead = Expected<QList<int>, PresetFile::Error>;
    // Reads `filename` as openPreset() does, boxes aside: nothing is shown.
    QuietRead openPresetQuietly(const QString& filename);
    // The boxes openPreset() would have shown for `outcome`.
    void showReadBoxes(const QString& filename, const QuietRead& outcome) const;
    // The mapping and the current file, to come back to after presets chosen automatically.
    struct Snapshot
    {
        PresetFile::Entries entries;
        QString fileName;
    };
    Snapshot snapshot() const;
    // Puts the mapping and the current file of `saved` back, announcing the file (when there is
    // one) as a read does; the modified flag is left to the caller.
    void restore(const Snapshot& saved);

public slots:
    // Asks for a file and reads it; the mapping is then unmodified if it was read. A file that was
    // refused leaves the mapping and its modified flag as they were.
    void openPresetDialog();
    // Asks for a file name, makes it current and saves; false when cancelled or the save failed
    // (the current file then stays what it was).
    bool saveasPresetDialog();
    // Saves to the current file, asking for a name first when there is none; false when cancelled
    // or the save failed.
    bool savePresetDialog();
    // Reads `filename` into the database. True when all 27 lines were good and applied; otherwise
    // the database is untouched and an error box says why, except when the file could not be
    // opened: then only the log says so, which lets a start-up preset that has gone away pass
    // quietly. Bytes that are not text in the local encoding are read as U+FFFD, and a box says
    // so, since a save would then write other bytes.
    bool openPreset(const QString& filename);
    // Reads a file the user chose (Open, a file manager, a second start): openPreset(), and the
    // user is told also why the file could not be opened. Once read, the mapping is the file's and
    // nothing is left to save; a refused file changes nothing, the modified flag included.
    bool openChosenPreset(const QString& filename);
    // Writes the database to `filename`. True when written; on failure an error box says so and the
    // previous file, the title and the modified flag stay as they were. When some description
    // cannot be stored exactly (see presetfile.h), the file is written and a box names the entries.
    bool savePreset(const QString& filename);

    // The start-up preset and the preset folder are file-system paths, kept absolute: a relative
    // one is taken from the working directory.
    bool LoadPresetAtStartup() const;
    void setLoadPresetAtStartup(bool loadpreset);
    QString StartupPreset() const;
    void setStartupPreset(const QString& preset);
    QString PresetDir() const;
    void setPresetDir(const QString& dir);

signals:
    // A preset file has just been read or written; `filename` is its full path.
    void sendFileName(const QString& filename);

private:
    // openPreset() for a file the user chose, who is then told also why it could not be opened.
    bool readPreset(const QString& filename, bool chosenByUser);
    QString askFileName(FileDialogKind kind) const;
    QWidget* messageParent() const;
    void showError(const PresetFile::Error& error, bool chosenByUser = true) const;

    QString presetFileName;
    CDatabase* database;
    bool loadAtStartup = false;
    QString startupPresetName;
    QString presetDirectory;
    FileNamePrompt fileNamePrompt;
};
