#include "cataloguepass.h"

#include "core/text.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace Corvella {

namespace {

// Cells are offsets into the text the record was decoded from: every value the field table or
// the subfield helpers give is a view into the record text, which is a view into that text.
RecordCatalogue::TextRef refOf(QStringView text, QStringView piece)
{
    if (piece.isEmpty())
        return {};
    const qsizetype offset = piece.utf16() - text.utf16();
    Q_ASSERT(offset >= 0 && offset + piece.size() <= text.size());
    return {qint32(offset), qint32(piece.size())};
}

// The records of a file text: views into it when it is a string, decoded into scratch when it
// is held as bytes. A reader that only needs the structure of records (no messages, no tables
// left for later) takes their structure ranges (see FileText::structureRange).
class RecordTextReader
{
public:
    enum Use { Structure, Exact };

    RecordTextReader(const FileText &text, Use use, QString &scratch)
        : m_text(text), m_string(text.string()), m_use(use), m_scratch(scratch)
    {
    }

    QStringView record(Span span)
    {
        const qsizetype first = qsizetype(span.p) + 1;
        const qsizetype last = qsizetype(span.q) + 1;
        m_record = m_use == Exact ? m_text.range(first, last, m_scratch) : m_text.structureRange(first, last, m_scratch);
        return m_record;
    }
    // The row of the record last read, from its fields; its cells point into the file text.
    RecordCatalogue::Row row(Span span, const Record &record)
    {
        if (m_string)
            return CollectRecordCells(*m_string, span, record);
        RecordCatalogue::Row row = CollectRecordCells(m_record, span, record);
        // The record text starts where its span does.
        for (RecordCatalogue::TextRef *ref : {&row.f001, &row.f005, &row.f461, &row.f200}) {
            if (ref->length > 0)
                ref->offset += span.p;
        }
        return row;
    }

private:
    const FileText &m_text;
    const QString *m_string;
    Use m_use;
    QString &m_scratch;
    QStringView m_record;
};

// Whether a trimmed tag is the three characters of name; inline, as it runs for every field.
bool isTag(QStringView tag, const char16_t (&name)[4])
{
    return tag.size() == 3 && tag[0] == name[0] && tag[1] == name[1] && tag[2] == name[2];
}

// The title of a MARC 21 record in field 245: from its first $a to the end of the last $b, $n or
// $p after it, the marks between them included (the tree reads them, RecordTree::caption).
QStringView marc21Title(const Record &record, const RecordField &field)
{
    const QStringView value = field.data;
    qsizetype start = -1;
    qsizetype end = -1;
    for (const Subfield &s : record.subfields(field)) {
        const QChar code = s.codeChar();
        const qsizetype dataStart = s.data.utf16() - value.utf16();
        if (start < 0 && code == u'a') {
            start = dataStart;
            end = dataStart + s.data.size();
        } else if (start >= 0 && (code == u'b' || code == u'n' || code == u'p')) {
            end = dataStart + s.data.size();
        }
    }
    if (start < 0)
        return {};
    // The punctuation that leads on to the statement of responsibility ($c) is not the title's.
    while (end > start && QStringView(u" /:;=,").contains(value[end - 1]))
        --end;
    return value.sliced(start, end - start);
}

} // namespace

qsizetype Utf8Length(QStringView text)
{
    qsizetype bytes = text.size();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // A surrogate pair is two units and four bytes; a replacement character stands for the
        // faulty byte it replaced.
        if (u >= 0x80 && u != 0xFFFD)
            bytes += u < 0x800 || QChar::isSurrogate(u) ? 1 : 2;
    }
    return bytes;
}

quint8 LeaderFlaws(QStringView record, bool utf8, bool lengthKnown)
{
    if (record.size() < 24)
        return FlawLeaderNotNumeric;
    const auto digits = [&](qsizetype from, qsizetype count) {
        for (qsizetype i = from; i < from + count; ++i) {
            if (record[i] < u'0' || record[i] > u'9')
                return false;
        }
        return true;
    };
    quint8 flaws = 0;
    // Record length, indicator and identifier lengths, base address, the entry map's lengths.
    if (!digits(0, 5) || !digits(10, 2) || !digits(12, 5) || !digits(20, 3))
        flaws |= FlawLeaderNotNumeric;
    if (digits(12, 5) && ToIntDef(record.sliced(12, 5), 0) > record.size())
        flaws |= FlawBaseBeyondRecord;
    if (digits(0, 5)) {
        const qsizetype length = ToIntDef(record.first(5), 0);
        if (lengthKnown ? length != (utf8 ? Utf8Length(record) : record.size()) : length < record.size())
            flaws |= FlawLengthDiffers;
    }
    return flaws;
}

bool MayGiveRow(const FileText &text, Span span)
{
    // A row needs a field read by the terminators (the one that ends the directory and one
    // after a field) or a base address of data past the leader.
    constexpr qint32 Leader = 24;
    if (span.q - span.p >= Leader)
        return true;
    int terminators = 0;
    for (qint32 i = span.p; i < span.q && terminators < 2; ++i)
        terminators += text.at(i) == FieldTerminator ? 1 : 0;
    return terminators >= 2;
}

namespace {

// What the pass makes of one span before and after decoding its record.
class SpanCheck
{
public:
    explicit SpanCheck(const CatalogueChecks *checks) : m_checks(checks) {}

    // The span to read: tolerantly, without the characters between records at its start.
    Span prepare(const FileText &text, Span span)
    {
        m_flaws = 0;
        m_skip = 0;
        if (!m_checks)
            return span;
        while (span.p + m_skip < span.q && IsBetweenRecords(text.at(span.p + m_skip)))
            ++m_skip;
        if (m_skip > 0) {
            m_flaws |= FlawBytesBefore;
            if (m_checks->skipBytesBetween) {
                span.p += qint32(m_skip);
                m_skip = 0;
            }
        }
        return span;
    }
    // The record as read from the span prepare gave, and its decoder after DecodeRecord.
    quint8 flaws(QStringView record, const RecordDecoder &decoder)
    {
        if (!m_checks)
            return 0;
        m_flaws |= LeaderFlaws(record.sliced(std::min(m_skip, record.size())), m_checks->utf8, !m_checks->lengthsUnknown);
        if (decoder.spanList().count() != decoder.directoryList().count())
            m_flaws |= FlawListsDiffer;
        if (decoder.skippedEntries() > 0)
            m_flaws |= FlawEntriesOutside;
        return m_flaws;
    }

private:
    const CatalogueChecks *m_checks;
    quint8 m_flaws = 0;
    qsizetype m_skip = 0;
};

} // namespace

void ResetRecordCatalogue(RecordCatalogue &catalogue)
{
    catalogue.reset();
}

QStringView LinkIdentifier(const Record &record, const RecordField &field461)
{
    for (const Subfield &s : record.subfields(field461)) {
        if (s.codeChar() == u'1' && s.data.startsWith(u"001"))
            return s.data.sliced(3);
    }
    return {};
}

RecordCatalogue::Row CollectRecordCells(QStringView text, Span span, const Record &record)
{
    RecordCatalogue::Row row;
    row.p = span.p;
    row.q = span.q;
    bool has200 = false;
    RecordCatalogue::TextRef f245;
    for (const RecordField &field : record.fields()) {
        const QStringView tag = field.tag;
        if (isTag(tag, u"001"))
            row.f001 = refOf(text, field.data);
        else if (isTag(tag, u"005"))
            row.f005 = refOf(text, field.data);
        else if (isTag(tag, u"200")) {
            row.f200 = refOf(text, record.lastSubfield(field, u'a'));
            has200 = true;
        } else if (isTag(tag, u"245"))
            f245 = refOf(text, marc21Title(record, field));
        else if (isTag(tag, u"461"))
            row.f461 = refOf(text, LinkIdentifier(record, field));
    }
    // MARC 21 has no field 200: its title stands in 245.
    if (!has200)
        row.f200 = f245;
    return row;
}

namespace {

// What decoding one record away from the shared decoder made of it.
struct Outcome
{
    enum Kind : quint8 {
        NoRow,
        MakesRow,
        // The decode reported a message: the record goes through the shared decoder again when
        // its turn comes, which reports the message in file order.
        ReportsMessage,
    };
    Kind kind = NoRow;
    quint8 flaws = 0;
    RecordCatalogue::Row row;
};

class FlagMessageSink final : public MessageSink
{
public:
    void showMessage(const QString &) override { shown = true; }
    bool shown = false;
};

// A decoder of its own, for a thread of the pass other than the owner's.
class ScratchDecoder
{
public:
    ScratchDecoder(const FileText &fileText, const RecordDecoder &shared, const CatalogueChecks *checks)
        : m_fileText(fileText), m_reader(fileText, RecordTextReader::Structure, m_record), m_check(checks)
    {
        m_decoder.setTolerant(shared.tolerant());
        m_decoder.setUtf8Offsets(shared.utf8Offsets());
    }

    Outcome decode(Span span)
    {
        span = m_check.prepare(m_fileText, span);
        const QStringView record = m_reader.record(span);
        m_messages.shown = false;
        m_decoder.ResetFieldTable();
        const bool made = m_decoder.DecodeRecord(record, true) >= 1;
        const quint8 flaws = m_check.flaws(record, m_decoder);
        if (made)
            return {Outcome::MakesRow, flaws, m_reader.row(span, m_decoder.record())};
        return {m_messages.shown ? Outcome::ReportsMessage : Outcome::NoRow, flaws, {}};
    }

private:
    const FileText &m_fileText;
    QString m_record;
    RecordTextReader m_reader;
    SpanCheck m_check;
    FlagMessageSink m_messages;
    RecordDecoder m_decoder{m_messages};
};

// The records of all blocks but the last, in blocks of BlockSize, decoded by whichever thread
// takes a block first; each block's outcomes wait until the pass comes to it. The helper
// thread stays at most MaxLead blocks ahead of the block the pass takes: decoding runs much
// faster than the pass over a file of empty records, and outcomes waiting for the whole file
// would take a row's room for every one of them.
class BlockDecoding
{
public:
    static constexpr qsizetype BlockSize = 256;
    static constexpr qsizetype MaxLead = 64;

    BlockDecoding(const FileText &fileText, const SpanList &spans, qsizetype blocks, const RecordDecoder &shared,
                  const CatalogueChecks *checks)
        : m_fileText(fileText), m_spans(spans), m_blocks(new Block[size_t(blocks)]), m_count(blocks)
    {
        m_helper = std::thread([this, &shared, checks] {
            ScratchDecoder decoder(m_fileText, shared, checks);
            while (decodeNextBlock(decoder, true)) {
            }
        });
    }
    ~BlockDecoding()
    {
        m_stop = true;
        m_helper.join();
    }
    BlockDecoding(const BlockDecoding &) = delete;
    BlockDecoding &operator=(const BlockDecoding &) = delete;

    // The outcomes of block k; while another thread decodes it, this one decodes blocks
    // further on, and when none is left, waits (at most the time of one block, so a stop is
    // checked as often as with one thread: between records).
    std::vector<Outcome> take(qsizetype k, ScratchDecoder &decoder)
    {
        Block &block = m_blocks[k];
        m_taken.store(k, std::memory_order_relaxed);
        while (!block.done.load(std::memory_order_acquire)) {
            if (!decodeNextBlock(decoder, false))
                std::this_thread::yield();
        }
        // The outcomes go with the block: the memory of those taken does not add up.
        std::vector<Outcome> outcomes = std::move(block.outcomes);
        ReleaseVector(block.outcomes);
        return outcomes;
    }

private:
    struct Block
    {
        std::atomic<bool> done = false;
        std::vector<Outcome> outcomes;
    };

    // Decodes the next block not yet taken; false when none is left. The helper waits first
    // while it is MaxLead blocks ahead.
    bool decodeNextBlock(ScratchDecoder &decoder, bool helper)
    {
        if (helper) {
            const qsizetype next = m_next.load(std::memory_order_relaxed);
            while (next - m_taken.load(std::memory_order_relaxed) > MaxLead) {
                if (m_stop.load(std::memory_order_relaxed))
                    return false;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        const qsizetype k = m_next.fetch_add(1, std::memory_order_relaxed);
        if (k >= m_count || m_stop.load(std::memory_order_relaxed))
            return false;
        Block &block = m_blocks[k];
        SpanList::Reader spans(m_spans, k * BlockSize);
        // Empty spans have no outcome: the pass skips them.
        for (qsizetype i = 0; i < BlockSize; ++i) {
            const Span span = spans.next();
            if (span.p < span.q)
                block.outcomes.push_back(decoder.decode(span));
        }
        block.done.store(true, std::memory_order_release);
        return true;
    }

    const FileText &m_fileText;
    const SpanList &m_spans;
    std::unique_ptr<Block[]> m_blocks;
    qsizetype m_count;
    std::atomic<qsizetype> m_next = 0;
    std::atomic<qsizetype> m_taken = 0;
    std::atomic<bool> m_stop = false;
    std::thread m_helper;
};

} // namespace

qsizetype CataloguePass(const FileText &text, const SpanList &spans, RecordDecoder &decoder,
                        RecordCatalogue &catalogue, ProgressSink &progress, const StopSignal &stop,
                        CatalogueThreads threads, CatalogueChecks *checks)
{
    catalogue.setFileText(text);
    const qsizetype n = spans.count();
    // Rows and their index are made for the records that can give one, and a file may hold
    // nothing else: millions of empty spans, or of a byte or two each.
    qsizetype filled = 0;
    {
        SpanList::Reader reader(spans, 0);
        for (qsizetype i = 0; i < n; ++i)
            filled += MayGiveRow(text, reader.next()) ? 1 : 0;
    }
    catalogue.reserve(filled);
    if (checks) {
        checks->rowRecords.clear();
        checks->rowRecords.reserve(size_t(filled));
        checks->flawed.clear();
    }
    qsizetype made = 0;
    const auto noteRecord = [&](qsizetype i, quint8 flaws, bool madeRow) {
        if (!checks)
            return;
        if (madeRow)
            checks->rowRecords.push_back(qint32(i));
        if (flaws == 0)
            return;
        if (!madeRow && !checks->flawed.empty()) {
            CatalogueChecks::Flawed &last = checks->flawed.back();
            if (last.row < 0 && last.flaws == flaws && last.index + last.count == i) {
                ++last.count;
                return;
            }
        }
        checks->flawed.push_back({qint32(i), madeRow ? qint32(catalogue.recordCount()) : -1, flaws});
    };
    SpanCheck sharedCheck(checks);
    // The shared decoder's tables point into the record it decoded last, so its text stays
    // with the catalogue.
    RecordTextReader sharedReader(text, RecordTextReader::Exact, catalogue.sharedRecordScratch());
    // One record through the shared decoder.
    const auto decodeShared = [&](qsizetype i, Span span) {
        span = sharedCheck.prepare(text, span);
        const QStringView record = sharedReader.record(span);
        decoder.ResetFieldTable();
        const bool madeRow = decoder.DecodeRecord(record, true) >= 1;
        const quint8 flaws = sharedCheck.flaws(record, decoder);
        if (madeRow) {
            catalogue.appendRecord(sharedReader.row(span, decoder.record()));
            ++made;
        }
        noteRecord(i, flaws, madeRow);
    };
    const auto recordDone = [&](qsizetype i) {
        // The cells of a text held as bytes take about the same share of every record: room
        // for all of them, judged by the first records, spares copying them as they grow.
        if (i + 1 == BlockDecoding::BlockSize && text.heldAsBytes() && n > i + 1)
            catalogue.reserveCells(catalogue.text().size() / (i + 1) * n * 5 / 4);
        progress.setGauge(GaugeValue(i, n));
        stop.checkpoint();
    };

    // With a second core, every block of records but the last is decoded by two threads on
    // decoders of their own; this thread then takes the outcomes in file order and lets the
    // shared decoder report the messages. The last block goes through the shared decoder, so
    // that its tables end as after a pass of one thread.
    const qsizetype shared = threads == CatalogueThreads::Two && std::thread::hardware_concurrency() > 1
                                 ? std::max<qsizetype>(0, n / BlockDecoding::BlockSize - 1)
                                 : 0;
    qsizetype i = 0;
    if (shared >= 2) {
        BlockDecoding blocks(text, spans, shared, decoder, checks);
        ScratchDecoder own(text, decoder, checks);
        SpanList::Reader reader(spans, 0);
        for (qsizetype k = 0; k < shared; ++k) {
            const std::vector<Outcome> outcomes = blocks.take(k, own);
            auto outcome = outcomes.begin();
            for (qsizetype end = i + BlockDecoding::BlockSize; i < end; ++i) {
                const Span span = reader.next();
                if (span.p < span.q) {
                    Q_ASSERT(outcome != outcomes.end());
                    const Outcome &current = *outcome++;
                    if (current.kind == Outcome::ReportsMessage) {
                        decodeShared(i, span);
                    } else if (current.kind == Outcome::MakesRow) {
                        catalogue.appendRecord(current.row);
                        ++made;
                        noteRecord(i, current.flaws, true);
                    } else {
                        noteRecord(i, current.flaws, false);
                    }
                }
                recordDone(i);
            }
        }
    }
    SpanList::Reader reader(spans, i);
    for (; i < n; ++i) {
        const Span span = reader.next();
        if (span.p < span.q)
            decodeShared(i, span);
        recordDone(i);
    }
    return made;
}

} // namespace Corvella
