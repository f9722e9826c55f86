#pragma once

#include "catalogue/catalogue.h"
#include "core/host.h"
#include "core/record.h"
#include "core/recorddecoder.h"
#include "core/spans.h"

#include <QString>
#include <QStringView>

namespace Corvella {

// ResetRecordCatalogue: RecordCatalogue::reset.
void ResetRecordCatalogue(RecordCatalogue &catalogue);

// The catalogue cells of one decoded record: its span, and fields 001, 005, 461 and 200 of the
// field table (filled by DecodeRecord from a view into text, in record order) as offsets into
// text, which is the file text or the record's own. A later field of the same tag overwrites
// what an earlier one gave. subfields is a working list.
RecordCatalogue::Row CollectRecordCells(QStringView text, Span span, const FieldTable &table,
                                        SubfieldList &subfields);

// The link identifier of one field 461 value: the first element (between subfield delimiters)
// that starts with "1" followed by "001" ends the search and gives its text from the fifth
// character on; empty when no element does. subfields is a working list.
QStringView LinkIdentifier(QStringView value461, SubfieldList &subfields);

enum class CatalogueThreads { One, Two };

// The loop of the catalogue pass of BuildRecordTree over a copy of the record span list: each
// span with P < Q is cut from text and decoded without sorting; every decodable record gets a
// row. Reports the gauge i * 100 / N per span and checks for a stop after each; at the end the
// trailing empty row is current. The catalogue must be reset; it keeps text (setFileText) for
// its rows. Returns the number of rows made. With CatalogueThreads::Two, a long list is decoded
// by two threads where the system has two cores; rows, messages, gauge, stop checks and the
// decoder's tables come out as with one.
qsizetype CataloguePass(const FileText &text, const SpanList &spans, RecordDecoder &decoder,
                        RecordCatalogue &catalogue, ProgressSink &progress, const StopSignal &stop,
                        SubfieldList &subfields, CatalogueThreads threads = CatalogueThreads::Two);

} // namespace Corvella
