// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/session/commandline.h"

#include "config-keyweave.h"
#include "core/session/outsidepath.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace CommandLine {

namespace {

// The one key of the wire form: encode() writes the preset path under it only when there is one,
// so a plain Run travels as "{}", and decode() reads it back from here.
const QString kOpenKey = QStringLiteral("open");

// Matched exactly, so "-help" or "--help=x" is not help; either one falls through to the second
// pass of parse() and is refused there as an unknown option.
bool isHelp(const QString& argument)
{
    return argument == QLatin1String("--help") || argument == QLatin1String("-h") || argument == QLatin1String("-?");
}

bool isVersion(const QString& argument)
{
    return argument == QLatin1String("--version") || argument == QLatin1String("-v");
}

// The options that QApplication and its platform plugin take out of the arguments for themselves
// (Qt 5: QCoreApplication, QGuiApplication, QApplication, the X11 plugin), written without their
// leading dash; Qt takes "--name" for "-name" too. Known here so that an option nobody knows is
// refused before Qt contacts a display, and so that the value of one of them is not taken for a
// file name.
const char* const kQtOptionsWithValue[] = {"platform",
                                           "platformpluginpath",
                                           "platformtheme",
                                           "plugin",
                                           "qwindowgeometry",
                                           "geometry",
                                           "qwindowtitle",
                                           "title",
                                           "qwindowicon",
                                           "icon",
                                           "session",
                                           "style",
                                           "stylesheet",
                                           "display",
                                           "name",
                                           "visual",
                                           "qmljsdebugger"};
// Options Qt takes without a value; the next list's entries carry their value joined in the same
// argument, so they are passed over as flags too.
const char* const kQtFlags[] = {"reverse", "testability", "widgetcount", "qdevel", "qdebug", "nograb", "dograb"};
const char* const kQtOptionsWithJoinedValue[] = {"style=", "stylesheet=", "qmljsdebugger="};

enum class QtOption
{
    None,
    Flag,
    WithValue
};

// Strips one leading dash, or two, before looking the name up: "--display" and "-display" both
// give "display", WithValue. A lone "-" or "--" leaves an empty name that matches nothing and
// gives None.
QtOption qtOption(const QString& argument)
{
    if (!argument.startsWith(QLatin1Char('-')))
        return QtOption::None;
    const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    for (const char* option : kQtOptionsWithValue) {
        if (name == QLatin1String(option))
            return QtOption::WithValue;
    }
    for (const char* option : kQtFlags) {
        if (name == QLatin1String(option))
            return QtOption::Flag;
    }
    for (const char* option : kQtOptionsWithJoinedValue) {
        // A prefix match, for the joined forms: "-style=fusion" gives the name "style=fusion",
        // which begins with "style=" and so is a Flag with nothing after it to skip.
        if (name.startsWith(QLatin1String(option)))
            return QtOption::Flag;
    }
    return QtOption::None;
}

} // namespace

// Two passes: help and version are looked for first, so that either one wins even when the
// arguments beside it would be refused. For ["kw", "-x", "-h"] the result is ShowHelp, not the
// unknown option "-x".
Expected<Request> parse(const QStringList& arguments, const QString& workingDirectory)
{
    const QStringList given(arguments.mid(1));
    const int endOfOptions = given.indexOf(QStringLiteral("--"));
    // Only what comes before the first "--" may be help or version; after it, "-h" is a file name.
    const QStringList options = endOfOptions < 0 ? given : QStringList(given.mid(0, endOfOptions));
    for (const QString& argument : options) {
        Request request;
        if (isHelp(argument)) {
            request.action = Request::Action::ShowHelp;
            return request;
        }
        if (isVersion(argument)) {
            request.action = Request::Action::ShowVersion;
            return request;
        }
    }

    QStringList files;
    bool optionsEnded = false;
    // Everything after "--" is taken as a file, whatever it begins with; before it, Qt's options
    // are passed over and any other dashed word is refused.
    for (int i = 0; i < given.size(); ++i) {
        const QString& argument = given.at(i);
        if (!optionsEnded) {
            if (argument == QLatin1String("--")) {
                optionsEnded = true;
                continue;
            }
            const QtOption option = qtOption(argument);
            if (option != QtOption::None) {
                // Skips the option's value as well, so that "-display :0" does not count ":0" as a
                // preset file. When the option is the last argument, i passes the end and the loop
                // stops.
                if (option == QtOption::WithValue)
                    ++i;
                continue;
            }
            // A lone "-" is a file name, as in most programs that take files.
            if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1)
                return unexpected(QStringLiteral("unknown option '%1'").arg(argument));
        }
        files.append(argument);
    }
    // Counted after all arguments are read: "a.kwp b.kwp" fails with "not 2".
    if (files.size() > 1)
        return unexpected(QStringLiteral("one preset file at a time, not %1").arg(files.size()));

    Request request;
    // Without a file the request stays a plain Run with an empty presetFile, which the running
    // program takes as "show the window".
    if (!files.isEmpty())
        request.presetFile = OutsidePath::absolute(files.first(), workingDirectory);
    return request;
}

// %1 is the name the program was started under, %2 and %3 its application name and version from
// the build configuration.
QString helpText(const QString& programName)
{
    return QStringLiteral("Usage: %1 [options] [preset.kwp]\n"
                          "%2 %3: the broadcast console as a programmable keyboard for playout software.\n"
                          "\n"
                          "Runs in the system tray, or in a window where the desktop has no tray. One Keyweave\n"
                          "runs per user session: started again, it hands its request to the running one (show\n"
                          "the window, or open the preset file) and ends.\n"
                          "\n"
                          "Options:\n"
                          "  -h, --help     Show this help and end.\n"
                          "  -v, --version  Show the version and end.\n"
                          "  Qt's own options (-platform, -display, -style, -session, ...) are taken by Qt.\n"
                          "\n"
                          "Arguments:\n"
                          "  preset.kwp     Preset file to open, as File > Open does; unsaved changes are\n"
                          "                 asked about first.\n")
        .arg(programName, QString::fromLatin1(kKeyweaveApplicationName), QString::fromLatin1(kKeyweaveVersion));
}

QString versionText()
{
    return QString::fromLatin1(kKeyweaveApplicationName) + QLatin1Char(' ') + QString::fromLatin1(kKeyweaveVersion) +
           QLatin1Char('\n');
}

// Compact JSON puts the whole object on one line, with no line break inside it, as the channel's
// one-line form needs.
QByteArray encode(const Request& request)
{
    QJsonObject object;
    if (!request.presetFile.isEmpty())
        object.insert(kOpenKey, request.presetFile);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

Request decode(const QByteArray& line)
{
    Request request;
    // trimmed() removes the line end and any surrounding whitespace. Text that is not JSON gives a
    // null document with an empty object, so the path read is empty and the request stays Run.
    const QJsonDocument document = QJsonDocument::fromJson(line.trimmed());
    const QString file = document.object().value(kOpenKey).toString();
    // Only an absolute path means the same file to both programs; and a request names a file of
    // the file system, never one of the program's own resources.
    if (OutsidePath::isAbsolute(file))
        request.presetFile = OutsidePath::absolute(file);
    return request;
}

} // namespace CommandLine
