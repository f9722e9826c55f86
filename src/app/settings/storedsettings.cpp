#include "storedsettings.h"

#include "inifile.h"

namespace Corvella {

namespace {

const QString BibTree = QStringLiteral("BIB_TREE");
const QString BibRec = QStringLiteral("BIB_REC");
const QString FormMain = QStringLiteral("FORM_MAIN");

std::optional<int> ifPositive(int value)
{
    return value > 0 ? std::optional<int>(value) : std::nullopt;
}

std::optional<int> ifNotNegative(int value)
{
    return value >= 0 ? std::optional<int>(value) : std::nullopt;
}

} // namespace

TreeAndViewSettings readTreeAndViewSettings(const QString &iniPath)
{
    TreeAndViewSettings read;
    read.Tree_AutoExpand = IniReadBool(iniPath, BibTree, QStringLiteral("Tree_AutoExpand"), false);
    read.Tree_FontSize = ifPositive(IniReadInteger(iniPath, BibTree, QStringLiteral("Tree_FontSize"), 0));
    read.SGBR_AutoSize = IniReadBool(iniPath, BibRec, QStringLiteral("SGBR_AutoSize"), true);
    read.SGBR_YesSorted_Code = IniReadBool(iniPath, BibRec, QStringLiteral("SGBR_YesSorted_Code"), true);
    read.FieldName_MaxWidth =
        ifNotNegative(IniReadInteger(iniPath, BibRec, QStringLiteral("FieldName_MaxWidth"), 0));
    read.FieldName_MaxSize =
        ifNotNegative(IniReadInteger(iniPath, BibRec, QStringLiteral("FieldName_MaxSize"), 0));
    read.BR_FontSize = ifPositive(IniReadInteger(iniPath, BibRec, QStringLiteral("BR_FontSize"), 0));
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
    IniWriteString(iniPath, aboutRu, QStringLiteral("Назначение"), AboutTitleRu.toString());
    IniWriteString(iniPath, aboutRu, QStringLiteral("Версия"), AboutVersion.toString());
    IniWriteString(iniPath, aboutRu, QStringLiteral("(c)"), AboutAuthorRu.toString());
    IniWriteString(iniPath, aboutRu, QStringLiteral("http"), AboutAddress.toString());

    const QString aboutEn = QStringLiteral("ABOUT_e");
    IniWriteString(iniPath, aboutEn, QStringLiteral("WhatIsIt"), AboutTitleEn.toString());
    IniWriteString(iniPath, aboutEn, QStringLiteral("Version"), AboutVersion.toString());
    IniWriteString(iniPath, aboutEn, QStringLiteral("(c)"), AboutAuthorEn.toString());
    IniWriteString(iniPath, aboutEn, QStringLiteral("http"), AboutAddress.toString());

    IniWriteBool(iniPath, BibTree, QStringLiteral("Tree_AutoExpand"), values.Tree_AutoExpand);
    IniWriteBool(iniPath, BibRec, QStringLiteral("SGBR_AutoSize"), values.SGBR_AutoSize);
    IniWriteBool(iniPath, BibRec, QStringLiteral("SGBR_YesSorted_Code"), values.SGBR_YesSorted_Code);
    IniWriteInteger(iniPath, BibRec, QStringLiteral("FieldName_MaxWidth"), values.FieldName_MaxWidth);
    IniWriteInteger(iniPath, BibRec, QStringLiteral("FieldName_MaxSize"), values.FieldName_MaxSize);
    IniWriteString(iniPath, BibTree, QStringLiteral("Tree_FontName"), values.Tree_FontName);
    IniWriteInteger(iniPath, BibTree, QStringLiteral("Tree_FontSize"), values.Tree_FontSize);
    IniWriteString(iniPath, BibRec, QStringLiteral("BR_FontName"), values.BR_FontName);
    IniWriteInteger(iniPath, BibRec, QStringLiteral("BR_FontSize"), values.BR_FontSize);
    IniWriteInteger(iniPath, FormMain, QStringLiteral("Translate_Index"), values.Translate_Index);
    IniWriteBool(iniPath, FormMain, QStringLiteral("YesTranslate"), values.YesTranslate);
}

} // namespace Corvella
