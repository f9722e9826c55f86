#pragma once

#include "inifile.h"

#include <QString>

#include <array>
#include <climits>
#include <optional>
#include <string_view>
#include <variant>

// The user's choices kept in the settings file: one table says where each value stands, how it
// is written, its default and the range a read value is applied in. The window reads each value
// once when it is created and writes them all once when it closes.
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
// The problems list's height in pixels: no screen is taller.
inline constexpr int MaxProblemsHeight = 10000;

// How a value is written: a truth value as "1" or "0", a whole number in decimal, a text as it
// is (trimmed), a path as it is, or in double quotes when it has blanks at either end or is in
// double quotes itself (a path that ends in a blank names another file than the one without).
enum class SettingType { Truth, Number, Text, Path };

// One stored value. A number read outside low..high is out of its rule: it is not applied and
// the window keeps what it has. Truth values default to 0 or 1; texts default to empty.
struct SettingDefinition
{
    std::u16string_view section;
    std::u16string_view key;
    SettingType type;
    int defaultValue = 0;
    int low = INT_MIN;
    int high = INT_MAX;
};

// How many recently opened files the File menu lists and the settings file keeps.
inline constexpr int RecentFileCount = 10;

// Every stored value, in the order closing writes them. A file written for the first time
// therefore has the sections BIB_TREE, BIB_REC, FORM_MAIN, FILES in this order (after ABOUT_r
// and ABOUT_e), each with its keys in the order they stand here. Keys that came later than the
// others stand last in their section, and FILES last of all, so a file written before them
// reads back as it did.
inline constexpr std::array<SettingDefinition, 15 + 1 + RecentFileCount> SettingsTable = {{
    {u"BIB_TREE", u"Tree_AutoExpand", SettingType::Truth, 0},
    {u"BIB_REC", u"SGBR_AutoSize", SettingType::Truth, 1},
    {u"BIB_REC", u"SGBR_YesSorted_Code", SettingType::Truth, 1},
    {u"BIB_REC", u"FieldName_MaxWidth", SettingType::Number, 0, 0, MaxFieldNameWidth},
    {u"BIB_REC", u"FieldName_MaxSize", SettingType::Number, 0, 0, MaxFieldNameSize},
    {u"BIB_TREE", u"Tree_FontName", SettingType::Text},
    {u"BIB_TREE", u"Tree_FontSize", SettingType::Number, 0, 1, MaxStoredFontSize},
    {u"BIB_REC", u"BR_FontName", SettingType::Text},
    {u"BIB_REC", u"BR_FontSize", SettingType::Number, 0, 1, MaxStoredFontSize},
    // Kept last in its section, so a file written before it reads back the same window.
    {u"BIB_REC", u"FieldName_ByFormat", SettingType::Truth, 1},
    // The height in pixels of the problems list under the tree, as the user last dragged it; 0
    // leaves the window's own. Then how a file is read: the problems of an open go to the list
    // instead of message boxes, and records that the strict reading leaves out are read too.
    // All three came after the others of BIB_TREE and stand last there.
    {u"BIB_TREE", u"Problems_Height", SettingType::Number, 0, 0, MaxProblemsHeight},
    {u"BIB_TREE", u"Problems_InsteadOfBoxes", SettingType::Truth, 0},
    {u"BIB_TREE", u"Tolerant_Reading", SettingType::Truth, 0},
    // -1 is written when no item is selected; it never selects one when read.
    {u"FORM_MAIN", u"Translate_Index", SettingType::Number, 0, 0, INT_MAX},
    {u"FORM_MAIN", u"YesTranslate", SettingType::Truth, 0},
    // The file-type filter's entry, like Translate_Index.
    {u"FILES", u"Filter_Index", SettingType::Number, 0, 0, INT_MAX},
    // The recently opened files, newest first; an empty text is no entry.
    {u"FILES", u"Recent1", SettingType::Path},
    {u"FILES", u"Recent2", SettingType::Path},
    {u"FILES", u"Recent3", SettingType::Path},
    {u"FILES", u"Recent4", SettingType::Path},
    {u"FILES", u"Recent5", SettingType::Path},
    {u"FILES", u"Recent6", SettingType::Path},
    {u"FILES", u"Recent7", SettingType::Path},
    {u"FILES", u"Recent8", SettingType::Path},
    {u"FILES", u"Recent9", SettingType::Path},
    {u"FILES", u"Recent10", SettingType::Path},
}};

inline constexpr int SettingCount = int(SettingsTable.size());

// A value of the table, by the C++ type it has in the program: bool for a truth value, int for
// a whole number, QString for a text or a path.
template <typename T>
struct SettingKey
{
    int index;
};

namespace Detail {

template <typename T>
consteval SettingType settingTypeOf()
{
    if constexpr (std::is_same_v<T, bool>)
        return SettingType::Truth;
    else if constexpr (std::is_same_v<T, int>)
        return SettingType::Number;
    else
        return SettingType::Text;
}

// The key named so in the table. A name that is not there, or a type that is not the table's,
// stops the build.
template <typename T>
consteval SettingKey<T> settingKey(std::u16string_view key)
{
    for (int i = 0; i < SettingCount; ++i) {
        if (SettingsTable[i].key == key) {
            const SettingType type = SettingsTable[i].type == SettingType::Path ? SettingType::Text : SettingsTable[i].type;
            if (type != settingTypeOf<T>())
                throw "the setting has another type in the table";
            return {i};
        }
    }
    throw "no such setting in the table";
}

} // namespace Detail

namespace Setting {
inline constexpr auto Tree_AutoExpand = Detail::settingKey<bool>(u"Tree_AutoExpand");
inline constexpr auto Tree_FontName = Detail::settingKey<QString>(u"Tree_FontName");
inline constexpr auto Tree_FontSize = Detail::settingKey<int>(u"Tree_FontSize");
inline constexpr auto SGBR_AutoSize = Detail::settingKey<bool>(u"SGBR_AutoSize");
inline constexpr auto SGBR_YesSorted_Code = Detail::settingKey<bool>(u"SGBR_YesSorted_Code");
inline constexpr auto FieldName_MaxWidth = Detail::settingKey<int>(u"FieldName_MaxWidth");
inline constexpr auto FieldName_MaxSize = Detail::settingKey<int>(u"FieldName_MaxSize");
inline constexpr auto BR_FontName = Detail::settingKey<QString>(u"BR_FontName");
inline constexpr auto BR_FontSize = Detail::settingKey<int>(u"BR_FontSize");
inline constexpr auto FieldName_ByFormat = Detail::settingKey<bool>(u"FieldName_ByFormat");
inline constexpr auto Problems_Height = Detail::settingKey<int>(u"Problems_Height");
inline constexpr auto Problems_InsteadOfBoxes = Detail::settingKey<bool>(u"Problems_InsteadOfBoxes");
inline constexpr auto Tolerant_Reading = Detail::settingKey<bool>(u"Tolerant_Reading");
inline constexpr auto YesTranslate = Detail::settingKey<bool>(u"YesTranslate");
inline constexpr auto Translate_Index = Detail::settingKey<int>(u"Translate_Index");
inline constexpr auto Filter_Index = Detail::settingKey<int>(u"Filter_Index");
// Recent1 to Recent10, in that order.
inline constexpr std::array<SettingKey<QString>, RecentFileCount> RecentFiles = {
    Detail::settingKey<QString>(u"Recent1"), Detail::settingKey<QString>(u"Recent2"),
    Detail::settingKey<QString>(u"Recent3"), Detail::settingKey<QString>(u"Recent4"),
    Detail::settingKey<QString>(u"Recent5"), Detail::settingKey<QString>(u"Recent6"),
    Detail::settingKey<QString>(u"Recent7"), Detail::settingKey<QString>(u"Recent8"),
    Detail::settingKey<QString>(u"Recent9"), Detail::settingKey<QString>(u"Recent10"),
};
} // namespace Setting

// One value for every entry of the table, each starting at its default.
class SettingValues
{
public:
    SettingValues();

    template <typename T>
    T value(SettingKey<T> key) const { return std::get<T>(m_values[key.index]); }
    template <typename T>
    void set(SettingKey<T> key, const T &value) { m_values[key.index] = value; }

    // The value of entry index as the file writes it: "1" or "0", decimal, the text, or the path
    // (in double quotes where the file would otherwise read back another one).
    QString storedText(int index) const;

private:
    std::array<std::variant<bool, int, QString>, SettingCount> m_values;
};

// The stored value, each read one complete file access. A truth value or a number that is
// missing or not a whole number gives the table's default; a number outside its range gives
// nothing. A text or path that is missing gives the empty text; a stored one comes trimmed, a
// path then without the double quotes around it, if it has them.
bool readSetting(const QString &iniPath, SettingKey<bool> key);
std::optional<int> readSetting(const QString &iniPath, SettingKey<int> key);
QString readSetting(const QString &iniPath, SettingKey<QString> key);

// The item of a list of itemCount items that a stored index selects: the stored index when it is
// 0 or greater and less than itemCount, else item 0; -1 when the list has no items.
int storedItemIndex(const QString &iniPath, SettingKey<int> key, int itemCount);

// Stores the values in one IniWriteValues (one lock, one drive probe, one replacement of the
// file): the four keys of "ABOUT_r" and of "ABOUT_e", then every entry of the table in its
// order. Nothing is written where the drive does not accept files; a failed write keeps the old
// file. Returns what IniWriteValues did.
IniWriteResult writeSettings(const QString &iniPath, const SettingValues &values);

} // namespace Corvella
