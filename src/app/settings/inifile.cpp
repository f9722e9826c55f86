#include "inifile.h"

#include "folders.h"

#include "core/text.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <optional>
#include <vector>

namespace Corvella {

namespace {

// windows-1251 from 0x80 to 0xBF; 0xC0 to 0xFF are U+0410 to U+044F. The one unassigned byte,
// 0x98, maps to U+0098 so that rewriting such a file keeps every character it had.
constexpr char16_t Cp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457,
};

QString fromCp1251(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            *out++ = b;
        else if (b < 0xC0)
            *out++ = Cp1251High[b - 0x80];
        else
            *out++ = char16_t(0x0410 + (b - 0xC0));
    }
    return text;
}

struct IniText
{
    QString text;
    bool byteOrderMark = false;
};

IniText decodeIni(const QByteArray &bytes)
{
    const QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        return {QString::fromUtf8(view.sliced(3)), true};
    if (view.startsWith("\xFF\xFE") || view.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(view[0] == '\xFF' ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless);
        return {decoder.decode(view.sliced(2)), true};
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(view);
    if (!utf8.hasError())
        return {std::move(text), false};
    // Files edited with an 8-bit Cyrillic editor, as the settings file of old installations is.
    return {fromCp1251(view), false};
}

QByteArray encodeIni(const IniText &ini)
{
    QByteArray bytes = ini.text.toUtf8();
    if (ini.byteOrderMark)
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

enum class LoadResult { Loaded, Missing, Unreadable };

// The whole file in one access. Anything but a regular file of bounded size is left alone:
// reading a folder, a device or a gigabyte of garbage must not hang or exhaust memory.
LoadResult loadIni(const QString &path, IniText &ini)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return LoadResult::Missing;
    if (!info.isFile() || info.size() > MaxIniFileSize)
        return LoadResult::Unreadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return LoadResult::Unreadable;
    // Room for the size seen above and one byte more, not for the limit: every access would
    // otherwise allocate the whole limit. A file that grew past that since is left alone.
    const QByteArray bytes = file.read(info.size() + 1);
    if (bytes.size() > MaxIniFileSize || !file.atEnd() || file.error() != QFileDevice::NoError)
        return LoadResult::Unreadable;
    ini = decodeIni(bytes);
    return LoadResult::Loaded;
}

struct Line
{
    QString text;
    QString ending; // "\r\n", "\r", "\n", or empty for a last line without one
};

std::vector<Line> splitLines(QStringView text)
{
    std::vector<Line> lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        qsizetype next = end;
        if (next < size && text[next] == u'\r')
            ++next;
        if (next < size && text[next] == u'\n')
            ++next;
        lines.push_back({text.mid(start, end - start).toString(), text.mid(end, next - end).toString()});
        start = next;
    }
    return lines;
}

// The section name of a line "[name]" (trimmed), or nothing for any other line.
std::optional<QStringView> sectionName(QStringView line)
{
    line = Trim(line);
    if (!line.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = line.indexOf(u']');
    if (close < 0)
        return std::nullopt;
    return Trim(line.mid(1, close - 1));
}

// Position of the "=" of a line "key=value" whose key matches, or -1.
qsizetype keyLine(QStringView line, QStringView key)
{
    const QStringView trimmed = Trim(line);
    if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'['))
        return -1;
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return -1;
    return Trim(line.left(equals)).compare(key, Qt::CaseInsensitive) == 0 ? equals : -1;
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::optional<QString> readValue(const QString &iniPath, const QString &section, const QString &key)
{
    const QString path = Trim(iniPath).toString();
    const QStringView sectionWanted = Trim(section);
    const QStringView keyWanted = Trim(key);
    if (path.isEmpty() || sectionWanted.isEmpty() || keyWanted.isEmpty())
        return std::nullopt;
    IniText ini;
    if (loadIni(path, ini) != LoadResult::Loaded)
        return std::nullopt;
    const QStringView text(ini.text);
    bool inSection = false;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QStringView line = text.mid(start, end - start);
        if (const auto name = sectionName(line)) {
            if (inSection)
                break; // only the first section of a name counts
            inSection = sameName(*name, sectionWanted);
        } else if (inSection) {
            const qsizetype equals = keyLine(line, keyWanted);
            if (equals >= 0)
                return line.mid(equals + 1).toString();
        }
        start = end + 1;
    }
    return std::nullopt;
}

// Line breaks would cut a value into lines that read back as other keys.
QString cleanName(const QString &text)
{
    QString cleaned = text;
    cleaned.replace(u'\r', u' ').replace(u'\n', u' ');
    return Trim(cleaned).toString();
}

bool plainWrite(QIODevice &device, const QByteArray &text)
{
    return device.write(text) == text.size();
}

IniWriteFunction &writeFunction()
{
    static IniWriteFunction function;
    return function;
}

void writeValue(const QString &iniPath, const QString &section, const QString &key, const QString &value)
{
    const QString path = Trim(iniPath).toString();
    const QString sectionWanted = cleanName(section);
    const QString keyName = cleanName(key);
    if (path.isEmpty() || sectionWanted.isEmpty() || keyName.isEmpty() || !DriveWritable(path))
        return;

    IniText ini;
    if (loadIni(path, ini) == LoadResult::Unreadable)
        return;
    std::vector<Line> lines = splitLines(ini.text);
    QString newline = QStringLiteral("\n");
    for (const Line &line : lines) {
        if (!line.ending.isEmpty()) {
            newline = line.ending;
            break;
        }
    }

    qsizetype header = -1;
    qsizetype sectionEnd = qsizetype(lines.size());
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        if (const auto name = sectionName(lines[i].text)) {
            if (header >= 0) {
                sectionEnd = i;
                break;
            }
            if (sameName(*name, sectionWanted))
                header = i;
        }
    }

    const QString keyValue = keyName + u'=' + value;
    if (header >= 0) {
        qsizetype lastFilled = header;
        bool replaced = false;
        for (qsizetype i = header + 1; i < sectionEnd; ++i) {
            const qsizetype equals = keyLine(lines[i].text, keyName);
            if (equals >= 0) {
                lines[i].text = lines[i].text.left(equals + 1) + value;
                replaced = true;
                break;
            }
            if (!Trim(lines[i].text).isEmpty())
                lastFilled = i;
        }
        if (!replaced) {
            // After the section's last non-blank line, so blank lines between sections stay.
            if (lines[lastFilled].ending.isEmpty())
                lines[lastFilled].ending = newline;
            lines.insert(lines.begin() + lastFilled + 1, Line{keyValue, newline});
        }
    } else {
        bool anyFilled = false;
        for (const Line &line : lines)
            anyFilled = anyFilled || !Trim(line.text).isEmpty();
        if (!lines.empty() && lines.back().ending.isEmpty())
            lines.back().ending = newline;
        if (anyFilled && !Trim(lines.back().text).isEmpty())
            lines.push_back({QString(), newline});
        lines.push_back({u'[' + sectionWanted + u']', newline});
        lines.push_back({keyValue, newline});
    }

    IniText result;
    result.byteOrderMark = ini.byteOrderMark;
    qsizetype total = 0;
    for (const Line &line : lines)
        total += line.text.size() + line.ending.size();
    result.text.reserve(total);
    for (const Line &line : lines)
        result.text.append(line.text).append(line.ending);

    // The old file is replaced only by a complete new one, renamed over it in one step.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    const QByteArray bytes = encodeIni(result);
    const bool written = writeFunction() ? writeFunction()(file, bytes) : plainWrite(file, bytes);
    if (!written) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

} // namespace

int IniReadInteger(const QString &iniPath, const QString &section, const QString &key, int def)
{
    const std::optional<QString> value = readValue(iniPath, section, key);
    return value ? ToIntDef(*value, def) : def;
}

QString IniReadString(const QString &iniPath, const QString &section, const QString &key,
                      const QString &def, bool trim)
{
    const std::optional<QString> value = readValue(iniPath, section, key);
    if (!value)
        return def;
    return trim ? Trim(*value).toString() : *value;
}

bool IniReadBool(const QString &iniPath, const QString &section, const QString &key, bool def)
{
    const std::optional<QString> value = readValue(iniPath, section, key);
    if (!value)
        return def;
    // Two different defaults tell "not a number" apart from a stored 0 or 1.
    const int number = ToIntDef(*value, 0);
    if (number == 0 && ToIntDef(*value, 1) == 1)
        return def;
    return number != 0;
}

void IniWriteInteger(const QString &iniPath, const QString &section, const QString &key, int value)
{
    writeValue(iniPath, section, key, QString::number(value));
}

void IniWriteString(const QString &iniPath, const QString &section, const QString &key,
                    const QString &value)
{
    writeValue(iniPath, section, key, cleanName(value));
}

void IniWriteBool(const QString &iniPath, const QString &section, const QString &key, bool value)
{
    writeValue(iniPath, section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void setIniWriteFunctionForTesting(IniWriteFunction write)
{
    writeFunction() = std::move(write);
}

} // namespace Corvella
