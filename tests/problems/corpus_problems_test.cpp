/*
 * Opens each listed file of a corpus of real MARC files twice, strictly and then tolerantly, and
 * compares what the session makes of it with figures written down in a table. Each pass runs on a
 * session of its own, so nothing carries over between readings or files. The problems a pass lists
 * are boiled down to a sorted string of distinct kind names, which has to equal the table's string
 * exactly. The checks don't stop the test, so one run shows the mismatches of the whole table.
 */
#include "problemsopen.h"

#include "corpusfolder.h"

#include <QDir>

using namespace Corvella;
using namespace Corvella::ProblemsTest;

namespace {

// What each real file holds, read from its bytes by the rules of the two readings (and
// checked against what SOURCES.md says of it): the record terminators in the text read
// strictly and tolerantly (which makes the ISIS framing's records), the nodes of the tree read
// strictly and tolerantly, the character-set entry tolerant reading uses, and
// the kinds of problems each reading lists.
struct CorpusFile
{
    const char *name;
    // Compared with the number of U+001D characters in the session's text, so a last record with
    // no terminator isn't counted: the ISIS file has 0 here although it isn't empty.
    qsizetype records;
    qsizetype tolerantRecords;
    // Can be lower than the record count, as a record may have no node: the 3064-record serials
    // file gives 3008 nodes strictly and 3064 tolerantly.
    qsizetype strictNodes;
    qsizetype tolerantNodes;
    int tolerantEntry;
    // Distinct kind names in ascending order with one space between them, the form kindNames()
    // returns. A name out of order or written twice makes the comparison fail even when the
    // reading is right.
    const char *strictKinds;
    const char *tolerantKinds;
};

// The values are matched to the members by position, and the four counts share a type, so swapping
// two of them still compiles. The bncf row's 5, 5, 1, 5, 1 means 5 terminators in both readings, 1
// node strictly, 5 tolerantly, and character-set entry 1; directory-mismatch then stands only in
// its strict list.
const CorpusFile Corpus[] = {
    {"danmarc2-yaz-marc1-indlen3.marc", 1, 1, 1, 1, 9,
     "character-set leader-not-numeric",
     "character-set leader-not-numeric"},
    {"isis-cp850-crlf80-hash-terminators.iso", 0, 52, 0, 52, 13,
     "character-set unterminated-record",
     "character-set isis-framing"},
    {"marc21-bad-leader-10-11.mrc", 1, 1, 1, 1, 7,
     "character-set leader-not-numeric",
     "character-set leader-not-numeric"},
    {"marc21-bad-oversize-field-bad-directory.mrc", 5, 5, 5, 5, 1,
     "",
     ""},
    {"marc21-bad-records-pymarc.mrc", 8, 8, 0, 4, 1,
     "base-address-beyond-record bytes-between-records character-set directory-mismatch leader-not-numeric leader-only-record not-in-tree",
     "base-address-beyond-record bytes-between-records character-set directory-mismatch leader-not-numeric leader-only-record not-in-tree"},
    {"marc21-cp1251-rkp-6rec.dat", 6, 6, 6, 6, 0,
     "character-set",
     "character-set"},
    {"marc21-garbage-leader-yaz-marc4.marc", 1, 1, 0, 0, 0,
     "bytes-between-records character-set directory-mismatch leader-not-numeric record-length-mismatch",
     "bytes-between-records character-set directory-mismatch leader-not-numeric record-length-mismatch"},
    {"marc21-iso8859-5-cyrillic-marc4k.mrc", 1, 1, 1, 1, 11,
     "character-set",
     "character-set"},
    {"marc21-marc8-cyrillic-capital-e.mrc", 2, 2, 2, 2, 7,
     "character-set",
     "character-set"},
    {"marc21-oversize-record-leader-99999-bne.mrc", 1, 1, 1, 1, 1,
     "record-length-mismatch",
     "record-length-mismatch"},
    {"marc21-oversize-record-too-long-plus-2.mrc", 3, 3, 3, 3, 7,
     "leader-not-numeric record-length-mismatch",
     "leader-not-numeric record-length-mismatch"},
    {"marc21-unordered-directory-entries.mrc", 1, 1, 1, 1, 7,
     "",
     ""},
    {"rusmarc-auth-utf8-marc4s.iso", 2, 2, 2, 2, 1,
     "character-set",
     "character-set"},
    {"rusmarc-cp1251-nlr-test1-81rec.iso", 81, 81, 81, 81, 0,
     "",
     ""},
    {"rusmarc-cp1251-nlr-test1-dir-order-differs.iso", 81, 81, 81, 81, 0,
     "",
     ""},
    {"rusmarc-cp1251-nlr-test2.iso", 1, 1, 1, 1, 0,
     "",
     ""},
    {"rusmarc-cp1251-tounb-1.iso", 1, 1, 1, 1, 0,
     "character-set",
     "character-set"},
    {"rusmarc-cp1251-tounb-2-badleader-461.iso", 1, 1, 0, 1, 0,
     "not-in-tree",
     "not-in-tree"},
    {"rusmarc-cp866-viniti-zero-indlen-2rec.marc", 2, 2, 2, 2, 2,
     "character-set record-length-mismatch shared-identifier",
     "character-set record-length-mismatch shared-identifier"},
    {"rusmarc-cp866-viniti-zero-indlen.marc", 1, 1, 1, 1, 2,
     "character-set record-length-mismatch",
     "character-set record-length-mismatch"},
    {"rusmarc-utf8-declares89-urait.iso", 1, 1, 1, 1, 1,
     "character-set",
     "character-set"},
    {"rusmarc-utf8-marc4s-example.iso", 1, 1, 1, 1, 1,
     "",
     ""},
    {"rusmarc-utf8-marc4s-galsworthy-36rec.iso", 36, 36, 36, 36, 1,
     "",
     ""},
    {"unimarc-utf8-bncf-5rec-lf-between.mrc", 5, 5, 1, 5, 1,
     "bytes-between-records directory-mismatch",
     "bytes-between-records"},
    {"unimarc-utf8-bnf-6rec.mrc", 6, 6, 6, 6, 1,
     "bytes-between-records character-set",
     "bytes-between-records character-set"},
    {"unimarc-utf8-fnsp-serials-3064rec.mrc", 3064, 3064, 3008, 3064, 1,
     "character-set not-in-tree shared-identifier",
     "character-set not-in-tree shared-identifier"},
    {"unimarc-utf8-iccu-asimov-trailing-lf.dat", 1, 1, 1, 1, 1,
     "bytes-between-records",
     "bytes-between-records"},
    {"unimarc-utf8-snk-slovak-1256rec.mrc", 1256, 1256, 1256, 1256, 1,
     "character-set shared-identifier",
     "character-set shared-identifier"},
};

// Keeps the kinds but drops how many problems there are and their order: not-in-tree,
// character-set, not-in-tree becomes "character-set not-in-tree". A change in the number of
// problems of a kind already present therefore goes unnoticed by this comparison.
QString kindNames(const ProblemList &problems)
{
    QStringList names;
    for (const Problem &p : problems) {
        const QString name = ProblemKindName(p.kind);
        if (!names.contains(name))
            names.append(name);
    }
    // Problems come in the order the session lists them, so without the sort the result would
    // depend on which kind turned up first.
    names.sort();
    return names.join(u' ');
}

} // namespace

TEST(CorpusProblems, EveryFileGivesItsRecordsTreesCharacterSetAndKindsOfProblems)
{
    CORVELLA_SKIP_WITHOUT_CORPUS();
    const QDir corpus(QStringLiteral(CORVELLA_CORPUS_DIR));
    for (const CorpusFile &f : Corpus) {
        const QString path = corpus.filePath(QString::fromLatin1(f.name));
        // filePath() only joins the names and doesn't look at the disk. A listed file that is
        // absent counts as a failure, and the loop goes on to the next row.
        if (!QFileInfo::exists(path)) {
            ADD_FAILURE() << f.name << " is missing from the corpus";
            continue;
        }
        for (const bool tolerant : {false, true}) {
            // Declared inside the loop so that the tolerant pass starts with none of the strict
            // pass's text, tree or problems.
            ProblemsSession s;
            OpenOptions options;
            options.tolerant = tolerant;
            options.problemsInsteadOfBoxes = true;
            s.session.open(path, options);
            // Counts in the decoded text rather than in the file's bytes, which is why the ISIS
            // file can give 0 strictly and 52 tolerantly.
            const qsizetype terminators = s.session.fileText().toString().count(QChar(0x1D));
            const qsizetype records = tolerant ? f.tolerantRecords : f.records;
            EXPECT_EQ(terminators, records) << f.name;
            EXPECT_EQ(s.session.tree().count(), tolerant ? f.tolerantNodes : f.strictNodes) << f.name << " tolerant " << tolerant;
            // The table holds an entry for the tolerant reading only, so the strict pass has
            // nothing to compare with.
            if (tolerant) {
                EXPECT_EQ(s.session.charsetOptions().charSetIndex(), f.tolerantEntry) << f.name;
            }
            EXPECT_EQ(kindNames(s.problems()), QString::fromLatin1(tolerant ? f.tolerantKinds : f.strictKinds))
                << f.name << " tolerant " << tolerant;
            // With problemsInsteadOfBoxes set, opening has to leave the message list empty, even
            // for files with many kinds of problems.
            EXPECT_TRUE(s.messages.messages.isEmpty()) << f.name;
            // The bound includes the record count itself. In the strict ISIS pass the count is 0
            // while problems are still listed, so their record number may be no higher than 0.
            for (const Problem &p : s.problems())
                EXPECT_LE(p.record, records) << f.name;
        }
    }
}
