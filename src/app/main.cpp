#include "app/mainwindow.h"
#include "widgets/keyweaveresources.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    keyweaveInitResources();
    int result = 0;
    {
        // Lives in the tray: the window is built but not shown.
        MainWindow window;
        QObject::connect(&window, &MainWindow::applicationEnding, &app, &QCoreApplication::quit);
        result = app.exec();
    }
    return result;
}
