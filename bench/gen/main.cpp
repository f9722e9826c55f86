// corvella-gen: writes RUSMARC files of invented records for the benchmark and the samples.
#include "generator.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

namespace {

constexpr const char *Usage =
    "usage: corvella-gen [options]\n"
    "  --count N           number of records (default 1000)\n"
    "  --charset C         cp1251 (default) or utf8; also sets 100 $a positions 26-29\n"
    "  --linked F          fraction of records that are volumes linked by 461 to a set record\n"
    "  --malformed F       fraction of records whose directory disagrees with the fields\n"
    "  --line-breaks       CR LF after every record terminator\n"
    "  --seed S            seed of the invented content (default 1)\n"
    "  --sample            the fixed layout of the sample files (12 records: a set of three\n"
    "                      volumes and a record of 51 fields); ignores --count and --linked\n"
    "  --output FILE       file to write (default: standard output)\n";

bool readNumber(std::string_view text, std::uint64_t &value)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool readFraction(std::string_view text, double &value)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= 0.0 && value <= 1.0;
}

int fail(const std::string &message)
{
    std::fprintf(stderr, "corvella-gen: %s\n%s", message.c_str(), Usage);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    Corvella::GeneratorOptions options;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        const std::string_view value = hasValue ? std::string_view(argv[i + 1]) : std::string_view();
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (arg == "--line-breaks") {
            options.lineBreaks = true;
        } else if (arg == "--sample") {
            options.sample = true;
        } else if (!hasValue) {
            return fail("missing value or unknown option: " + std::string(arg));
        } else if (arg == "--count") {
            if (!readNumber(value, options.count))
                return fail("--count wants a whole number");
            ++i;
        } else if (arg == "--seed") {
            if (!readNumber(value, options.seed))
                return fail("--seed wants a whole number");
            ++i;
        } else if (arg == "--linked") {
            if (!readFraction(value, options.linked))
                return fail("--linked wants a fraction from 0 to 1");
            ++i;
        } else if (arg == "--malformed") {
            if (!readFraction(value, options.malformed))
                return fail("--malformed wants a fraction from 0 to 1");
            ++i;
        } else if (arg == "--charset") {
            if (value == "cp1251" || value == "windows-1251")
                options.charset = Corvella::OutputCharset::Windows1251;
            else if (value == "utf8" || value == "utf-8")
                options.charset = Corvella::OutputCharset::Utf8;
            else
                return fail("--charset wants cp1251 or utf8");
            ++i;
        } else if (arg == "--output" || arg == "-o") {
            output = value;
            ++i;
        } else {
            return fail("unknown option: " + std::string(arg));
        }
    }

    std::FILE *out = stdout;
    if (!output.empty() && output != "-") {
        out = std::fopen(output.c_str(), "wb");
        if (!out) {
            std::fprintf(stderr, "corvella-gen: cannot create %s: %s\n", output.c_str(), std::strerror(errno));
            return 1;
        }
    }
    try {
        const auto started = std::chrono::steady_clock::now();
        Corvella::CatalogueGenerator generator(options);
        const Corvella::GeneratorStats s = generator.write(out);
        if (out != stdout && std::fclose(out) != 0)
            throw std::runtime_error("cannot close the output");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::fprintf(stderr,
                     "corvella-gen: %llu records (%llu sets, %llu volumes of which %llu before their set "
                     "and %llu dangling, %llu malformed), %llu bytes, records of %zu to %zu bytes, "
                     "up to %zu fields, %.2f s\n",
                     (unsigned long long)s.records, (unsigned long long)s.sets,
                     (unsigned long long)s.volumes, (unsigned long long)s.volumesBeforeSet,
                     (unsigned long long)s.dangling, (unsigned long long)s.malformed,
                     (unsigned long long)s.bytes, s.smallestRecord, s.largestRecord, s.mostFields, seconds);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "corvella-gen: %s%s%s\n", output.empty() ? "" : output.c_str(),
                     output.empty() ? "" : ": ", e.what());
        return 1;
    }
    return 0;
}
