// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/presetopener.h"

#include "core/mapping/cdatabase.h"
#include "gui/cpreset.h"
#include "gui/mappinginuse.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

PresetOpener::PresetOpener(QWidget* window, CDatabase* database, CPreset* preset, MappingInUse* mappingInUse)
    : QObject(window)
    , m_window(window)
    , m_database(database)
    , m_preset(preset)
    , m_mappingInUse(mappingInUse)
{
    // Files queued while the mapping was in use are tried again once its last user has gone.
    connect(m_mappingInUse, &MappingInUse::released, this, &PresetOpener::openWaitingFiles);
}

void PresetOpener::open(const QString& filename)
{
    // Sent even when the file must wait, so the user sees the window at once.
    emit showWindowRequested();
    if (m_mappingInUse->inUse()) {
        m_waiting << filename;
        return;
    }
    // Held through the error box and the save question, which run the event loop, so an open
    // arriving meanwhile queues instead of nesting.
    const MappingInUse::Scope scope(m_mappingInUse);
    if (!QFileInfo(filename).isReadable()) {
        QMessageBox::critical(m_window, tr("Read error"),
                              tr("Cannot open preset file\n%1").arg(QDir::toNativeSeparators(filename)));
        return;
    }
    // mappingChosen follows only settled changes and a successful read; Cancel or a failed save
    // keeps the current mapping.
    if (changesSettled(tr("Open")) && m_preset->openChosenPreset(filename))
        emit mappingChosen();
}

bool PresetOpener::changesSettled(const QString& title)
{
    if (!m_database->isModified())
        return true;
    const auto answer =
        QMessageBox::question(m_window, title, tr("Do you want to save your changes?\n"),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton);
    // Going on after a cancelled or failed save would lose the changes.
    if (answer == QMessageBox::Yes)
        return m_preset->savePresetDialog();
    return answer == QMessageBox::No;
}

void PresetOpener::stop()
{
    m_stopped = true;
    m_waiting.clear();
}

void PresetOpener::openWaitingFiles()
{
    // Stops as soon as something holds the mapping again or stop() ran; the rest wait for the next
    // release.
    while (!m_waiting.isEmpty() && !m_mappingInUse->inUse() && !m_stopped)
        open(m_waiting.takeFirst());
}
