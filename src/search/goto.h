#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace Corvella {

// What the user typed to go to a record:
//
//   "125", "#125", "№125"          record number 125 of the file (from 1)
//   "@4096", "@0x1000", "0x1000"   the record at byte offset 4096 of the file (decimal after "@",
//                                  hexadecimal after "0x" or "@0x")
//   "=RU\CVL\bibl\10"              the record of this identifier (field 001); "=" makes one of
//                                  digits an identifier rather than a number
//   any other text                 an identifier
//
// Blanks around the text, and after "#", "№", "@" and "=", are left out.
struct GoToRequest
{
    enum Kind { Invalid, RecordNumber, ByteOffset, Identifier };

    Kind kind = Invalid;
    qint64 number = 0;
    QString identifier;
    // Why the text is not a request, for the user; empty otherwise.
    QString errorText;

    friend bool operator==(const GoToRequest &, const GoToRequest &) = default;
};

GoToRequest ParseGoTo(QStringView typed);

// What resolving a request reads of the open file.
struct GoToFile
{
    // Records in the file (the record span list's lines).
    qsizetype recordCount = 0;
    // The record number (from 1) holding a byte offset of the file, or none past the last
    // record.
    std::function<std::optional<qsizetype>(qint64 offset)> recordAtByteOffset;
    // The record number of an identifier, or none.
    std::function<std::optional<qsizetype>(const QString &identifier)> recordOfIdentifier;
};

// The record number a request names; none with a text for the user when no record answers.
struct GoToResult
{
    std::optional<qsizetype> record;
    QString errorText;
};

GoToResult ResolveGoTo(const GoToRequest &request, const GoToFile &file);

// The record (from 1) holding byte offset of a file of recordCount records, given where each
// record's bytes start (ascending; the session's recordByteOffset) and where the last one ends:
// the last record starting at or before offset. None before the first record's start, at or past
// end, or when a start is unknown (-1).
std::optional<qsizetype> RecordAtByteOffset(qsizetype recordCount, const std::function<qint64(qsizetype)> &startOf,
                                            qint64 end, qint64 offset);

} // namespace Corvella
