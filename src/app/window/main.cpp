#include "app/window/application.h"
#include "app/window/mainwindow.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Corvella::InitApplication();
    Corvella::MainWindow window;
    window.show();
    // Corvella FILE opens that file, Corvella FOLDER browses there.
    if (const QStringList arguments = app.arguments(); arguments.size() > 1)
        window.openOnStart(arguments.at(1));
    return app.exec();
}
