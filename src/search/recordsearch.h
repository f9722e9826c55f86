#pragma once

#include "search/searchquery.h"

#include "catalogue/catalogue.h"
#include "core/filetext.h"
#include "core/host.h"
#include "core/spans.h"

#include <functional>
#include <vector>

namespace Corvella {

enum class SearchThreads { One, Two };

// Numbers of matching records (from 1, in the order of the record span list), ascending: each
// call continues where the one before ended.
using FoundRecords = std::function<void(const std::vector<qsizetype> &records)>;

// Searches the records of a file text, cut as an open cuts them (records: its record span list;
// empty spans are no records), for query, and returns how many match. A record is read as an
// open reads it (DecodeRecord: the fields its directory and its field terminators agree on); one
// that cannot be decoded matches nothing.
//
// The records found go to found in blocks as the search comes to them, on the calling thread
// (a window runs the search on a worker thread and passes them on). The search checks stop
// between records, and between values for a regular expression, and throws Cancelled once a
// stop is asked for; nothing is reported after that. With SearchThreads::Two the records are
// searched by two threads where the system has two cores; what found gets is the same. The text
// and the list must stay unchanged while the search runs; the query, the text and the list are
// only read, so searches may run side by side. An invalid query finds nothing.
qsizetype FindRecords(const SearchQuery &query, const FileText &text, const SpanList &records,
                      const StopSignal &stop, const FoundRecords &found,
                      SearchThreads threads = SearchThreads::Two);

// The same for a query of the identifier scope (see SearchQuery), through the identifiers a
// catalogue holds (column "F001": a record's field 001, the last one when it has two) rather
// than through the records: what the tree shows, read in a fraction of the time. The catalogue
// must be the one built from records, whose rows stand in the order of its spans. A query of
// another scope goes to FindRecords over the catalogue's file text.
qsizetype FindRecordsByIdentifier(const SearchQuery &query, const RecordCatalogue &catalogue, const SpanList &records,
                                  const StopSignal &stop, const FoundRecords &found);

// All matching record numbers at once (FindRecords without blocks).
std::vector<qsizetype> FindAllRecords(const SearchQuery &query, const FileText &text, const SpanList &records,
                                      const StopSignal &stop, SearchThreads threads = SearchThreads::Two);

// The identifier (the data of field 001, trimmed) of record number (from 1) as an open reads
// it; empty when the record has none or cannot be decoded.
QString RecordIdentifier(const FileText &text, const SpanList &records, qsizetype number);

} // namespace Corvella
