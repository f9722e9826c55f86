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

const Field Marc008{QStringLiteral("008"), QStringLiteral("970602s1954    xx            000 0 eng d")};
const Field Marc245{QStringLiteral("245"), QStringLiteral("10") + Sf + QStringLiteral("aTitle")};

} // namespace

TEST(RecordFormat, DecidedFromTheLeaderAndTheFixedFields)
{
    struct Case
    {
        const char *what;
        QString record;
        RecordFormat expected;
    };
    const Case cases[] = {
        {"RUSMARC bibliographic", MakeRecord({f100(QStringLiteral("19970602d1954    u  y0rusy0189    ca"))}, QStringLiteral("nam2")),
         RecordFormat::UnimarcBibliographic},
        {"UNIMARC authority: leader 6 x, 100 $a of 24", MakeRecord({f100(QStringLiteral("20020101arusy0103    ba0"))}, QStringLiteral("cx  ")),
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
    outside.replace(24 + 7, 5, QStringLiteral("90000"));
    EXPECT_EQ(DetectRecordFormat(outside), RecordFormat::Unknown);
}
