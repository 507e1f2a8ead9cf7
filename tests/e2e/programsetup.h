// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// What the built program is started with in an end-to-end test.

// An X session's environment below the test's `home`: its own settings, data, cache and runtime
// folders (the runtime folder is created, private), no session bus, no uinput, and the simulated
// console of `consoleDir` preloaded.
QProcessEnvironment programEnvironment(const QString& home, const QString& consoleDir);

// Writes a preset file of all 27 controls to `path`: the preset lines given (each starting with
// its control's index), every other control unmapped. False when the file cannot be written.
bool writePresetFile(const QString& path, const QStringList& lines);

// Ends `process` if it runs: asked to terminate, killed when it has not ended after `waitMs`.
void endProcess(QProcess& process, int waitMs);
