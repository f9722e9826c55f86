#include "windows1251.h"

#include <algorithm>
#include <iterator>

namespace Corvella {

namespace {

// Bytes 0x80 to 0xBF; 0xC0 to 0xFF are the contiguous А..я (U+0410..U+044F).
constexpr char16_t High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, //
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, //
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, //
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, //
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, //
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, //
};

constexpr char16_t FirstCyrillic = 0x0410; // А, byte 0xC0
constexpr char16_t LastCyrillic = 0x044F;  // я, byte 0xFF

} // namespace

QString DecodeWindows1251(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        if (b < 0x80)
            *out++ = b;
        else if (b < 0xC0)
            *out++ = High[b - 0x80];
        else
            *out++ = char16_t(FirstCyrillic + (b - 0xC0));
    }
    return text;
}

std::optional<QByteArray> EncodeWindows1251(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c < 0x80) {
            bytes.append(char(c));
        } else if (c >= FirstCyrillic && c <= LastCyrillic) {
            bytes.append(char(0xC0 + (c - FirstCyrillic)));
        } else {
            const char16_t *found = std::find(std::begin(High), std::end(High), c);
            if (found == std::end(High))
                return std::nullopt;
            bytes.append(char(0x80 + (found - std::begin(High))));
        }
    }
    return bytes;
}

} // namespace Corvella
