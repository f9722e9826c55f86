// The window tests need one QApplication for the whole run.
#include "app/window/application.h"
#include "app/window/windowsettings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Corvella::InitApplication();

    // Windows take their settings file and data folder from a program folder of this run, with
    // the shipped reference lists and translation file: a test never reads settings that another
    // run left, nor writes beside the test executable.
    QTemporaryDir programDir;
    if (programDir.isValid()) {
        const QDir shipped(QStringLiteral(CORVELLA_DATA_DIR "/Setting"));
        const QDir setting(programDir.filePath(QStringLiteral("Setting")));
        QDir().mkpath(setting.path());
        for (const QString &name : shipped.entryList(QDir::Files))
            QFile::copy(shipped.filePath(name), setting.filePath(name));
        Corvella::setProgramFolderOverride(programDir.path() + u'/');
    }
    // A program folder that keeps nothing sends the settings to the user's folder: one of this
    // run, too.
    QTemporaryDir userDir;
    if (userDir.isValid())
        Corvella::setUserFolderOverride(userDir.path() + u'/');

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
