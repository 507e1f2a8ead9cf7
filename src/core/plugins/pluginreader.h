// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/plugins/pluginfile.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

// Reading and checking playout plugin files, and the queries on an accepted one. Nothing here
// shows anything: a file that does not parse or breaks a plugin rule comes back with the text
// that tells the user why, and the caller decides how to show it. The queries only read a file
// that was loaded and validated; the editor and quick learn call them on the current plugin.
namespace PluginReader {

// What reading one plugin file gave.
struct LoadResult
{
    enum class Status
    {
        Loaded,     // `pluginFile.document` holds the parsed file
        Unreadable, // the file could not be opened: logged for debugging, nothing for the user
        Unparsable  // too large, not well-formed, or beyond what a plugin needs: `message` says why
    };

    Status status = Status::Unreadable;
    PluginFile pluginFile; // `file` is always set; `document` stays empty unless Loaded
    // When Unparsable: "Error: Parse error at line N, column M: <reason>", or for a file larger than
    // kMaxFileBytes, which is not read at all, "Error: File too large: ...". Else empty.
    QString message;

    bool isLoaded() const { return status == Status::Loaded; }
};

// A plugin file that a scan left out, and the text that tells the user why.
struct Problem
{
    QFileInfo file;
    QString message;
};

struct ScanResult
{
    QList<PluginFile> pluginFiles; // the valid files, in scan order
    // The files that did not parse or broke a rule, in scan order. Files that could not be opened
    // are only logged, so they are in neither list.
    QList<Problem> problems;
};

// Plugin files are read whole into memory; a larger one is refused unread.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

// Opens `file` and parses it, without namespace processing and without reading anything but the
// file itself.
LoadResult loadPluginFile(const QFileInfo& file);
// Parses the contents of a plugin file as loadPluginFile() does once it has read them; `file` is
// only carried into the result. The document is refused, before it is built, when it declares
// entities or attribute lists, or when it holds more nodes (attributes included), or deeper nested
// elements, or more attributes on one element than any plugin needs: then nothing of it grows
// beyond the size of the text itself. It is refused too when its nodes are so many for the file's
// size that it would take more than 64 times that size in memory, so that no file costs more.
LoadResult parsePluginData(const QByteArray& data, const QFileInfo& file = QFileInfo());

// Checks a loaded document against the plugin rules in their fixed order and returns the message
// of the first broken rule; the empty text when the file is valid.
QString validatePluginFile(const PluginFile& pluginFile);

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

QString pluginName(const PluginFile& pluginFile);
QString pluginVendor(const PluginFile& pluginFile);
QString pluginVersion(const PluginFile& pluginFile);
// The <nfunctions> text as written.
QString pluginFunctionCount(const PluginFile& pluginFile);
// The descriptions of the functions in file order (empty text for a function without one).
QStringList functionDescriptions(const PluginFile& pluginFile);
// Fills `function` from the first function, in file order, whose description is exactly
// `description`; false, with `function` untouched, when there is none.
bool findFunction(const PluginFile& pluginFile, const QString& description, PluginFunction& function);

} // namespace PluginReader
