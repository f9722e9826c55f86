// corvella-dump: opens one file exactly as the window does and prints what happens as JSON Lines.

#include "app/dump/dumpsession.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return Corvella::RunDump(QCoreApplication::arguments(), stdout, stderr);
}
