#include "app/application.h"
#include "app/mainwindow.h"
#include "platform/terminationsignals.h"
#include "widgets/keyweaveresources.h"

#include <QApplication>
#include <QFont>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Application::setIdentity();
    keyweaveInitResources();
#ifndef Q_OS_WIN
    // The windows are laid out at fixed positions for 8-point dialog text; the usual Linux
    // default of 9 or 10 points cuts texts off.
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);
#endif
    int result = 0;
    {
        // Lives in the tray: the window is built but not shown.
        MainWindow window;
        QObject::connect(&window, &MainWindow::applicationEnding, &app, &QCoreApplication::quit);
        // Logout and Ctrl+C end the loop too, so that the window is destroyed and lets go of
        // the keys it holds down. No close event comes then, which is where Exit writes the
        // settings, so they are written on the way out.
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &window, &MainWindow::writeApplicationSettings);
        quitOnTerminationSignals(&app);
        result = app.exec();
    }
    return result;
}
