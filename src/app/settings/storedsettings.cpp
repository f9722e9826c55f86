#include "storedsettings.h"

#include "inifile.h"

#include "core/text.h"

namespace Corvella {

namespace {

QString text(std::u16string_view view)
{
    return QString::fromUtf16(view.data(), qsizetype(view.size()));
}

bool isQuoted(QStringView text)
{
    return text.size() >= 2 && text.front() == u'"' && text.back() == u'"';
}

// The settings file trims every value it reads and writes, and a path that ends in a blank names
// another file than the one without it. Such a path is written in double quotes, which the
// reading takes off again (as Windows' own profile files do); a path that is itself in quotes
// gets a pair more, so that it too reads back as it was. Every other path is written as before,
// and a file written before reads as it did unless one of its paths stands in double quotes.
QString storedPath(const QString &value)
{
    if (Trim(value).size() == value.size() && !isQuoted(value))
        return value;
    return u'"' + value + u'"';
}

} // namespace

SettingValues::SettingValues()
{
    for (int i = 0; i < SettingCount; ++i) {
        const SettingDefinition &entry = SettingsTable[i];
        switch (entry.type) {
        case SettingType::Truth:
            m_values[i] = entry.defaultValue != 0;
            break;
        case SettingType::Number:
            m_values[i] = entry.defaultValue;
            break;
        case SettingType::Text:
        case SettingType::Path:
            m_values[i] = QString();
            break;
        }
    }
}

QString SettingValues::storedText(int index) const
{
    const auto &value = m_values[index];
    if (const bool *truth = std::get_if<bool>(&value))
        return *truth ? QStringLiteral("1") : QStringLiteral("0");
    if (const int *number = std::get_if<int>(&value))
        return QString::number(*number);
    const QString &stored = std::get<QString>(value);
    return SettingsTable[index].type == SettingType::Path ? storedPath(stored) : stored;
}

bool readSetting(const QString &iniPath, SettingKey<bool> key)
{
    const SettingDefinition &entry = SettingsTable[key.index];
    return IniReadBool(iniPath, text(entry.section), text(entry.key), entry.defaultValue != 0);
}

std::optional<int> readSetting(const QString &iniPath, SettingKey<int> key)
{
    const SettingDefinition &entry = SettingsTable[key.index];
    const int value = IniReadInteger(iniPath, text(entry.section), text(entry.key), entry.defaultValue);
    return value >= entry.low && value <= entry.high ? std::optional<int>(value) : std::nullopt;
}

QString readSetting(const QString &iniPath, SettingKey<QString> key)
{
    const SettingDefinition &entry = SettingsTable[key.index];
    const QString value = IniReadString(iniPath, text(entry.section), text(entry.key), QString(), true);
    return entry.type == SettingType::Path && isQuoted(value) ? value.mid(1, value.size() - 2) : value;
}

int storedItemIndex(const QString &iniPath, SettingKey<int> key, int itemCount)
{
    const std::optional<int> stored = readSetting(iniPath, key);
    if (stored && *stored >= 0 && *stored < itemCount)
        return *stored;
    return itemCount > 0 ? 0 : -1;
}

IniWriteResult writeSettings(const QString &iniPath, const SettingValues &values)
{
    const QString aboutRu = QStringLiteral("ABOUT_r");
    const QString aboutEn = QStringLiteral("ABOUT_e");
    QList<IniEntry> entries = {
        {aboutRu, QStringLiteral("Назначение"), AboutTitleRu.toString()},
        {aboutRu, QStringLiteral("Версия"), AboutVersion.toString()},
        {aboutRu, QStringLiteral("(c)"), AboutAuthorRu.toString()},
        {aboutRu, QStringLiteral("http"), AboutAddress.toString()},
        {aboutEn, QStringLiteral("WhatIsIt"), AboutTitleEn.toString()},
        {aboutEn, QStringLiteral("Version"), AboutVersion.toString()},
        {aboutEn, QStringLiteral("(c)"), AboutAuthorEn.toString()},
        {aboutEn, QStringLiteral("http"), AboutAddress.toString()},
    };
    for (int i = 0; i < SettingCount; ++i)
        entries.append({text(SettingsTable[i].section), text(SettingsTable[i].key), values.storedText(i)});
    // One locked access for the whole set: two windows closing at once, or a close cut short,
    // leave one complete set in the file, never a mix.
    return IniWriteValues(iniPath, entries);
}

} // namespace Corvella
