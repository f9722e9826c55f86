#pragma once

#include "core/filetext.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// Files of records for the search tests, and a plain reader of them that shares nothing with
// the search: it reads each field where the directory says it is.
namespace Corvella::SearchTest {

inline constexpr QChar Sf(u'\x1F');
inline constexpr QChar Ft(u'\x1E');
inline constexpr QChar Rt(u'\x1D');

struct Field
{
    QString tag;
    QString data;
};

inline QString MakeRecord(const std::vector<Field> &fields)
{
    QString directory;
    QString data;
    for (const Field &f : fields) {
        directory += f.tag + QString::number(f.data.size() + 1).rightJustified(4, u'0') +
                     QString::number(data.size()).rightJustified(5, u'0');
        data += f.data + Ft;
    }
    directory += Ft;
    const qsizetype base = 24 + directory.size();
    const qsizetype total = base + data.size() + 1;
    return QString::number(total).rightJustified(5, u'0') + QStringLiteral("nam0 22") +
           QString::number(base).rightJustified(5, u'0') + QStringLiteral(" i 450 ") + directory + data + Rt;
}

// The fields of a record text by its directory; none when the directory and the field
// terminators do not tell the same (such records are left out of the comparisons).
inline std::optional<std::vector<Field>> ReadByDirectory(QStringView record)
{
    if (record.size() < 25)
        return std::nullopt;
    bool ok = false;
    const int base = record.mid(12, 5).toInt(&ok);
    if (!ok || base < 25 || base > record.size() || record[base - 1] != Ft)
        return std::nullopt;
    std::vector<Field> fields;
    qsizetype terminators = 0;
    for (qsizetype i = base; i < record.size(); ++i)
        terminators += record[i] == Ft ? 1 : 0;
    for (qsizetype e = 24; e + 12 <= base - 1; e += 12) {
        const QString tag = record.mid(e, 3).toString().trimmed();
        bool lengthOk = false;
        bool startOk = false;
        const int length = record.mid(e + 3, 4).toInt(&lengthOk);
        const int start = record.mid(e + 7, 5).toInt(&startOk);
        if (tag.size() != 3 || !lengthOk || !startOk || length < 1 || base + start + length > record.size())
            return std::nullopt;
        const QStringView data = record.mid(base + start, length - 1);
        if (record[base + start + length - 1] != Ft || data.contains(Ft))
            return std::nullopt;
        fields.push_back({tag, data.toString()});
    }
    if (qsizetype(fields.size()) != terminators)
        return std::nullopt;
    return fields;
}

// Records of a file text: the texts between record terminators, each with its terminator.
inline QStringList RecordTexts(const QString &text)
{
    QStringList records;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == Rt) {
            records.append(text.mid(start, i - start + 1));
            start = i + 1;
        }
    }
    return records;
}

inline QString Folded(QString text)
{
    text = text.toCaseFolded();
    text.replace(u'ё', u'е');
    return text;
}

// Whether a record read by directory has a value in scope ("", "001", "200", "7XX$a") that
// holds the query: the data of each subfield after its code, or a field's whole data when it
// has no subfield delimiter.
inline bool ExpectMatch(const std::vector<Field> &fields, const QString &query, const QString &scope, bool regex)
{
    QString tags;
    std::optional<QChar> code;
    if (!scope.isEmpty()) {
        tags = scope.left(3);
        if (scope.size() == 5)
            code = scope[4];
    }
    QString pattern = query;
    pattern.replace(u'ё', u'е').replace(u'Ё', u'Е');
    const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption |
                                                             QRegularExpression::UseUnicodePropertiesOption);
    for (const Field &field : fields) {
        bool tagOk = true;
        for (qsizetype i = 0; i < tags.size(); ++i)
            tagOk = tagOk && (tags[i] == u'X' || tags[i] == field.tag[i]);
        if (!tagOk)
            continue;
        QStringList values;
        if (!field.data.contains(Sf)) {
            if (!code)
                values.append(field.data);
        } else {
            const QStringList parts = field.data.split(Sf);
            for (qsizetype i = 1; i < parts.size(); ++i) {
                if (!parts[i].isEmpty() && (!code || parts[i][0] == *code))
                    values.append(parts[i].mid(1));
            }
        }
        for (const QString &value : std::as_const(values)) {
            if (regex) {
                QString plain = value;
                plain.replace(u'ё', u'е').replace(u'Ё', u'Е');
                if (expression.match(plain).hasMatch())
                    return true;
            } else if (Folded(value).contains(Folded(query))) {
                return true;
            }
        }
    }
    return false;
}

// The windows-1251 table of a text held as bytes.
inline FileText::ByteMap Windows1251Map()
{
    FileText::ByteMap map;
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString s = QStringDecoder("windows-1251").decode(QByteArrayView(&byte, 1));
        map[size_t(b)] = s.size() == 1 ? s.front().unicode() : u'\uFFFD';
    }
    return map;
}

inline FileText HeldAsBytes(const QByteArray &bytes)
{
    auto store = std::make_shared<FileText::Bytes>(bytes.size(), Windows1251Map());
    std::copy(bytes.begin(), bytes.end(), store->data());
    store->setSize(bytes.size());
    return FileText(std::shared_ptr<const FileText::Bytes>(std::move(store)));
}

// A file of count records of titles, names and subjects from a few words in both cases, with
// and without ё, in Cyrillic and Latin letters, seeded.
inline QString GeneratedFile(int count, quint32 seed)
{
    static const QStringList words = {
        QStringLiteral("Пушкин"), QStringLiteral("ПУШКИН"), QStringLiteral("Королёв"), QStringLiteral("Королев"),
        QStringLiteral("ЁЛКА"), QStringLiteral("елка"), QStringLiteral("Ёлка"), QStringLiteral("история"),
        QStringLiteral("ИСТОРИЯ"), QStringLiteral("History"), QStringLiteral("history"), QStringLiteral("Mathematics"),
        QStringLiteral("математика"), QStringLiteral("Рассказы"), QStringLiteral("Повести Белкина"), QStringLiteral("Москва"),
        QStringLiteral("МОСКВА"), QStringLiteral("Санкт-Петербург"), QStringLiteral("цена $5"), QStringLiteral("{скобки}"),
        QStringLiteral("Юность"), QStringLiteral("щука"), QStringLiteral("Ёж"), QStringLiteral("ёжик"),
    };
    QRandomGenerator random(seed);
    const auto word = [&] { return words[random.bounded(int(words.size()))]; };
    QString text;
    for (int n = 0; n < count; ++n) {
        std::vector<Field> fields;
        fields.push_back({QStringLiteral("001"), QStringLiteral("RU\\TEST\\%1").arg(n)});
        fields.push_back({QStringLiteral("005"), QStringLiteral("2023060521%1.0").arg(n % 10000, 4, 10, QChar(u'0'))});
        fields.push_back({QStringLiteral("200"), QStringLiteral("1 ") + Sf + u'a' + word() + u' ' + word() + Sf + u'e' + word() + Sf + u'f' + word()});
        const int names = random.bounded(3);
        for (int k = 0; k < names; ++k)
            fields.push_back({k == 0 ? QStringLiteral("700") : QStringLiteral("701"), QStringLiteral(" 1") + Sf + u'a' + word() + Sf + u'b' + QStringLiteral("А. С.")});
        if (random.bounded(2) == 0)
            fields.push_back({QStringLiteral("606"), QStringLiteral("1 ") + Sf + u'a' + word() + Sf + u'x' + word()});
        if (random.bounded(4) == 0)
            fields.push_back({QStringLiteral("210"), QStringLiteral("  ") + Sf + u'a' + word() + Sf + u'd' + QString::number(1900 + n % 120)});
        text += MakeRecord(fields);
        if (n % 97 == 5)
            text += Rt; // an empty span between records
    }
    return text;
}

} // namespace Corvella::SearchTest
