#include "treeviewroom.h"

#include "catalogue/recordtreemodel.h"

#include <algorithm>

namespace Corvella {

TreeViewRoom::TreeViewRoom(QTreeView *view, RecordTreeModel *model, QObject *parent)
    : QObject(parent), m_view(view), m_model(model)
{
    // A step ends with a short pause, so that the event loop takes what came meanwhile (a
    // repaint, the build's progress) before the next one.
    m_steps.setSingleShot(true);
    m_steps.setInterval(1);
    connect(&m_steps, &QTimer::timeout, this, [this] { step(); });
}

void TreeViewRoom::prepare(qint32 rows)
{
    if (rows <= m_prepared || !m_view || !m_model || m_model->isFollowing())
        return;
    m_target = rows;
    m_steps.start();
}

void TreeViewRoom::step()
{
    if (!m_view || !m_model || m_model->isFollowing() || m_prepared >= m_target) {
        m_steps.stop();
        return;
    }
    // The rows made room for before cost no new memory, only their layout again.
    m_prepared = std::min(m_target, m_prepared + BlockRows);
    m_model->showBlankRows(m_prepared);
    m_view->doItemsLayout();
    // Between the steps the view shows no rows, as while the tree is built.
    m_model->showBlankRows(0);
    if (m_prepared < m_target)
        m_steps.start();
}

} // namespace Corvella
