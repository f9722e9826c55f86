// Time of showing a record again in the real window (the refresh button of the record tab, up
// to the painted grid and detail pane) with and without the code tables, in turns: what reading
// the selected leader row adds to a show. Run it with QT_QPA_PLATFORM=offscreen on a machine
// without a display.
//
//   corvella-bench-codes-window [--shows N] --codes DIR FILE

#include "app/session/session.h"
#include "app/window/application.h"
#include "app/window/mainwindow.h"
#include "app/window/messagebox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Corvella;

int main(int argc, char *argv[])
{
    // The platform is chosen when QApplication is constructed, so the variable has to be set
    // before that. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitApplication();

    int shows = 200;
    QString codes;
    QString file;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        // An option given last, without its value, falls through to the final branch and is taken
        // for the file name. A count that is no number reads as 0 and becomes 1.
        if (args[i] == u"--shows" && i + 1 < args.size())
            shows = std::max(1, args[++i].toInt());
        else if (args[i] == u"--codes" && i + 1 < args.size())
            codes = args[++i];
        else
            file = QFileInfo(args[i]).absoluteFilePath();
    }
    if (file.isEmpty() || codes.isEmpty()) {
        std::fprintf(stderr, "usage: corvella-bench-codes-window [--shows N] --codes DIR FILE\n");
        return 2;
    }

    MessageBox::setDefaultAnswer(MessageBox::Answer::Ok);
    MainWindow window;
    window.resize(1400, 1000);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) || !QTest::qWaitFor([&] { return !window.isStartupPending(); }, 5000))
        return 1;
    window.openOnStart(file);
    if (!QTest::qWaitFor([&] { return !window.session().isBusy() && window.session().grid().rowCount() > 2; }, 60000)) {
        std::fprintf(stderr, "corvella-bench-codes-window: %s showed no record\n", qPrintable(file));
        return 1;
    }
    // Both widgets are looked up by object name, so renaming either one ends the run here with
    // code 1.
    auto *refresh = window.findChild<QToolButton *>(QStringLiteral("SpeedButton_BiblRefresh"));
    auto *memo = window.findChild<QPlainTextEdit *>(QStringLiteral("Memo_BR_Field"));
    if (!refresh || !memo)
        return 1;

    std::vector<double> times[2];
    qsizetype memoLength[2] = {0, 0};
    QElapsedTimer clock;
    for (int round = 0; round < shows; ++round) {
        for (int withCodes = 0; withCodes < 2; ++withCodes) {
            // The tables are loaded before the clock starts, so a show's time leaves out reading
            // them. The turn without tables passes an empty folder name.
            window.session().loadCodeTables(withCodes ? codes : QString());
            clock.start();
            refresh->click();
            // Work that the click has queued runs here, and repaint then paints at once instead of
            // waiting for a later event, so both fall within the measured time.
            QApplication::processEvents();
            window.repaint();
            times[withCodes].push_back(double(clock.nsecsElapsed()) / 1e6);
            memoLength[withCodes] = memo->toPlainText().size();
        }
    }
    // After sorting, the first time is the best and the one at size / 2 the median: index 100 of
    // 200 shows.
    for (std::vector<double> &t : times)
        std::sort(t.begin(), t.end());
    std::printf("%d shows each of %s\n", shows, qPrintable(QFileInfo(file).fileName()));
    std::printf("without tables: median %.3f ms, best %.3f ms (pane %lld chars)\n", times[0][times[0].size() / 2],
                times[0][0], (long long)memoLength[0]);
    std::printf("with tables:    median %.3f ms, best %.3f ms (pane %lld chars)\n", times[1][times[1].size() / 2],
                times[1][0], (long long)memoLength[1]);
    // Success requires a longer pane text with the tables than without, which shows that they
    // added something to the pane.
    return memoLength[1] > memoLength[0] ? 0 : 1;
}
