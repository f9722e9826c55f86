#pragma once

#include "core/host.h"
#include "core/recorddecoder.h"
#include "core/spans.h"

namespace Corvella {

// A record decoder reporting nowhere: for reading a record aside from the one the window shows.
struct QuietDecoder
{
    NullMessageSink messages;
    RecordDecoder decoder{messages};
    const FieldTable &table() const { return decoder.fieldTable(); }
};

} // namespace Corvella
