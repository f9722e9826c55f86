#pragma once

#include <QString>

#include <optional>

// The user's choices kept in the settings file: read once when the main window is created,
// written once when it closes. The window applies what the readers return and hands its
// current state to writeSettings.
namespace Corvella {

// The program's description written into the sections "ABOUT_r" and "ABOUT_e".
inline constexpr QStringView AboutTitleRu = u"Corvella — просмотр библиографических записей ISO 2709";
inline constexpr QStringView AboutTitleEn = u"Corvella — ISO 2709 bibliographic record viewer";
inline constexpr QStringView AboutVersion = u"1.01  (01.09.2010)";
inline constexpr QStringView AboutAuthorRu = u"© Corvella developers";
inline constexpr QStringView AboutAuthorEn = u"© Corvella developers";
inline constexpr QStringView AboutAddress = u"corvella.example.org";

// The largest stored values that are applied. A font size up to what the font chooser offers
// (so every size a user picks comes back); a field name column up to a width no screen exceeds
// and a field name cut after this many characters at most. The spin boxes SE_FieldName_MaxWidth
// and SE_FieldName_MaxSize accept 0 to these limits, so what they show and store reads back.
inline constexpr int MaxStoredFontSize = 512;
inline constexpr int MaxFieldNameWidth = 10000;
inline constexpr int MaxFieldNameSize = 10000;

// What the window holds at closing, stored as it is.
struct StoredSettings
{
    bool Tree_AutoExpand = false;
    QString Tree_FontName;
    int Tree_FontSize = 0;
    bool SGBR_AutoSize = true;
    bool SGBR_YesSorted_Code = true;
    int FieldName_MaxWidth = 0;
    int FieldName_MaxSize = 0;
    QString BR_FontName;
    int BR_FontSize = 0;
    bool YesTranslate = false;
    int Translate_Index = 0; // -1 when no item is selected
};

// The stored settings of the tree and the record view, with the defaults for anything missing
// or unreadable. A value left empty is out of its rule (below or above its range): the window
// keeps what it has. The font
// names are stored but never applied, so they are not read.
struct TreeAndViewSettings
{
    bool Tree_AutoExpand = false;               // checks or clears CB_Tree_AutoExpand
    std::optional<int> Tree_FontSize;           // set from 1 to MaxStoredFontSize
    bool SGBR_AutoSize = true;                  // CB_SGBR_AutoSize, then CB_SGBR_AutoSize1
    bool SGBR_YesSorted_Code = true;            // CB_SGBR_YesSorted_Code
    std::optional<int> FieldName_MaxWidth;      // set from 0 to MaxFieldNameWidth (0 when missing)
    std::optional<int> FieldName_MaxSize;       // set from 0 to MaxFieldNameSize (0 when missing)
    std::optional<int> BR_FontSize;             // set from 1 to MaxStoredFontSize
};

// Reads, in this order and each in its own file access, "Tree_AutoExpand", "Tree_FontSize",
// "SGBR_AutoSize", "SGBR_YesSorted_Code", "FieldName_MaxWidth", "FieldName_MaxSize",
// "BR_FontSize".
TreeAndViewSettings readTreeAndViewSettings(const QString &iniPath);

// The stored interface-language settings.
struct LanguageSettings
{
    bool YesTranslate = false; // checks or clears CB_YesTranslate
    // The item of CB_Translate to select: the stored index when it is 0 or greater and less than
    // the number of items, else item 0; -1 when the list has no items.
    int Translate_Index = 0;
};

LanguageSettings readLanguageSettings(const QString &iniPath, int itemCount);

// Stores the window's state at closing in one IniWriteValues (one lock, one drive probe, one
// replacement of the file): the four keys of "ABOUT_r" and of "ABOUT_e", then
// "Tree_AutoExpand", "SGBR_AutoSize", "SGBR_YesSorted_Code", "FieldName_MaxWidth",
// "FieldName_MaxSize", "Tree_FontName", "Tree_FontSize", "BR_FontName", "BR_FontSize",
// "Translate_Index", "YesTranslate", applied in this order. A file written for the first time
// therefore has the sections ABOUT_r, ABOUT_e, BIB_TREE, BIB_REC, FORM_MAIN in this order.
// Nothing is written where the drive does not accept files; a failed write keeps the old file.
void writeSettings(const QString &iniPath, const StoredSettings &values);

} // namespace Corvella
