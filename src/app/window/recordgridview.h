#pragma once

#include <QTableView>

namespace Corvella {

// The record view grid SG_BR: a table view that scrolls sideways only to bring a column into
// sight that is wholly out of it. A click on a long value, which is always partly in sight,
// leaves the grid where it is, so N, Name, Code and II stay in view.
class RecordGridView : public QTableView
{
    Q_OBJECT

public:
    using QTableView::QTableView;

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

    // Whether some part of the column shows in the viewport.
    bool isColumnInSight(int column) const;

protected:
    // Home and End go to the first and the last row, as with Ctrl: the grid selects whole rows,
    // so the first and last column of one are no move at all.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
};

} // namespace Corvella
