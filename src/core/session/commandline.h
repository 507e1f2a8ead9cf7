// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/expected.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What one start of the program is asked to do, read from its arguments. A start that finds
// Keyweave already running hands this request over instead of running a second console link,
// so the request also has a wire form. Nothing here needs a display: --help and --version are
// answered before any window system is contacted.
namespace CommandLine {

struct Request
{
    enum class Action
    {
        Run,         // run, or hand over to the running program: show the window, open `presetFile`
        ShowHelp,    // print helpText() and end
        ShowVersion, // print versionText() and end
    };

    Action action = Action::Run;
    // The preset to open, as an absolute path; empty for a plain start.
    QString presetFile;
};

// `arguments` as the program got them, its own name first; fails, saying why, when they make no
// sense (the caller prints that and the usage line, and ends with status 2). Paths are made absolute against
// `workingDirectory`, because the running program that may open them has a working directory of
// its own; a name is always a file's, even one that begins with ':'. --help and --version win over
// everything else. Qt's own options (-platform, -display, -session, ...) are passed over with
// their values, so that the raw arguments can be judged whole, unknown options included, before
// Qt has taken its own out and contacted a display.
Expected<Request> parse(const QStringList& arguments, const QString& workingDirectory);

QString helpText(const QString& programName);
QString versionText();

// The request as one line of text for the running program, and back. A line that cannot be read,
// or whose file is not an absolute file-system path, gives a plain Run request: the running
// program then only shows its window.
QByteArray encode(const Request& request);
Request decode(const QByteArray& line);

} // namespace CommandLine
