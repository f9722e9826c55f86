#pragma once

#include "search/searchquery.h"

#include "catalogue/catalogue.h"
#include "core/filetext.h"
#include "core/host.h"
#include "core/marcrecord.h"
#include "core/spans.h"

#include <chrono>
#include <functional>
#include <vector>

namespace Corvella {

enum class SearchThreads { One, Two };

// Numbers of matching records (from 1, in the order of the record span list), ascending: each
// call continues where the one before ended.
using FoundRecords = std::function<void(const std::vector<qsizetype> &records)>;

// Why a regular expression could not tell whether a record matches: PCRE2 gave up on one of its
// values (see ValueMatch), or the record's matching time ran out before every value was tried.
enum class SearchLimit { Match, Time };

// A record that may match but was not checked to the end, and why.
struct UncheckedRecord
{
    qsizetype record = 0; // its number, from 1
    SearchLimit limit = SearchLimit::Match;

    friend bool operator==(const UncheckedRecord &, const UncheckedRecord &) = default;
};
using UncheckedRecords = std::function<void(const std::vector<UncheckedRecord> &records)>;

// The matching time a regular expression has for the values of one record: a pattern that
// backtracks without end takes tens of milliseconds over each value before PCRE2 gives up, so
// a record of many values would take seconds.
inline constexpr std::chrono::milliseconds RecordMatchTime{300};

// How far a regular expression goes over a record, and who hears of the records it gave up on.
struct SearchLimits
{
    // Measured on a monotonic clock from the record's first match; the clock is read between
    // values, so the first value is always tried, and a record past its time tries no more.
    std::chrono::nanoseconds recordTime = RecordMatchTime;
    // Gets the records given up on, ascending, in blocks after the found records of the same
    // stretch; none: they go untold.
    UncheckedRecords unchecked;
};

// Searches the records of a file text, cut as an open cuts them (records: its record span list;
// empty spans are no records), for query, and returns how many match. A record is read as an
// open reads it (DecodeRecord: the fields its directory and its field terminators agree on); one
// that cannot be decoded matches nothing.
//
// The records found go to found in blocks as the search comes to them, on the calling thread
// (a window runs the search on a worker thread and passes them on). A record a regular
// expression could not tell about (see SearchLimits) is not found, and goes to limits.unchecked.
// The search checks stop
// between records, and between values for a regular expression, and throws Cancelled once a
// stop is asked for; nothing is reported after that. With SearchThreads::Two the records are
// searched by two threads where the system has two cores; what found gets is the same. The text
// and the list must stay unchanged while the search runs; the query, the text and the list are
// only read, so searches may run side by side. An invalid query finds nothing.
qsizetype FindRecords(const SearchQuery &query, const FileText &text, const SpanList &records,
                      const StopSignal &stop, const FoundRecords &found,
                      SearchThreads threads = SearchThreads::Two, const SearchLimits &limits = {},
                      const ReadOptions &reading = {});

// The same for a query of the identifier scope (see SearchQuery), through the identifiers a
// catalogue holds (column "F001": a record's field 001, the last one when it has two) rather
// than through the records: what the tree shows, read in a fraction of the time. The catalogue
// must be the one built from records, whose rows stand in the order of its spans. A query of
// another scope goes to FindRecords over the catalogue's file text.
qsizetype FindRecordsByIdentifier(const SearchQuery &query, const RecordCatalogue &catalogue, const SpanList &records,
                                  const StopSignal &stop, const FoundRecords &found, const SearchLimits &limits = {},
                                  const ReadOptions &reading = {});

// All matching record numbers at once (FindRecords without blocks).
std::vector<qsizetype> FindAllRecords(const SearchQuery &query, const FileText &text, const SpanList &records,
                                      const StopSignal &stop, SearchThreads threads = SearchThreads::Two,
                                      const ReadOptions &reading = {});

// The identifier (the data of field 001, trimmed; the first of two) of record number (from 1)
// read as reading says; empty when the record has none or cannot be read.
QString RecordIdentifier(const FileText &text, const SpanList &records, qsizetype number,
                         const ReadOptions &reading = {});

} // namespace Corvella
