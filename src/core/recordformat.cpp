#include "recordformat.h"

#include "record.h"
#include "text.h"

#include <algorithm>

namespace Corvella {

namespace {

// The field that the directory entry at entry (the offset of its line in the record) names,
// found by order: the entries, ordered by their starts, pair with the fields between the
// terminators of the data area, as the record decoder pairs them. For a record whose directory
// counts what the text does not (a text decoded from UTF-8 counts characters where the
// directory counts bytes). Null when the data area holds fewer fields than the directory names.
QStringView fieldByOrder(QStringView record, qsizetype base, qsizetype entry)
{
    const int start = EntryStart(record.sliced(entry, 12));
    qsizetype rank = 0;
    qsizetype entries = 0;
    for (qsizetype other = 24; other + 12 <= base - 1; other += 12, ++entries) {
        const int otherStart = EntryStart(record.sliced(other, 12));
        if (otherStart < start || (otherStart == start && other < entry))
            ++rank;
    }
    qsizetype fieldStart = base;
    for (qsizetype field = 0; field < entries; ++field) {
        const qsizetype end = record.indexOf(QChar(FieldTerminator), fieldStart);
        if (end < 0)
            return {};
        if (field == rank) {
            // The other fields must be there as well.
            qsizetype last = end;
            for (qsizetype rest = field + 1; rest < entries && last >= 0; ++rest)
                last = record.indexOf(QChar(FieldTerminator), last + 1);
            return last >= 0 ? record.sliced(fieldStart, end - fieldStart) : QStringView();
        }
        fieldStart = end + 1;
    }
    return {};
}

// The data of each field tagged tag, through the directory, until visit returns true.
template <typename Visit>
void forFieldsTagged(QStringView record, QStringView tag, Visit visit)
{
    const QStringView leader = RecordLeader(record);
    const int base = BaseAddress(leader);
    if (base <= 24 || base > record.size())
        return;
    for (qsizetype entry = 24; entry + 12 <= base - 1; entry += 12) {
        const QStringView line = record.sliced(entry, 12);
        if (EntryTag(line) != tag)
            continue;
        const qsizetype start = qsizetype(base) + EntryStart(line);
        const qsizetype length = EntryLength(line);
        if (start >= record.size() || length <= 0)
            continue;
        const qsizetype end = start + length - 1;
        QStringView data;
        if ((start == base || record[start - 1] == QChar(FieldTerminator)) && end < record.size() &&
            record[end] == QChar(FieldTerminator))
            data = record.sliced(start, length - 1);
        else if (data = fieldByOrder(record, base, entry); data.isNull())
            continue;
        if (visit(data))
            return;
    }
}

bool isDigits(QStringView text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

QStringView GeneralProcessingData(QStringView record)
{
    QStringView found;
    forFieldsTagged(record, u"100", [&](QStringView data) {
        // A field 100 without subfield a does not end the search; one with an empty one does.
        if (!data.contains(QStringView(u"\x1F" "a")))
            return false;
        found = FirstSubfield(data, u'a');
        return true;
    });
    return found;
}

RecordFormat DetectRecordFormat(QStringView record)
{
    const QStringView leader = RecordLeader(record);
    if (leader.isEmpty())
        return RecordFormat::Unknown;
    const QChar type = leader[6];
    const QStringView general = GeneralProcessingData(record);
    if (general.size() >= 20 && isDigits(general.first(8)))
        return QStringView(u"xyz").contains(type) ? RecordFormat::UnimarcAuthority : RecordFormat::UnimarcBibliographic;
    bool fixedLengthData = false;
    forFieldsTagged(record, u"008", [&](QStringView data) {
        fixedLengthData = !data.contains(QChar(SubfieldDelimiter));
        return true;
    });
    if (!fixedLengthData)
        return RecordFormat::Unknown;
    if (type == u'z')
        return RecordFormat::Marc21Authority;
    if (QStringView(u"acdefgijkmoprt").contains(type))
        return RecordFormat::Marc21Bibliographic;
    return RecordFormat::Unknown;
}

QString RecordFormatText(RecordFormat format)
{
    switch (format) {
    case RecordFormat::UnimarcBibliographic:
        return QStringLiteral("RUSMARC/UNIMARC, библиографическая запись");
    case RecordFormat::UnimarcAuthority:
        return QStringLiteral("RUSMARC/UNIMARC, авторитетная запись");
    case RecordFormat::Marc21Bibliographic:
        return QStringLiteral("MARC 21, библиографическая запись");
    case RecordFormat::Marc21Authority:
        return QStringLiteral("MARC 21, авторитетная запись");
    case RecordFormat::Unknown:
        break;
    }
    return QStringLiteral("формат записи не определён");
}

} // namespace Corvella
