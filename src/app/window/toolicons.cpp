/*
 * Draws the toolbar icons in code, with no image files. ToolIcon has the same shape painted twice,
 * once in colour for the normal state and once in greys for the disabled one. Each painting starts
 * on a fresh transparent pixmap with its own painter, so pens, fonts and transforms set for one
 * picture never reach another.
 */
#include "toolicons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace Corvella {

namespace {

constexpr int IconSize = 16;

// Fills the triangle with the current pen's colour, so callers set the pen first; its width and
// style have no effect here.
void drawArrowHead(QPainter &p, QPointF tip, QPointF back1, QPointF back2)
{
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(back1);
    head.lineTo(back2);
    head.closeSubpath();
    p.fillPath(head, p.pen().color());
}

// A small tree: a root box and two children joined by dotted lines.
void drawTree(QPainter &p, const QColor &ink)
{
    p.setPen(QPen(ink, 1, Qt::DotLine));
    // With a pen one unit wide, a coordinate ending in .5 puts the line's centre in the middle of
    // a pixel, so it fills one pixel column or row instead of blurring over two.
    p.drawLine(QPointF(3.5, 6), QPointF(3.5, 13.5));
    p.drawLine(QPointF(3.5, 9.5), QPointF(7, 9.5));
    p.drawLine(QPointF(3.5, 13.5), QPointF(7, 13.5));
    p.setPen(QPen(ink, 1));
    p.drawRect(QRectF(1.5, 1.5, 4, 4));
    p.drawRect(QRectF(8.5, 8.5, 6, 2));
    p.drawRect(QRectF(8.5, 12.5, 6, 2));
}

void drawRefresh(QPainter &p, const QColor &ink)
{
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::FlatCap));
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. The arc
    // runs from 60 to 330 degrees, leaving a quarter open on the right, and the arrow head sits at
    // its 60 degree end.
    p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 270 * 16);
    p.setPen(QPen(ink, 1));
    drawArrowHead(p, QPointF(14, 2.5), QPointF(9, 2.5), QPointF(12.5, 7.5));
}

// Coordinates are in the units of the 16 by 16 pixmap. Later strokes cover earlier ones, so the
// order within a case matters.
void drawPicture(QPainter &p, ToolIconKind kind, const QColor &ink, const QColor &accent)
{
    switch (kind) {
    case ToolIconKind::FontSelect: {
        QFont font(QStringLiteral("DejaVu Serif"));
        // A size in pixels, unlike one in points, does not change with the screen's resolution, so
        // the letters keep fitting their boxes.
        font.setPixelSize(14);
        font.setBold(true);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QRect(0, 0, 11, 16), Qt::AlignCenter, QStringLiteral("A"));
        font.setPixelSize(9);
        p.setFont(font);
        p.setPen(accent);
        p.drawText(QRect(8, 6, 8, 10), Qt::AlignCenter, QStringLiteral("a"));
        break;
    }
    case ToolIconKind::TreeRefresh:
        drawRefresh(p, accent);
        break;
    case ToolIconKind::RecordRefresh:
        p.setPen(QPen(ink, 1));
        // Gives four lines, at 3.5, 6.5, 9.5 and 12.5.
        for (int y = 3; y <= 13; y += 3)
            p.drawLine(QPointF(1, y + 0.5), QPointF(7, y + 0.5));
        // The translation comes after the scaling and is scaled too: the arc's left edge at 3
        // lands at (3 + 5) * 0.75 = 6 and its right edge at 13 lands at 13.5. This shifts the
        // smaller arrow to the right, partly over the ends of the lines.
        p.scale(0.75, 0.75);
        p.translate(5, 5);
        drawRefresh(p, accent);
        break;
    case ToolIconKind::TreeExpand:
    case ToolIconKind::TreeCollapse: {
        drawTree(p, ink);
        p.setPen(QPen(accent, 2));
        // The bar is a minus sign in the free corner right of the root box; for TreeExpand a
        // vertical stroke through its middle, x = 11.5, makes it a plus.
        p.drawLine(QPointF(8, 3.5), QPointF(15, 3.5));
        if (kind == ToolIconKind::TreeExpand)
            p.drawLine(QPointF(11.5, 0), QPointF(11.5, 7));
        break;
    }
    case ToolIconKind::AutoResize:
        p.setPen(QPen(ink, 1));
        p.drawLine(QPointF(0.5, 1), QPointF(0.5, 15));
        p.drawLine(QPointF(15.5, 1), QPointF(15.5, 15));
        p.setPen(QPen(accent, 2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(4, 8), QPointF(12, 8));
        p.setPen(QPen(accent, 1));
        // The heads cover the ends of the shaft: it starts at x = 4, while the left head reaches
        // from its tip at 2 to its base at 6.
        drawArrowHead(p, QPointF(2, 8), QPointF(6, 4), QPointF(6, 12));
        drawArrowHead(p, QPointF(14, 8), QPointF(10, 4), QPointF(10, 12));
        break;
    case ToolIconKind::Cancel:
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ink, 1));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(accent, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
        break;
    case ToolIconKind::Copy:
        // Two sheets, the front one lined.
        p.setPen(QPen(ink, 1));
        p.drawRect(QRectF(1.5, 1.5, 8, 10));
        // The white fill hides the part of the back sheet that lies under the front one, so it has
        // to come between the two outlines.
        p.fillRect(QRectF(6, 5, 9, 10.5), Qt::white);
        p.setPen(QPen(accent, 1));
        p.drawRect(QRectF(6.5, 4.5, 8, 10.5));
        for (int y = 7; y <= 13; y += 2)
            p.drawLine(QPointF(8, y + 0.5), QPointF(13, y + 0.5));
        break;
    case ToolIconKind::Save:
        // A sheet with an arrow pointing down into it.
        p.setPen(QPen(ink, 1));
        p.drawRect(QRectF(2.5, 8.5, 11, 6));
        p.setPen(QPen(accent, 2, Qt::SolidLine, Qt::FlatCap));
        // The shaft stops at 8, inside the head that spans 7 to 11, so the flat end does not blunt
        // the tip.
        p.drawLine(QPointF(8, 1), QPointF(8, 8));
        p.setPen(QPen(accent, 1));
        drawArrowHead(p, QPointF(8, 11), QPointF(4.5, 7), QPointF(11.5, 7));
        break;
    case ToolIconKind::Mark: {
        // A warning sign: a triangle with "!".
        QPainterPath triangle;
        triangle.moveTo(8, 1.5);
        triangle.lineTo(15, 14.5);
        triangle.lineTo(1, 14.5);
        triangle.closeSubpath();
        // The yellow is fixed; only the outline and the exclamation mark follow the ink passed in.
        p.fillPath(triangle, QColor(255, 200, 0));
        p.setPen(QPen(ink, 1));
        p.drawPath(triangle);
        p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(8, 5.5), QPointF(8, 10));
        p.drawPoint(QPointF(8, 12.5));
        break;
    }
    case ToolIconKind::ReadEverything:
        // A tree with every node filled.
        drawTree(p, ink);
        // The fills start half a unit inside the outlines drawn by drawTree, so the left and top
        // strokes stay visible.
        p.fillRect(QRectF(2, 2, 3.5, 3.5), accent);
        p.fillRect(QRectF(9, 9, 5.5, 1.5), accent);
        p.fillRect(QRectF(9, 13, 5.5, 1.5), accent);
        break;
    }
}

QPixmap pictureIn(ToolIconKind kind, const QColor &ink, const QColor &accent)
{
    QPixmap pixmap(IconSize, IconSize);
    // A new QPixmap has undefined content, so it is cleared before anything is painted.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawPicture(p, kind, ink, accent);
    return pixmap;
}

} // namespace

QIcon ToolIcon(ToolIconKind kind)
{
    QIcon icon;
    icon.addPixmap(pictureIn(kind, QColor(0, 0, 128), QColor(0, 128, 0)), QIcon::Normal);
    icon.addPixmap(pictureIn(kind, QColor(160, 160, 160), QColor(176, 176, 176)), QIcon::Disabled);
    return icon;
}

} // namespace Corvella
