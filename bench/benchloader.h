#pragma once

#include "core/host.h"
#include "core/recorddecoder.h"
#include "core/spans.h"
#include "loading/charsetoptions.h"
#include "loading/filetextloader.h"
#include "loading/textbuffer.h"

// A file's loader on tables of its own, reporting nowhere, for the benchmarks that load files.
namespace Corvella::Bench {

struct QuietLoader
{
    QuietLoader() { options.setCharSetIndex(0); }

    TextBuffer buffer;
    CharsetOptions options;
    SpanList spans;
    DirectoryList directory;
    FieldTable fieldTable;
    NullMessageSink messages;
    NeverStop stop;
    NullBusyIndicator busy;
    RecordDecoder decoder{spans, directory, fieldTable, messages};
    FileTextLoader loader{buffer, options, decoder, messages, busy, stop};
};

} // namespace Corvella::Bench
