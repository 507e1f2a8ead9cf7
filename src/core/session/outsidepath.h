// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// File names that reach the program from outside: its command line, the session channel, file
// dialogs, the settings. Such a name always means a file of the file system. Qt reads a name that
// begins with ':' as one of the program's own embedded resources, and counts it absolute, so these
// names never go through QDir or QFileInfo before they have been made absolute here.
namespace OutsidePath {

// `name` as a clean absolute file-system path. A relative name (":show.kwp" is one) is taken from
// `directory`, or from the working directory when `directory` is empty; ".." never climbs above
// the root. Empty for an empty name.
QString absolute(const QString& name, const QString& directory = QString());

// True for an absolute file-system path; never for a resource path, nor for a name that holds a
// NUL character (which the system would cut short, naming another file).
bool isAbsolute(const QString& path);

} // namespace OutsidePath
