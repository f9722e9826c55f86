#include "recordformat.h"

#include "marcrecord.h"
#include "text.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace Corvella {

namespace {

// The fields of a record taken by order, for a record whose directory counts what its text
// does not (a text decoded from UTF-8 counts characters where the directory counts bytes): the
// directory's entries, ordered by their starts, pair with the fields between the terminators of
// the data area, as the record decoder pairs them. Made once for a record, on first need.
class FieldsByOrder
{
public:
    FieldsByOrder(QStringView record, qsizetype base)
    {
        std::vector<std::pair<int, qsizetype>> starts; // (start, entry)
        for (qsizetype entry = 24; entry + 12 <= base - 1; entry += 12)
            starts.emplace_back(EntryStart(record.sliced(entry, 12)), entry);
        std::stable_sort(starts.begin(), starts.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        std::vector<QStringView> fields;
        for (qsizetype from = base; fields.size() < starts.size();) {
            const qsizetype end = record.indexOf(QChar(FieldTerminator), from);
            if (end < 0)
                return;
            fields.push_back(record.sliced(from, end - from));
            from = end + 1;
        }
        for (size_t i = 0; i < starts.size(); ++i)
            m_fields.emplace_back(starts[i].second, fields[i]);
        std::sort(m_fields.begin(), m_fields.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    }

    // The field of the entry whose line stands at offset entry; null when the data area holds
    // fewer fields than the directory names.
    QStringView field(qsizetype entry) const
    {
        const auto found = std::lower_bound(m_fields.begin(), m_fields.end(), entry,
                                            [](const auto &pair, qsizetype e) { return pair.first < e; });
        return found != m_fields.end() && found->first == entry ? found->second : QStringView();
    }

private:
    std::vector<std::pair<qsizetype, QStringView>> m_fields; // (entry, field), by entry
};

// The data of each field tagged tag, through the directory, until visit returns true. A start
// that does not fall on a field (no terminator before it, or none at its end) is not trusted:
// the field is then taken by order.
template <typename Visit>
void forFieldsTagged(QStringView record, QStringView tag, Visit visit)
{
    const QStringView leader = RecordLeader(record);
    const int base = BaseAddress(leader);
    if (base <= 24 || base > record.size())
        return;
    std::optional<FieldsByOrder> byOrder;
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
            record[end] == QChar(FieldTerminator)) {
            data = record.sliced(start, length - 1);
        } else {
            if (!byOrder)
                byOrder.emplace(record, base);
            data = byOrder->field(entry);
            if (data.isNull())
                continue;
        }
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
    Record field;
    forFieldsTagged(record, u"100", [&](QStringView data) {
        // The decision comes before any reading of the record, so the field is read alone, with
        // the counts every format in use has.
        RecordReader::readField(u"100", data, 2, 2, field);
        const std::span<const Subfield> subfields = field.subfields(field.fields().front());
        const auto a = std::find_if(subfields.begin(), subfields.end(), [](const Subfield &s) { return s.codeChar() == u'a'; });
        // A field 100 without subfield a does not end the search; one with an empty one does.
        if (a == subfields.end())
            return false;
        found = a->data;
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
