#pragma once

#include "core/usertext.h"

#include <QList>
#include <QString>

namespace Corvella {

// What an open found wrong, or chose, about a file and its records.
enum class ProblemKind {
    // The directory of a record and its data disagree ("Списки не равны").
    DirectoryMismatch,
    // The leader is not numeric where the lengths and the base address stand.
    LeaderNotNumeric,
    // The base address of data lies beyond the record.
    BaseAddressBeyondRecord,
    // The record length in the leader differs from the record's real length.
    RecordLengthMismatch,
    // The record has no node in the tree (the text says why: no identifier, parent not in
    // this file, parent later and itself linked, link to itself, links in a circle).
    NotInTree,
    // Several records have the same identifier.
    SharedIdentifier,
    // Bytes between a record terminator and the next record (line breaks, NUL, 0x1A).
    BytesBetweenRecords,
    // The character set: what the file declares, what was used, and the evidence against it.
    CharacterSet,
    // A record of no characters: two record terminators side by side.
    EmptyRecord,
    // A record of its leader alone (and the directory's terminator): no field to read.
    LeaderOnlyRecord,
    // The last record has no record terminator: left out, or tolerantly read to the end.
    UnterminatedRecord,
    // Bytes after the last record's terminator that are too few to be a record.
    StrayBytes,
    // A UTF-8 byte-order mark before a record, after the record before it: tolerantly left out.
    ByteOrderMarkBetweenRecords,
    // The ISIS family's framing read tolerantly: line breaks inside records, "#" terminators.
    IsisFraming,
};

// One finding of an open. Numbers and offsets are 0 where a finding concerns the whole file.
struct Problem
{
    // The record's number in the file, 1-based, in the order of the record span list.
    qsizetype record = 0;
    // Offset of the record's first byte in the file (not its character position); -1 when
    // unknown.
    qint64 byteOffset = -1;
    // The record's identifier (field 001), empty when it has none.
    QString identifier;
    // The tag concerned, empty when none.
    QString tag;
    ProblemKind kind = ProblemKind::DirectoryMismatch;
    // A readable text: a pattern of the user texts' catalogue with its values, so that the
    // window shows it in the interface language (UserText::text() gives the Russian).
    UserText text;
    // How many records from record on the line stands for: records in a row with the same
    // finding and no identifier (a file of a million one-byte records) are one line.
    qsizetype records = 1;

    friend bool operator==(const Problem &, const Problem &) = default;
};

using ProblemList = QList<Problem>;

// Appends problem to list, or widens a line among its last ones when problem is the same
// finding about the record right after that line's last one and neither has an identifier.
void AppendProblem(ProblemList &list, Problem &&problem);

// The kind's name in machine-readable output ("directory-mismatch", "not-in-tree" ...).
QString ProblemKindName(ProblemKind kind);

} // namespace Corvella
