#pragma once

#include "core/host.h"
#include "core/quietdecoder.h"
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
    QuietDecoder quiet;
    NeverStop stop;
    NullBusyIndicator busy;
    FileTextLoader loader{buffer, options, quiet.decoder, quiet.messages, busy, stop};
};

} // namespace Corvella::Bench
