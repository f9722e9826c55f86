// The whole data path from file bytes: load (detection, each list entry, an explicit code
// page, and tolerant reading for inputs whose first byte is odd), split, catalogue, tree, every
// record shown; and the record functions straight on the decoded text. The file must come out
// of it unchanged.

#include "fuzzsupport.h"

#include "app/session/session.h"
#include "core/error.h"
#include "core/record.h"
#include "core/recorddecoder.h"
#include "core/spans.h"
#include "core/text.h"
#include "loading/textdecoding.h"
#include "support/testservices.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace Corvella;
using CorvellaFuzz::Fail;

namespace {

// Inputs above this size add time, not new paths.
constexpr size_t MaxInputSize = 64 * 1024;
// Records of the decoded text decoded straight, per decoding.
constexpr qsizetype MaxDirectRecords = 64;

class CountingMessages final : public MessageSink
{
public:
    void showMessage(const QString &) override { ++messages; }
    void beginBatch() override { ++depth; }
    void endBatch() override
    {
        if (--depth < 0)
            Fail("a message batch ended that never began");
    }
    int messages = 0;
    int depth = 0;
};

class CheckingProgress final : public ProgressSink
{
public:
    void setStage(const QString &) override {}
    void setGauge(int value) override
    {
        if (value < 0 || value > 100)
            Fail("gauge outside 0..100", QString::number(value));
    }
};

class CheckingBusy final : public BusyIndicator
{
public:
    void setBusy(bool busy) override { depth += busy ? 1 : -1; }
    int depth = 0;
};

struct World
{
    CountingMessages messages;
    NeverStop stop;
    CheckingProgress progress;
    CheckingBusy busy;
    Test::FixedTextMeasure measure;
    SessionHost host;
    Session session{{messages, stop, progress, busy, measure, host}};
};

World &world()
{
    static World *w = [] {
        auto *made = new World;
        made->session.referenceLists().setDataFolder(QStringLiteral(CORVELLA_DATA_DIR "/Setting/"));
        made->session.referenceLists().LoadReferenceLists();
        return made;
    }();
    return *w;
}

// The record functions straight on a decoded text, with their own working lists.
void exerciseRecords(const QString &text, uint8_t choice)
{
    CountingMessages messages;
    SpanList records;
    RecordDecoder decoder(messages);
    decoder.setSortByTag(choice & 1);

    const qsizetype count = SplitRecords(text, records);
    if (count != records.count() || count != text.count(QChar(RecordTerminator)))
        Fail("SplitRecords miscounted");
    for (qsizetype i = 0; i < count && i < MaxDirectRecords; ++i) {
        const Span span = records.span(i);
        if (span.p < 0 || span.p > span.q || span.q >= text.size() || text[span.q] != QChar(RecordTerminator))
            Fail("record span outside the text", records.line(i));
        const QStringView record = QStringView(text).mid(span.p, span.q - span.p);

        SpanList fieldSpans;
        SplitFields(record, fieldSpans);
        for (qsizetype k = 0; k < fieldSpans.count(); ++k) {
            const Span f = fieldSpans.span(k);
            if (f.p < 0 || f.p > f.q || f.q >= record.size() || record[f.q] != QChar(FieldTerminator))
                Fail("field span outside the record");
        }
        DirectoryList entries;
        ParseDirectory(record, entries);
        for (qsizetype e = 0; e < entries.count(); ++e)
            (void)entries.line(e);
        if (entries.count() > 1)
            entries.sortByText();

        decoder.ResetFieldTable();
        const qsizetype rows = decoder.DecodeRecord(record, choice & 2);
        if (rows != decoder.fieldTable().fieldCount())
            Fail("DecodeRecord's count differs from the table");
        const FieldTable &t = decoder.fieldTable();
        for (qsizetype r = 0; r < t.rowCount(); ++r) {
            for (int c = 0; c < FieldTable::ColumnCount; ++c)
                (void)t.cell(c, r);
        }
        const Record &read = decoder.record();
        for (const RecordField &field : read.fields()) {
            (void)read.lastSubfield(field, u'a');
            (void)read.embeddedFields(field);
        }
        FieldTable copy = t;
        SortGridRows(copy, true, int(choice >> 2) % (FieldTable::ColumnCount + 1), choice & 4);
    }
}

// A file text as it is held (bytes or a string): cut into the same records as its string.
void exerciseRecords(const FileText &text, uint8_t choice)
{
    const QString string = text.toString();
    if (string.size() != text.size())
        Fail("file text and its string differ in length");
    SpanList held;
    SpanList plain;
    SplitRecords(text, held);
    SplitRecords(string, plain);
    if (held.count() != plain.count())
        Fail("file text held as bytes splits into another number of records than its string");
    for (qsizetype i = 0; i < held.count(); ++i) {
        if (held.span(i) != plain.span(i))
            Fail("file text held as bytes splits otherwise than its string", held.line(i));
    }
    exerciseRecords(string, choice);
}

void showEveryNode(Session &session)
{
    const RecordTree &tree = session.tree();
    if (tree.laidOutCount() != tree.count())
        Fail("tree not laid out after an open");
    for (qint32 node = 0; node < tree.count(); ++node) {
        (void)tree.caption(node);
        session.selectNode(node);
        session.showSelectedRecord();
        const RecordGrid &grid = session.grid();
        if (grid.rowCount() < 2)
            Fail("record grid lost its title and empty rows");
        for (qsizetype r = 0; r < grid.rowCount(); ++r) {
            for (int c = 0; c < grid.columnCount(); ++c)
                (void)grid.cell(c, r);
        }
        session.view().SG_BRClick();
    }
}

void open(World &w, const QString &path, bool autoView, bool tolerant = false)
{
    // The measure remembers every text it measured: one file's worth at most.
    w.measure.measuredWidths.clear();
    w.measure.measuredHeights.clear();
    try {
        w.session.open(path, {.showRecords = autoView, .tolerant = tolerant, .problemsInsteadOfBoxes = tolerant});
    } catch (const Error &) {
        // A file that cannot be read or decoded reaches the user as an error: a valid outcome.
    }
    // Every problem names a record of the file, or none; a line for a run of records names
    // records of the file only.
    for (const Problem &problem : w.session.problems()) {
        if (problem.record < 0 || problem.record > w.session.recordSpans().count())
            Fail("a problem names a record the file does not have");
        if (problem.records < 1 || (problem.record > 0 && problem.record + problem.records - 1 > w.session.recordSpans().count()))
            Fail("a problem's run of records goes past the file's records");
    }
    if (w.messages.depth != 0)
        Fail("a message batch stayed open");
    if (w.busy.depth != 0)
        Fail("the busy state stayed on");
    if (w.session.isBusy())
        Fail("the session stayed busy");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    CorvellaFuzz::QuietQtMessages();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    world();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MaxInputSize)
        return -1;
    World &w = world();
    const QString path = CorvellaFuzz::WriteScratchFile(QStringLiteral("input.iso"), data, size);
    const QByteArray before = CorvellaFuzz::ReadWholeFile(path);
    const uint8_t first = size > 0 ? data[0] : 0;
    const uint8_t last = size > 0 ? data[size - 1] : 0;
    CharsetOptions &charset = w.session.charsetOptions();

    // Detection always; list entries 0..6 as the last byte's bits pick them (entry 6 with bit 0
    // too); an explicit code page from the first byte.
    charset.setUseCodePage(false);
    charset.setAutodetect(true);
    open(w, path, true);
    showEveryNode(w.session);
    exerciseRecords(w.session.fileText(), last);
    // Reading everything the file holds, with the list in place of message boxes.
    if (first & 1) {
        open(w, path, true, true);
        showEveryNode(w.session);
    }

    for (int entry = 0; entry < CharsetOptions::EntryCount; ++entry) {
        if (!(last & (1u << (entry == 6 ? 0 : entry))))
            continue;
        charset.setAutodetect(false);
        charset.setUseCodePage(false);
        charset.setCharSetIndex(entry);
        open(w, path, true);
        showEveryNode(w.session);
        exerciseRecords(w.session.fileText(), uint8_t(last + entry));
    }

    const QList<int> pages = SupportedCodePages();
    const int codePage = (last & 0x80) ? int(first) * 37 : pages[first % pages.size()];
    charset.setAutodetect(false);
    charset.setUseCodePage(true);
    charset.setCodePage(codePage);
    open(w, path, (last & 0x40) == 0);
    showEveryNode(w.session);
    exerciseRecords(w.session.fileText(), first);
    // The explicit code page straight through the decoder too.
    exerciseRecords(DecodeBytesWithCodePage(QByteArrayView(data, qsizetype(size)), codePage), first);

    if (CorvellaFuzz::ReadWholeFile(path) != before)
        Fail("the input file changed");
    return 0;
}
