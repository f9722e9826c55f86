#pragma once

#include <QStringList>

class QListWidget;
class QWidget;

// The RUSMARC reference lists on the settings tab: the list boxes RM_List_G (groups), RM_List_F
// (fields of the group clicked last) and the hidden RM_List_F_Buf (the field-name dictionary)
// show the lines that the reference lists hold.
namespace Corvella {

class ReferenceLists;

// Replaces the list box's items by the lines, as they are, with no item selected. Selection
// signals are held back meanwhile, so no click handler runs.
void showListLines(QListWidget *list, const QStringList &lines);

// The row of the list box's selected item, or -1 when none is selected.
int selectedListRow(const QListWidget *list);

// Shows the groups, fields and dictionary of lists in the window's list boxes, found by name;
// no group is selected afterwards.
void showReferenceLists(QWidget *window, const ReferenceLists &lists);

} // namespace Corvella
