// Times the file text view on an invented file text of 1.1 billion characters (the size of a
// million-record RUSMARC file): setting the text, showing it, building the line index, and
// scrolling to random places with a repaint each. Offscreen; prints one line per figure.
//
//   corvella-bench-textview [characters] [--breaks] [--bytes]
//
// Without --breaks the text is one line, as ISO files usually are; with it every record ends
// with CR LF. With --bytes the text is held as the bytes of a windows-1251 file are.
#include "app/window/filetextview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTabWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

using Corvella::FileText;
using Corvella::FileTextView;

namespace {

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The machine's cores are shared: beside the wall time, the time this thread ran tells what
// the view itself costs.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

class PaintCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

struct Stopwatch
{
    QElapsedTimer wall;
    double cpuStart = 0;

    Stopwatch() { restart(); }
    void restart()
    {
        wall.start();
        cpuStart = threadCpuMs();
    }
    double wallMs() const { return msSince(wall); }
    double cpuMs() const { return threadCpuMs() - cpuStart; }
};

// One invented record of about 1,100 characters: leader, directory, fields with subfields.
QString sampleRecord(bool lineBreak)
{
    QString record = QStringLiteral("01100nam0 22002771i 450 ");
    for (int i = 0; i < 20; ++i)
        record += QStringLiteral("%1%2%3").arg(100 + i * 5, 3, 10, QChar(u'0')).arg(40, 4, 10, QChar(u'0')).arg(i * 40, 5, 10, QChar(u'0'));
    record += QChar(u'\x1e');
    for (int i = 0; i < 20; ++i) {
        record += QStringLiteral("1 ");
        record += QChar(u'\x1f');
        record += QStringLiteral("aЗаглавие тома ");
        record += QChar(u'\x1f');
        record += QStringLiteral("eсведения %1").arg(i);
        record += QChar(u'\x1e');
    }
    record += QChar(u'\x1d');
    if (lineBreak)
        record += QStringLiteral("\r\n");
    return record;
}

// Fills data[0, length) with copies of the first units, doubling: at memory speed.
template <typename Unit>
void fillWithCopies(Unit *data, qsizetype length, const Unit *first, qsizetype firstLength)
{
    firstLength = qMin(length, firstLength);
    std::memcpy(data, first, size_t(firstLength) * sizeof(Unit));
    for (qsizetype filled = firstLength; filled < length;) {
        const qsizetype piece = qMin(filled, length - filled);
        std::memcpy(data + filled, data, size_t(piece) * sizeof(Unit));
        filled += piece;
    }
}

FileText inventText(qsizetype length, bool lineBreaks, bool asBytes)
{
    const QString record = sampleRecord(lineBreaks);
    if (!asBytes) {
        QString text(length, Qt::Uninitialized);
        fillWithCopies(text.data(), length, record.constData(), record.size());
        return text;
    }
    FileText::ByteMap map;
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString unit = b < 0x80 ? QString(QChar(b)) : QStringDecoder("windows-1251").decode(QByteArrayView(&byte, 1));
        map[size_t(b)] = unit.size() == 1 ? unit[0].unicode() : char16_t(0xFFFD);
    }
    const QByteArray bytes = QStringEncoder("windows-1251").encode(record);
    auto store = std::make_shared<FileText::Bytes>(length, map);
    fillWithCopies(store->data(), length, reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
    store->setSize(length);
    return FileText(std::move(store));
}

void run(qsizetype length, bool lineBreaks, bool asBytes)
{
    std::printf("text: %lld characters, %s, held as %s\n", static_cast<long long>(length),
                lineBreaks ? "CR LF after every record" : "one line", asBytes ? "bytes" : "a string");
    std::printf("figures: wall ms / thread CPU ms\n");
    Stopwatch watch;
    const FileText text = inventText(length, lineBreaks, asBytes);
    std::printf("  invent text              %9.1f / %9.1f\n", watch.wallMs(), watch.cpuMs());

    {
        FileTextView::Layout layout;
        watch.restart();
        layout.reset(text);
        layout.scan(text.size());
        std::printf("  line index, one pass     %9.1f / %9.1f  (%lld lines)\n", watch.wallMs(), watch.cpuMs(),
                    static_cast<long long>(layout.lineCount()));
    }

    // The view on the second page of a tab set, as in the window: the text is set while the
    // page is hidden, then the page is shown.
    QTabWidget pages;
    pages.resize(1200, 800);
    pages.addTab(new QWidget, QStringLiteral("Записи"));
    auto *viewPage = new FileTextView;
    FileTextView &view = *viewPage;
    pages.addTab(viewPage, QStringLiteral("Текст файла"));
    pages.show();
    while (!pages.windowHandle() || !pages.windowHandle()->isExposed())
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    watch.restart();
    view.setText(text);
    std::printf("  setText                  %9.3f / %9.3f\n", watch.wallMs(), watch.cpuMs());

    // From the page switch through the event loop to the view's first paint.
    PaintCounter paints;
    view.viewport()->installEventFilter(&paints);
    watch.restart();
    pages.setCurrentIndex(1);
    while (paints.count == 0)
        QCoreApplication::processEvents();
    std::printf("  show until first paint   %9.1f / %9.1f  (%d columns, %d rows in view, font %s)\n", watch.wallMs(),
                watch.cpuMs(), view.rowColumns(), view.visibleRowCount(), qPrintable(view.paintFont().family()));

    // The index is built from the event loop while the view is shown; the longest event-loop
    // turn tells how long the window can stall meanwhile.
    watch.restart();
    double longestTurn = 0;
    int turns = 0;
    std::vector<double> turnTimes;
    while (!view.isIndexComplete()) {
        Stopwatch turn;
        QCoreApplication::processEvents();
        turnTimes.push_back(turn.cpuMs());
        longestTurn = std::max(longestTurn, turnTimes.back());
        ++turns;
    }
    std::printf("  index while shown        %9.1f / %9.1f  (%d event-loop turns, longest %.1f ms CPU)\n", watch.wallMs(),
                watch.cpuMs(), turns, longestTurn);
    std::printf("  event-loop turns (CPU ms):");
    for (double t : turnTimes)
        std::printf(" %.1f", t);
    std::printf("\n  rows                     %lld\n", static_cast<long long>(view.rowCount()));

    std::mt19937_64 random(20240601);
    std::vector<double> walls;
    std::vector<double> cpus;
    bool allRight = true;
    std::printf("  scroll + repaint:");
    for (int i = 0; i <= 10; ++i) {
        const qsizetype offset = i < 10 ? qsizetype(random() % quint64(length)) : length;
        watch.restart();
        view.scrollToOffset(offset);
        view.viewport()->repaint();
        walls.push_back(watch.wallMs());
        cpus.push_back(watch.cpuMs());
        std::printf(" %.1f/%.1f", walls.back(), cpus.back());
        const qint64 row = qMin(view.rowOfOffset(offset), view.rowCount() - view.visibleRowCount());
        allRight = allRight && view.firstVisibleOffset() == view.rowStart(row);
    }
    std::printf("%s\n", allRight ? "" : "  WRONG POSITION");
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    std::printf("  scroll + repaint         median %.1f / %.1f, max %.1f / %.1f\n", walls[walls.size() / 2],
                cpus[cpus.size() / 2], walls.back(), cpus.back());

}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    qsizetype length = 1'100'000'000;
    bool lineBreaks = false;
    bool asBytes = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--breaks") == 0)
            lineBreaks = true;
        else if (std::strcmp(argv[i], "--bytes") == 0)
            asBytes = true;
        else
            length = std::max<qsizetype>(1, std::atoll(argv[i]));
    }
    run(length, lineBreaks, asBytes);
    return 0;
}
