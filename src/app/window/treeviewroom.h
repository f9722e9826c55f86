#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QTreeView>

#include "catalogue/recordtreemodel.h"

namespace Corvella {

// Gets the tree view's table of rows ready while another thread builds the tree it will show.
// A tree view holds an item for every row it shows, in one table whose memory it keeps from one
// layout to the next. Laying out a tree of a million top-level nodes over fresh memory costs the
// window's thread several times the layout itself (the system hands the memory over a page at a
// time), and all of it at the end of an open, where the window cannot repaint. While the model
// shows no tree, this lays out blank rows instead, a block more at each turn of the event loop,
// so that the layout at the end of the build finds its table in place.
class TreeViewRoom final : public QObject
{
public:
    // Rows laid out at one turn beyond those before: the new memory costs some 10 ms a block.
    static constexpr qint32 BlockRows = 1 << 16;

    TreeViewRoom(QTreeView *view, RecordTreeModel *model, QObject *parent = nullptr);

    // Makes room for rows top-level rows, from the next turn of the event loop on, unless the
    // view has had that room already. Stops as soon as the model follows the tree again.
    void prepare(qint32 rows);
    // The most rows made room for so far.
    qint32 preparedRows() const { return m_prepared; }
    bool isPreparing() const { return m_steps.isActive(); }

private:
    void step();

    QPointer<QTreeView> m_view;
    QPointer<RecordTreeModel> m_model;
    QTimer m_steps;
    qint32 m_target = 0;
    qint32 m_prepared = 0;
};

} // namespace Corvella
