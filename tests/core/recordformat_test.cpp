/*
 * Builds whole records in memory and checks which RecordFormat DetectRecordFormat reads out of
 * each. The first test varies the leader and the fields 100 and 008, then damages the base address
 * and a directory start. The second takes its records from Utf8CountedRecord, whose directory
 * counts bytes while the text is held in characters, so positions taken from it no longer fit. A
 * record that matches none of the formats is expected as Unknown, not as the nearest one.
 */
#include "../catalogue/recordbuilder.h"

#include "core/recordformat.h"

#include <gtest/gtest.h>

using namespace Corvella;
using namespace Corvella::Testing;

namespace {

Field f100(const QString &a)
{
    return {QStringLiteral("100"), QStringLiteral("  ") + Sf + u'a' + a};
}

// A fixed field holds no indicators and no subfields: its value opens directly with a six-digit
// date, where the 100 $a of the UNIMARC cases opens with eight digits.
const Field Marc008{QStringLiteral("008"), QStringLiteral("970602s1954    xx            000 0 eng d")};
const Field Marc245{QStringLiteral("245"), QStringLiteral("10") + Sf + QStringLiteral("aTitle")};

// A record as a file in UTF-8 holds it, decoded: its leader and directory count bytes, its text
// characters.
QString Utf8CountedRecord(const std::vector<Field> &fields, const QString &leaderStatus)
{
    QString directory;
    QString data;
    qsizetype dataBytes = 0;
    for (const Field &f : fields) {
        // The added 1 is the field terminator, which the directory counts as part of the field.
        const qsizetype length = f.value.toUtf8().size() + 1;
        directory += f.tag + QString::number(length).rightJustified(4, u'0') + QString::number(dataBytes).rightJustified(5, u'0');
        data += f.value + QChar(0x1E);
        dataBytes += length;
    }
    directory += QChar(0x1E);
    // The directory holds only ASCII tags and digits, so its size is the same in bytes: two fields
    // give 24 + 2 * 12 + 1 = 49.
    const qsizetype base = 24 + directory.size();
    // leaderStatus must be five characters to make the leader 24 long: 5 + 5 + 2 + 5 + 7. The 1
    // added to the total is the record terminator.
    return QString::number(base + dataBytes + 1).rightJustified(5, u'0') + leaderStatus + QStringLiteral("22") +
           QString::number(base).rightJustified(5, u'0') + QStringLiteral("   450 ") + directory + data + QChar(0x1D);
}

} // namespace

TEST(RecordFormat, DecidedFromTheLeaderAndTheFixedFields)
{
    struct Case
    {
        const char *what;
        QString record;
        RecordFormat expected;
    };
    // In these cases a 100 $a opening with eight digits points to UNIMARC, and a plain 008 to MARC
    // 21, so a 100 holding a name does not mislead. The second letter of the status then decides:
    // x and y are UNIMARC authorities, z a MARC 21 authority, and u gives Unknown although 008 is
    // there.
    const Case cases[] = {
        {"RUSMARC bibliographic", MakeRecord({f100(QStringLiteral("19970602d1954    u  y0rusy0189    ca"))}, QStringLiteral("nam2")),
         RecordFormat::UnimarcBibliographic},
        {"UNIMARC authority: leader 6 x, 100 $a of 24", MakeRecord({f100(QStringLiteral("20020101arusy0103    ba0"))}, QStringLiteral("cx  ")),
         RecordFormat::UnimarcAuthority},
        {"RUSMARC authority whose 100 $a lost its last position", MakeRecord({f100(QStringLiteral("20020101arusy0103    ba"))}, QStringLiteral("cx  ")),
         RecordFormat::UnimarcAuthority},
        {"UNIMARC reference entry", MakeRecord({f100(QStringLiteral("20020101arusy0103    ba0"))}, QStringLiteral("cy  ")),
         RecordFormat::UnimarcAuthority},
        {"MARC 21 bibliographic", MakeRecord({Marc008, Marc245}, QStringLiteral("nam ")), RecordFormat::Marc21Bibliographic},
        {"MARC 21 bibliographic with a name in 100", MakeRecord({Marc008, f100(QStringLiteral("Smith, John"))}, QStringLiteral("cam ")),
         RecordFormat::Marc21Bibliographic},
        {"MARC 21 authority", MakeRecord({Marc008}, QStringLiteral("nz  ")), RecordFormat::Marc21Authority},
        {"MARC 21 holdings", MakeRecord({Marc008}, QStringLiteral("nu  ")), RecordFormat::Unknown},
        {"neither 100 $a nor 008", MakeRecord({Marc245}), RecordFormat::Unknown},
        {"100 $a not starting with a date", MakeRecord({f100(QStringLiteral("d1954    u  y0rusy0189    ca 19970602"))}), RecordFormat::Unknown},
        {"008 holding subfields", MakeRecord({{QStringLiteral("008"), QStringLiteral("00") + Sf + QStringLiteral("tm")}}), RecordFormat::Unknown},
        {"shorter than a leader", QStringLiteral("01234nam"), RecordFormat::Unknown},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DetectRecordFormat(c.record), c.expected) << c.what;

    // A base address beyond the record, or a directory entry pointing outside it, finds nothing.
    QString broken = MakeRecord({Marc008}, QStringLiteral("nam "));
    broken.replace(12, 5, QStringLiteral("99999"));
    EXPECT_EQ(DetectRecordFormat(broken), RecordFormat::Unknown);
    QString outside = MakeRecord({Marc008}, QStringLiteral("nam "));
    // An entry has 3 characters of tag and 4 of length, so the start of the first one stands 7
    // after the 24-character leader.
    outside.replace(24 + 7, 5, QStringLiteral("90000"));
    EXPECT_EQ(DetectRecordFormat(outside), RecordFormat::Unknown);
}

TEST(RecordFormat, ARecordWhoseDirectoryCountsUtf8BytesIsReadByTheOrderOfItsFields)
{
    // Cyrillic before the fixed fields moves every later start the directory gives.
    const Field f010{QStringLiteral("010"), QStringLiteral("  ") + Sf + QStringLiteral("d2404 руб.")};
    // f040 holds ten Cyrillic letters of two bytes each, f010 three, so the next start in the
    // directory is 10 or 3 too high for the decoded text.
    const Field f040{QStringLiteral("040"), QStringLiteral("  ") + Sf + QStringLiteral("aБиблиотека")};
    struct Case
    {
        const char *what;
        QString record;
        RecordFormat expected;
    };
    const Case cases[] = {
        {"RUSMARC bibliographic", Utf8CountedRecord({f010, f100(QStringLiteral("20150912d1979    u  y0rusy50      ca"))}, QStringLiteral("nam0 ")),
         RecordFormat::UnimarcBibliographic},
        {"RUSMARC authority", Utf8CountedRecord({f010, f100(QStringLiteral("20020101arusy50      ba0"))}, QStringLiteral("cx   ")),
         RecordFormat::UnimarcAuthority},
        {"MARC 21 bibliographic", Utf8CountedRecord({f040, Marc008, Marc245}, QStringLiteral("nam a")),
         RecordFormat::Marc21Bibliographic},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DetectRecordFormat(c.record), c.expected) << c.what;
        // Read through the directory alone, the starts would miss.
        EXPECT_NE(c.record.toUtf8().size(), c.record.size()) << c.what;
    }

    // The directory names a field the data area does not hold: nothing is guessed.
    QString missing = Utf8CountedRecord({f040, Marc008}, QStringLiteral("nam a"));
    // What goes is the terminator of 008, the last field, so the data area closes one field while
    // the directory still names two.
    missing.remove(missing.lastIndexOf(QChar(0x1E)), 1);
    EXPECT_EQ(DetectRecordFormat(missing), RecordFormat::Unknown);
}
