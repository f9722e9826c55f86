#pragma once

#include "app/settings/folders.h"
#include "app/settings/storedsettings.h"

#include <QString>

class QWidget;

// The settings store as the main window uses it: the program's folders, the stored values put
// into the window's parts (found by object name) at creation, and the parts' values gathered
// for writing at closing. A part that is missing is left out.
namespace Corvella {

// The folder that stands for the executable's: the one given here, or the executable's own
// folder when none is (an empty text restores that). Tests give a folder of their own before
// they create the window.
void setProgramFolderOverride(const QString &folder);
QString ProgramFolder();

// ProgramDir and SettingDir for ProgramFolder(), creating "Setting" when it is missing and the
// folder accepts files.
FolderNames findWindowFolders();

// Puts the stored tree and record view settings into the window: CB_Tree_AutoExpand, the size
// of Tree_BR's font, CB_SGBR_AutoSize and then CB_SGBR_AutoSize1 with the same state,
// CB_SGBR_YesSorted_Code, SE_FieldName_MaxWidth, SE_FieldName_MaxSize and the size of SG_BR's
// font, in this order. Values that are out of their rule leave the part as it is. A check box
// that changes runs its click handler (its toggled signal), one that keeps its state does not.
void applyTreeAndViewSettings(QWidget *window, const TreeAndViewSettings &settings);

// Puts the stored language settings into CB_YesTranslate and CB_Translate. Selecting the item
// from here does not count as the user's choice, so the language is not applied yet.
void applyLanguageSettings(QWidget *window, const LanguageSettings &settings);

// What the window holds now, for writing at closing: the check boxes, the spin boxes, the names
// and point sizes of the fonts of Tree_BR and SG_BR, and the index of CB_Translate's selected
// item (-1 when none). Parts that are missing keep the defaults of StoredSettings.
StoredSettings gatherStoredSettings(const QWidget *window);

} // namespace Corvella
