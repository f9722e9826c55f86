#pragma once

#include "core/host.h"
#include "core/text.h"
#include "support/testservices.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace Corvella::Test {

using TestField = std::pair<QString, QString>; // tag, data without the field terminator

// An ISO 2709 record: leader (base address filled in), one directory entry per field with
// its length and starting position, the fields each closed by a field terminator, then the
// record terminator. extraData goes after the last field, before the record terminator.
inline QString BuildRecord(const std::vector<TestField> &fields, const QString &extraData = QString())
{
    const int base = 24 + 12 * int(fields.size()) + 1;
    QString directory;
    QString data;
    for (const auto &[tag, value] : fields) {
        directory += PadLeft(tag, 3, u" ") + PadLeft(QString::number(value.size() + 1), 4, u"0")
            + PadLeft(QString::number(data.size()), 5, u"0");
        data += value + QChar(FieldTerminator);
    }
    const QString leader = QStringLiteral("01234nam  22") + PadLeft(QString::number(base), 5, u"0")
        + QStringLiteral("   4500");
    return leader + directory + QChar(FieldTerminator) + data + extraData + QChar(RecordTerminator);
}

inline QString Data(const char16_t *text)
{
    // Test texts write the subfield delimiter as "|".
    QString s = QString::fromUtf16(text);
    s.replace(u'|', QChar(SubfieldDelimiter));
    return s;
}

} // namespace Corvella::Test
