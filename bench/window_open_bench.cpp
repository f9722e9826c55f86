// Time from a click on a file in the window's file list to its first record painted in the
// record grid, with the real main window (run it with QT_QPA_PLATFORM=offscreen on a machine
// without a display). While the file opens, a 5 ms timer notes when the event loop gets to run
// and where the gauge stands: the longest stretch without it is the longest the window went
// without repainting. Prints one JSON line per file with the best and the median of the runs,
// the longest stall of all runs and when it ended (ms after the click), the gauge positions
// seen in the last run and the session's stage times of the last run. rssAfterMb is the
// process's resident memory after the last run of a file: opening a small file after a big one
// shows what the big one left behind.
//
// With --text-tab the tab "Текст файла" is shown after each open and its line index completed:
// the line also gives the lines, the index's bytes and the time it took.
//
// With --cancel-after MS the button that cancels an open is pressed MS milliseconds after the
// click: cancelLatencyMs is the time from that press until the window is back to its empty
// tables (the worst of the runs), -1 when the open had ended before.
//
//   corvella-bench-window [--runs N] [--data DIR] [--text-tab] [--cancel-after MS] FILE...
#include "app/session/session.h"
#include "app/window/application.h"
#include "app/window/directorylistbox.h"
#include "app/window/filelistbox.h"
#include "app/window/filetextview.h"
#include "app/window/mainwindow.h"
#include "app/window/messagebox.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

using namespace Corvella;

namespace {

// The resident memory of this process now, in MiB.
double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1 << 20) : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitApplication();

    int runs = 3;
    bool textTab = false;
    int cancelAfterMs = -1;
    QString dataDir;
    QStringList files;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--runs" && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == u"--text-tab")
            textTab = true;
        else if (args[i] == u"--cancel-after" && i + 1 < args.size())
            cancelAfterMs = args[++i].toInt();
        else if (args[i] == u"--data" && i + 1 < args.size())
            dataDir = args[++i];
        else
            files.append(QFileInfo(args[i]).absoluteFilePath());
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: corvella-bench-window [--runs N] [--data DIR] [--text-tab] [--cancel-after MS] FILE...\n");
        return 2;
    }

    // Messages of broken records are answered at once, as if by the user.
    MessageBox::setDefaultAnswer(MessageBox::Answer::Ok);
    MainWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) || !QTest::qWaitFor([&] { return !window.isStartupPending(); }, 5000)) {
        std::fprintf(stderr, "corvella-bench-window: the window did not start\n");
        return 1;
    }
    if (!dataDir.isEmpty()) {
        window.session().referenceLists().setDataFolder(dataDir);
        window.session().referenceLists().LoadReferenceLists();
    }

    auto *folders = window.findChild<DirectoryListBox *>(QStringLiteral("DirectoryListBox1"));
    auto *list = window.findChild<FileListBox *>(QStringLiteral("FileListBox1"));
    auto *grid = window.findChild<QTableView *>(QStringLiteral("SG_BR"));
    auto *counter = window.findChild<QLabel *>(QStringLiteral("Label_TreeCount"));
    auto *gauge = window.findChild<QProgressBar *>(QStringLiteral("Gauge1"));
    auto *pages = window.findChild<QTabWidget *>(QStringLiteral("PageControl2"));
    auto *fileText = window.findChild<FileTextView *>(QStringLiteral("Memo_Files"));
    auto *cancel = window.findChild<QToolButton *>(QStringLiteral("SpeedButton_OpenCancel"));
    if (!folders || !list || !grid || !counter || !gauge || !pages || !fileText || !cancel)
        return 1;

    for (const QString &path : std::as_const(files)) {
        const QFileInfo info(path);
        folders->setDirectory(info.absolutePath());
        const QList<QListWidgetItem *> found = list->findItems(info.fileName(), Qt::MatchExactly);
        if (found.size() != 1) {
            std::fprintf(stderr, "corvella-bench-window: %s is not listed (mask *.iso)\n", qPrintable(path));
            return 1;
        }
        std::vector<double> shown;
        std::vector<double> painted;
        double longestStallMs = 0;
        double stallEndMs = 0;
        std::set<int> gaugeSeen;
        double textTabMs = 0;
        qint64 textLines = 0;
        qint64 textIndexBytes = 0;
        double cancelLatencyMs = -1;
        for (int run = 0; run < runs; ++run) {
            list->scrollToItem(found.first());
            list->doItemsLayout();
            const QPoint at = list->visualItemRect(found.first()).center();
            QElapsedTimer clock;
            qint64 lastTurnNs = 0;
            const auto turn = [&] {
                const qint64 now = clock.nsecsElapsed();
                if ((now - lastTurnNs) / 1e6 > longestStallMs) {
                    longestStallMs = (now - lastTurnNs) / 1e6;
                    stallEndMs = now / 1e6;
                }
                lastTurnNs = now;
            };
            gaugeSeen.clear();
            qint64 cancelledNs = -1;
            QTimer watch;
            watch.setInterval(5);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                turn();
                gaugeSeen.insert(gauge->value());
                if (cancelAfterMs >= 0 && cancelledNs < 0 && clock.elapsed() >= cancelAfterMs && cancel->isEnabled()) {
                    cancelledNs = clock.nsecsElapsed();
                    cancel->click();
                }
            });
            watch.start();
            clock.start();
            // The click runs the whole open; it returns when the first record is in the grid.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            const qint64 shownNs = clock.nsecsElapsed();
            turn();
            if (cancelledNs >= 0)
                cancelLatencyMs = std::max(cancelLatencyMs, (shownNs - cancelledNs) / 1e6);
            watch.stop();
            grid->viewport()->repaint();
            const qint64 paintedNs = clock.nsecsElapsed();
            shown.push_back(shownNs / 1e6);
            painted.push_back(paintedNs / 1e6);
            QCoreApplication::processEvents();
            if (textTab) {
                QElapsedTimer indexClock;
                indexClock.start();
                pages->setCurrentWidget(fileText->parentWidget());
                QCoreApplication::processEvents();
                fileText->completeIndex();
                fileText->viewport()->repaint();
                textTabMs = indexClock.nsecsElapsed() / 1e6;
                textLines = fileText->lineCount();
                textIndexBytes = qint64(fileText->lineIndexBytes());
                pages->setCurrentIndex(0);
                QCoreApplication::processEvents();
            }
        }
        const OpenTimings &t = window.session().timings();
        const QAbstractItemModel *model = grid->model();
        QStringList gaugeValues;
        for (const int value : gaugeSeen)
            gaugeValues.append(QString::number(value));
        const QString gaugeText = gaugeValues.join(u',');
        std::printf("{\"file\":\"%s\",\"bytes\":%lld,\"runs\":%d,\"clickToShownMsBest\":%.1f,\"clickToShownMsMedian\":%.1f,"
                    "\"clickToPaintedMsMedian\":%.1f,\"longestStallMs\":%.1f,\"stallEndMs\":%.1f,\"gaugeSeen\":[%s],\"loadMs\":%lld,\"splitMs\":%lld,"
                    "\"catalogueMs\":%lld,\"treeMs\":%lld,\"firstShowMs\":%lld,\"counter\":\"%s\",\"gridRows\":%d,"
                    "\"rssAfterMb\":%.1f,\"textTabMs\":%.1f,\"textLines\":%lld,\"textIndexBytes\":%lld,\"cancelLatencyMs\":%.1f}\n",
                    qPrintable(info.fileName()), qlonglong(info.size()), runs,
                    *std::min_element(shown.begin(), shown.end()), median(shown), median(painted), longestStallMs, stallEndMs,
                    qPrintable(gaugeText), qlonglong(t.load), qlonglong(t.split), qlonglong(t.catalogue), qlonglong(t.tree),
                    qlonglong(t.firstShow), counter->text().toUtf8().constData(), model ? model->rowCount() : 0,
                    residentMb(), textTabMs,
                    qlonglong(textLines), qlonglong(textIndexBytes), cancelLatencyMs);
        std::fflush(stdout);
    }
    return 0;
}
