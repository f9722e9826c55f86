// Times the file text view on an invented file text of 1.1 billion characters (the size of a
// million-record RUSMARC file): setting the text, showing it, building the line index, and
// scrolling to random places with a repaint each. Offscreen; prints one line per figure.
//
//   corvella-bench-textview [characters] [--breaks]
//
// Without --breaks the text is one line, as ISO files usually are; with it every record ends
// with CR LF.
#include "app/window/filetextview.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

using Corvella::FileTextView;

namespace {

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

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

QString inventText(qsizetype length, bool lineBreaks)
{
    const QString record = sampleRecord(lineBreaks);
    QString text(length, Qt::Uninitialized);
    QChar *data = text.data();
    const qsizetype first = qMin(length, record.size());
    std::memcpy(data, record.constData(), size_t(first) * sizeof(QChar));
    // Doubling copies fill the rest at memory speed.
    for (qsizetype filled = first; filled < length;) {
        const qsizetype piece = qMin(filled, length - filled);
        std::memcpy(data + filled, data, size_t(piece) * sizeof(QChar));
        filled += piece;
    }
    return text;
}

void run(qsizetype length, bool lineBreaks)
{
    std::printf("text: %lld characters, %s\n", static_cast<long long>(length),
                lineBreaks ? "CR LF after every record" : "one line");
    QElapsedTimer timer;
    timer.start();
    const QString text = inventText(length, lineBreaks);
    std::printf("  invent text            %9.1f ms\n", msSince(timer));

    {
        FileTextView::Layout layout;
        timer.restart();
        layout.reset(text);
        layout.scan(text.size());
        std::printf("  line index, one pass   %9.1f ms  (%lld lines)\n", msSince(timer),
                    static_cast<long long>(layout.lineCount()));
    }

    FileTextView view;
    view.resize(1200, 800);
    timer.restart();
    view.setText(text);
    std::printf("  setText                %9.3f ms\n", msSince(timer));

    timer.restart();
    view.show();
    view.viewport()->repaint();
    std::printf("  show and first paint   %9.1f ms  (%d columns, %d rows visible)\n", msSince(timer),
                view.rowColumns(), view.visibleRowCount());

    // The index is built from the event loop while the view is shown; the longest event-loop
    // turn tells how long the window can stall meanwhile.
    timer.restart();
    double longestTurn = 0;
    int turns = 0;
    while (!view.isIndexComplete()) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents();
        longestTurn = std::max(longestTurn, msSince(turn));
        ++turns;
    }
    std::printf("  index while shown      %9.1f ms  (%d event-loop turns, longest %.1f ms)\n", msSince(timer), turns,
                longestTurn);
    std::printf("  rows                   %lld\n", static_cast<long long>(view.rowCount()));

    std::mt19937_64 random(20240601);
    std::vector<double> times;
    bool allRight = true;
    for (int i = 0; i < 10; ++i) {
        const qsizetype offset = qsizetype(random() % quint64(length));
        timer.restart();
        view.scrollToOffset(offset);
        view.viewport()->repaint();
        times.push_back(msSince(timer));
        const qint64 row = qMin(view.rowOfOffset(offset), view.rowCount() - view.visibleRowCount());
        allRight = allRight && view.firstVisibleOffset() == view.rowStart(row);
    }
    timer.restart();
    view.scrollToEnd();
    view.viewport()->repaint();
    times.push_back(msSince(timer));
    std::printf("  scroll + repaint (ms): ");
    for (double t : times)
        std::printf(" %.1f", t);
    std::printf("%s\n", allRight ? "" : "  WRONG POSITION");
    std::sort(times.begin(), times.end());
    std::printf("  scroll + repaint       median %.1f ms, max %.1f ms\n", times[times.size() / 2], times.back());

    timer.restart();
    const QPixmap picture = view.grab();
    std::printf("  grab whole widget      %9.1f ms\n", msSince(timer));
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    qsizetype length = 1'100'000'000;
    bool lineBreaks = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--breaks") == 0)
            lineBreaks = true;
        else
            length = std::max<qsizetype>(1, std::atoll(argv[i]));
    }
    run(length, lineBreaks);
    return 0;
}
