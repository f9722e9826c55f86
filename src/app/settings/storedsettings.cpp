#include "storedsettings.h"

#include "inifile.h"

namespace Corvella {

namespace {

const QString BibTree = QStringLiteral("BIB_TREE");
const QString BibRec = QStringLiteral("BIB_REC");
const QString FormMain = QStringLiteral("FORM_MAIN");

std::optional<int> ifInRange(int value, int low, int high)
{
    return value >= low && value <= high ? std::optional<int>(value) : std::nullopt;
}

} // namespace

TreeAndViewSettings readTreeAndViewSettings(const QString &iniPath)
{
    TreeAndViewSettings read;
    read.Tree_AutoExpand = IniReadBool(iniPath, BibTree, QStringLiteral("Tree_AutoExpand"), false);
    read.Tree_FontSize = ifInRange(IniReadInteger(iniPath, BibTree, QStringLiteral("Tree_FontSize"), 0), 1, MaxStoredFontSize);
    read.SGBR_AutoSize = IniReadBool(iniPath, BibRec, QStringLiteral("SGBR_AutoSize"), true);
    read.SGBR_YesSorted_Code = IniReadBool(iniPath, BibRec, QStringLiteral("SGBR_YesSorted_Code"), true);
    read.FieldName_MaxWidth =
        ifInRange(IniReadInteger(iniPath, BibRec, QStringLiteral("FieldName_MaxWidth"), 0), 0, MaxFieldNameWidth);
    read.FieldName_MaxSize =
        ifInRange(IniReadInteger(iniPath, BibRec, QStringLiteral("FieldName_MaxSize"), 0), 0, MaxFieldNameSize);
    read.BR_FontSize = ifInRange(IniReadInteger(iniPath, BibRec, QStringLiteral("BR_FontSize"), 0), 1, MaxStoredFontSize);
    return read;
}

LanguageSettings readLanguageSettings(const QString &iniPath, int itemCount)
{
    LanguageSettings read;
    read.YesTranslate = IniReadBool(iniPath, FormMain, QStringLiteral("YesTranslate"), false);
    read.Translate_Index = itemCount > 0 ? 0 : -1;
    const int stored = IniReadInteger(iniPath, FormMain, QStringLiteral("Translate_Index"), 0);
    if (stored >= 0 && stored < itemCount)
        read.Translate_Index = stored;
    return read;
}

void writeSettings(const QString &iniPath, const StoredSettings &values)
{
    const QString aboutRu = QStringLiteral("ABOUT_r");
    const QString aboutEn = QStringLiteral("ABOUT_e");
    const auto number = [](int value) { return QString::number(value); };
    const auto truth = [](bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); };
    // One locked access for the whole set: two windows closing at once, or a close cut short,
    // leave one complete set in the file, never a mix.
    IniWriteValues(iniPath, {
        {aboutRu, QStringLiteral("Назначение"), AboutTitleRu.toString()},
        {aboutRu, QStringLiteral("Версия"), AboutVersion.toString()},
        {aboutRu, QStringLiteral("(c)"), AboutAuthorRu.toString()},
        {aboutRu, QStringLiteral("http"), AboutAddress.toString()},
        {aboutEn, QStringLiteral("WhatIsIt"), AboutTitleEn.toString()},
        {aboutEn, QStringLiteral("Version"), AboutVersion.toString()},
        {aboutEn, QStringLiteral("(c)"), AboutAuthorEn.toString()},
        {aboutEn, QStringLiteral("http"), AboutAddress.toString()},
        {BibTree, QStringLiteral("Tree_AutoExpand"), truth(values.Tree_AutoExpand)},
        {BibRec, QStringLiteral("SGBR_AutoSize"), truth(values.SGBR_AutoSize)},
        {BibRec, QStringLiteral("SGBR_YesSorted_Code"), truth(values.SGBR_YesSorted_Code)},
        {BibRec, QStringLiteral("FieldName_MaxWidth"), number(values.FieldName_MaxWidth)},
        {BibRec, QStringLiteral("FieldName_MaxSize"), number(values.FieldName_MaxSize)},
        {BibTree, QStringLiteral("Tree_FontName"), values.Tree_FontName},
        {BibTree, QStringLiteral("Tree_FontSize"), number(values.Tree_FontSize)},
        {BibRec, QStringLiteral("BR_FontName"), values.BR_FontName},
        {BibRec, QStringLiteral("BR_FontSize"), number(values.BR_FontSize)},
        {FormMain, QStringLiteral("Translate_Index"), number(values.Translate_Index)},
        {FormMain, QStringLiteral("YesTranslate"), truth(values.YesTranslate)},
    });
}

} // namespace Corvella
