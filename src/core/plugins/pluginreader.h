// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/expected.h"
#include "core/plugins/pluginfile.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QStringList>

// Reading and checking one playout plugin file, and the queries on an accepted one. Nothing here
// shows anything: a file that does not parse or breaks a plugin rule comes back as an error with
// the text that tells the user why, and the caller decides how to show it. The queries only read a file
// that was loaded and validated; the editor and quick learn call them on the current plugin.
// Reading a folder of them is pluginscan.h's; the XML beneath is xmlloader.h's.
namespace PluginReader {

// Why a plugin file was not loaded.
struct LoadError
{
    enum class Kind
    {
        Unreadable, // the file could not be opened: logged for debugging, nothing for the user
        Unparsable  // too large, not well-formed, or beyond what a plugin needs: `message` says why
    };

    Kind kind = Kind::Unreadable;
    // When Unparsable: "Error: Parse error at line N, column M: <reason>", or for a file larger than
    // kMaxFileBytes, which is not read at all, "Error: File too large: ...". Else empty.
    QString message;
};

// Plugin files are read whole into memory; a larger one is refused unread.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

// Opens `file` and parses it, without namespace processing and without reading anything but the
// file itself: the file with its parsed document, or why there is none.
Expected<PluginFile, LoadError> loadPluginFile(const QFileInfo& file);
// Parses the contents of a plugin file as loadPluginFile() does once it has read them; `file` is
// only carried into the plugin file given back. The document is refused, before it is built, when it declares
// entities or attribute lists, or when it holds more nodes (attributes included), or deeper nested
// elements, or more attributes on one element than any plugin needs: then nothing of it grows
// beyond the size of the text itself. It is refused too when its nodes are so many for the file's
// size that it would take more than 64 times that size in memory, so that no file costs more.
Expected<PluginFile, LoadError> parsePluginData(const QByteArray& data, const QFileInfo& file = QFileInfo());

// Checks a loaded document against the plugin rules in their fixed order; fails with the message of
// the first broken rule.
Expected<void> validatePluginFile(const PluginFile& pluginFile);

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
