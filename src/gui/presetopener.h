// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class CDatabase;
class CPreset;
class MappingInUse;
class QWidget;

// Opens the preset files asked for from outside (a second start, a file manager) as Open does,
// after asking about unsaved changes as Exit does. A file asked for while the mapping is in use
// waits until it is free, in the order asked.
class PresetOpener final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PresetOpener)

public:
    // `window` parents the boxes and this object; the others stay the caller's.
    PresetOpener(QWidget* window, CDatabase* database, CPreset* preset, MappingInUse* mappingInUse);

    void open(const QString& filename);
    // Asks, when the mapping has unsaved changes, whether to save them first (a box titled
    // `title`); true when the caller may go on: nothing to save, No, or Yes and saved.
    bool changesSettled(const QString& title);
    // The run ends: files still waiting are not opened.
    void stop();

signals:
    // Sent first for every file: the user asked for it and should see what becomes of it.
    void showWindowRequested();
    // The user chose the mapping of a file that was read.
    void mappingChosen();

private:
    void openWaitingFiles();

    QWidget* m_window;
    CDatabase* m_database;
    CPreset* m_preset;
    MappingInUse* m_mappingInUse;
    QStringList m_waiting;
    bool m_stopped = false;
};
