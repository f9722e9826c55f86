#pragma once

#include "core/host.h"
#include "core/text.h"
#include "support/testservices.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <utility>
#include <vector>

// Small files for the loading tests, written as the record format and the character sets
// describe them, and a second, plain account of the buffer's line-break rule.
namespace Corvella::Test {

using TestField = std::pair<QString, QString>; // tag, value

// A record text: leader, directory with true lengths and starts, the fields, the record
// terminator (optional).
inline QString RecordText(const std::vector<TestField> &fields, bool withTerminator = true)
{
    QString directory;
    QString data;
    for (const auto &[tag, value] : fields) {
        const QString stored = value + QChar(FieldTerminator);
        directory += tag + PadLeft(QString::number(stored.size()), 4, u"0")
            + PadLeft(QString::number(data.size()), 5, u"0");
        data += stored;
    }
    directory += QChar(FieldTerminator);
    const qsizetype base = 24 + directory.size();
    const qsizetype total = base + data.size() + 1;
    QString record = PadLeft(QString::number(total), 5, u"0") + QStringLiteral("nam0 22")
        + PadLeft(QString::number(base), 5, u"0") + QStringLiteral(" i 450 ") + directory + data;
    if (withTerminator)
        record += QChar(RecordTerminator);
    return record;
}

// The data of field 100 $a with the two character-set codes at positions 27-28 and 29-30.
inline QString Data100(const QString &codes)
{
    return QStringLiteral("20240101d2024    k  y0rusy") + codes + QStringLiteral("    ca");
}

// A field value "  $a<data>" (blank indicators).
inline QString SubfieldA(const QString &data)
{
    return QStringLiteral("  ") + QChar(SubfieldDelimiter) + u'a' + data;
}

// A record with Cyrillic text and the given field 100 value.
inline QString RusmarcRecord(const QString &value100)
{
    return RecordText({{QStringLiteral("001"), QStringLiteral("RU\\NLR\\1")},
                       {QStringLiteral("100"), value100},
                       {QStringLiteral("200"), SubfieldA(QStringLiteral("Война и мир"))}});
}

// UTF-7 as RFC 2152 writes it: printable ASCII but "+", "\\" and "~", and TAB, CR, LF stand for
// themselves; "+" is "+-"; every other run is "+", the base64 of its UTF-16 big-endian bytes
// without padding, and "-". (Qt's UTF-7 encoder keeps the last bits of a run to itself.)
inline QByteArray EncodeUtf7(const QString &text)
{
    const auto direct = [](char16_t c) {
        return (c >= 0x20 && c < 0x7F && c != u'+' && c != u'\\' && c != u'~') || c == u'\t' || c == u'\r'
            || c == u'\n';
    };
    QByteArray out;
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text[i].unicode();
        if (direct(c)) {
            out += char(c);
            ++i;
        } else if (c == u'+') {
            out += "+-";
            ++i;
        } else {
            QByteArray run;
            while (i < text.size() && !direct(text[i].unicode()) && text[i] != u'+') {
                run += char(text[i].unicode() >> 8);
                run += char(text[i].unicode() & 0xFF);
                ++i;
            }
            out += '+' + run.toBase64(QByteArray::OmitTrailingEquals) + '-';
        }
    }
    return out;
}

inline QByteArray Encode(const QString &text, const char *converterName)
{
    if (QByteArrayView(converterName) == "UTF-7")
        return EncodeUtf7(text);
    QStringEncoder encoder(converterName, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

inline QString Decode(const QByteArray &bytes, const char *converterName)
{
    QStringDecoder decoder(converterName, QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

// The buffer's rule spelled out step by step: cut at the first NUL, every line break to LF,
// every LF to CR LF.
inline QString ReferenceStoredText(QString text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text;
}

inline QString WriteFile(const QString &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(dir).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

} // namespace Corvella::Test
