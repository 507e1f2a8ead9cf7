// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/startupreport.h"

#include "core/console/kaldenocommunication.h"
#include "gui/ckaldenoplugin.h"
#include "gui/mappinginuse.h"
#include "gui/runend.h"
#include "gui/statusreporter.h"

// Only keeps the pointers; the start-up preset is read later, by readStartupPreset().
StartUpReport::StartUpReport(CPreset* preset, CKaldenoPlugin* plugin, kaldenocommunication* console,
                             MappingInUse* mappingInUse, RunEnd* runEnd, StatusReporter* status, QObject* parent)
    : QObject(parent)
    , m_preset(preset)
    , m_plugin(plugin)
    , m_console(console)
    , m_mappingInUse(mappingInUse)
    , m_runEnd(runEnd)
    , m_status(status)
{}

void StartUpReport::readStartupPreset()
{
    // With Load Preset at Startup off, or no start-up preset named, nothing is read, and show()
    // then shows nothing about the preset.
    if (m_preset->LoadPresetAtStartup() && !m_preset->StartupPreset().isEmpty())
        m_startupPresetRead = m_preset->openPresetQuietly(m_preset->StartupPreset());
}

void StartUpReport::show()
{
    const MappingInUse::Scope scope(m_mappingInUse);
    // The optional holds a result only if a read was tried; a result that tests false is a failed
    // read and goes to the status line and tray with its error's message.
    if (m_startupPresetRead && !*m_startupPresetRead)
        m_status->reportProblem(tr("Start-up preset not loaded. %1").arg(m_startupPresetRead->error().message()));
    CKaldenoPlugin::showPluginErrors(m_plugin->scanProblems());
    // The plugin boxes run the event loop, so Exit may have ended the run meanwhile; the boxes
    // after them are then left out.
    if (m_runEnd->ended())
        return;
    if (m_startupPresetRead)
        m_preset->showReadBoxes(m_preset->StartupPreset(), *m_startupPresetRead);
    // Cleared so that a second call shows the preset's boxes no more.
    m_startupPresetRead.reset();
    if (m_runEnd->ended())
        return;
    // The console may have come while an earlier box waited.
    if (m_autoConnectFailed && !m_console->isOpen())
        m_status->showCommunicationError();
    // Cleared so that a later call does not show the communication error again.
    m_autoConnectFailed = false;
}
