/*
 * Checks how a long text is cut into lines and rows, and how the widget scrolls, selects, copies
 * and paints them. Layout is tested without a window: reset() gives it a text, setColumns() the
 * row width, and scan() indexes the text in one or many pieces, with the unscanned rest counting
 * as one line. Its results are compared with hand-written rows, with another Layout, or with
 * plainRows(), which finds the same rows by simple search. The widget indexes its text only once
 * shown, so tests that need exact totals wait for the index or call completeIndex() first.
 */
#include "app/window/filetextview.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QImage>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QWheelEvent>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

using namespace Corvella;
using Layout = FileTextView::Layout;

namespace {

// One wrapping case. A start is an offset into the whole text and a length leaves out the line
// break, so "ab\r\ncd" at four columns gives {0, 2} and {4, 2}.
struct RowsCase
{
    const char *name;
    QString text;
    int columns;
    std::vector<std::pair<qsizetype, qsizetype>> rows; // start, length
};

// Indexes the whole text in one scan and sets the width afterwards. Other tests set the width
// first, and both orders have to give the same rows.
Layout laidOut(const QString &text, int columns)
{
    Layout layout;
    layout.reset(text);
    layout.scan(text.size());
    layout.setColumns(columns);
    return layout;
}

void expectRows(const Layout &layout, const std::vector<std::pair<qsizetype, qsizetype>> &rows, const char *name)
{
    // Checked first so that the loop asks only for rows that exist. A fatal failure leaves just
    // this helper, and the caller goes on with its next case.
    ASSERT_EQ(layout.rowCount(), qint64(rows.size())) << name;
    for (size_t row = 0; row < rows.size(); ++row) {
        const Layout::Span span = layout.rowSpan(qint64(row));
        EXPECT_EQ(span.start, rows[row].first) << name << " row " << row;
        EXPECT_EQ(span.length, rows[row].second) << name << " row " << row;
        // The reverse lookup has to agree for each character of the row. An empty row has no
        // characters, so this loop checks nothing for it.
        for (qsizetype offset = span.start; offset < span.start + span.length; ++offset)
            EXPECT_EQ(layout.rowOfOffset(offset), qint64(row)) << name << " offset " << offset;
    }
}

// A text of the given length without line breaks, with ISO separators now and then.
QString isoLikeText(qsizetype length)
{
    QString text(length, QChar(u'7'));
    QChar *data = text.data();
    for (qsizetype i = 37; i < length; i += 41)
        data[i] = QChar(u'\x1f');
    // Later loops overwrite earlier ones where the steps meet: offset 324 is 37 + 7 * 41 and also
    // 113 + 211, so it ends up as 0x1E.
    for (qsizetype i = 113; i < length; i += 211)
        data[i] = QChar(u'\x1e');
    for (qsizetype i = 997; i < length; i += 1499)
        data[i] = QChar(u'\x1d');
    return text;
}

// Lines "L<n>" padded with dots to the given lengths, joined by CR LF.
QString linesText(const std::vector<int> &lengths)
{
    QString text;
    // Breaks stand between lines only, so the last line has none, and a length of 0 gives an empty
    // line. Lengths 5, 12, 3 make lines that start at 0, 7 and 21.
    for (size_t i = 0; i < lengths.size(); ++i) {
        if (i > 0)
            text += QStringLiteral("\r\n");
        text += QString(lengths[i], QChar(u'.'));
    }
    return text;
}

} // namespace

TEST(FileTextLayout, WrapsLinesAtColumnsAndBreaks)
{
    // The rules behind the cases: each line has at least one row, a text that ends in a break has
    // one more empty line, and only the single CR directly before an LF belongs to the break.
    const std::vector<RowsCase> cases = {
        {"empty text is one empty row", QString(), 4, {{0, 0}}},
        {"shorter than a row", QStringLiteral("abc"), 4, {{0, 3}}},
        {"exactly one row", QStringLiteral("abcd"), 4, {{0, 4}}},
        {"one past a row", QStringLiteral("abcde"), 4, {{0, 4}, {4, 1}}},
        {"exactly two rows", QStringLiteral("abcdefgh"), 4, {{0, 4}, {4, 4}}},
        {"one column", QStringLiteral("abc"), 1, {{0, 1}, {1, 1}, {2, 1}}},
        {"CR LF between short lines", QStringLiteral("ab\r\ncd"), 4, {{0, 2}, {4, 2}}},
        {"full row before CR LF adds no row", QStringLiteral("abcd\r\nefgh"), 4, {{0, 4}, {6, 4}}},
        {"wrapped line then CR LF at the end", QStringLiteral("abcde\r\n"), 4, {{0, 4}, {4, 1}, {7, 0}}},
        {"empty lines", QStringLiteral("\r\n\r\n"), 4, {{0, 0}, {2, 0}, {4, 0}}},
        {"lone LF ends a line", QStringLiteral("a\nb"), 4, {{0, 1}, {2, 1}}},
        {"lone CR is an ordinary character", QStringLiteral("a\rb"), 4, {{0, 3}}},
        {"CR CR LF keeps the first CR", QStringLiteral("a\r\r\nb"), 4, {{0, 2}, {4, 1}}},
        {"record separators are characters", QStringLiteral("12\x1e" "a\x1f" "b\x1d"), 3, {{0, 3}, {3, 3}, {6, 1}}},
    };
    for (const RowsCase &c : cases)
        expectRows(laidOut(c.text, c.columns), c.rows, c.name);
}

TEST(FileTextLayout, LineBreakAndEndOffsetsBelongToTheLastRowOfTheirLine)
{
    struct Case
    {
        QString text;
        int columns;
        qsizetype offset;
        qint64 row;
    };
    // Dividing the offset by the width is not enough. In "abcd\r\nef" at four columns, offset 4
    // would give row 1, but it is the CR that ends the first line and so stays on row 0.
    const std::vector<Case> cases = {
        {QStringLiteral("abcd\r\nef"), 4, 4, 0},   // CR after a full row
        {QStringLiteral("abcd\r\nef"), 4, 5, 0},   // its LF
        {QStringLiteral("abcd\r\nef"), 4, 6, 1},   // first character of the next line
        {QStringLiteral("abcd\r\nef"), 4, 8, 1},   // end of the text
        {QStringLiteral("abcde\r\n"), 4, 5, 1},
        {QStringLiteral("abcde\r\n"), 4, 7, 2},    // the empty line after the last break
        {QStringLiteral("abc"), 3, 3, 0},
        {QStringLiteral("abcdefgh"), 4, 8, 1},
        {QStringLiteral("abc"), 2, -5, 0},        // before the text: first row
        {QStringLiteral("abc"), 2, 100, 1},       // past the text: last row
    };
    for (const Case &c : cases) {
        const Layout layout = laidOut(c.text, c.columns);
        EXPECT_EQ(layout.rowOfOffset(c.offset), c.row) << c.text.toStdString() << " @" << c.offset;
    }
}

TEST(FileTextLayout, EveryOffsetLiesInItsRowOrItsLineBreak)
{
    // The lengths lie around multiples of the width 8 (7, 8, 9, 16, 23), and there are empty lines
    // at the start and two in a row.
    const QString text = linesText({0, 1, 7, 8, 9, 16, 0, 0, 23, 5});
    for (int columns : {1, 2, 3, 8, 100}) {
        const Layout layout = laidOut(text, columns);
        qint64 previousRow = 0;
        // The end of the text is a valid offset too, so the loop includes text.size().
        for (qsizetype offset = 0; offset <= text.size(); ++offset) {
            const qint64 row = layout.rowOfOffset(offset);
            const Layout::Span span = layout.rowSpan(row);
            EXPECT_GE(offset, span.start) << columns << " @" << offset;
            // Past the row's characters only the line break (or the text's end) may follow.
            if (offset >= span.start + span.length && offset < text.size()) {
                EXPECT_TRUE(text[offset] == u'\r' || text[offset] == u'\n') << columns << " @" << offset;
            }
            // Rows must never go back as the offset grows.
            EXPECT_GE(row, previousRow);
            previousRow = row;
        }
        EXPECT_EQ(layout.rowOfOffset(text.size()), layout.rowCount() - 1);
    }
}

TEST(FileTextLayout, IndexBuiltInPiecesEqualsOnePass)
{
    // 37 and 53 have no common factor, so any 53 lines in a row take each length from 0 to 52
    // once: 0, 37, 21, 5, 42 and so on.
    std::vector<int> lengths;
    for (int i = 0; i < 200; ++i)
        lengths.push_back((i * 37) % 53);
    const QString text = linesText(lengths);
    const Layout whole = laidOut(text, 10);
    // With pieces this small a scan can stop between a CR and its LF, and the next one must still
    // see them as one break.
    for (qsizetype piece : {1, 2, 3, 7, 64, 1000}) {
        Layout layout;
        layout.reset(text);
        // Set before scanning, so the row count has to be kept up as lines are found, whereas the
        // one-pass layout counts them afterwards.
        layout.setColumns(10);
        int turns = 0;
        while (!layout.scan(piece))
            ++turns;
        // Holds scan() to about the size it is given. A text of 1000 characters read by 64 must
        // need at least 1000 / 64 - 1 = 14 unfinished turns; the call that finishes is not
        // counted.
        EXPECT_GE(turns, text.size() / piece - 1) << piece;
        ASSERT_EQ(layout.lineCount(), qsizetype(lengths.size())) << piece;
        ASSERT_EQ(layout.rowCount(), whole.rowCount()) << piece;
        for (qint64 row = 0; row < whole.rowCount(); ++row) {
            EXPECT_EQ(layout.rowSpan(row).start, whole.rowSpan(row).start) << piece << " row " << row;
            EXPECT_EQ(layout.rowSpan(row).length, whole.rowSpan(row).length) << piece << " row " << row;
        }
    }
}

TEST(FileTextLayout, UnscannedRestCountsAsTheLastLine)
{
    // Before any scan the whole text is one line: exact for a text without breaks.
    const QString flat = isoLikeText(1003);
    Layout layout;
    layout.reset(flat);
    layout.setColumns(100);
    EXPECT_FALSE(layout.isComplete());
    // 1003 characters at 100 to a row are ten full rows and one of 3.
    EXPECT_EQ(layout.rowCount(), 11);
    EXPECT_EQ(layout.rowSpan(10).start, 1000);
    EXPECT_EQ(layout.rowSpan(10).length, 3);
    EXPECT_EQ(layout.rowOfOffset(555), 5);

    // Scanned up to the first break only: the lines found so far, then the rest as one line.
    const QString broken = linesText({5, 5, 5});
    // The same object takes a new text, so reset() must drop everything known about the old one.
    layout.reset(broken);
    layout.setColumns(4);
    // Seven characters are the first line and its CR LF, so the second line is known to start at
    // 7. Of the 19 characters 12 remain, which make three provisional rows of 4.
    layout.scan(7);
    EXPECT_EQ(layout.lineCount(), 2);
    EXPECT_EQ(layout.rowCount(), 2 + 3); // "....." then ".....\r\n....." (12 characters)
    // Asks for more than is left, which simply finishes the index. Each line of 5 then takes two
    // rows.
    layout.scan(broken.size());
    EXPECT_TRUE(layout.isComplete());
    EXPECT_EQ(layout.rowCount(), 6);
}

TEST(FileTextLayout, NewColumnsRecountRows)
{
    const QString text = linesText({10, 3, 0, 25});
    Layout layout = laidOut(text, 5);
    // The terms are the rows of each line in order. The empty line still takes one.
    EXPECT_EQ(layout.rowCount(), 2 + 1 + 1 + 5);
    layout.setColumns(10);
    EXPECT_EQ(layout.rowCount(), 1 + 1 + 1 + 3);
    // The last line of 25 is cut into 10, 10 and 5, so the last row begins 5 characters before the
    // end.
    EXPECT_EQ(layout.rowSpan(5).start, text.size() - 5);
    layout.setColumns(0); // at least one column
    EXPECT_EQ(layout.columns(), 1);
    EXPECT_EQ(layout.rowCount(), 10 + 3 + 1 + 25);
}

namespace {

// The rows of a text found the plain way: every line's start and end by a search, each line
// cut into rows of `columns` characters.
std::vector<std::pair<qsizetype, qsizetype>> plainRows(const QString &text, int columns, std::vector<qsizetype> *lineStarts)
{
    // Serves as the reference for Layout, so it keeps no index and shares no code with it. It
    // appends to lineStarts, which must be empty on entry.
    std::vector<std::pair<qsizetype, qsizetype>> rows;
    for (qsizetype start = 0;;) {
        lineStarts->push_back(start);
        const qsizetype lineFeed = text.indexOf(u'\n', start);
        // A CR is dropped only if it lies within this line. Without the lineFeed > start check, an
        // LF at offset 0 would read the character at -1.
        const qsizetype end = lineFeed < 0 ? text.size() : (lineFeed > start && text[lineFeed - 1] == u'\r' ? lineFeed - 1 : lineFeed);
        // The cutting loop below adds nothing for an empty line, so its one row is added here.
        if (end == start)
            rows.emplace_back(start, 0);
        for (qsizetype at = start; at < end; at += columns)
            rows.emplace_back(at, std::min<qsizetype>(columns, end - at));
        // With no LF left this was the last line. After a final break there is one more pass with
        // start at the end of the text, which yields the closing empty row.
        if (lineFeed < 0)
            return rows;
        start = lineFeed + 1;
    }
}

// A text held as bytes, as a single-byte file is (the bytes are ASCII here).
FileText bytesText(const QString &text)
{
    // Maps each byte to the character of the same number. Characters above 255 would lose their
    // high bits in the copy below.
    FileText::ByteMap map;
    for (int b = 0; b < 256; ++b)
        map[size_t(b)] = char16_t(b);
    auto bytes = std::make_shared<FileText::Bytes>(text.size(), map);
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes->data()[i] = uchar(text[i].unicode());
    // The buffer is filled and its size set while it can still be written; it is then handed over
    // as a pointer to const.
    bytes->setSize(text.size());
    return FileText(std::shared_ptr<const FileText::Bytes>(std::move(bytes)));
}

} // namespace

TEST(FileTextLayout, CompactIndexGivesThePlainLinesAndRows)
{
    // Lines are kept in groups of at most 64 lines, none starting more than 4096 characters
    // after the group's first; the other lines are found again by a search. The cases cross
    // groups of both kinds, and lines whose start falls right at the 4096th character.
    std::vector<int> aroundSpanLimit;
    // Lengths from 4090 to 4098, among very short lines and some of 70000. A line of 4094 with its
    // CR LF puts the next start exactly 4096 further on, as at i = 31.
    for (int i = 0; i < 140; ++i)
        aroundSpanLimit.push_back(i % 7 == 3 ? 4090 + i % 9 : (i % 11 == 5 ? 70000 : i % 5));
    // At no more than 64 lines to a group, these 300 lines need at least five groups.
    std::vector<int> mixed;
    for (int i = 0; i < 300; ++i)
        mixed.push_back((i * 37) % 53 == 0 ? 0 : (i * 37) % 53);
    const struct
    {
        const char *name;
        QString text;
    } cases[] = {
        {"line feeds", QString(1000, QChar(u'\n'))},
        {"CR LF pairs", QStringLiteral("\r\n").repeated(500)},
        {"lines of all lengths, the last without a break", linesText(mixed)},
        {"lines around the group's span", linesText(aroundSpanLimit)},
        {"a break at the end", linesText(mixed) + QStringLiteral("\r\n")},
        {"lone LFs and CRs", QStringLiteral("a\nb\rc\r\r\n\n\nd").repeated(40)},
    };
    for (const auto &c : cases) {
        // The same characters are held once as a string and once as bytes, and both must give the
        // same lines and rows.
        for (const bool asBytes : {false, true}) {
            const FileText text = asBytes ? bytesText(c.text) : FileText(c.text);
            for (const int columns : {1, 3, 80}) {
                // The checks below are fatal, so the first mismatch ends the test. The trace says
                // which text, storage and width it came from.
                SCOPED_TRACE(testing::Message() << c.name << (asBytes ? ", as bytes" : "") << ", columns " << columns);
                std::vector<qsizetype> lineStarts;
                const auto rows = plainRows(c.text, columns, &lineStarts);
                Layout layout;
                layout.reset(text);
                layout.setColumns(columns);
                // The loop needs no body, as scan() does the work and returns true when done.
                // Pieces of 4099 do not match the 4096 span, so their borders fall at shifting
                // places within the groups.
                while (!layout.scan(4099)) {
                }
                ASSERT_EQ(layout.lineCount(), qsizetype(lineStarts.size()));
                for (size_t line = 0; line < lineStarts.size(); ++line)
                    ASSERT_EQ(layout.lineStart(qsizetype(line)), lineStarts[line]) << "line " << line;
                ASSERT_EQ(layout.rowCount(), qint64(rows.size()));
                for (size_t row = 0; row < rows.size(); ++row) {
                    const Layout::Span span = layout.rowSpan(qint64(row));
                    ASSERT_EQ(span.start, rows[row].first) << "row " << row;
                    ASSERT_EQ(span.length, rows[row].second) << "row " << row;
                    ASSERT_EQ(layout.rowOfOffset(span.start), qint64(row)) << "row " << row;
                    // Looks up the last character of the row. For an empty row the maximum keeps
                    // the offset at its start.
                    ASSERT_EQ(layout.rowOfOffset(span.start + std::max<qsizetype>(span.length - 1, 0)), qint64(row)) << "row " << row;
                }
            }
        }
    }
}

TEST(FileTextLayout, IndexOfLineFeedsTakesAtMostFourBytesALine)
{
    // Nothing but LFs gives the most lines a text of this length can have: 200,000 breaks make
    // 200,001 lines, the last one empty. An index with a 64-bit offset for each line would take
    // twice the bytes allowed.
    const FileText text = bytesText(QString(200000, QChar(u'\n')));
    Layout layout;
    layout.reset(text);
    layout.scan(text.size());
    ASSERT_EQ(layout.lineCount(), 200001);
    EXPECT_LE(layout.indexBytes(), std::size_t(4 * layout.lineCount()));
}

TEST(FileTextView, ScrollValuesMapRowsWithinTheScrollBarRange)
{
    struct Case
    {
        qint64 maxTop;
        int limit;
    };
    // The limits lie at the scroll bar's end, one row past it, and beyond int: qint64(1) << 31 is
    // one more than the largest 32-bit int.
    const std::vector<Case> cases = {
        {0, 100},
        {50, 100},
        {100, 100},
        {101, 100},
        {1'000'003, 100},
        {qint64(1) << 31, FileTextView::DefaultScrollBarLimit},
        {5'000'000'000, FileTextView::DefaultScrollBarLimit},
        {qint64(1) << 40, FileTextView::DefaultScrollBarLimit},
    };
    for (const Case &c : cases) {
        // The bar ends at the last top row while that fits, and at the limit otherwise.
        const int top = qint64(c.limit) < c.maxTop ? c.limit : int(c.maxTop);
        EXPECT_EQ(FileTextView::scrollValueOfRow(0, c.maxTop, c.limit), 0) << c.maxTop;
        EXPECT_EQ(FileTextView::scrollValueOfRow(c.maxTop, c.maxTop, c.limit), top) << c.maxTop;
        EXPECT_EQ(FileTextView::rowOfScrollValue(0, c.maxTop, c.limit), 0) << c.maxTop;
        EXPECT_EQ(FileTextView::rowOfScrollValue(top, c.maxTop, c.limit), c.maxTop) << c.maxTop;
        // Rows beyond either end clamp.
        EXPECT_EQ(FileTextView::scrollValueOfRow(c.maxTop + 10, c.maxTop, c.limit), top) << c.maxTop;
        EXPECT_EQ(FileTextView::scrollValueOfRow(-3, c.maxTop, c.limit), 0) << c.maxTop;

        // Rows that share one scroll value, rounded up: 1 without scaling, 2 for 101 rows on 100
        // values, 10001 for 1,000,003.
        const qint64 rowsPerValue = c.maxTop <= c.limit ? 1 : (c.maxTop + c.limit - 1) / c.limit;
        int previousValue = 0;
        for (int k = 0; k <= 16; ++k) {
            const qint64 row = c.maxTop * k / 16;
            const int value = FileTextView::scrollValueOfRow(row, c.maxTop, c.limit);
            EXPECT_GE(value, previousValue) << c.maxTop << " row " << row;
            previousValue = value;
            const qint64 back = FileTextView::rowOfScrollValue(value, c.maxTop, c.limit);
            // Going from row to value and back may lose rows, but only downwards and by less than
            // one value's worth.
            EXPECT_LE(back, row) << c.maxTop << " row " << row;
            EXPECT_LT(row - back, rowsPerValue) << c.maxTop << " row " << row;
            // A value's row maps back onto the same value.
            const int someValue = int(qint64(top) * k / 16);
            EXPECT_EQ(FileTextView::scrollValueOfRow(FileTextView::rowOfScrollValue(someValue, c.maxTop, c.limit),
                                                     c.maxTop, c.limit),
                      someValue)
                << c.maxTop << " value " << someValue;
        }
    }
}

TEST(FileTextView, ControlCharactersShowAsSignsInMarkColours)
{
    struct Case
    {
        char16_t c;
        char16_t shown;
        bool marked;
    };
    // Apart from the three separators and 0x7F, the control characters here show as 0x2400 plus
    // their code: 0x09 becomes 0x2409. 0x1F and a real dollar sign look the same, so only the mark
    // colour tells them apart.
    const std::vector<Case> cases = {
        {0x1D, 0x25BC, true}, {0x1E, 0x00B6, true}, {0x1F, u'$', true},   {0x00, 0x2400, true},
        {0x09, 0x2409, true}, {0x0D, 0x240D, true}, {0x7F, 0x2421, true}, {u'A', u'A', false},
        {u' ', u' ', false},  {u'Ж', u'Ж', false},  {u'$', u'$', false},    {0x2400, 0x2400, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FileTextView::displayChar(c.c), c.shown) << int(c.c);
        EXPECT_EQ(FileTextView::markColour(c.c).isValid(), c.marked) << int(c.c);
    }
    // The three ISO separators can be told apart from each other and from other controls.
    const QColor record = FileTextView::markColour(0x1D);
    const QColor field = FileTextView::markColour(0x1E);
    const QColor subfield = FileTextView::markColour(0x1F);
    const QColor other = FileTextView::markColour(0x01);
    EXPECT_NE(record, field);
    EXPECT_NE(record, subfield);
    EXPECT_NE(field, subfield);
    EXPECT_NE(other, record);
    EXPECT_NE(other, field);
    EXPECT_NE(other, subfield);
}

TEST(FileTextView, SetTextSharesTheStringAndIndexesOnlyWhenShown)
{
    const QString text = linesText(std::vector<int>(1000, 150));
    FileTextView view;
    view.setWrapColumns(100);
    view.setText(text);
    // Equal data pointers prove that the view shares the string's buffer. A copy would double the
    // memory for a large file.
    EXPECT_EQ(view.text().string()->constData(), text.constData());
    // Gives any queued indexing a chance to run; a hidden view must not have started it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.isIndexComplete());
    // The text has 1000 * 150 + 999 * 2 = 151,998 characters, which as a single line round up to
    // 1520 rows.
    EXPECT_EQ(view.rowCount(), (text.size() + 99) / 100); // still one provisional line

    view.resize(400, 300);
    view.show();
    // Indexing goes on from the event loop once the view is shown, so the test has to wait for it.
    // Each line of 150 then takes two rows of 100.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.isIndexComplete(); }, 5000));
    EXPECT_EQ(view.rowCount(), 1000 * 2);
    EXPECT_EQ(view.text().string()->constData(), text.constData());

    view.clear();
    EXPECT_TRUE(view.text().isEmpty());
    EXPECT_EQ(view.rowCount(), 1);
    EXPECT_EQ(view.firstVisibleOffset(), 0);
    EXPECT_FALSE(view.hasSelection());
}

TEST(FileTextView, FirstPaintLaysOutTheLineBreaksInView)
{
    // The index of a long text is not complete when the view first paints, but the rows in
    // view already end at their line breaks.
    const QString text = linesText({5, 12, 3}) + isoLikeText(40'000'000);
    FileTextView view;
    view.setWrapColumns(10);
    view.resize(400, 300);
    view.setText(text);
    view.show();
    EXPECT_FALSE(view.isIndexComplete());
    // Taken as a single unbroken line, the rows would start at 0, 10 and 20. With the breaks the
    // line of 12 starts at 7 and wraps at 17, and the third line starts at 21.
    EXPECT_EQ(view.rowStart(0), 0);
    EXPECT_EQ(view.rowStart(1), 7);
    EXPECT_EQ(view.rowStart(2), 17);
    EXPECT_EQ(view.rowStart(3), 21);
    EXPECT_EQ(view.rowStart(4), 31);
    view.completeIndex();
    // The last line is 3 + 40,000,000 characters long, so it needs one row more than four million.
    EXPECT_EQ(view.rowCount(), 1 + 2 + 4'000'001);
}

TEST(FileTextView, ScrollsToTheEndOfAFiftyMillionCharacterLine)
{
    const qsizetype length = 50'000'000;
    QString text = isoLikeText(length);
    FileTextView view;
    view.setWrapColumns(100);
    view.resize(700, 400);
    view.setText(text);
    view.show();
    view.setFocus();

    // End is pressed before completeIndex() is called, and the view must still be at the end
    // afterwards. The text has no breaks, so the provisional row count was already exact.
    QTest::keyClick(&view, Qt::Key_End);
    view.completeIndex();
    const int visible = view.visibleRowCount();
    const qint64 rows = length / 100;
    EXPECT_EQ(view.rowCount(), rows);
    EXPECT_EQ(view.firstVisibleRow(), rows - visible);
    EXPECT_EQ(view.firstVisibleOffset(), (rows - visible) * 100);
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    EXPECT_FALSE(view.grab().isNull());

    // The middle, by offset: the row holding it comes to the top.
    view.scrollToOffset(length / 2 + 55);
    // Offset 25,000,055 lies in row 250,000, which starts at 25,000,000.
    EXPECT_EQ(view.firstVisibleOffset(), length / 2);
    // Value and row number are equal here: 500,000 rows fit on the bar without scaling.
    EXPECT_EQ(view.verticalScrollBar()->value(), length / 200);
    EXPECT_FALSE(view.grab().isNull());

    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_EQ(view.firstVisibleOffset(), 0);
}

TEST(FileTextView, KeysScrollByRowsAndPages)
{
    FileTextView view;
    view.setWrapColumns(10);
    view.resize(300, 200);
    view.setText(QString(50'000, QChar(u'x'))); // 5000 rows
    view.show();
    view.setFocus();
    const qint64 page = view.visibleRowCount();
    // The highest row that can be at the top, with the last page filling the view.
    const qint64 last = 5000 - page;

    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        qint64 from;
        qint64 to;
    };
    const std::vector<Case> cases = {
        {Qt::Key_Down, Qt::NoModifier, 1000, 1001},
        {Qt::Key_Up, Qt::NoModifier, 1000, 999},
        {Qt::Key_PageDown, Qt::NoModifier, 1000, 1000 + page},
        {Qt::Key_PageUp, Qt::NoModifier, 1000, 1000 - page},
        {Qt::Key_Home, Qt::NoModifier, 1000, 0},
        {Qt::Key_End, Qt::NoModifier, 1000, last},
        {Qt::Key_Home, Qt::ControlModifier, 1000, 0},
        {Qt::Key_End, Qt::ControlModifier, 1000, last},
        {Qt::Key_Up, Qt::NoModifier, 0, 0},
        {Qt::Key_PageUp, Qt::NoModifier, 3, 0},
        {Qt::Key_Down, Qt::NoModifier, last, last},
        {Qt::Key_PageDown, Qt::NoModifier, last - 2, last},
    };
    for (const Case &c : cases) {
        // Each case sets its own starting row, so none depends on the one before.
        view.scrollToRow(c.from);
        ASSERT_EQ(view.firstVisibleRow(), c.from);
        QTest::keyClick(&view, c.key, c.modifiers);
        EXPECT_EQ(view.firstVisibleRow(), c.to) << c.key << " from " << c.from;
        EXPECT_EQ(view.firstVisibleOffset(), c.to * 10);
        EXPECT_EQ(view.verticalScrollBar()->value(), c.to);
    }
}

TEST(FileTextView, WheelScrollsBySystemLines)
{
    FileTextView view;
    view.setWrapColumns(10);
    view.resize(300, 200);
    view.setText(QString(10'000, QChar(u'x')));
    view.show();
    // An angle delta of 120 is one notch of a common wheel, and a negative one scrolls down. The
    // event goes to the viewport, where a scroll area receives its wheel events.
    QWheelEvent down(QPointF(20, 20), view.mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.viewport(), &down);
    EXPECT_EQ(view.firstVisibleRow(), QGuiApplication::styleHints()->wheelScrollLines());
}

TEST(FileTextView, ScaledScrollBarStepsByRows)
{
    // More rows than scroll bar values: the arrows and page clicks still move by rows, and
    // the bar's ends are the text's ends.
    FileTextView view;
    view.setWrapColumns(10);
    view.resize(300, 200);
    view.setText(QString(100'000, QChar(u'x'))); // 10,000 rows
    view.setScrollBarLimit(100);
    view.show();
    QScrollBar *bar = view.verticalScrollBar();
    const qint64 page = view.visibleRowCount();
    const qint64 maxTop = 10'000 - page;
    EXPECT_EQ(bar->maximum(), 100);

    // One bar value stands for about 100 rows here, so the view must keep its top row apart from
    // the bar's value; otherwise a single step would jump that far or be lost.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view.firstVisibleRow(), 1);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view.firstVisibleRow(), 2);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(view.firstVisibleRow(), 2 + page);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(view.firstVisibleRow(), 1 + page);

    // Setting the value directly, as dragging the slider does, can only reach the rows that values
    // map to. The page step after it counts in rows again.
    bar->setValue(50);
    EXPECT_EQ(view.firstVisibleRow(), FileTextView::rowOfScrollValue(50, maxTop, 100));
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(view.firstVisibleRow(), FileTextView::rowOfScrollValue(50, maxTop, 100) - page);
    bar->setValue(100);
    EXPECT_EQ(view.firstVisibleRow(), maxTop);
    view.scrollToRow(0);
    EXPECT_EQ(bar->value(), 0);
    view.scrollToEnd();
    EXPECT_EQ(bar->value(), 100);
}

TEST(FileTextView, FittedRowsFollowWidthAndFontAndKeepTheTopCharacter)
{
    FileTextView view;
    view.resize(400, 300);
    const QString text = isoLikeText(200'000);
    view.setText(text);
    view.show();
    const int narrow = view.rowColumns();
    EXPECT_GT(narrow, 10);

    view.scrollToOffset(123'456);
    // Integer division rounds down to the start of the row: with 50 columns, 123,456 would give
    // 123,450.
    EXPECT_EQ(view.firstVisibleOffset(), 123'456 / narrow * narrow);
    const qsizetype narrowTop = view.firstVisibleOffset();
    view.resize(800, 300);
    const int wide = view.rowColumns();
    EXPECT_GT(wide, narrow);
    // The character that was at the top must lie in the new top row, though not always at its
    // start, because rows begin at multiples of the new width.
    EXPECT_LE(view.firstVisibleOffset(), narrowTop);
    EXPECT_GT(view.firstVisibleOffset() + wide, narrowTop);
    EXPECT_EQ(view.firstVisibleOffset() % wide, 0);

    const qsizetype wideTop = view.firstVisibleOffset();
    QFont bigger = view.font();
    bigger.setPointSize(bigger.pointSize() * 2);
    view.setFont(bigger);
    EXPECT_LT(view.rowColumns(), wide);
    EXPECT_LE(view.firstVisibleOffset(), wideTop);
    EXPECT_GT(view.firstVisibleOffset() + view.rowColumns(), wideTop);

    // A wrap width set explicitly wins over the fitted one, so the resize below changes nothing.
    view.setWrapColumns(120);
    EXPECT_EQ(view.rowColumns(), 120);
    view.resize(500, 300);
    EXPECT_EQ(view.rowColumns(), 120);
}

TEST(FileTextView, MissingFontFamilyPaintsInTheFixedPitchFont)
{
    // With the font installed there is no fallback to test.
    if (QFontDatabase::hasFamily(QStringLiteral("Arial Unicode MS")))
        GTEST_SKIP() << "the system has the font";
    FileTextView view;
    view.setFont(QFont(QStringLiteral("Arial Unicode MS"), 8));
    // font() keeps reporting the family that was asked for. Only paintFont() carries the
    // replacement, at the same size.
    EXPECT_EQ(view.font().family(), QStringLiteral("Arial Unicode MS"));
    EXPECT_EQ(view.paintFont().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_EQ(view.paintFont().pointSize(), 8);

    // A family the system has is used as it is.
    const QFont present(QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family(), 9);
    ASSERT_TRUE(QFontDatabase::hasFamily(present.family()));
    view.setFont(present);
    EXPECT_EQ(view.paintFont().family(), present.family());
    EXPECT_EQ(view.paintFont().pointSize(), 9);
}

TEST(FileTextView, MouseDragSelectsRowsAndCtrlCCopiesThem)
{
    FileTextView view;
    view.setWrapColumns(10);
    view.resize(400, 300);
    // At ten columns the rows start at 0, 10 and 20, then 27 for the line of 4, and 33, 43 and 53
    // for the last line.
    const QString text = linesText({25, 4, 30});
    view.setText(text);
    view.show();
    view.setFocus();
    const int spacing = QFontMetrics(view.paintFont()).lineSpacing();

    // From left of the first row's text to left of the fourth row's (the second line).
    QWidget *viewport = view.viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(0, spacing / 2));
    QTest::mouseMove(viewport, QPoint(0, 3 * spacing + spacing / 2));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(0, 3 * spacing + spacing / 2));
    // The drag ends before the first character of row 3, so the selection is the 25 characters of
    // the first line and its CR LF, 27 in all.
    EXPECT_EQ(view.selectionStart(), 0);
    EXPECT_EQ(view.selectionEnd(), view.rowStart(3));
    EXPECT_EQ(view.rowStart(3), 27);

    // Emptied first, so that text left from before cannot make the check pass.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text.left(27));

    // Shift+click extends to the right end of the last row.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, QPoint(viewport->width() - 1, 6 * spacing + 2));
    EXPECT_EQ(view.selectionStart(), 0);
    EXPECT_EQ(view.selectionEnd(), text.size());

    // A plain click drops the selection.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(0, spacing + 2));
    EXPECT_FALSE(view.hasSelection());
    // Even without a selection the start is the clicked position, here the beginning of row 1.
    EXPECT_EQ(view.selectionStart(), 10);
}

TEST(FileTextView, CtrlASelectsAllAndCopyIsBounded)
{
    FileTextView view;
    view.resize(300, 200);
    view.show();
    view.setFocus();

    // The literal is split after the escapes because a, b and c are hex digits and would be read
    // as part of them.
    const QString small = QStringLiteral("00123\x1e" "ab\x1f" "c\x1d\r\nnext");
    view.setText(small);
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.selectionStart(), 0);
    EXPECT_EQ(view.selectionEnd(), small.size());
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), small);

    QString big = isoLikeText(FileTextView::MaxCopyLength + 7);
    // Marks the last character that still fits, so a copy cut one short or one long shows up.
    big[FileTextView::MaxCopyLength - 1] = QChar(u'Z');
    view.setText(big);
    EXPECT_FALSE(view.hasSelection());
    view.selectAll();
    const QString copied = view.selectedText();
    EXPECT_EQ(copied.size(), FileTextView::MaxCopyLength);
    EXPECT_EQ(copied.back(), QChar(u'Z'));
    EXPECT_EQ(QStringView(copied).first(5000), QStringView(big).first(5000));

    // The selection is made backwards, from the far end to 3. The start must still be the lower
    // offset, and the length is MaxCopyLength + 2.
    view.setSelection(FileTextView::MaxCopyLength + 5, 3);
    EXPECT_EQ(view.selectionStart(), 3);
    EXPECT_EQ(view.selectedText().size(), FileTextView::MaxCopyLength);
    EXPECT_EQ(view.selectedText().front(), big[3]);

    // Ctrl+C on a selection longer than a copy takes leaves the clipboard as it was and says so.
    QSignalSpy refused(&view, &FileTextView::copyRefused);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused.first().first().value<qsizetype>(), FileTextView::MaxCopyLength + 2);
    // Exactly MaxCopyLength characters are still copied; the refusal starts at one more.
    view.setSelection(3, 3 + FileTextView::MaxCopyLength);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().size(), FileTextView::MaxCopyLength);
    EXPECT_EQ(refused.count(), 1);
}

TEST(FileTextView, SeparatorsArePaintedInTheirColours)
{
    FileTextView view;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Strokes this large have pixels that are fully covered. At the edges smoothing blends the
    // colours, and such pixels would not match.
    font.setPixelSize(48);
    view.setFont(font);
    view.resize(600, 200);
    view.setText(QStringLiteral("\x1d\x1e\x1f\r\nxyz"));
    view.show();
    const QImage image = view.viewport()->grab().toImage();

    // Whatever the glyphs look like, the fully covered pixels of each carry its colour.
    auto count = [&](const QColor &colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y).rgb() == colour.rgb();
        return n;
    };
    EXPECT_GT(count(FileTextView::markColour(0x1D)), 0);
    EXPECT_GT(count(FileTextView::markColour(0x1E)), 0);
    EXPECT_GT(count(FileTextView::markColour(0x1F)), 0);
    EXPECT_GT(count(view.palette().color(QPalette::Text)), 0);
    // The text holds no 0x01, so the colour for it must not appear anywhere.
    EXPECT_EQ(count(FileTextView::markColour(0x01)), 0);
}
