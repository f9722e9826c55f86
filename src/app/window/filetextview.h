#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include "core/filetext.h"

#include <QString>
#include <QStringView>
#include <QTimer>

#include <deque>
#include <memory>

class QPainter;
class QTextLayout;

namespace Corvella {

// The read-only pane of the tab "Текст файла": shows the whole decoded file text, which may be
// one line of a billion characters, without copying it and without laying out more than the
// visible rows. Lines end at the text's own line breaks (LF, with the CR before it); each line
// is wrapped at a fixed number of characters. Record, field and subfield separators and other
// control characters are drawn as visible signs in colours of their own; selection, Ctrl+C
// (bounded) and Ctrl+A work.
class FileTextView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Where the rows of a text start. The line index is built by scan() in pieces; until it
    // is complete, the part not yet scanned counts as the rest of the last line found, so a
    // text without line breaks (the usual ISO file) is laid out exactly from the start.
    // Every mapping is arithmetic on the line's start and length plus a binary search and a
    // walk over at most one group of lines.
    class Layout
    {
    public:
        struct Span
        {
            qsizetype start = 0;
            qsizetype length = 0;
        };

        // Forgets the index and gives its memory back. The text must outlive the layout's
        // use of it.
        void reset(const FileText &text);
        // Scans up to `units` more characters for line breaks; true when the index is complete.
        bool scan(qsizetype units);
        bool isComplete() const { return m_scanned >= m_text.size(); }
        qsizetype scannedUpTo() const { return m_scanned; }

        // Characters per row, at least 1; recomputes the row counts in O(lines).
        void setColumns(int columns);
        int columns() const { return m_columns; }

        qsizetype lineCount() const { return m_lineCount; }
        // The first character of a line, 0 <= line < lineCount().
        qsizetype lineStart(qsizetype line) const;
        // At least 1: an empty text, or an empty line, is one empty row.
        qint64 rowCount() const;
        // The row holding the character at `offset` (clamped to the text); a line break's
        // characters belong to the last row of the line they end.
        qint64 rowOfOffset(qsizetype offset) const;
        // The characters of a row (clamped to the rows), without the line break.
        Span rowSpan(qint64 row) const;
        qsizetype rowStart(qint64 row) const { return rowSpan(row).start; }
        // The memory the line index holds, in bytes.
        std::size_t indexBytes() const;

    private:
        // Lines in groups: each group keeps its first line's number, start and the rows before
        // it; the other lines of the group are found again by a search for their line feeds.
        // A group takes at most GroupSize lines, and no line starting more than GroupSpan
        // characters after its first, so a search covers at most GroupSpan characters. A text
        // of nothing but line breaks, a line every two characters, takes a quarter of a byte
        // a line, where a start and a row count of 64 bits each took 16.
        static constexpr qsizetype GroupSize = 64;
        static constexpr qsizetype GroupSpan = 4096;
        struct Group
        {
            qint64 rowsBefore = 0;
            qint32 start = 0;
            qint32 firstLine = 0;
        };
        // One line of a group as a walk over it finds it.
        struct Line
        {
            qsizetype line = 0;
            qsizetype start = 0;
            qint64 rowsBefore = 0;
            qsizetype next = -1; // the next line's start; -1 for the last line
        };
        // Calls visit(line) for the lines of group g in order, the rows before each counted,
        // until visit returns false; returns the line it stopped at (or the group's last).
        template<typename Visit>
        Line walkGroup(qsizetype g, Visit visit) const;
        // The end of a line (before its CR LF or LF) that starts at start and is followed by
        // a line starting at next (-1: it is the last line, which ends with the text).
        qsizetype lineEnd(qsizetype start, qsizetype next) const;
        qint64 lineRows(qsizetype start, qsizetype next) const;
        void appendLine(qsizetype start);

        FileText m_text;
        // A deque: a vector grown to millions of groups would copy itself into fresh memory
        // at once, stalling one event-loop turn; this grows block by block.
        std::deque<Group> m_groups;
        qsizetype m_lineCount = 0;
        qsizetype m_lastStart = 0;
        qint64 m_lastRowsBefore = 0;
        qsizetype m_scanned = 0;
        int m_columns = 1;
    };

    // The most characters a copy puts on the clipboard; a longer selection is not copied.
    static constexpr qsizetype MaxCopyLength = 10'000'000;
    // The default largest value of the vertical scroll bar; more rows are scaled onto it.
    static constexpr int DefaultScrollBarLimit = 1 << 30;

    explicit FileTextView(QWidget *parent = nullptr);
    ~FileTextView() override;

    // Shows the text; O(1): the text is shared, not copied, and its line index is built only
    // when the view is shown. Selection and scroll position start anew.
    void setText(const FileText &text);
    const FileText &text() const { return m_text; }
    void clear();

    // Characters per row: a fixed number, or 0 (the default) for as many average characters
    // as fit in the view's width.
    void setWrapColumns(int columns);
    int wrapColumns() const { return m_fixedColumns; }
    // The number of characters per row in effect now.
    int rowColumns() const { return m_layout.columns(); }

    // The line index: built in pieces while the view is shown; completeIndex() finishes it now.
    bool isIndexComplete() const { return m_layout.isComplete(); }
    void completeIndex();

    // Lines found so far, and the memory their index holds in bytes.
    qsizetype lineCount() const { return m_layout.lineCount(); }
    std::size_t lineIndexBytes() const { return m_layout.indexBytes(); }

    // Rows as laid out now (see Layout).
    qint64 rowCount() const { return m_layout.rowCount(); }
    qint64 rowOfOffset(qsizetype offset) const { return m_layout.rowOfOffset(offset); }
    qsizetype rowStart(qint64 row) const { return m_layout.rowStart(row); }

    qint64 firstVisibleRow() const;
    qsizetype firstVisibleOffset() const { return m_topOffset; }
    // Whole rows that fit in the view, at least 1.
    int visibleRowCount() const;
    // Makes the row (or the row holding the offset) the first visible one, as far as the
    // end of the text allows.
    void scrollToRow(qint64 row);
    void scrollToOffset(qsizetype offset) { scrollToRow(rowOfOffset(offset)); }
    void scrollToEnd() { scrollToRow(rowCount()); }

    // The selection as character offsets, start <= end; empty when start == end.
    qsizetype selectionStart() const { return qMin(m_anchor, m_cursor); }
    qsizetype selectionEnd() const { return qMax(m_anchor, m_cursor); }
    bool hasSelection() const { return m_anchor != m_cursor; }
    void setSelection(qsizetype start, qsizetype end);
    void selectAll();
    // The selected characters as they stand in the text, at most MaxCopyLength of them.
    QString selectedText() const;
    // Puts the selection on the clipboard; does nothing without a selection. A selection longer
    // than MaxCopyLength is not copied, cut or whole: copyRefused tells its length instead.
    void copy();

    // The character offset under a point of the viewport (rows above or below clamp).
    qsizetype offsetAt(const QPoint &viewportPos) const;

    // The font used for painting: the widget's font, or the system's fixed-pitch font of the
    // same size when the system lacks the font's family.
    QFont paintFont() const { return m_paintFont; }

    // The largest value the vertical scroll bar takes; beyond it rows are scaled.
    void setScrollBarLimit(int limit);

    // How a character is drawn: the record terminator as "▼", the field terminator as "¶",
    // the subfield delimiter as "$", other control characters as their pictures (U+2400
    // block, U+2421 for DEL), every other character as itself.
    static char16_t displayChar(char16_t c);
    // The colour of a drawn character: record terminator, field terminator, subfield
    // delimiter and other control characters each have one; an invalid colour means the
    // ordinary text colour.
    static QColor markColour(char16_t c);

    // Scroll bar value of a top row and back, for a scroll bar of 0..limit over rows
    // 0..maxTopRow: the identity while maxTopRow <= limit, scaled beyond; the ends map onto
    // each other exactly.
    static int scrollValueOfRow(qint64 row, qint64 maxTopRow, int limit = DefaultScrollBarLimit);
    static qint64 rowOfScrollValue(int value, qint64 maxTopRow, int limit = DefaultScrollBarLimit);

signals:
    void copyRefused(qsizetype selected);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void updateFont();
    void updateColumns();
    void indexSome();
    void relayout();
    void snapTop();
    void scanThroughView();
    qsizetype viewEnd() const;
    qint64 maxTopRow() const;
    void scrollByRows(qint64 rows);
    void syncScrollBar();
    void onScrollAction(int action);
    void onScrollValue(int value);
    std::unique_ptr<QTextLayout> rowPicture(const Layout::Span &span, qreal *scale) const;
    void paintRow(QPainter &painter, qint64 row, int y) const;

    FileText m_text;
    Layout m_layout;
    QTimer m_indexTimer;
    QFont m_paintFont;
    int m_lineSpacing = 1;
    int m_cellWidth = 1;
    int m_fixedColumns = 0;
    int m_scrollLimit = DefaultScrollBarLimit;
    qsizetype m_topOffset = 0;
    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
    bool m_selecting = false;
    bool m_syncing = false;
    bool m_hasActionRow = false;
    qint64 m_actionRow = 0;
    int m_wheelDelta = 0;
};

} // namespace Corvella
