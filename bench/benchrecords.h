/*
 * Builds synthetic records as plain text: appendRecord gathers a directory and a data area side by
 * side, then writes the leader, whose lengths depend on both, ahead of them. appendNumber
 * zero-pads each number to its fixed column width.
 */
#pragma once

#include <QChar>
#include <QString>

// Synthetic RUSMARC records for the tree benchmarks.
namespace Corvella::Bench {

inline void appendNumber(QString &text, qint64 value, int width)
{
    QString digits = QString::number(value);
    while (digits.size() < width)
        digits.prepend(u'0');
    text += digits;
}

// One record with fields 001, 461 (when link is not empty) and 200, appended to text.
inline void appendRecord(QString &text, const QString &id, const QString &link, const QString &title)
{
    struct Field
    {
        const char16_t *tag;
        QString value;
    };
    Field fields[3] = {{u"001", id}, {u"461", QString()}, {u"200", QString()}};
    // The literals are split after \x1F because a hex escape would otherwise swallow the digits
    // and the letters a to f that follow it.
    if (!link.isEmpty())
        fields[1].value = QStringLiteral("#0\x1F" "1001") + link + QStringLiteral("\x1F" "12001#\x1F" "aSet");
    fields[2].value = QStringLiteral("1#\x1F" "a") + title + QStringLiteral("\x1F" "fAuthor");
    QString directory;
    QString data;
    for (const Field &f : fields) {
        if (f.value.isEmpty())
            continue;
        directory += QString::fromUtf16(f.tag);
        appendNumber(directory, f.value.size() + 1, 4);
        // The offset is read before the value is added, so the first field starts at 00000.
        appendNumber(directory, data.size(), 5);
        data += f.value;
        data += QChar(0x1E);
    }
    directory += QChar(0x1E);
    const qsizetype base = 24 + directory.size();
    appendNumber(text, base + data.size() + 1, 5);
    text += link.isEmpty() ? QStringLiteral("nam1 22") : QStringLiteral("nam2 22");
    appendNumber(text, base, 5);
    text += QStringLiteral(" i 450 ");
    text += directory;
    text += data;
    text += QChar(0x1D);
}

} // namespace Corvella::Bench
