#pragma once

#include "core/host.h"
#include "core/recorddecoder.h"
#include "core/spans.h"

namespace Corvella {

// A record decoder on working tables of its own, reporting nowhere: for reading a record aside
// from the tables the window shows.
struct QuietDecoder
{
    SpanList spans;
    DirectoryList directory;
    FieldTable table;
    NullMessageSink messages;
    RecordDecoder decoder{spans, directory, table, messages};
};

} // namespace Corvella
