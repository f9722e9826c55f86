#pragma once

#include "catalogue/catalogue.h"
#include "core/host.h"
#include "core/marcrecord.h"
#include "core/recorddecoder.h"
#include "core/spans.h"

#include <QString>
#include <QStringView>

namespace Corvella {

// ResetRecordCatalogue: RecordCatalogue::reset.
void ResetRecordCatalogue(RecordCatalogue &catalogue);

// The catalogue cells of one record as its decoder read it: its span, and fields 001, 005, 461
// and 200 $a (the last one; of a record without 200, the MARC 21 title of 245: $a to the last $b,
// $n or $p) as offsets into text, which is the file text or the record's own. A later field of
// the same tag overwrites what an earlier one gave.
RecordCatalogue::Row CollectRecordCells(QStringView text, Span span, const Record &record);

// The link identifier of one field 461: the first subfield $1 whose data starts with "001" (an
// embedded field 001) ends the search and gives its data after the tag; empty when none does.
QStringView LinkIdentifier(const Record &record, const RecordField &field461);

enum class CatalogueThreads { One, Two };

// Flaws the catalogue pass finds in a record, as bits.
enum RecordFlaw : quint8 {
    // Line breaks, NUL or 0x1A stand between the terminator of the record before and this one.
    FlawBytesBefore = 1,
    // The leader is not numeric where the lengths and the base address stand (or is short).
    FlawLeaderNotNumeric = 2,
    // The base address lies beyond the record.
    FlawBaseBeyondRecord = 4,
    // The record length in the leader is not the record's length in the file.
    FlawLengthDiffers = 8,
    // The directory and the data disagree: no row strictly, a row read through the directory
    // tolerantly.
    FlawListsDiffer = 16,
    // Tolerantly read through the directory, skipping entries that point outside the record.
    FlawEntriesOutside = 32,
};

// The flaws of a record's leader (FlawLeaderNotNumeric, FlawBaseBeyondRecord, FlawLengthDiffers)
// in record, its text from the leader to its terminator. utf8: its length in the file is
// counted in UTF-8 bytes.
// lengthKnown false: the text's set writes a character in a varying number of bytes that the
// text cannot tell (MARC-8, ISO 5426), but never in less than one: the record length differs
// only when the record holds more characters than the leader's length.
quint8 LeaderFlaws(QStringView record, bool utf8, bool lengthKnown = true);
// Whether the record of span could give a catalogue row, strictly or tolerantly read: false
// for spans too short for a leader with fewer than two field terminators.
bool MayGiveRow(const FileText &text, Span span);
// The length in UTF-8 bytes of text decoded from UTF-8: a replacement character counts as the
// one faulty byte it stands for.
qsizetype Utf8Length(QStringView text);

// What the catalogue pass checks beyond decoding, and what it found.
struct CatalogueChecks
{
    // Tolerant reading: line breaks, NUL and 0x1A before a record are skipped (its row starts
    // after them).
    bool skipBytesBetween = false;
    // The file text was decoded from UTF-8.
    bool utf8 = false;
    // The file text was decoded from MARC-8 or ISO 5426 (see LeaderFlaws, lengthKnown).
    bool lengthsUnknown = false;

    // A record with flaws: its index in the record span list, the flaws, its row (-1: none).
    // Records without a row that follow each other with the same flaws are one entry of count
    // records from index on: a file may be millions of them.
    struct Flawed
    {
        qint32 index = 0;
        qint32 row = -1;
        quint8 flaws = 0;
        qint32 count = 1;
    };
    // Found: the record span list's index of each row's record, by row - 1.
    std::vector<qint32> rowRecords;
    // Found: the records with flaws, in file order.
    std::vector<Flawed> flawed;
};

// The loop of the catalogue pass of BuildRecordTree over a copy of the record span list: each
// span with P < Q is cut from text and decoded without sorting; every decodable record gets a
// row. With checks, each record's flaws are noted there and, tolerantly, the characters
// between records skipped. Reports the gauge i * 100 / N per span and checks for a stop after
// each. The catalogue must be reset; it keeps text (setFileText) for
// its rows. Returns the number of rows made. With CatalogueThreads::Two, a long list is decoded
// by two threads where the system has two cores; rows, messages, gauge, stop checks and the
// decoder's tables come out as with one.
qsizetype CataloguePass(const FileText &text, const SpanList &spans, RecordDecoder &decoder,
                        RecordCatalogue &catalogue, ProgressSink &progress, const StopSignal &stop,
                        CatalogueThreads threads = CatalogueThreads::Two,
                        CatalogueChecks *checks = nullptr);

} // namespace Corvella
