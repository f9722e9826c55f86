#include "recordgridview.h"

#include <QScrollBar>

namespace Corvella {

bool RecordGridView::isColumnInSight(int column) const
{
    if (column < 0 || isColumnHidden(column))
        return false;
    const int left = columnViewportPosition(column);
    return left < viewport()->width() && left + columnWidth(column) > 0;
}

void RecordGridView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // The rows scroll as in any table; a value wider than the grid would otherwise be moved to
    // the grid's left edge at every click on it.
    const bool keepSideways = index.isValid() && isColumnInSight(index.column());
    const int sideways = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (keepSideways)
        horizontalScrollBar()->setValue(sideways);
}

QModelIndex RecordGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (action == MoveHome || action == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(action, modifiers);
}

} // namespace Corvella
