/*
 * Turns what was learned while opening a file into the list of problems shown to the user.
 * CollectOpenProblems runs the passes in order: findings about the whole file, then those of
 * flawed records, rows left out of the tree, shared identifiers, records without fields, and what
 * stands after the last record. One TextMaker and one ProblemList are handed through the passes,
 * so texts are shared between them. A problem whose record stays unset concerns the whole file.
 * The last steps sort by record number and fill in byte offsets, so they have to come after every
 * pass has added its problems.
 */
#include "openproblems.h"

#include "core/record.h"
#include "core/quietdecoder.h"
#include "core/text.h"
#include "loading/charsetoptions.h"
#include "problems/problemtexts.h"

#include <QHash>
#include <QMap>

#include <algorithm>
#include <bit>

namespace Corvella {

namespace {

// Texts of the list share their key and pattern, and a value list equal to the last one given
// for the same pattern: a million problems of one kind do not hold a million copies of them.
class TextMaker
{
public:
    // Hands out a copy of the entry kept for the pattern. Qt's containers share their data until
    // written to, so the copies cost little. Entries are found by the address of the key, not its
    // characters: equal keys at two addresses merely get an entry each.
    UserText make(const UserTextPattern &pattern, QStringList args = {})
    {
        Made &made = m_made[pattern.key];
        // A fresh hash entry has an empty key, which marks it as not yet filled from the pattern.
        if (made.text.key.isEmpty())
            made.text = pattern.with();
        // Only the last value list is remembered. Calling without values after a call with some
        // also passes here, and so drops the old ones.
        if (args != made.text.args)
            made.text.args = std::move(args);
        return made.text;
    }

private:
    struct Made
    {
        UserText text;
    };
    QHash<const char *, Made> m_made;
};

QString number(qint64 n)
{
    return QString::number(n);
}

// The names of the characters between records, in the order they first come.
QString betweenNames(QStringView chars)
{
    // CR LF CR LF 0x1A gives "CR LF 0x1A". There are four possible names, so searching the list
    // for every character stays cheap even in a long run.
    QStringList names;
    for (const QChar c : chars) {
        QString name;
        switch (c.unicode()) {
        case u'\r':
            name = QStringLiteral("CR");
            break;
        case u'\n':
            name = QStringLiteral("LF");
            break;
        case 0:
            name = QStringLiteral("NUL");
            break;
        // Whatever is not CR, LF or NUL is named 0x1A, so chars must hold nothing but characters
        // that IsBetweenRecords accepts. Both callers see to that.
        default:
            name = QStringLiteral("0x1A");
            break;
        }
        if (!names.contains(name))
            names.append(name);
    }
    return names.join(u' ');
}

// Leader positions (1-based) where digits should stand and do not.
QString nonNumericPositions(QStringView leader)
{
    // Offsets here are 0-based, while the text shown is 1-based: {12, 5} is reported as "13-17".
    static const struct
    {
        int from;
        int count;
    } groups[] = {{0, 5}, {10, 2}, {12, 5}, {20, 3}};
    QStringList out;
    for (const auto &g : groups) {
        // A group that reaches past the end of a short leader counts as not numeric. The same flag
        // keeps the loop below from reading beyond the view.
        bool digits = g.from + g.count <= leader.size();
        for (int i = g.from; digits && i < g.from + g.count; ++i)
            digits = leader[i] >= u'0' && leader[i] <= u'9';
        if (!digits)
            out.append(g.count == 1 ? number(g.from + 1) : number(g.from + 1) + u'-' + number(g.from + g.count));
    }
    return out.join(QStringLiteral(", "));
}

// The first field 001 of a record read through its directory where it must be; empty when none.
QString identifierOf(QStringView record)
{
    // DecodeRecord fills the table that belongs to quiet, so the value found is copied into a
    // QString before quiet goes out of scope.
    QuietDecoder quiet;
    const FieldTable &table = quiet.table();
    // Tolerant decoding, because the records that come here gave no catalogue row and strict
    // reading could refuse them.
    quiet.decoder.setTolerant(true);
    if (quiet.decoder.DecodeRecord(record, true) <= 0)
        return {};
    for (qsizetype r = 1; r <= table.fieldCount(); ++r) {
        if (Trim(table.row(r).tag) == u"001")
            return Trim(table.row(r).value).toString();
    }
    return {};
}

// Adds nothing when the declared set is the one used and nothing else was noticed. Otherwise the
// line about the declaration comes first, as the ground for the more particular lines after it.
void addCharSetProblems(const CharSetFindings &found, TextMaker &texts, ProblemList &list)
{
    const QString used = CharSetName(found.usedEntry, found.usedCodePage);
    const auto add = [&](UserText text) {
        Problem p;
        p.kind = ProblemKind::CharacterSet;
        p.text = std::move(text);
        list.append(std::move(p));
    };
    // UTF-8 can be in use in two ways: as entry 1 of the character-set list, or as Windows code
    // page 65001 when no list entry was used.
    const bool utf8Used = found.usedEntry == 1 || (found.usedEntry < 0 && found.usedCodePage == 65001);
    // Pure ASCII is valid UTF-8 too and proves nothing, so at least one byte beyond ASCII is asked
    // for.
    const bool notUtf8ButIs = !utf8Used && found.utf8.valid && found.utf8.nonAsciiBytes > 0;
    const bool codeUnknown = found.declared.source != DeclaredCharSet::Source::None && !found.declared.entry;
    const bool differs = found.declared.entry && *found.declared.entry != found.usedEntry;
    const bool undeclared = found.declared.source == DeclaredCharSet::Source::None;
    const bool chose = found.choice != CharSetFindings::Choice::None;
    const bool escapesOpen = found.openEscapes.fields > 0;
    // A file that declares no set at all gets past this test by that alone, so it is told which
    // set was used.
    if (!(notUtf8ButIs || codeUnknown || differs || found.replacements > 0 || chose || undeclared || escapesOpen))
        return;
    // A code that matches no list entry is shown as "?" here, and gets a line of its own below.
    const QString declaredName = found.declared.entry ? CharSetName(*found.declared.entry) : QStringLiteral("?");
    switch (found.declared.source) {
    case DeclaredCharSet::Source::None:
        add(texts.make(ProblemTexts::CharSetNotDeclared, {used}));
        break;
    case DeclaredCharSet::Source::Field100a:
        add(texts.make(ProblemTexts::CharSetDeclaredIn100a, {found.declared.code, declaredName, used}));
        break;
    case DeclaredCharSet::Source::Marc21Leader:
        add(texts.make(ProblemTexts::CharSetDeclaredInLeader, {found.declared.code, declaredName, used}));
        break;
    }
    if (codeUnknown)
        add(texts.make(ProblemTexts::CharSetCodeUnknown, {found.declared.code}));
    if (notUtf8ButIs)
        add(texts.make(ProblemTexts::CharSetFileIsUtf8, {number(found.utf8.nonAsciiBytes), used}));
    if (found.replacements > 0)
        add(texts.make(ProblemTexts::CharSetReplacements, {number(found.replacements), number(found.firstReplacement)}));
    // The order of the values is the order in which the two texts that take them expect them:
    // share, number of faults, first fault.
    const QStringList faults{number(found.chosenShare), number(found.utf8.faults), number(found.utf8.firstFault)};
    // One choice gives one line at most. For a choice made by letters, a replaced entry below 0 is
    // shown as "?" and a replaced share below 0 as 0.
    if (found.choice == CharSetFindings::Choice::ValidUtf8)
        add(texts.make(ProblemTexts::CharSetChosenUtf8));
    else if (found.choice == CharSetFindings::Choice::MostlyUtf8)
        add(texts.make(ProblemTexts::CharSetChosenMostlyUtf8, faults));
    else if (found.choice == CharSetFindings::Choice::KeptUtf8)
        add(texts.make(ProblemTexts::CharSetKeptUtf8, faults));
    else if (found.choice == CharSetFindings::Choice::Letters)
        add(texts.make(ProblemTexts::CharSetChosenByLetters,
                       {used, number(found.chosenShare), found.replacedEntry >= 0 ? CharSetName(found.replacedEntry) : QStringLiteral("?"),
                        number(std::max(0, found.replacedShare))}));
    else if (found.choice == CharSetFindings::Choice::Marc8Escapes)
        add(texts.make(ProblemTexts::CharSetChosenMarc8));
    else if (found.choice == CharSetFindings::Choice::ByteOrderMark)
        add(texts.make(ProblemTexts::CharSetChosenByMark, {used}));
    else if (found.choice == CharSetFindings::Choice::MarksBeforeLetters)
        add(texts.make(ProblemTexts::CharSetChosenByMarks, {used}));
    if (escapesOpen)
        add(texts.make(ProblemTexts::CharSetEscapeNotClosed, {number(found.openEscapes.fields), number(found.openEscapes.firstEnd)}));
}

// One line per run of records with the same finding: a file of a million empty records does
// not hold a million lines.
void addRuns(const RecordRuns &runs, ProblemKind kind, const UserTextPattern &one, const UserTextPattern &many,
             TextMaker &texts, ProblemList &list)
{
    // The problem is filed under the first record of its run, which decides its place in the
    // sorted list. A run with first 5 and count 3 is worded with 5, 7 and 3; a run of one takes
    // the text without numbers.
    for (const RecordRun &run : runs) {
        Problem p;
        p.record = run.first;
        p.records = run.count;
        p.kind = kind;
        p.text = run.count == 1 ? texts.make(one)
                                : texts.make(many, {number(run.first), number(run.first + run.count - 1), number(run.count)});
        list.append(std::move(p));
    }
}

// The records that hold nothing to read, which the catalogue pass passes over without a word:
// those of no characters, and those of a leader alone (with or without the directory's
// terminator).
void addRecordsWithoutFields(const OpenFacts &facts, TextMaker &texts, ProblemList &list)
{
    // Two separate lists of runs, so that an empty record between two leader-only ones is reported
    // under its own kind. Record numbers go in ascending, as the loop meets them.
    RecordRuns empty;
    RecordRuns leaderOnly;
    const FileText &text = facts.text;
    SpanList::Reader reader(facts.spans, 0);
    for (qsizetype i = 0; i < facts.spans.count(); ++i) {
        const Span span = reader.next();
        // A span runs from p up to but not including q, where the terminator stands, so equal ends
        // mean no characters at all.
        if (span.p == span.q) {
            AddToRuns(empty, i + 1);
            continue;
        }
        // Separators before the leader do not count towards its length. A span made of separators
        // alone ends with size 0 and joins neither list.
        qsizetype from = span.p;
        while (from < span.q && IsBetweenRecords(text.at(from)))
            ++from;
        qsizetype size = span.q - from;
        // The field terminator that closes an empty directory may follow the leader; it is taken
        // off so that both forms compare equal to LeaderLength.
        if (size == LeaderLength + 1 && text.at(span.q - 1) == FieldTerminator)
            --size;
        // The length test comes first: it ensures that the five characters read below lie inside
        // the span. They must be digits, so that a stray piece of text of just this length is not
        // taken for a leader.
        bool numeric = size == LeaderLength;
        for (qsizetype at = from; numeric && at < from + 5; ++at)
            numeric = text.at(at) >= u'0' && text.at(at) <= u'9';
        if (numeric)
            AddToRuns(leaderOnly, i + 1);
    }
    addRuns(empty, ProblemKind::EmptyRecord, ProblemTexts::EmptyRecord, ProblemTexts::EmptyRecords, texts, list);
    addRuns(leaderOnly, ProblemKind::LeaderOnlyRecord, ProblemTexts::LeaderOnlyRecord, ProblemTexts::LeaderOnlyRecords,
            texts, list);
}

} // namespace

// An entry outside the list, such as -1, means that the set is known by its code page: -1 with
// 65001 gives "CP65001".
QString CharSetName(int entry, int codePage)
{
    const QStringList entries = CharsetOptions::charSetEntries();
    if (entry >= 0 && entry < entries.size())
        return entries[entry];
    return QStringLiteral("CP") + QString::number(codePage);
}

// Parts of facts may be absent: without checks the passes over records are skipped, without
// unplaced the tree findings, and without byteOffset the offsets stay as the passes left them.
ProblemList CollectOpenProblems(const OpenFacts &facts)
{
    TextMaker texts;
    ProblemList list;
    // Room for them all at once: a million findings do not grow the list by halves. Records
    // without a row (too short or too damaged to give one) may come in floods of the same
    // finding, which take a line a run, so they are not counted one by one.
    qsizetype expected = 8;
    if (facts.checks) {
        qsizetype rowless = 0;
        for (const CatalogueChecks::Flawed &flawed : facts.checks->flawed) {
            // Each flaw bit stands for about one problem, so a record with three bits set adds 3.
            // This is an estimate for reserve, not a limit: entries outside a record can give
            // several problems for one bit.
            if (flawed.row >= 1)
                expected += std::popcount(unsigned(flawed.flaws));
            else
                rowless += flawed.count;
        }
        expected += std::min<qsizetype>(rowless, 4096);
        expected += qsizetype(facts.catalogue.rowsWithEarlierId().size());
    }
    if (facts.unplaced)
        expected += qsizetype(facts.unplaced->size());
    list.reserve(expected);
    addCharSetProblems(facts.load.charSet, texts, list);
    // The record number is left unset here and in the next two blocks, so the offset given stays
    // as it is when offsets are filled in at the end.
    if (const std::optional<TextCutAtNul> &cut = facts.load.cutAtNul) {
        Problem p;
        p.kind = ProblemKind::BytesBetweenRecords;
        p.byteOffset = cut->byteOffset;
        p.text = texts.make(ProblemTexts::TextCutAtNul, {number(cut->byteOffset), number(cut->bytesNotShown)});
        list.append(std::move(p));
    }
    if (const std::optional<NulsBetweenRecordsSkipped> &skipped = facts.load.nulsSkipped) {
        Problem p;
        p.kind = ProblemKind::BytesBetweenRecords;
        p.byteOffset = skipped->firstByteOffset;
        p.text = texts.make(ProblemTexts::NulsBetweenRecordsSkipped,
                            {number(skipped->count), number(skipped->firstByteOffset)});
        list.append(std::move(p));
    }
    if (const std::optional<IsisFraming> &isis = facts.load.isis) {
        Problem p;
        p.kind = ProblemKind::IsisFraming;
        p.text = texts.make(ProblemTexts::IsisFramingRead,
                            {number(isis->records), number(isis->lineLength), number(isis->lineBreaks),
                             CharSetName(facts.load.charSet.usedEntry, facts.load.charSet.usedCodePage)});
        list.append(std::move(p));
    }
    // The place just after the whole-file findings. What is found after the last record is
    // inserted here later, so it stands before the findings of records.
    const qsizetype fileLevel = list.size();
    const RecordCatalogue &catalogue = facts.catalogue;
    // Rows and records are numbered apart, since some records give no row. Rows count from 1,
    // while rowRecords is indexed from 0 and holds 0-based record indexes: row 3 with
    // rowRecords[2] equal to 4 is record 5. The result is 0 when the row is out of range or there
    // are no checks.
    const auto recordOfRow = [&](qint32 row) -> qsizetype {
        if (!facts.checks || row < 1 || size_t(row) > facts.checks->rowRecords.size())
            return 0;
        return qsizetype(facts.checks->rowRecords[size_t(row - 1)]) + 1;
    };
    const auto idOfRow = [&](qint32 row) { return Trim(catalogue.textCell(RecordCatalogue::F001, row)).toString(); };

    if (facts.checks) {
        // Kept outside the lambda so that its storage serves one record after another. The views
        // taken from range may point into it, so they hold only until the next record is fetched.
        QString scratch;
        // The findings of one record; those of records without a row, which a file may hold
        // by the million, widen the line of the same finding about the record before.
        const auto addRecord = [&](const CatalogueChecks::Flawed &flawed) {
            const Span span = facts.spans.span(flawed.index);
            // Spans count from 0 and range counts from 1, hence the + 1 on both ends.
            const QStringView whole = facts.text.range(qsizetype(span.p) + 1, qsizetype(span.q) + 1, scratch);
            qsizetype skip = 0;
            while (skip < whole.size() && IsBetweenRecords(whole[skip].unicode()))
                ++skip;
            const QStringView record = whole.sliced(skip);
            // What the decoder read: strictly the span as it stands.
            const QStringView read = facts.tolerant ? record : whole;
            Problem base;
            base.record = qsizetype(flawed.index) + 1;
            // A record too short for a leader has no directory to name its 001.
            constexpr qsizetype Leader = 24;
            // A record with a row takes its identifier from the catalogue, which is cheaper than
            // decoding the record again; one without a row has to be decoded.
            base.identifier = flawed.row >= 1 ? idOfRow(flawed.row) : record.size() > Leader ? identifierOf(record) : QString();
            // Copies base for every finding, so that several findings of one record carry the same
            // number and identifier. Findings without a row go through AppendProblem, which can
            // widen the line before instead of adding one.
            const auto add = [&](ProblemKind kind, UserText text, QString tag = {}) {
                Problem p = base;
                p.kind = kind;
                p.tag = std::move(tag);
                p.text = std::move(text);
                if (flawed.row >= 1)
                    list.append(std::move(p));
                else
                    AppendProblem(list, std::move(p));
            };
            // The bits are tested independently, so one record can give several problems, in the
            // order of the tests below.
            const quint8 f = flawed.flaws;
            if (f & FlawBytesBefore) {
                add(ProblemKind::BytesBetweenRecords,
                    texts.make(facts.tolerant ? ProblemTexts::BytesBeforeRecordSkipped : ProblemTexts::BytesBeforeRecord,
                               {number(skip), betweenNames(whole.first(skip))}));
            }
            if (f & FlawLeaderNotNumeric) {
                // The cut to at most 24 characters is needed because first must not be asked for
                // more than the view holds, and a damaged record may be shorter than a leader.
                add(ProblemKind::LeaderNotNumeric,
                    texts.make(ProblemTexts::LeaderNotNumeric,
                               {nonNumericPositions(record.first(std::min<qsizetype>(24, record.size()))),
                                ShownLinePart(record.first(std::min<qsizetype>(24, record.size()))).toString()}));
            }
            if (f & FlawBaseBeyondRecord) {
                add(ProblemKind::BaseAddressBeyondRecord,
                    texts.make(ProblemTexts::BaseAddressBeyondRecord, {number(BaseAddress(record.first(std::min<qsizetype>(24, record.size())))), number(record.size())}));
            }
            if (f & FlawLengthDiffers) {
                // In a UTF-8 file the length in the leader is compared in bytes: 100 characters of
                // which 10 take two bytes make 110. The text names the leader's own five
                // characters, so this flaw belongs only on records at least that long.
                const qsizetype length = facts.checks->utf8 ? Utf8Length(record) : record.size();
                add(ProblemKind::RecordLengthMismatch,
                    texts.make(ProblemTexts::RecordLengthDiffers, {record.first(5).toString(), number(length)}));
            }
            if (f & FlawListsDiffer) {
                // Both counts are taken from what the decoder was given, not from the trimmed
                // record, so in strict reading separators at the front influence them just as they
                // did the decoding.
                SpanList fields;
                DirectoryList directory;
                const qsizetype byTerminators = SplitFields(read, fields);
                const qsizetype entries = ParseDirectory(read, directory);
                add(ProblemKind::DirectoryMismatch,
                    texts.make(facts.tolerant && flawed.row >= 1 ? ProblemTexts::ListsDifferReadByDirectory : ProblemTexts::ListsDiffer,
                               {number(byTerminators), number(entries)}));
            }
            if (f & FlawEntriesOutside) {
                // The flaw bit does not say which entries were skipped, so the record is decoded
                // once more, tolerantly and with the same choice of offsets, to list them. The
                // directory reference is filled by DecodeRecord and must not be read before it.
                QuietDecoder quiet;
                RecordDecoder &decoder = quiet.decoder;
                const DirectoryList &directory = quiet.decoder.directoryList();
                decoder.setTolerant(true);
                decoder.setUtf8Offsets(facts.checks->utf8);
                decoder.DecodeRecord(read, true);
                for (const qsizetype e : decoder.skippedEntryIndexes()) {
                    const DirectoryList::Entry &entry = directory.entry(e);
                    add(ProblemKind::DirectoryMismatch,
                        texts.make(ProblemTexts::EntryOutsideRecord, {entry.tag.toString(), number(entry.start), number(entry.length)}),
                        entry.tag.toString());
                }
            }
        };
        for (const CatalogueChecks::Flawed &flawed : facts.checks->flawed) {
            // An item may stand for count neighbouring records with the same flaws. It is unrolled
            // here: index 7 with count 3 reports records 8, 9 and 10.
            CatalogueChecks::Flawed one = flawed;
            one.count = 1;
            for (qint32 k = 0; k < flawed.count; ++k, ++one.index)
                addRecord(one);
        }
    }
    if (facts.unplaced) {
        for (const UnplacedRow &left : *facts.unplaced) {
            Problem p;
            p.record = recordOfRow(left.row);
            p.identifier = idOfRow(left.row);
            p.kind = ProblemKind::NotInTree;
            // Names the field to look at: 001 when the row has no identifier, otherwise 461, whose
            // trimmed content is also handed to the reason.
            p.tag = left.placement == Placement::NoIdentifier ? QStringLiteral("001") : QStringLiteral("461");
            const QStringView link = Trim(catalogue.textCell(RecordCatalogue::F461, left.row));
            p.text = PlacementReason(left.placement, link, qint32(recordOfRow(left.parentRow)));
            list.append(std::move(p));
        }
    }
    if (facts.checks) {
        // Each identifier once, at its first record, with every record that has it.
        QMap<qint32, QList<qint32>> shared;
        // These rows repeat an identifier met earlier, so the first holder is not among them and
        // is looked up. Keying by its row gathers all the repeats in one problem, and QMap yields
        // the groups in row order.
        for (const qint32 row : catalogue.rowsWithEarlierId()) {
            const qsizetype first = catalogue.firstRowWithId(Trim(catalogue.textCell(RecordCatalogue::F001, row)));
            shared[qint32(first)].append(row);
        }
        // The first record counts towards the 20. Of 25 records sharing an identifier, the first
        // and 19 later ones are listed, followed by "… (25)"; exactly 20 are listed in full.
        constexpr qsizetype Shown = 20;
        for (auto it = shared.cbegin(); it != shared.cend(); ++it) {
            QStringList numbers{number(recordOfRow(it.key()))};
            for (const qint32 row : it.value()) {
                if (numbers.size() == Shown) {
                    numbers.append(QStringLiteral("… (") + number(it.value().size() + 1) + u')');
                    break;
                }
                numbers.append(number(recordOfRow(row)));
            }
            Problem p;
            p.record = recordOfRow(it.key());
            p.identifier = idOfRow(it.key());
            p.tag = QStringLiteral("001");
            p.kind = ProblemKind::SharedIdentifier;
            p.text = texts.make(ProblemTexts::SharedIdentifier, {p.identifier, numbers.join(QStringLiteral(", "))});
            list.append(std::move(p));
        }
        addRecordsWithoutFields(facts, texts, list);
        addRuns(facts.load.byteOrderMarks, ProblemKind::ByteOrderMarkBetweenRecords, ProblemTexts::ByteOrderMarkSkipped,
                ProblemTexts::ByteOrderMarksSkipped, texts, list);
        const qsizetype count = facts.spans.count();
        // Here the last record was read although its terminator is missing, so the finding belongs
        // to that record, whose number equals count.
        if (facts.load.unterminatedStart && count > 0) {
            Problem p;
            p.record = count;
            p.kind = ProblemKind::UnterminatedRecord;
            p.text = texts.make(ProblemTexts::UnterminatedRecordRead);
            list.append(std::move(p));
        }
        // What stands after the last record's terminator: characters that only separate
        // records, a record without its terminator, or stray bytes too few to be a record.
        const qsizetype end = count > 0 ? qsizetype(facts.spans.span(count - 1).q) + 1 : 0;
        // Bounds of what is not a separator after the last record; -1 means that nothing of the
        // kind was found.
        qsizetype firstOther = -1;
        qsizetype lastOther = -1;
        for (qsizetype at = end; at < facts.text.size(); ++at) {
            if (IsBetweenRecords(facts.text.at(at)))
                continue;
            if (firstOther < 0)
                firstOther = at;
            lastOther = at;
        }
        if (firstOther >= 0) {
            Problem p;
            // A negative offset means that the place in the file is not known, and is passed on as
            // -1. Otherwise the separators skipped before firstOther are counted as one byte
            // apiece.
            const qint64 restOffset = RecordByteOffset(facts.load, count, end);
            p.byteOffset = restOffset < 0 ? -1 : restOffset + (firstOther - end);
            // With a known offset the count runs to the end of the file, later separators
            // included: offset 962 in a file of 1000 bytes gives 38. Without one, the characters
            // from the first to the last non-separator are counted instead.
            const qint64 bytes = p.byteOffset < 0 ? lastOther - firstOther + 1 : facts.load.fileSize - p.byteOffset;
            // Fewer characters than a leader cannot be a record, so they are reported as stray
            // bytes.
            const bool record = lastOther - firstOther + 1 >= LeaderLength;
            p.kind = record ? ProblemKind::UnterminatedRecord : ProblemKind::StrayBytes;
            p.text = texts.make(record ? ProblemTexts::UnterminatedRecordLeftOut : ProblemTexts::StrayBytesAfterLastRecord,
                                {number(bytes), number(p.byteOffset)});
            list.insert(fileLevel, std::move(p));
        } else if (count > 0 && end < facts.text.size()) {
            // Only separators follow the last record, so they are named but not taken for lost
            // data.
            const QString rest = facts.text.mid(end);
            Problem p;
            p.kind = ProblemKind::BytesBetweenRecords;
            p.text = texts.make(ProblemTexts::BytesAfterLastRecord, {number(rest.size()), betweenNames(rest)});
            list.insert(fileLevel, std::move(p));
        }
    }
    const auto byRecord = [](const Problem &a, const Problem &b) { return a.record < b.record; };
    // The passes each start again from the first records, so their findings may interleave. The
    // sort has to be stable, to keep the findings of one record in the order they were added; a
    // list already in order is left alone.
    if (!std::is_sorted(list.begin(), list.end(), byRecord))
        std::stable_sort(list.begin(), list.end(), byRecord);
    // Done last and in one place, so the passes above need not work out offsets for their records.
    if (facts.byteOffset) {
        for (Problem &p : list) {
            // A finding about the whole file keeps the offset it names, if any.
            if (p.record > 0)
                p.byteOffset = facts.byteOffset(p.record);
        }
    }
    return list;
}

} // namespace Corvella
