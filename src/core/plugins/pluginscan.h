// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/plugins/pluginfile.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

// Finding the playout plugin files: the folders they are read from, and the scan that loads and
// checks every file of them (each as pluginreader.h reads one) into the valid plugins and the
// problems of the others.
namespace PluginReader {

// A plugin file that a scan left out, and the text that tells the user why.
struct Problem
{
    QFileInfo file;
    QString message;
};

// What a scan found. Files it left out are no failure of the scan: it gives what it found and the
// problems of the others, for the caller to tell.
struct ScanResult
{
    QList<PluginFile> pluginFiles; // the valid files, in scan order
    // The files that did not parse or broke a rule, in scan order. Files that could not be opened
    // are only logged, so they are in neither list.
    QList<Problem> problems;
};

// Loads and validates every *.xml file of `directory` (plain files only, hidden ones skipped), in
// name order ignoring case. A directory that does not exist gives an empty result; one that is a
// file or cannot be read gives it too, with a warning in the log.
ScanResult scanPluginDirectory(const QDir& directory);

// The folders the program reads plugin files from, first to last: "plugins" under the working
// directory, then keyweave/plugins under the user's data folder ($XDG_DATA_HOME, by default
// ~/.local/share) and under each system data folder ($XDG_DATA_DIRS, by default /usr/local/share and
// /usr/share), where an installed Keyweave keeps its plugins.
QStringList pluginSearchPath();

// Scans the folders as if they were one: all their *.xml files in name order ignoring case, where
// a file name found in an earlier folder hides the files of that name in later ones, so that a
// plugin of one's own replaces a shipped one of the same name (even when it turns out invalid).
// Folders that do not exist are passed over.
ScanResult scanPluginDirectories(const QStringList& directories);

} // namespace PluginReader
