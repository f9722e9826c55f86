#include "app/window/filetextview.h"

#include "core/text.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace Corvella {

namespace {

// Space left of the rows and right of them.
constexpr int Margin = 4;
// The index is built from the event loop in pieces, so that the tab paints at once and the
// window stays responsive while a billion characters are scanned; each turn scans pieces
// until its time is used up.
constexpr qsizetype ScanPiece = qsizetype(1) << 22;
constexpr qint64 ScanTurnMs = 10;

} // namespace

// ---------------------------------------------------------------------------------------------
// Layout

void FileTextView::Layout::reset(const FileText &text)
{
    m_text = text;
    // Swapped with an empty one, so that its memory goes back.
    std::deque<Group>().swap(m_groups);
    m_lineCount = 0;
    m_lastRowsBefore = 0;
    appendLine(0);
    m_scanned = 0;
}

void FileTextView::Layout::appendLine(qsizetype start)
{
    if (m_lineCount > 0)
        m_lastRowsBefore += lineRows(m_lastStart, start);
    if (m_groups.empty() || m_lineCount - m_groups.back().firstLine >= GroupSize ||
        start - m_groups.back().start > GroupSpan)
        m_groups.push_back({m_lastRowsBefore, qint32(start), qint32(m_lineCount)});
    m_lastStart = start;
    ++m_lineCount;
}

bool FileTextView::Layout::scan(qsizetype units)
{
    const qsizetype limit = qMin(m_text.size(), m_scanned + qMax<qsizetype>(units, 1));
    // The search for one character is vectorised: with no line break in the text (the usual
    // ISO file) the whole scan is one pass at memory speed.
    qsizetype from = m_scanned;
    for (;;) {
        const qsizetype lineFeed = m_text.indexOf(u'\n', from, limit);
        if (lineFeed < 0)
            break;
        appendLine(lineFeed + 1);
        from = lineFeed + 1;
    }
    m_scanned = limit;
    return isComplete();
}

void FileTextView::Layout::setColumns(int columns)
{
    m_columns = qMax(columns, 1);
    qint64 rows = 0;
    for (size_t g = 0; g < m_groups.size(); ++g) {
        m_groups[g].rowsBefore = rows;
        const Line last = walkGroup(qsizetype(g), [](const Line &) { return true; });
        if (g + 1 < m_groups.size())
            rows = last.rowsBefore + lineRows(last.start, last.next);
        else
            m_lastRowsBefore = last.rowsBefore;
    }
}

qsizetype FileTextView::Layout::lineEnd(qsizetype start, qsizetype next) const
{
    if (next < 0)
        return m_text.size();
    // The buffer stores every line break as CR LF; a LF alone ends a line as well.
    const qsizetype lineFeed = next - 1;
    if (lineFeed > start && m_text.at(lineFeed - 1) == u'\r')
        return lineFeed - 1;
    return lineFeed;
}

qint64 FileTextView::Layout::lineRows(qsizetype start, qsizetype next) const
{
    const qint64 length = lineEnd(start, next) - start;
    return length == 0 ? 1 : (length + m_columns - 1) / m_columns;
}

template<typename Visit>
FileTextView::Layout::Line FileTextView::Layout::walkGroup(qsizetype g, Visit visit) const
{
    const Group &group = m_groups[size_t(g)];
    const bool lastGroup = size_t(g) + 1 == m_groups.size();
    const qsizetype end = lastGroup ? m_lineCount : m_groups[size_t(g) + 1].firstLine;
    Line line{group.firstLine, group.start, group.rowsBefore, -1};
    for (;;) {
        // The next line's start: after the next line feed, or the next group's start for the
        // group's last line.
        if (line.line + 1 >= m_lineCount)
            line.next = -1;
        else if (line.line + 1 == end)
            line.next = m_groups[size_t(g) + 1].start;
        else
            line.next = m_text.indexOf(u'\n', line.start, m_text.size()) + 1;
        if (!visit(line) || line.line + 1 >= end)
            return line;
        line.rowsBefore += lineRows(line.start, line.next);
        line.start = line.next;
        ++line.line;
    }
}

qsizetype FileTextView::Layout::lineStart(qsizetype line) const
{
    const auto nextGroup = std::upper_bound(m_groups.begin(), m_groups.end(), line,
                                            [](qsizetype l, const Group &g) { return l < g.firstLine; });
    return walkGroup(qsizetype(nextGroup - m_groups.begin()) - 1, [&](const Line &l) { return l.line < line; }).start;
}

qint64 FileTextView::Layout::rowCount() const
{
    return m_lastRowsBefore + lineRows(m_lastStart, -1);
}

qint64 FileTextView::Layout::rowOfOffset(qsizetype offset) const
{
    offset = std::clamp<qsizetype>(offset, 0, m_text.size());
    const auto nextGroup = std::upper_bound(m_groups.begin(), m_groups.end(), offset,
                                            [](qsizetype o, const Group &g) { return o < g.start; });
    // The last line that starts at or before offset.
    const Line line = walkGroup(qsizetype(nextGroup - m_groups.begin()) - 1,
                                [&](const Line &l) { return l.next >= 0 && l.next <= offset; });
    const qint64 inLine = (offset - line.start) / m_columns;
    return line.rowsBefore + qMin(inLine, lineRows(line.start, line.next) - 1);
}

FileTextView::Layout::Span FileTextView::Layout::rowSpan(qint64 row) const
{
    row = std::clamp<qint64>(row, 0, rowCount() - 1);
    const auto nextGroup = std::upper_bound(m_groups.begin(), m_groups.end(), row,
                                            [](qint64 r, const Group &g) { return r < g.rowsBefore; });
    const Line line = walkGroup(qsizetype(nextGroup - m_groups.begin()) - 1, [&](const Line &l) {
        return l.rowsBefore + lineRows(l.start, l.next) <= row;
    });
    Span span;
    span.start = line.start + (row - line.rowsBefore) * m_columns;
    span.length = qMin<qsizetype>(m_columns, lineEnd(line.start, line.next) - span.start);
    return span;
}

std::size_t FileTextView::Layout::indexBytes() const
{
    return m_groups.size() * sizeof(Group);
}

// ---------------------------------------------------------------------------------------------
// FileTextView

FileTextView::FileTextView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // A scroll bar that came and went with the row count would change the width, hence the
    // wrapping, hence the row count.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::IBeamCursor);

    m_indexTimer.setInterval(0);
    connect(&m_indexTimer, &QTimer::timeout, this, &FileTextView::indexSome);
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &FileTextView::onScrollAction);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, this, &FileTextView::onScrollValue);

    m_layout.reset(m_text);
    updateFont();
}

FileTextView::~FileTextView() = default;

void FileTextView::setText(const FileText &text)
{
    m_text = text;
    m_layout.reset(m_text);
    m_layout.setColumns(m_layout.columns());
    m_topOffset = 0;
    m_anchor = m_cursor = 0;
    m_selecting = false;
    syncScrollBar();
    viewport()->update();
    if (isVisible() && !m_layout.isComplete())
        m_indexTimer.start();
    else
        m_indexTimer.stop();
}

void FileTextView::clear()
{
    setText(FileText());
}

void FileTextView::setWrapColumns(int columns)
{
    m_fixedColumns = qMax(columns, 0);
    updateColumns();
}

void FileTextView::completeIndex()
{
    m_indexTimer.stop();
    if (!m_layout.isComplete()) {
        m_layout.scan(m_text.size());
        relayout();
    }
}

void FileTextView::indexSome()
{
    const qsizetype scannedBefore = m_layout.scannedUpTo();
    QElapsedTimer turn;
    turn.start();
    bool complete = m_layout.isComplete();
    while (!complete && turn.elapsed() < ScanTurnMs)
        complete = m_layout.scan(ScanPiece);
    if (complete)
        m_indexTimer.stop();
    // Line breaks found past the rows in view change only the rows below them: the scroll
    // bar follows, the view is painted again only when its own rows were not yet scanned.
    snapTop();
    if (viewEnd() > scannedBefore)
        viewport()->update();
}

qint64 FileTextView::firstVisibleRow() const
{
    return m_layout.rowOfOffset(m_topOffset);
}

int FileTextView::visibleRowCount() const
{
    return qMax(1, viewport()->height() / m_lineSpacing);
}

qint64 FileTextView::maxTopRow() const
{
    return qMax<qint64>(0, m_layout.rowCount() - visibleRowCount());
}

void FileTextView::scrollToRow(qint64 row)
{
    row = std::clamp<qint64>(row, 0, maxTopRow());
    const qsizetype offset = m_layout.rowStart(row);
    if (offset != m_topOffset) {
        m_topOffset = offset;
        viewport()->update();
    }
    syncScrollBar();
}

void FileTextView::scrollByRows(qint64 rows)
{
    scrollToRow(firstVisibleRow() + rows);
}

// After the rows changed (new wrap width, a further piece of the index, another height) the
// view keeps the character at its top in the first row.
void FileTextView::relayout()
{
    snapTop();
    viewport()->update();
}

void FileTextView::snapTop()
{
    const qint64 row = qMin(m_layout.rowOfOffset(m_topOffset), maxTopRow());
    m_topOffset = m_layout.rowStart(row);
    syncScrollBar();
}

// The rows in view are laid out from the index wherever it reaches them, so that the first
// paint after showing a text never shows its line breaks as characters. A view far beyond the
// scanned part (a jump right after showing) waits for the event-loop turns instead.
void FileTextView::scanThroughView()
{
    for (int round = 0; round < 4 && !m_layout.isComplete(); ++round) {
        const qsizetype needed = viewEnd() - m_layout.scannedUpTo();
        if (needed <= 0 || needed > ScanPiece)
            return;
        m_layout.scan(needed);
        snapTop();
    }
}

// The end of the characters in view, with two more: a CR LF right after the last row in view
// still decides where that row's line ends.
qsizetype FileTextView::viewEnd() const
{
    const qint64 lastRow = qMin(firstVisibleRow() + visibleRowCount(), m_layout.rowCount() - 1);
    const Layout::Span span = m_layout.rowSpan(lastRow);
    return span.start + span.length + 2;
}

int FileTextView::scrollValueOfRow(qint64 row, qint64 maxTopRow, int limit)
{
    row = std::clamp<qint64>(row, 0, qMax<qint64>(maxTopRow, 0));
    if (maxTopRow <= limit)
        return int(row);
    return int(static_cast<__int128>(row) * limit / maxTopRow);
}

qint64 FileTextView::rowOfScrollValue(int value, qint64 maxTopRow, int limit)
{
    if (maxTopRow <= limit)
        return std::clamp<qint64>(value, 0, qMax<qint64>(maxTopRow, 0));
    value = std::clamp(value, 0, limit);
    // Rounded up, so that the row maps back onto the same value.
    const __int128 scaled = static_cast<__int128>(value) * maxTopRow;
    return qint64((scaled + limit - 1) / limit);
}

void FileTextView::setScrollBarLimit(int limit)
{
    m_scrollLimit = qMax(limit, 1);
    syncScrollBar();
}

void FileTextView::syncScrollBar()
{
    const QScopedValueRollback<bool> guard(m_syncing, true);
    const qint64 maxTop = maxTopRow();
    QScrollBar *bar = verticalScrollBar();
    bar->setRange(0, scrollValueOfRow(maxTop, maxTop, m_scrollLimit));
    const qint64 page = maxTop <= m_scrollLimit ? visibleRowCount() : visibleRowCount() * qint64(m_scrollLimit) / maxTop;
    bar->setPageStep(int(qMax<qint64>(page, 1)));
    bar->setSingleStep(1);
    bar->setValue(scrollValueOfRow(firstVisibleRow(), maxTop, m_scrollLimit));
}

// With more rows than scroll bar values, one step of the bar would jump many rows: the
// arrows and page clicks move by rows here instead.
void FileTextView::onScrollAction(int action)
{
    const qint64 maxTop = maxTopRow();
    if (maxTop <= m_scrollLimit)
        return;
    qint64 row = firstVisibleRow();
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: row += 1; break;
    case QAbstractSlider::SliderSingleStepSub: row -= 1; break;
    case QAbstractSlider::SliderPageStepAdd: row += visibleRowCount(); break;
    case QAbstractSlider::SliderPageStepSub: row -= visibleRowCount(); break;
    default: return;
    }
    row = std::clamp<qint64>(row, 0, maxTop);
    QScrollBar *bar = verticalScrollBar();
    const int value = scrollValueOfRow(row, maxTop, m_scrollLimit);
    if (value == bar->value()) {
        // The bar will not move, so no value change follows.
        bar->setSliderPosition(value);
        scrollToRow(row);
        return;
    }
    m_actionRow = row;
    m_hasActionRow = true;
    bar->setSliderPosition(value);
}

void FileTextView::onScrollValue(int value)
{
    if (m_syncing)
        return;
    const qint64 maxTop = maxTopRow();
    const bool fromAction = m_hasActionRow && scrollValueOfRow(m_actionRow, maxTop, m_scrollLimit) == value;
    m_hasActionRow = false;
    scrollToRow(fromAction ? m_actionRow : rowOfScrollValue(value, maxTop, m_scrollLimit));
}

void FileTextView::setSelection(qsizetype start, qsizetype end)
{
    m_anchor = std::clamp<qsizetype>(start, 0, m_text.size());
    m_cursor = std::clamp<qsizetype>(end, 0, m_text.size());
    viewport()->update();
}

void FileTextView::selectAll()
{
    setSelection(0, m_text.size());
}

QString FileTextView::selectedText() const
{
    const qsizetype start = selectionStart();
    return m_text.mid(start, qMin(selectionEnd() - start, MaxCopyLength));
}

void FileTextView::copy()
{
    if (!hasSelection())
        return;
    if (selectionEnd() - selectionStart() > MaxCopyLength) {
        emit copyRefused(selectionEnd() - selectionStart());
        return;
    }
    QGuiApplication::clipboard()->setText(selectedText());
}

char16_t FileTextView::displayChar(char16_t c)
{
    // The signs of the record grid and the tree: the separators get signs that every text font
    // has, since a sign from a fallback font costs a font switch in every row.
    return ControlSign(c);
}

QColor FileTextView::markColour(char16_t c)
{
    switch (c) {
    case RecordTerminator: return QColor(200, 0, 0);
    case FieldTerminator: return QColor(0, 0, 220);
    case SubfieldDelimiter: return QColor(0, 140, 0);
    default: break;
    }
    if (c < 0x20 || c == 0x7F)
        return QColor(170, 100, 0);
    return QColor();
}

void FileTextView::updateFont()
{
    QFont chosen = font();
    // The window asks for fonts the system may lack ("Arial Unicode MS"); the rows read best
    // in a fixed-pitch font then, where the directory's digits line up.
    if (!QFontDatabase::hasFamily(chosen.family())) {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        if (chosen.pointSizeF() > 0)
            fixed.setPointSizeF(chosen.pointSizeF());
        else if (chosen.pixelSize() > 0)
            fixed.setPixelSize(chosen.pixelSize());
        fixed.setWeight(chosen.weight());
        fixed.setItalic(chosen.italic());
        chosen = fixed;
    }
    m_paintFont = chosen;
    const QFontMetrics metrics(m_paintFont, viewport());
    m_lineSpacing = qMax(1, metrics.lineSpacing());
    m_cellWidth = std::max({1, metrics.averageCharWidth(), metrics.horizontalAdvance(QLatin1Char(u'0'))});
    updateColumns();
}

void FileTextView::updateColumns()
{
    const int columns = m_fixedColumns > 0 ? m_fixedColumns
                                           : qMax(1, (viewport()->width() - 2 * Margin) / m_cellWidth);
    if (columns != m_layout.columns())
        m_layout.setColumns(columns);
    relayout();
}

// One row laid out for drawing and hit testing, control characters shown as their pictures.
// A row wider than the view (a proportional font, wide glyphs) is squeezed to fit rather than
// cut off.
std::unique_ptr<QTextLayout> FileTextView::rowPicture(const Layout::Span &span, qreal *scale) const
{
    QString shown;
    const QStringView source = m_text.view(span.start, span.length, shown);
    shown.resize(span.length);
    char16_t *target = reinterpret_cast<char16_t *>(shown.data());
    for (qsizetype i = 0; i < span.length; ++i)
        target[i] = displayChar(source[i].unicode());

    auto layout = std::make_unique<QTextLayout>(shown, m_paintFont, viewport());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(viewport()->width());
        line.setPosition(QPointF(0, 0));
    }
    layout->endLayout();

    const qreal available = viewport()->width() - 2 * Margin;
    const qreal width = line.isValid() ? line.naturalTextWidth() : 0;
    *scale = width > available && available > 0 ? available / width : 1.0;
    return layout;
}

// The row is laid out in one piece and drawn in the text colour; the marks are then drawn
// again in their colours over their own cells. Colour formats in the layout would split the
// row at every separator, and an ISO text has one every few characters: that made painting
// several times slower.
void FileTextView::paintRow(QPainter &painter, qint64 row, int y) const
{
    const Layout::Span span = m_layout.rowSpan(row);
    qreal scale = 1;
    const std::unique_ptr<QTextLayout> layout = rowPicture(span, &scale);
    const QTextLine line = layout->lineAt(0);
    if (!line.isValid())
        return;

    painter.save();
    painter.translate(Margin, y);
    painter.scale(scale, 1);

    const qsizetype selectedFrom = qMax(selectionStart(), span.start) - span.start;
    const qsizetype selectedTo = qMin(selectionEnd(), span.start + span.length) - span.start;
    QList<QTextLayout::FormatRange> selection;
    if (selectedFrom < selectedTo) {
        QTextLayout::FormatRange range;
        range.start = int(selectedFrom);
        range.length = int(selectedTo - selectedFrom);
        range.format.setBackground(palette().brush(QPalette::Highlight));
        range.format.setForeground(palette().brush(QPalette::HighlightedText));
        selection.append(range);
    }
    layout->draw(&painter, QPointF(0, 0), selection);

    QString scratch;
    const QStringView source = m_text.view(span.start, span.length, scratch);
    const QBrush background = palette().brush(QPalette::Base);
    for (qsizetype i = 0; i < span.length; ++i) {
        const char16_t c = source[i].unicode();
        if (c >= 0x20 && c != 0x7F)
            continue;
        if (i >= selectedFrom && i < selectedTo)
            continue;
        const qreal left = line.cursorToX(int(i));
        const qreal right = line.cursorToX(int(i + 1));
        painter.fillRect(QRectF(left, 0, right - left, m_lineSpacing), background);
        painter.setPen(markColour(c));
        painter.drawText(QPointF(left, line.ascent()), QString(QChar(displayChar(c))));
    }
    painter.restore();
}

qsizetype FileTextView::offsetAt(const QPoint &viewportPos) const
{
    const qint64 rowBelowTop = qint64(std::floor(qreal(viewportPos.y()) / m_lineSpacing));
    const qint64 row = std::clamp<qint64>(firstVisibleRow() + rowBelowTop, 0, m_layout.rowCount() - 1);
    const Layout::Span span = m_layout.rowSpan(row);
    qreal scale = 1;
    const std::unique_ptr<QTextLayout> layout = rowPicture(span, &scale);
    const QTextLine line = layout->lineAt(0);
    if (!line.isValid())
        return span.start;
    const int column = line.xToCursor((viewportPos.x() - Margin) / scale, QTextLine::CursorBetweenCharacters);
    return span.start + std::clamp<qsizetype>(column, 0, span.length);
}

bool FileTextView::event(QEvent *event)
{
    // Ctrl+C and Ctrl+A belong to the view while it has the focus, whatever shortcuts the
    // window around it has.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void FileTextView::paintEvent(QPaintEvent *)
{
    scanThroughView();
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(m_paintFont);
    const qint64 rows = m_layout.rowCount();
    const int height = viewport()->height();
    qint64 row = firstVisibleRow();
    for (int y = 0; y < height && row < rows; y += m_lineSpacing, ++row)
        paintRow(painter, row, y);
}

void FileTextView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateColumns();
}

void FileTextView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    updateColumns();
    scanThroughView();
    if (!m_layout.isComplete())
        m_indexTimer.start();
}

void FileTextView::hideEvent(QHideEvent *event)
{
    m_indexTimer.stop();
    QAbstractScrollArea::hideEvent(event);
}

void FileTextView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateFont();
    else if (event->type() == QEvent::PaletteChange)
        viewport()->update();
}

void FileTextView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up: scrollByRows(-1); break;
    case Qt::Key_Down: scrollByRows(1); break;
    case Qt::Key_PageUp: scrollByRows(-visibleRowCount()); break;
    case Qt::Key_PageDown: scrollByRows(visibleRowCount()); break;
    case Qt::Key_Home: scrollToRow(0); break;
    case Qt::Key_End: scrollToEnd(); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}

void FileTextView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const qsizetype offset = offsetAt(event->position().toPoint());
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_anchor = offset;
    m_cursor = offset;
    m_selecting = true;
    viewport()->update();
    event->accept();
}

void FileTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selecting || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    // Dragging past the top or bottom edge scrolls on.
    if (pos.y() < 0)
        scrollByRows(-1);
    else if (pos.y() >= viewport()->height())
        scrollByRows(1);
    m_cursor = offsetAt(pos);
    viewport()->update();
    event->accept();
}

void FileTextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_selecting) {
        m_selecting = false;
        event->accept();
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void FileTextView::wheelEvent(QWheelEvent *event)
{
    m_wheelDelta += event->angleDelta().y();
    const int steps = m_wheelDelta / 120;
    m_wheelDelta -= steps * 120;
    if (steps != 0)
        scrollByRows(-qint64(steps) * QGuiApplication::styleHints()->wheelScrollLines());
    event->accept();
}

} // namespace Corvella
