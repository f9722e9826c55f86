/*
 * Turns problem kinds into fixed lower-case names and gathers the text patterns of the problems
 * list into one list. The two halves are independent: ProblemKindName maps an enumerator to an
 * untranslated name, while all() serves code that needs the patterns as a whole. Neither keeps
 * state that changes after it is first built.
 */
#include "problemtexts.h"

#include "problem.h"

namespace Corvella {

QString ProblemKindName(ProblemKind kind)
{
    switch (kind) {
    case ProblemKind::DirectoryMismatch:
        return QStringLiteral("directory-mismatch");
    case ProblemKind::LeaderNotNumeric:
        return QStringLiteral("leader-not-numeric");
    case ProblemKind::BaseAddressBeyondRecord:
        return QStringLiteral("base-address-beyond-record");
    case ProblemKind::RecordLengthMismatch:
        return QStringLiteral("record-length-mismatch");
    case ProblemKind::NotInTree:
        return QStringLiteral("not-in-tree");
    case ProblemKind::SharedIdentifier:
        return QStringLiteral("shared-identifier");
    case ProblemKind::BytesBetweenRecords:
        return QStringLiteral("bytes-between-records");
    case ProblemKind::CharacterSet:
        return QStringLiteral("character-set");
    case ProblemKind::EmptyRecord:
        return QStringLiteral("empty-record");
    case ProblemKind::LeaderOnlyRecord:
        return QStringLiteral("leader-only-record");
    case ProblemKind::UnterminatedRecord:
        return QStringLiteral("unterminated-record");
    case ProblemKind::StrayBytes:
        return QStringLiteral("stray-bytes");
    case ProblemKind::ByteOrderMarkBetweenRecords:
        return QStringLiteral("byte-order-mark-between-records");
    case ProblemKind::IsisFraming:
        return QStringLiteral("isis-framing");
    }
    // Reached only by a value that matches no case, which gets a null string. The switch has no
    // default, so compilers that check enum switches can warn when a new kind has no name here.
    return {};
}

} // namespace Corvella

namespace Corvella::ProblemTexts {

const QList<UserTextPattern> &all()
{
    // Built once, on the first call, and shared by later calls, so the returned reference stays
    // valid while the program runs normally. The list is kept by hand: a pattern declared in the
    // header but not added here still works by its own name, yet is absent for whoever walks
    // all(). Position carries no meaning in this function.
    static const QList<UserTextPattern> patterns = {
        ListsDiffer,       ListsDifferReadByDirectory, EntryOutsideRecord,    LeaderNotNumeric,
        BaseAddressBeyondRecord, RecordLengthDiffers,  NoIdentifier,          ParentNotInFile,
        ParentLaterAndLinked,    LinkToItself,         LinksInCircle,         ParentNotPlaced,
        Damaged,           SharedIdentifier,           BytesBeforeRecord,     BytesBeforeRecordSkipped,
        BytesAfterLastRecord,    CharSetDeclaredIn100a, CharSetDeclaredInLeader, CharSetNotDeclared,
        CharSetCodeUnknown,      CharSetFileIsUtf8,    CharSetReplacements,   CharSetChosenUtf8,
        CharSetChosenByLetters,  TextCutAtNul,          NulsBetweenRecordsSkipped,
        CharSetChosenMostlyUtf8, CharSetKeptUtf8,       EmptyRecord,           EmptyRecords,
        LeaderOnlyRecord,        LeaderOnlyRecords,     UnterminatedRecordLeftOut, UnterminatedRecordRead,
        StrayBytesAfterLastRecord, ByteOrderMarkSkipped, ByteOrderMarksSkipped, IsisFramingRead,
        CharSetChosenMarc8,      CharSetChosenByMark,   CharSetEscapeNotClosed, CharSetChosenByMarks,
    };
    return patterns;
}

} // namespace Corvella::ProblemTexts
