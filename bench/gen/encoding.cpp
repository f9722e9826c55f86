#include "encoding.h"

#include <cstdint>
#include <stdexcept>

namespace Corvella {

namespace {

char32_t nextCodePoint(std::string_view text, std::size_t &i)
{
    const auto lead = std::uint8_t(text[i]);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        throw std::invalid_argument("malformed UTF-8 in generator text");
    }
    if (i + std::size_t(extra) >= text.size())
        throw std::invalid_argument("truncated UTF-8 in generator text");
    for (int k = 1; k <= extra; ++k) {
        const auto b = std::uint8_t(text[i + std::size_t(k)]);
        if ((b & 0xC0) != 0x80)
            throw std::invalid_argument("malformed UTF-8 in generator text");
        cp = (cp << 6) | (b & 0x3F);
    }
    i += std::size_t(extra) + 1;
    return cp;
}

// Only the characters our word lists use: ASCII, the Russian alphabet and a few signs.
char toWindows1251(char32_t cp)
{
    if (cp < 0x80)
        return char(cp);
    if (cp >= 0x0410 && cp <= 0x044F)
        return char(0xC0 + (cp - 0x0410));
    switch (cp) {
    case 0x0401: return char(0xA8); // Ё
    case 0x0451: return char(0xB8); // ё
    case 0x2116: return char(0xB9); // №
    case 0x00AB: return char(0xAB); // «
    case 0x00BB: return char(0xBB); // »
    case 0x2013: return char(0x96); // en dash
    case 0x2014: return char(0x97); // em dash
    default: break;
    }
    throw std::invalid_argument("character not in windows-1251: U+" + std::to_string(unsigned(cp)));
}

} // namespace

std::string EncodeText(std::string_view utf8, OutputCharset charset)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::size_t from = i;
        const char32_t cp = nextCodePoint(utf8, i);
        if (charset == OutputCharset::Utf8)
            out.append(utf8.substr(from, i - from));
        else
            out.push_back(toWindows1251(cp));
    }
    return out;
}

std::string_view CharsetCodes(OutputCharset charset)
{
    // RUSMARC keeps two codes of two characters; "89" is windows-1251, "50" UTF-8.
    return charset == OutputCharset::Utf8 ? "50  " : "0189";
}

} // namespace Corvella
