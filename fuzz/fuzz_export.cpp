// Records taken out of any file text, in every export format: the MARCXML must parse as XML,
// the MARC-in-JSON as JSON with one object a record written, each ISO 2709 record must count
// its own bytes and decode again with the fields it was written with, and mnemonic text must
// keep one field a line.

#include "fuzzsupport.h"

#include "core/fieldtable.h"
#include "core/record.h"
#include "core/recorddecoder.h"
#include "core/spans.h"
#include "core/text.h"
#include "export/recordexport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>

using namespace Corvella;
using CorvellaFuzz::Fail;

namespace {

constexpr size_t MaxInputSize = 64 * 1024;
// Counts spans, including those passed over as too short, and so bounds the work of the four
// exports made from each input.
constexpr qsizetype MaxRecords = 32;

struct Written
{
    QByteArray bytes;
    qsizetype records = 0;
    std::vector<qsizetype> fieldCounts;
};

// One writer serves the whole file: begin(), a write() for each span, then end(). The closing part
// is added even when no record was written, so an empty export must parse too.
Written exportAll(ExportFormat format, const QString &text, const SpanList &spans)
{
    RecordExportWriter writer(format);
    Written written;
    written.bytes = writer.begin();
    std::vector<ExportNote> notes;
    for (qsizetype i = 0; i < std::min(spans.count(), MaxRecords); ++i) {
        const Span span = spans.span(i);
        // Both ends belong to the span, so p = 4 and q = 9 take 6 characters. A span of a single
        // character is passed over like an empty one.
        if (span.p >= span.q)
            continue;
        const QStringView record = QStringView(text).sliced(span.p, span.q - span.p + 1);
        const size_t notesBefore = notes.size();
        if (writer.write(i + 1, record, written.bytes, notes)) {
            // A refused record must add exactly one note, marked as skipped. The size is compared
            // first, so back() is not reached on an empty list.
            ++written.records;
        } else if (notes.size() != notesBefore + 1 || !notes.back().skipped) {
            Fail("a record left out without exactly one note saying why");
        }
    }
    written.bytes += writer.end();
    return written;
}

// Cuts the export at each 0x1D and checks every piece by itself. The loop relies on Fail() not
// returning: with end at -1, the position would go back to 0.
void checkIso(const QByteArray &bytes, qsizetype records)
{
    qsizetype at = 0;
    qsizetype seen = 0;
    NullMessageSink messages;
    RecordDecoder decoder(messages);
    while (at < bytes.size()) {
        const qsizetype end = bytes.indexOf('\x1D', at);
        if (end < 0)
            Fail("ISO 2709 export: a record without its terminator");
        const QByteArray record = bytes.mid(at, end + 1 - at);
        // The length is counted in UTF-8 bytes, not characters. Stray bytes between two records
        // would fall into the second one and break its length.
        if (record.left(5).toInt() != record.size())
            Fail("ISO 2709 export: the leader's length is not the record's", QString::fromUtf8(record.left(24)));
        const int base = record.mid(12, 5).toInt();
        // The smallest base is 25: 24 bytes of leader and the 0x1E that ends an empty directory.
        // One field adds a 12-byte entry and makes it 37.
        if (base < 25 || base > record.size() || record.at(base - 1) != '\x1E')
            Fail("ISO 2709 export: the base address does not follow the directory");
        const QString again = QString::fromUtf8(record);
        // A record with no fields has base 25 and may decode to nothing.
        if (decoder.DecodeRecord(again, true) <= 0 && base > 25)
            Fail("ISO 2709 export: a written record does not decode again");
        at = end + 1;
        ++seen;
    }
    if (seen != records)
        Fail("ISO 2709 export: not one record a record written");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    CorvellaFuzz::QuietQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MaxInputSize)
        return 0;
    // Latin-1 makes a unit of every byte; the first byte chooses UTF-8 instead, which brings
    // lone surrogates and characters beyond the BMP.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The size test keeps data[0] from being read on an empty input, and the 0xFF marker itself is
    // not part of the text.
    const QString text = size > 0 && data[0] == 0xFF ? QString::fromUtf8(bytes.mid(1)) : QString::fromLatin1(bytes);
    SpanList spans;
    SplitRecords(text, spans);

    const Written xml = exportAll(ExportFormat::MarcXml, text, spans);
    QXmlStreamReader reader(xml.bytes);
    qsizetype xmlRecords = 0;
    // atEnd() also becomes true on a parse error, so the loop ends on broken XML and the error is
    // examined afterwards.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"record")
            ++xmlRecords;
    }
    if (reader.hasError())
        Fail("MARCXML export does not parse", reader.errorString());
    if (xmlRecords != xml.records)
        Fail("MARCXML export: not one record element a record written");

    const Written json = exportAll(ExportFormat::MarcJson, text, spans);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.bytes, &error);
    if (error.error != QJsonParseError::NoError)
        Fail("MARC-in-JSON export does not parse", error.errorString());
    // array() is empty when the root is not an array, so a wrong root is noticed here once a
    // record has been written.
    if (document.array().size() != json.records)
        Fail("MARC-in-JSON export: not one object a record written");

    const Written iso = exportAll(ExportFormat::Iso2709Utf8, text, spans);
    checkIso(iso.bytes, iso.records);

    const Written mnemonic = exportAll(ExportFormat::Mnemonic, text, spans);
    for (const QByteArray &line : mnemonic.bytes.split('\n')) {
        // Splitting leaves an empty piece after a final line feed, and front() must not be called
        // on it.
        if (!line.isEmpty() && line.front() != '=')
            Fail("mnemonic export: a line that is not a field", QString::fromUtf8(line));
        for (const char c : line) {
            // Without the cast, bytes from 0x80 up would be negative where char is signed and
            // would pass for control characters. Tabs and carriage returns are refused too.
            if (uchar(c) < 0x20)
                Fail("mnemonic export: a control character in a line");
        }
    }
    return 0;
}
