#include "windowreferencelists.h"

#include "reference/referencelists.h"

#include <QListWidget>
#include <QSignalBlocker>

namespace Corvella {

void showListLines(QListWidget *list, const QStringList &lines)
{
    if (!list)
        return;
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItems(lines);
    list->setCurrentRow(-1);
    list->clearSelection();
}

int selectedListRow(const QListWidget *list)
{
    if (!list)
        return -1;
    const QList<QListWidgetItem *> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.front());
}

void showReferenceLists(QWidget *window, const ReferenceLists &lists)
{
    if (!window)
        return;
    showListLines(window->findChild<QListWidget *>(QStringLiteral("RM_List_G")), lists.groups());
    showListLines(window->findChild<QListWidget *>(QStringLiteral("RM_List_F")), lists.fields());
    showListLines(window->findChild<QListWidget *>(QStringLiteral("RM_List_F_Buf")), lists.dictionary());
}

} // namespace Corvella
