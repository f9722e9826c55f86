#pragma once

#include <QString>
#include <QStringList>

#include <ostream>
#include <utility>
#include <vector>

// Readable texts in test failures.
inline std::ostream &operator<<(std::ostream &os, const QString &text)
{
    return os << '"' << text.toStdString() << '"';
}
inline std::ostream &operator<<(std::ostream &os, const QStringList &list)
{
    os << '{';
    for (const QString &text : list)
        os << text << ' ';
    return os << '}';
}

// Builds ISO 2709 record texts for tests: a leader, a directory and the fields, each field
// ending with the field terminator and the record with the record terminator.
namespace Corvella::Testing {

inline constexpr QChar Sf(u'\x1F');

struct Field
{
    QString tag;
    QString value; // without the field terminator
};

inline QString MakeRecord(const std::vector<Field> &fields, const QString &leaderStatus = QStringLiteral("nam2"))
{
    QString directory;
    QString data;
    for (const Field &f : fields) {
        const qsizetype length = f.value.size() + 1;
        directory += f.tag.leftJustified(3, u' ', true);
        directory += QString::number(length).rightJustified(4, u'0');
        directory += QString::number(data.size()).rightJustified(5, u'0');
        data += f.value;
        data += QChar(0x1E);
    }
    directory += QChar(0x1E);
    const qsizetype base = 24 + directory.size();
    const qsizetype total = base + data.size() + 1;
    QString leader = QString::number(total).rightJustified(5, u'0');
    leader += leaderStatus.leftJustified(5, u' ', true);
    leader += QStringLiteral("22");
    leader += QString::number(base).rightJustified(5, u'0');
    leader += QStringLiteral("   450 ");
    if (leader.size() != 24)
        qFatal("MakeRecord: leader of %d characters", int(leader.size()));
    return leader + directory + data + QChar(0x1D);
}

// A record with identifier id, an optional link (field 461 $1 001<link>) and a title (200 $a).
// An empty id leaves out field 001; a null title leaves out field 200.
inline QString MakeLinkedRecord(const QString &id, const QString &link, const QString &title)
{
    std::vector<Field> fields;
    if (!id.isEmpty())
        fields.push_back({QStringLiteral("001"), id});
    if (!link.isEmpty())
        fields.push_back({QStringLiteral("461"), QStringLiteral("#0") + Sf + QStringLiteral("1001") + link});
    if (!title.isNull())
        fields.push_back({QStringLiteral("200"), QStringLiteral("1#") + Sf + QStringLiteral("a") + title});
    return MakeRecord(fields);
}

} // namespace Corvella::Testing
