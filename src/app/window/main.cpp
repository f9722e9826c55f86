#include "app/window/application.h"
#include "app/window/mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Corvella::InitApplication();
    Corvella::MainWindow window;
    window.show();
    return app.exec();
}
