#include "flowlayout.h"

#include <QSpacerItem>
#include <QWidget>

namespace Corvella {

FlowLayout::FlowLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), m_horizontalSpacing(horizontalSpacing), m_verticalSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

void FlowLayout::addSpacing(int width)
{
    addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // All parts in one row.
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += (width > 0 ? m_horizontalSpacing : 0) + hint.width();
        height = qMax(height, hint.height());
    }
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int top = area.y();
    int rowStart = 0;
    while (rowStart < m_items.size()) {
        // The parts of this row: as many as fit, at least one. A spacer never starts a row.
        while (rowStart < m_items.size() && (m_items[rowStart]->isEmpty() || m_items[rowStart]->spacerItem()))
            ++rowStart;
        if (rowStart >= m_items.size())
            break;
        int rowEnd = rowStart;
        int width = 0;
        int height = 0;
        for (int i = rowStart; i < m_items.size(); ++i) {
            if (m_items[i]->isEmpty())
                continue;
            const QSize hint = m_items[i]->sizeHint();
            const int needed = (width > 0 ? m_horizontalSpacing : 0) + hint.width();
            if (width > 0 && width + needed > area.width() && !m_items[i]->spacerItem())
                break;
            width += needed;
            height = qMax(height, hint.height());
            rowEnd = i + 1;
        }
        if (place) {
            int left = area.x();
            for (int i = rowStart; i < rowEnd; ++i) {
                if (m_items[i]->isEmpty())
                    continue;
                const QSize hint = m_items[i]->sizeHint();
                if (left > area.x())
                    left += m_horizontalSpacing;
                const int itemWidth = qMin(hint.width(), qMax(0, area.right() + 1 - left));
                m_items[i]->setGeometry(QRect(left, top + (height - hint.height()) / 2, itemWidth, hint.height()));
                left += hint.width();
            }
        }
        top += height + m_verticalSpacing;
        rowStart = rowEnd;
    }
    if (top > area.y())
        top -= m_verticalSpacing;
    const QMargins margins = contentsMargins();
    return top - rect.y() + margins.bottom();
}

} // namespace Corvella
