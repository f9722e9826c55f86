#include "problemtexts.h"

namespace Corvella::ProblemTexts {

const QList<UserTextPattern> &all()
{
    static const QList<UserTextPattern> patterns = {
        ListsDiffer,       ListsDifferReadByDirectory, EntryOutsideRecord,    LeaderNotNumeric,
        BaseAddressBeyondRecord, RecordLengthDiffers,  NoIdentifier,          ParentNotInFile,
        ParentLaterAndLinked,    LinkToItself,         LinksInCircle,         ParentNotPlaced,
        Damaged,           SharedIdentifier,           BytesBeforeRecord,     BytesBeforeRecordSkipped,
        BytesAfterLastRecord,    LineBreaks,           NulBytes,              EndOfFileBytes,
        CharSetDeclared,   CharSetNotDeclared,         CharSetCodeUnknown,    CharSetFileIsUtf8,
        CharSetReplacements,     CharSetChosenUtf8,    CharSetChosenByLetters, DeclaredIn100a,
        DeclaredInLeader09,      No100a,
    };
    return patterns;
}

} // namespace Corvella::ProblemTexts
