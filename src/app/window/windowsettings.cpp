#include "windowsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QWidget>

namespace Corvella {

namespace {

QString &programFolderOverride()
{
    static QString folder;
    return folder;
}

template <typename T>
T *findPart(const QWidget *window, const char *name)
{
    return window ? window->findChild<T *>(QLatin1String(name)) : nullptr;
}

void setChecked(const QWidget *window, const char *name, bool checked)
{
    // QCheckBox::setChecked emits toggled only on a change: exactly when a click handler runs.
    if (auto *box = findPart<QCheckBox>(window, name))
        box->setChecked(checked);
}

void setValue(const QWidget *window, const char *name, const std::optional<int> &value)
{
    if (!value)
        return;
    if (auto *box = findPart<QSpinBox>(window, name))
        box->setValue(*value);
}

void setFontSize(const QWidget *window, const char *name, const std::optional<int> &pointSize)
{
    if (!pointSize)
        return;
    if (auto *part = findPart<QWidget>(window, name)) {
        QFont font = part->font();
        font.setPointSize(*pointSize);
        part->setFont(font);
    }
}

bool isChecked(const QWidget *window, const char *name, bool def)
{
    const auto *box = findPart<QCheckBox>(window, name);
    return box ? box->isChecked() : def;
}

int valueOf(const QWidget *window, const char *name, int def)
{
    const auto *box = findPart<QSpinBox>(window, name);
    return box ? box->value() : def;
}

void fontOf(const QWidget *window, const char *name, QString *family, int *pointSize)
{
    if (const auto *part = findPart<QWidget>(window, name)) {
        *family = part->font().family();
        *pointSize = part->font().pointSize();
    }
}

} // namespace

void setProgramFolderOverride(const QString &folder)
{
    programFolderOverride() = folder;
}

QString ProgramFolder()
{
    const QString &folder = programFolderOverride();
    return folder.isEmpty() ? ExecutableFolder() : folder;
}

FolderNames findWindowFolders()
{
    return FindFolderNames(ProgramFolder());
}

void applyTreeAndViewSettings(QWidget *window, const TreeAndViewSettings &settings)
{
    setChecked(window, "CB_Tree_AutoExpand", settings.Tree_AutoExpand);
    setFontSize(window, "Tree_BR", settings.Tree_FontSize);
    setChecked(window, "CB_SGBR_AutoSize", settings.SGBR_AutoSize);
    setChecked(window, "CB_SGBR_AutoSize1", isChecked(window, "CB_SGBR_AutoSize", settings.SGBR_AutoSize));
    setChecked(window, "CB_SGBR_YesSorted_Code", settings.SGBR_YesSorted_Code);
    setValue(window, "SE_FieldName_MaxWidth", settings.FieldName_MaxWidth);
    setValue(window, "SE_FieldName_MaxSize", settings.FieldName_MaxSize);
    setFontSize(window, "SG_BR", settings.BR_FontSize);
}

void applyLanguageSettings(QWidget *window, const LanguageSettings &settings)
{
    setChecked(window, "CB_YesTranslate", settings.YesTranslate);
    if (auto *languages = findPart<QComboBox>(window, "CB_Translate")) {
        // Item 0 first, then the stored one when it is in range; the user's-choice signal
        // (activated) does not fire for either.
        languages->setCurrentIndex(languages->count() > 0 ? 0 : -1);
        if (settings.Translate_Index >= 0 && settings.Translate_Index < languages->count())
            languages->setCurrentIndex(settings.Translate_Index);
    }
}

StoredSettings gatherStoredSettings(const QWidget *window)
{
    StoredSettings values;
    values.Tree_AutoExpand = isChecked(window, "CB_Tree_AutoExpand", values.Tree_AutoExpand);
    fontOf(window, "Tree_BR", &values.Tree_FontName, &values.Tree_FontSize);
    values.SGBR_AutoSize = isChecked(window, "CB_SGBR_AutoSize", values.SGBR_AutoSize);
    values.SGBR_YesSorted_Code = isChecked(window, "CB_SGBR_YesSorted_Code", values.SGBR_YesSorted_Code);
    values.FieldName_MaxWidth = valueOf(window, "SE_FieldName_MaxWidth", values.FieldName_MaxWidth);
    values.FieldName_MaxSize = valueOf(window, "SE_FieldName_MaxSize", values.FieldName_MaxSize);
    fontOf(window, "SG_BR", &values.BR_FontName, &values.BR_FontSize);
    values.YesTranslate = isChecked(window, "CB_YesTranslate", values.YesTranslate);
    if (const auto *languages = findPart<QComboBox>(window, "CB_Translate"))
        values.Translate_Index = languages->currentIndex();
    return values;
}

} // namespace Corvella
