#pragma once

#include "encoding.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace Corvella {

struct GeneratorOptions
{
    std::uint64_t count = 1000;
    OutputCharset charset = OutputCharset::Windows1251;
    double linked = 0.0;    // fraction of records that are volumes linked by field 461
    double malformed = 0.0; // fraction of records whose directory disagrees with the fields
    bool lineBreaks = false; // CR LF after every record terminator
    std::uint64_t seed = 1;
    bool sample = false; // the fixed layout of the sample files instead of count and linked
};

struct GeneratorStats
{
    std::uint64_t records = 0;
    std::uint64_t sets = 0;
    std::uint64_t volumes = 0;
    std::uint64_t volumesBeforeSet = 0; // volumes written before the set record they link to
    std::uint64_t dangling = 0;         // volumes linking to an identifier no record has
    std::uint64_t malformed = 0;
    std::uint64_t bytes = 0;
    std::size_t smallestRecord = 0;
    std::size_t largestRecord = 0;
    std::size_t mostFields = 0;
};

// Writes a file of RUSMARC bibliographic records of our own invention. The same options give
// the same bytes. Throws std::runtime_error when the output cannot be written.
class CatalogueGenerator
{
public:
    explicit CatalogueGenerator(const GeneratorOptions &options);
    ~CatalogueGenerator();

    GeneratorStats write(std::FILE *out);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Corvella
