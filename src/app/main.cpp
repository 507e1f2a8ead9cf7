// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/session/commandline.h"
#include "core/session/sessionchannel.h"
#include "core/session/singleinstance.h"
#include "core/session/startenvironment.h"
#include "gui/application.h"
#include "gui/mainwindow.h"
#include "gui/translations.h"
#include "gui/widgets/keyweaveresources.h"
#include "platform/sessionfactory.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QProcessEnvironment>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// The program's run, from taking the session's instance to the end of the event loop; everything
// of the program's own is made and let go in here.
int run(QApplication& app, const CommandLine::Request& request, const QString& programName,
        std::unique_ptr<SessionChannel> channel)
{
    // One Keyweave per session: a second one would open the same console and type every key twice.
    const QString folder = channel->folder();
    SingleInstance instance(std::move(channel), folder);
    const Expected<SingleInstance::Started> started = instance.start(CommandLine::encode(request));
    if (!started) {
        print(stderr, QStringLiteral("%1: %2\n").arg(programName, started.error()));
        return 1;
    }
    switch (started->outcome) {
    case SingleInstance::Outcome::HandedOver:
        return 0;
    case SingleInstance::Outcome::RunsAlone:
        print(stderr, QStringLiteral("%1: %2\n").arg(programName, started->warning));
        break;
    case SingleInstance::Outcome::Primary:
        break;
    }

    // Logout and Ctrl+C end the loop, so that the settings are written and the keys the program
    // holds down are let go; from the start, since start-up boxes already run the loop.
    quitOnTerminationRequests(&app);

    // Lives in the tray, its form not yet built, unless there is no tray. Whatever went wrong
    // while it was built is shown from the event loop, with everything below in place.
    MainWindow window;
    QObject::connect(&window, &MainWindow::applicationEnding, &app, &QCoreApplication::quit);
    auto carryOut = [&window](const CommandLine::Request& asked) {
        if (asked.presetFile.isEmpty())
            window.showWindow();
        else
            window.openPresetFile(asked.presetFile);
    };
    QObject::connect(&instance, &SingleInstance::requestReceived, &window,
                     [carryOut](const QByteArray& line) { carryOut(CommandLine::decode(line)); });
    // From the event loop, so that a question about unsaved changes has a running program behind it.
    if (!request.presetFile.isEmpty())
        QTimer::singleShot(0, &window, [carryOut, request]() { carryOut(request); });
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    // --help, --version and a mistyped option are answered before Qt looks for a display: they
    // work over SSH and in scripts.
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    const QString programName = QFileInfo(rawArguments.value(0, QStringLiteral("keyweave"))).fileName();
    const Expected<CommandLine::Request> early = CommandLine::parse(rawArguments, QDir::currentPath());
    if (!early) {
        print(stderr, QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(programName, early.error()));
        return 2;
    }
    if (early->action == CommandLine::Request::Action::ShowHelp) {
        print(stdout, CommandLine::helpText(programName));
        return 0;
    }
    if (early->action == CommandLine::Request::Action::ShowVersion) {
        print(stdout, CommandLine::versionText());
        return 0;
    }
    // Without a display Qt would abort with a message that names neither the cause nor a cure.
    const Expected<void> display =
        StartEnvironment::checkDisplay(rawArguments, QProcessEnvironment::systemEnvironment());
    if (!display) {
        print(stderr, QStringLiteral("%1: %2").arg(programName, display.error()));
        return 1;
    }
    std::unique_ptr<SessionChannel> channel = createSessionChannel();
    StartEnvironment::provideRuntimeFolder(*channel);
    // Nothing of the program draws with OpenGL. Without this, Qt's X11 platform loads the GL
    // driver (Mesa, and LLVM for its software renderer) when the first window is made, the main
    // window's first show: some 150 ms in one block, during which no console key is typed.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");

    // The windows are laid out in fixed pixels: on a high-density screen they are scaled as a
    // whole, and their pictures are drawn from the "@2x" files beside the plain ones. Both must be
    // set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    Application::setIdentity();
    // Read again without the options Qt has taken for itself (-platform, -display, -session, ...).
    const Expected<CommandLine::Request> request =
        CommandLine::parse(QCoreApplication::arguments(), QDir::currentPath());
    if (!request) {
        print(stderr, QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(programName, request.error()));
        return 2;
    }

    keyweaveInitResources();
    Translations::install();
#ifndef Q_OS_WIN
    // The windows are laid out at fixed positions for 8-point dialog text; the usual Linux
    // default of 9 or 10 points cuts texts off.
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);
#endif
    const int result = run(app, *request, programName, std::move(channel));

#if !defined(Q_OS_WIN) && !defined(KEYWEAVE_FULL_TEARDOWN)
    // Everything the program must do at its end is done: settings written, keys let go, the
    // console's LEDs off and its device closed, the instance lock and socket removed. What the
    // application object's teardown would add is freeing memory the system takes back anyway, and
    // Qt's font database, which when no text was ever laid out (a run spent in the tray) first
    // loads fontconfig's whole configuration only to free it: as much processor time as the start.
    std::fflush(nullptr);
    std::_Exit(result);
#else
    return result;
#endif
}
