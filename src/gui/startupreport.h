// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/cpreset.h"

#include <QObject>

#include <optional>

class CKaldenoPlugin;
class MappingInUse;
class RunEnd;
class StatusReporter;
class kaldenocommunication;

// What went wrong while the program started (invalid plugin files, the start-up preset, Auto
// Connect without a console), kept until the event loop runs and shown then. Nothing at start
// waits for a click: a studio PC that starts unattended types with whatever mapping could be read,
// and while the boxes wait for their OK the console types, the tray answers and requests from
// outside are taken.
class StartUpReport final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StartUpReport)

public:
    // The objects stay the caller's and outlive this one.
    StartUpReport(CPreset* preset, CKaldenoPlugin* plugin, kaldenocommunication* console, MappingInUse* mappingInUse,
                  RunEnd* runEnd, StatusReporter* status, QObject* parent);

    // Reads the start-up preset, without a box, when the settings ask for one.
    void readStartupPreset();
    void autoConnectFailed() { m_autoConnectFailed = true; }

public slots:
    // The boxes, one after the other; each runs the event loop, and Exit or a termination signal
    // may end the run meanwhile. Shown once.
    void show();

private:
    CPreset* m_preset;
    CKaldenoPlugin* m_plugin;
    kaldenocommunication* m_console;
    MappingInUse* m_mappingInUse;
    RunEnd* m_runEnd;
    StatusReporter* m_status;
    std::optional<CPreset::QuietRead> m_startupPresetRead;
    bool m_autoConnectFailed = false;
};
