#include "cataloguepass.h"

#include "core/text.h"

namespace Corvella {

namespace {

// Cells are offsets into the file text: every value the field table or the subfield helpers
// give is a view into the record text, which is itself a view into the file text.
RecordCatalogue::TextRef refOf(QStringView fileText, QStringView piece)
{
    if (piece.isEmpty())
        return {};
    const qsizetype offset = piece.utf16() - fileText.utf16();
    Q_ASSERT(offset >= 0 && offset + piece.size() <= fileText.size());
    return {qint32(offset), qint32(piece.size())};
}

// Whether a trimmed tag is the three characters of name; inline, as it runs for every field.
bool isTag(QStringView tag, const char16_t (&name)[4])
{
    return tag.size() == 3 && tag[0] == name[0] && tag[1] == name[1] && tag[2] == name[2];
}

} // namespace

void ResetRecordCatalogue(RecordCatalogue &catalogue, EventPump &events)
{
    catalogue.reset();
    events.letPendingEventsRun();
    events.letPendingEventsRun();
}

QStringView LinkIdentifier(QStringView value461, SubfieldList &subfields)
{
    SplitSubfields(value461, subfields);
    for (QStringView element : std::as_const(subfields)) {
        if (element.isEmpty() || element[0] != u'1' || element.size() < 4 || element.sliced(1, 3) != u"001")
            continue;
        const QStringView rest = element.sliced(1);
        return CopyLast(rest, rest.size() - 3);
    }
    return {};
}

RecordCatalogue::Row CollectRecordCells(QStringView fileText, Span span, const FieldTable &table,
                                        SubfieldList &subfields)
{
    RecordCatalogue::Row row;
    row.p = span.p;
    row.q = span.q;
    for (qsizetype r = 1; r <= table.fieldCount(); ++r) {
        const FieldTable::Row &field = table.row(r);
        const QStringView tag = Trim(field.tag);
        if (isTag(tag, u"001"))
            row.f001 = refOf(fileText, field.value);
        else if (isTag(tag, u"005"))
            row.f005 = refOf(fileText, field.value);
        else if (isTag(tag, u"200"))
            row.f200 = refOf(fileText, GetSubfield(field.value, u"a", 0));
        else if (isTag(tag, u"461"))
            row.f461 = refOf(fileText, LinkIdentifier(field.value, subfields));
    }
    return row;
}

qsizetype CataloguePass(const QString &text, const SpanList &spans, RecordDecoder &decoder,
                        RecordCatalogue &catalogue, ProgressSink &progress, EventPump &events,
                        SubfieldList &subfields)
{
    catalogue.setText(text);
    const QStringView fileText(text);
    const qsizetype n = spans.count();
    catalogue.reserve(n);
    qsizetype made = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const Span span = spans.span(i);
        if (span.p < span.q) {
            const QStringView record = CopyRange(fileText, qsizetype(span.p) + 1, qsizetype(span.q) + 1);
            decoder.ResetFieldTable();
            if (decoder.DecodeRecord(record, true) >= 1) {
                catalogue.appendRecord(CollectRecordCells(fileText, span, decoder.fieldTable(), subfields));
                ++made;
                events.letPendingEventsRun();
            }
        }
        events.letPendingEventsRun();
        progress.setGauge(GaugeValue(i, n));
        events.letPendingEventsRun();
    }
    catalogue.setCurrentRow(catalogue.rowCount() - 1);
    return made;
}

} // namespace Corvella
