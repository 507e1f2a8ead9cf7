#pragma once

#include <QObject>
#include <QString>

#include <functional>

class CDatabase;

// Reads and writes preset files (*.kwp): the whole mapping of the 27 database entries as 27 text
// lines of 11 comma-separated fields, in the local 8-bit encoding:
//
//     index,pressedKey1,pressedKey2,pressedKey3,pressedOrder,pressedDescription,
//           releasedKey1,releasedKey2,releasedKey3,releasedOrder,releasedDescription
//
// Keys are key table indexes. In descriptions a backslash is written "\\", a comma "\," and a
// line break "\n" or "\r", so that any text survives a round trip; a description without those
// characters is written as it stands, and any other backslash sequence reads as it stands.
// A file is applied only when all of its lines are good, and it is replaced only once the new
// contents are completely written.
//
// Also offers the Open, Save and Save As dialogs, remembers the current preset file and announces
// it for the window title, and carries the three preset settings.
class CPreset : public QObject
{
    Q_OBJECT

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

    // Replaces the file dialogs (tests answer them with this); an empty prompt restores them.
    void setFileNamePrompt(FileNamePrompt prompt);

public slots:
    // Asks for a file and reads it; the mapping is then unmodified if it was read, modified if not.
    void openPresetDialog();
    // Asks for a file name, makes it current and saves; false when cancelled or the save failed
    // (the current file then stays what it was).
    bool saveasPresetDialog();
    // Saves to the current file, asking for a name first when there is none; false when cancelled
    // or the save failed.
    bool savePresetDialog();
    // Reads `filename` into the database. True when all 27 lines were good and applied; otherwise
    // the database is untouched (an error box says why, unless the file could not be opened).
    bool openPreset(const QString& filename);
    // Writes the database to `filename`. True when written; on failure an error box says so and the
    // previous file, the title and the modified flag stay as they were.
    bool savePreset(const QString& filename);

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
    QString askFileName(FileDialogKind kind) const;
    QWidget* messageParent() const;

    QString presetFileName;
    CDatabase* database;
    bool loadAtStartup = false;
    QString startupPresetName;
    QString presetDirectory;
    FileNamePrompt fileNamePrompt;
};
