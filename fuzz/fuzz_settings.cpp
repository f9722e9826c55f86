// The settings file: every reader on names taken from the input, then every writer, and what
// was written reads back.

#include "fuzzsupport.h"

#include "app/settings/inifile.h"
#include "core/text.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace Corvella;
using CorvellaFuzz::Fail;

namespace {

constexpr size_t MaxInputSize = 128 * 1024;

QString fromInput(const std::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The section and key names of the file's text, to hit names that are there.
QStringList namesInText(QStringView text, bool sections)
{
    QStringList names;
    for (QStringView line : text.split(u'\n')) {
        line = Trim(line);
        if (sections && line.startsWith(u'[')) {
            names.append(line.mid(1, line.indexOf(u']') - 1).toString());
        } else if (!sections && line.indexOf(u'=') > 0) {
            names.append(line.first(line.indexOf(u'=')).toString());
        }
        if (names.size() >= 8)
            break;
    }
    return names;
}

// A name that a line "[name]" or "name=value" keeps: not blank, no line break, and none of the
// characters that end a section name or make a line a comment, a section or another key.
bool keepsSection(const QString &name)
{
    return !Trim(name).isEmpty() && !name.contains(u'\r') && !name.contains(u'\n') && !name.contains(u']')
        && !name.contains(QChar(0));
}
bool keepsKey(const QString &name)
{
    const QStringView trimmed = Trim(name);
    return !trimmed.isEmpty() && !name.contains(u'\r') && !name.contains(u'\n') && !name.contains(u'=')
        && !name.contains(QChar(0)) && !trimmed.startsWith(u';') && !trimmed.startsWith(u'[');
}

// The text a written value reads back as: line breaks and NULs become blanks, then trimmed.
QString storedValue(const QString &value)
{
    QString cleaned = value;
    cleaned.replace(u'\r', u' ').replace(u'\n', u' ').replace(QChar(0), u' ');
    return Trim(cleaned).toString();
}

// The writers leave a file with NUL bytes alone (NUL code units in a UTF-16 file): it is no
// text settings file.
bool isTextFile(const QByteArray &bytes)
{
    const QByteArrayView view(bytes);
    if (!view.startsWith("\xFF\xFE") && !view.startsWith("\xFE\xFF"))
        return !view.contains('\0');
    for (qsizetype i = 2; i + 1 < view.size(); i += 2) {
        if (view[i] == 0 && view[i + 1] == 0)
            return false;
    }
    return true;
}

// A UTF-16 file whose text has unpaired surrogates cannot be written back as it was: another
// line may then read as the same section.
bool rewritesFaithfully(const QByteArray &bytes)
{
    const QByteArrayView view(bytes);
    if (!view.startsWith("\xFF\xFE") && !view.startsWith("\xFE\xFF"))
        return true;
    QStringDecoder decoder(view[0] == '\xFF' ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                           QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(view.sliced(2));
    return text.isValidUtf16();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    CorvellaFuzz::QuietQtMessages();
    CorvellaFuzz::ScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MaxInputSize)
        return -1;
    FuzzedDataProvider input(data, size);
    const uint8_t choice = input.ConsumeIntegral<uint8_t>();
    QString section = fromInput(input.ConsumeRandomLengthString(40));
    QString key = fromInput(input.ConsumeRandomLengthString(40));
    const QString value = fromInput(input.ConsumeRandomLengthString(200));
    const int number = input.ConsumeIntegral<int>();
    const std::string file = input.ConsumeRemainingBytesAsString();

    const QString path = CorvellaFuzz::WriteScratchFile(QStringLiteral("Corvella.ini"),
                                                        reinterpret_cast<const uint8_t *>(file.data()), file.size());
    const QByteArray original = CorvellaFuzz::ReadWholeFile(path);

    // Names that are in the file, when the choice says so.
    const QString asText = QString::fromUtf8(original);
    const QStringList sections = namesInText(asText, true);
    const QStringList keys = namesInText(asText, false);
    if ((choice & 1) && !sections.isEmpty())
        section = sections[(choice >> 2) % sections.size()];
    if ((choice & 2) && !keys.isEmpty())
        key = keys[(choice >> 4) % keys.size()];

    // Readers never change the file.
    const QString def = QStringLiteral("\x01none");
    (void)IniReadString(path, section, key, def, false);
    (void)IniReadString(path, section, key, def, true);
    (void)IniReadInteger(path, section, key, -7);
    (void)IniReadBool(path, section, key, choice & 8);
    for (const QString &s : sections) {
        for (const QString &k : keys)
            (void)IniReadString(path, s, k, def, true);
    }
    if (CorvellaFuzz::ReadWholeFile(path) != original)
        Fail("a reader changed the file");

    const bool checkable =
        keepsSection(section) && keepsKey(key) && rewritesFaithfully(original) && isTextFile(original);

    // A file that is no text settings file keeps every byte.
    if (!isTextFile(original)) {
        IniWriteString(path, section, key, value);
        if (CorvellaFuzz::ReadWholeFile(path) != original)
            Fail("a file with NUL bytes was written");
    }

    IniWriteString(path, section, key, value);
    if (checkable) {
        const QString expected = storedValue(value);
        const QString trimmed = IniReadString(path, section, key, def, true);
        if (trimmed != expected)
            Fail("a written text reads back otherwise", section + u'|' + key + u'|' + expected + u'|' + trimmed);
        if (IniReadString(path, section, key, def, false) != expected)
            Fail("a written text reads back otherwise untrimmed");
    }

    IniWriteInteger(path, section, key, number);
    if (checkable && IniReadInteger(path, section, key, number ^ 1) != number)
        Fail("a written number reads back otherwise");

    const bool flag = choice & 0x40;
    IniWriteBool(path, section, key, flag);
    if (checkable && IniReadBool(path, section, key, !flag) != flag)
        Fail("a written truth value reads back otherwise");

    // A second key in the same section leaves the first one alone.
    const QString other = key + QStringLiteral("_2");
    IniWriteString(path, section, other, value);
    if (checkable && keepsKey(other) && IniReadBool(path, section, key, !flag) != flag)
        Fail("writing another key changed a key");

    // Nothing but the file itself is left in the folder (the temporary file and the probe go).
    const QStringList left = QDir(CorvellaFuzz::ScratchFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (left != QStringList{QStringLiteral("Corvella.ini")})
        Fail("the settings folder holds more than the file", left.join(u' '));
    QFile::remove(path);
    return 0;
}
