#include "textdecoding.h"

#include "core/bigvector.h"
#include "core/error.h"

#include <QHash>
#include <QMutex>
#include <QScopeGuard>
#include <QStringDecoder>

#include <yaz/yaz-iconv.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <limits>
#include <thread>
#include <type_traits>

namespace Corvella {

namespace {

using Kind = TextDecoding::Kind;

struct CodePageEntry
{
    int codePage;
    const char *converterName;
    Kind kind;
};

// Windows code page identifiers and the converters that decode them. 0 is the system's default
// 8-bit code page, which for this viewer's users is windows-1251. Every name here opens a
// QStringDecoder (Debian's Qt takes the non-Unicode ones from ICU); the single-byte tables are
// built from those converters, and UTF-7 is decoded here (see decodeUtf7).
constexpr CodePageEntry codePageTable[] = {
    {0, "windows-1251", Kind::SingleByte},
    {437, "IBM437", Kind::SingleByte},
    {737, "IBM737", Kind::SingleByte},
    {775, "IBM775", Kind::SingleByte},
    {850, "IBM850", Kind::SingleByte},
    {852, "IBM852", Kind::SingleByte},
    {855, "IBM855", Kind::SingleByte},
    {857, "IBM857", Kind::SingleByte},
    {858, "IBM00858", Kind::SingleByte},
    {860, "IBM860", Kind::SingleByte},
    {861, "IBM861", Kind::SingleByte},
    {862, "IBM862", Kind::SingleByte},
    {863, "IBM863", Kind::SingleByte},
    {864, "IBM864", Kind::SingleByte},
    {865, "IBM865", Kind::SingleByte},
    {866, "IBM866", Kind::SingleByte},
    {869, "IBM869", Kind::SingleByte},
    {874, "windows-874", Kind::SingleByte},
    {1200, "UTF-16LE", Kind::Utf16LE},
    {1201, "UTF-16BE", Kind::Utf16BE},
    {1250, "windows-1250", Kind::SingleByte},
    {1251, "windows-1251", Kind::SingleByte},
    {1252, "windows-1252", Kind::SingleByte},
    {1253, "windows-1253", Kind::SingleByte},
    {1254, "windows-1254", Kind::SingleByte},
    {1255, "windows-1255", Kind::SingleByte},
    {1256, "windows-1256", Kind::SingleByte},
    {1257, "windows-1257", Kind::SingleByte},
    {1258, "windows-1258", Kind::SingleByte},
    {10000, "macintosh", Kind::SingleByte},
    {10007, "x-mac-cyrillic", Kind::SingleByte},
    {20127, "US-ASCII", Kind::SingleByte},
    {20866, "KOI8-R", Kind::SingleByte},
    {21866, "KOI8-U", Kind::SingleByte},
    {28591, "ISO-8859-1", Kind::SingleByte},
    {28592, "ISO-8859-2", Kind::SingleByte},
    {28593, "ISO-8859-3", Kind::SingleByte},
    {28594, "ISO-8859-4", Kind::SingleByte},
    {28595, "ISO-8859-5", Kind::SingleByte},
    {28596, "ISO-8859-6", Kind::SingleByte},
    {28597, "ISO-8859-7", Kind::SingleByte},
    {28598, "ISO-8859-8", Kind::SingleByte},
    {28599, "ISO-8859-9", Kind::SingleByte},
    {28600, "ISO-8859-10", Kind::SingleByte},
    {28601, "ISO-8859-11", Kind::SingleByte},
    {28603, "ISO-8859-13", Kind::SingleByte},
    {28604, "ISO-8859-14", Kind::SingleByte},
    {28605, "ISO-8859-15", Kind::SingleByte},
    {65000, "UTF-7", Kind::Utf7},
    {65001, "UTF-8", Kind::Utf8},
};

constexpr int DefaultCodePage = 1251;

const CodePageEntry *findCodePage(int codePage)
{
    const auto it = std::lower_bound(std::begin(codePageTable), std::end(codePageTable), codePage,
                                     [](const CodePageEntry &e, int cp) { return e.codePage < cp; });
    return it != std::end(codePageTable) && it->codePage == codePage ? it : nullptr;
}

const CodePageEntry &codePageOrDefault(int codePage)
{
    const CodePageEntry *e = findCodePage(codePage);
    return e ? *e : *findCodePage(DefaultCodePage);
}

constexpr char16_t Cr = 0x0D;
constexpr char16_t Lf = 0x0A;
constexpr char16_t ReplacementCharacter = 0xFFFD;
constexpr uchar RecordTerminatorByte = 0x1D;
constexpr uchar FieldTerminatorByte = 0x1E;
// The bytes every decoding reads between two reports of its progress.
constexpr qsizetype Chunk = qsizetype(4) << 20;

std::atomic<DecodingProbe *> decodingProbe = nullptr;

// Tells the probe, if any, around the read of one chunk.
class ChunkRead
{
public:
    ChunkRead(const uchar *begin, qsizetype size)
        : m_probe(decodingProbe.load(std::memory_order_acquire)), m_begin(reinterpret_cast<const char *>(begin)),
          m_size(size)
    {
        if (m_probe)
            m_probe->beforeChunk(m_begin, m_size);
    }
    ~ChunkRead()
    {
        if (m_probe)
            m_probe->afterChunk(m_begin, m_size);
    }
    ChunkRead(const ChunkRead &) = delete;
    ChunkRead &operator=(const ChunkRead &) = delete;

private:
    DecodingProbe *m_probe;
    const char *m_begin;
    qsizetype m_size;
};

constexpr QStringConverter::Flags converterFlags =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

// Number of characters the line-break rule adds: one per lone CR and one per lone LF.
qsizetype addedByLineBreaks(const uchar *s, qsizetype n)
{
    // memchr hops over the long runs without breaks that record files consist of.
    qsizetype cr = 0, lf = 0, crlf = 0;
    for (const uchar *p = s, *end = s + n; (p = static_cast<const uchar *>(std::memchr(p, '\n', size_t(end - p)))); ++p) {
        ++lf;
        if (p > s && p[-1] == '\r')
            ++crlf;
    }
    for (const uchar *p = s, *end = s + n; (p = static_cast<const uchar *>(std::memchr(p, '\r', size_t(end - p)))); ++p)
        ++cr;
    return cr + lf - 2 * crlf;
}

qsizetype addedByLineBreaks(const char16_t *s, qsizetype n)
{
    qsizetype cr = 0, lf = 0, crlf = 0;
    for (qsizetype i = 0; i < n; ++i) {
        cr += s[i] == Cr;
        lf += s[i] == Lf;
    }
    if (cr != 0 && lf != 0) {
        for (qsizetype i = 1; i < n; ++i)
            crlf += s[i] == Lf && s[i - 1] == Cr;
    }
    return cr + lf - 2 * crlf;
}

// Writes s with every CR LF, lone CR and lone LF as CR LF, each other character through map.
template <typename Char, typename Map>
char16_t *writeWithLineBreaks(const Char *s, qsizetype n, char16_t *d, Map map)
{
    for (qsizetype i = 0; i < n; ++i) {
        const Char c = s[i];
        if (c == Cr) {
            *d++ = Cr;
            *d++ = Lf;
            if (i + 1 < n && s[i + 1] == Lf)
                ++i;
        } else if (c == Lf) {
            *d++ = Cr;
            *d++ = Lf;
        } else {
            *d++ = map(c);
        }
    }
    return d;
}

// UTF-7 as Windows reads it: outside a "+...-" run every byte below 0x80 stands for itself,
// control codes included (ICU's converter refuses those, but a record needs 0x1D-0x1F as they
// are); bytes from 0x80 are invalid. A run is base64 of UTF-16 units and ends at the first
// byte outside the alphabet; a "-" ending it is dropped, and "+-" is a plus sign. Every byte is
// read once, the state between bytes kept here, since the file may change while it is read.
// The decoding ends before the first U+0000, which ends the text; nul is then the offset of the
// byte where that character begins, else -1. told(at) hears, after about every 4 MiB and at the
// end, how many bytes are decoded.
template <typename Told>
qsizetype decodeUtf7(const uchar *s, qsizetype n, char16_t *d, Told told, qsizetype &nul)
{
    static const auto base64 = [] {
        std::array<signed char, 256> t{};
        t.fill(-1);
        const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            t[uchar(alphabet[i])] = static_cast<signed char>(i);
        return t;
    }();
    const char16_t *start = d;
    bool inRun = false;
    bool runStart = false;
    quint32 bits = 0;
    int count = 0;
    qsizetype unitStart = 0; // the byte holding the first bits of the unit being read
    nul = -1;
    qsizetype i = 0;
    do {
        const qsizetype chunkEnd = std::min(n, i + Chunk);
        {
            ChunkRead read(s + i, chunkEnd - i);
            for (; i < chunkEnd && nul < 0; ++i) {
                const uchar c = s[i];
                if (inRun) {
                    const int value = base64[c];
                    if (value >= 0) {
                        if (count == 0)
                            unitStart = i;
                        bits = bits << 6 | quint32(value);
                        count += 6;
                        if (count >= 16) {
                            count -= 16;
                            const char16_t unit = char16_t(bits >> count);
                            if (unit == 0) {
                                nul = unitStart;
                                break;
                            }
                            *d++ = unit;
                            bits &= (1u << count) - 1;
                            unitStart = i;
                        }
                        runStart = false;
                        continue;
                    }
                    inRun = false;
                    if (c == '-') {
                        if (runStart)
                            *d++ = u'+';
                        continue;
                    }
                }
                if (c == '+') {
                    inRun = true;
                    runStart = true;
                    bits = 0;
                    count = 0;
                    continue;
                }
                if (c == 0) {
                    nul = i;
                    break;
                }
                *d++ = c < 0x80 ? char16_t(c) : ReplacementCharacter;
            }
        }
        told(nul < 0 ? i : nul);
    } while (i < n && nul < 0);
    return d - start;
}

// UTF-8 in chunks of about 4 MiB, each cut before a byte that starts a character (or is
// invalid anyway), so that every chunk decodes on its own exactly as within the whole; told(at)
// after each chunk with the bytes decoded so far. Only byte 0 decodes to U+0000, which ends the
// text: the decoding ends before it, and nul is its offset (else -1).
template <typename Told>
qsizetype decodeUtf8(const uchar *s, qsizetype n, QChar *d, Told told, qsizetype &nul)
{
    QStringDecoder decoder(QStringConverter::Utf8, converterFlags);
    QChar *end = d;
    nul = -1;
    for (qsizetype at = 0; at < n && nul < 0;) {
        qsizetype cut = std::min(n, at + Chunk);
        while (cut < n && cut > at && (s[cut] & 0xC0) == 0x80)
            --cut;
        if (cut == at)
            cut = std::min(n, at + Chunk);
        {
            // The byte at the cut is read again by the next chunk; should it have changed, the
            // two chunks still decode on their own, each into no more units than its bytes.
            ChunkRead read(s + at, cut - at);
            if (const void *zero = std::memchr(s + at, 0, size_t(cut - at))) {
                cut = static_cast<const uchar *>(zero) - s;
                nul = cut;
            }
            end = decoder.appendToBuffer(end, QByteArrayView(s + at, cut - at));
        }
        at = cut;
        told(at);
    }
    return end - d;
}

qsizetype nulCut(const uchar *s, qsizetype n)
{
    const void *nul = n > 0 ? std::memchr(s, 0, size_t(n)) : nullptr;
    return nul ? static_cast<const uchar *>(nul) - s : n;
}

// A converter of libyaz from MARC-8 or ISO 5426 to UTF-16 text, one field at a time: each
// field starts in the sets the record format defaults to (ASCII and ANSEL for MARC-8). A byte
// the set has no character for, or a mark with no letter after it before the field ends, becomes
// U+FFFD; a code the library's table lacks is left out, as the library does.
class LibraryConverter
{
public:
    explicit LibraryConverter(const char *yazName) : m_cd(yaz_iconv_open("UTF-8", yazName)) { Q_ASSERT(m_cd); }
    ~LibraryConverter() { yaz_iconv_close(m_cd); }
    LibraryConverter(const LibraryConverter &) = delete;
    LibraryConverter &operator=(const LibraryConverter &) = delete;

    // The field's text, marks after their letter but not yet composed.
    QString field(const uchar *from, qsizetype size)
    {
        m_utf8.resize(std::max<qsizetype>(64, 4 * size + 8));
        char *in = const_cast<char *>(reinterpret_cast<const char *>(from));
        size_t inLeft = size_t(size);
        char *o = m_utf8.data();
        size_t outLeft = size_t(m_utf8.size());
        while (inLeft > 0) {
            if (yaz_iconv(m_cd, &in, &inLeft, &o, &outLeft) != size_t(-1))
                continue;
            if (outLeft < 8)
                break;
            // The unknown byte, or the marks waiting for a letter that never came.
            const bool incomplete = yaz_iconv_error(m_cd) == YAZ_ICONV_EINVAL;
            std::memcpy(o, "\xEF\xBF\xBD", 3);
            o += 3;
            outLeft -= 3;
            if (incomplete) {
                in += inLeft;
                inLeft = 0;
                yaz_iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            } else {
                ++in;
                --inLeft;
            }
        }
        yaz_iconv(m_cd, nullptr, nullptr, &o, &outLeft);
        yaz_iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        return QString::fromUtf8(m_utf8.constData(), o - m_utf8.constData());
    }

private:
    yaz_iconv_t m_cd;
    QByteArray m_utf8;
};

// What each byte above ASCII stands for in a field without escapes, taken once from libyaz: a
// character of its own, a combining mark written before its letter, nothing (a code the table
// lacks, or a control the library drops), or no character at all. Most fields of MARC-8 records
// and all of ISO 5426 are read through this table, a converter's call a field being far slower.
struct LibraryByteTable
{
    enum class Kind : quint8 { Character, Mark, Nothing, Invalid };
    Kind kind[128];
    char16_t unit[128];

    explicit LibraryByteTable(const char *yazName)
    {
        LibraryConverter converter(yazName);
        for (int b = 0x80; b < 0x100; ++b) {
            // With a letter after it, so that a mark has its letter.
            const uchar bytes[] = {uchar(b), 'a'};
            const QString text = converter.field(bytes, 2);
            Kind &k = kind[b - 0x80];
            char16_t &u = unit[b - 0x80];
            u = ReplacementCharacter;
            if (text == u"a") {
                k = Kind::Nothing;
            } else if (text.size() == 2 && text[0] == u'a' && text[1].isMark()) {
                k = Kind::Mark;
                u = text[1].unicode();
            } else if (text.size() == 2 && text[1] == u'a' && text[0] != QChar(ReplacementCharacter)) {
                k = Kind::Character;
                u = text[0].unicode();
            } else {
                k = Kind::Invalid;
            }
        }
    }

    static const LibraryByteTable &of(const char *yazName)
    {
        static const LibraryByteTable marc8("marc8");
        static const LibraryByteTable iso5426("iso5426");
        return std::strcmp(yazName, "marc8") == 0 ? marc8 : iso5426;
    }
};

// MARC-8 or ISO 5426 (yazName), read field by field (see LibraryConverter), each mark after its
// letter and composed where Unicode has the composed letter. The converter is reset at each
// field and record terminator: a field that leaves out its escape back to ASCII spoils no more
// than itself. Fields without escapes are read through the library's byte table, and their runs
// of ASCII as they stand. The text ends before the first NUL (nul is its offset, else -1);
// told(at) after each 4 MiB.
template <typename Told>
QString decodeLibrarySet(const char *yazName, const uchar *s, qsizetype n, Told told, qsizetype &nul)
{
    const qsizetype cut = nulCut(s, n);
    nul = cut < n ? cut : -1;
    const LibraryByteTable &table = LibraryByteTable::of(yazName);
    std::optional<LibraryConverter> converter;
    // Written in place: no field makes more units than its bytes (a character takes a byte at
    // least, composing only joins units), but the room is checked anyway.
    QString out = UninitializedText(cut + 64);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    char16_t *room = d + out.size();
    const auto make = [&](qsizetype units) {
        if (room - d >= units)
            return;
        const qsizetype written = d - reinterpret_cast<char16_t *>(out.data());
        out.resize(std::max(out.size() * 5 / 4, written + units + 64));
        d = reinterpret_cast<char16_t *>(out.data()) + written;
        room = reinterpret_cast<char16_t *>(out.data()) + out.size();
    };
    const auto append = [&](QStringView text) {
        make(text.size());
        std::memcpy(d, text.utf16(), size_t(text.size()) * sizeof(char16_t));
        d += text.size();
    };
    // A letter and the marks written before it, composed once for each pair met.
    QHash<quint32, QString> composed;
    constexpr int MostMarks = 8;
    char16_t cluster[MostMarks + 1];
    int marks = 0;
    const auto letter = [&](char16_t unit) {
        if (marks == 0) {
            make(1);
            *d++ = unit;
            return;
        }
        cluster[0] = unit;
        const QStringView letterAndMarks(cluster, marks + 1);
        marks = 0;
        if (letterAndMarks.size() == 2) {
            const quint32 key = quint32(letterAndMarks[0].unicode()) << 16 | letterAndMarks[1].unicode();
            auto it = composed.constFind(key);
            if (it == composed.constEnd())
                it = composed.insert(key, letterAndMarks.toString().normalized(QString::NormalizationForm_C));
            append(*it);
        } else {
            append(letterAndMarks.toString().normalized(QString::NormalizationForm_C));
        }
    };
    const auto fromTable = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            const uchar c = s[i];
            if (c < 0x80) {
                letter(c);
                continue;
            }
            const LibraryByteTable::Kind kind = table.kind[c - 0x80];
            if (kind == LibraryByteTable::Kind::Mark) {
                // Marks beyond the room are dropped: no letter carries that many.
                if (marks < MostMarks)
                    cluster[++marks] = table.unit[c - 0x80];
            } else if (kind != LibraryByteTable::Kind::Nothing) {
                letter(table.unit[c - 0x80]);
            }
        }
        if (marks > 0) {
            marks = 0;
            make(1);
            *d++ = ReplacementCharacter;
        }
    };
    const auto widen = [&](qsizetype from, qsizetype to) {
        make(to - from);
        for (qsizetype i = from; i < to; ++i)
            *d++ = s[i];
    };
    qsizetype at = 0;
    while (at < cut) {
        const qsizetype chunkEnd = std::min(cut, at + Chunk);
        ChunkRead read(s + at, chunkEnd - at);
        while (at < chunkEnd) {
            // One field; its ASCII bytes before any escape or byte above ASCII go straight
            // through, and so does its terminator, which a set of several bytes a character
            // left open would otherwise take as part of one.
            qsizetype end = at;
            qsizetype plain = at;
            bool asciiSoFar = true;
            bool escapes = false;
            while (end < cut && s[end] != FieldTerminatorByte && s[end] != RecordTerminatorByte) {
                const uchar c = s[end++];
                escapes = escapes || c == 0x1B;
                if (c >= 0x80 || c == 0x1B)
                    asciiSoFar = false;
                if (asciiSoFar)
                    plain = end;
            }
            widen(at, plain);
            if (plain < end && !escapes) {
                fromTable(plain, end);
            } else if (plain < end) {
                if (!converter)
                    converter.emplace(yazName);
                append(converter->field(s + plain, end - plain).normalized(QString::NormalizationForm_C));
            }
            if (end < cut) {
                widen(end, end + 1);
                ++end;
            }
            at = end;
        }
        told(at);
    }
    if (cut == 0)
        told(0);
    out.truncate(d - reinterpret_cast<char16_t *>(out.data()));
    return out;
}

// Lone CRs and LFs and CR LF pairs seen so far; a pair may be cut by a chunk's end.
struct LineBreakCount
{
    qsizetype cr = 0;
    qsizetype lf = 0;
    qsizetype crlf = 0;
    bool lastWasCr = false;

    qsizetype added() const { return cr + lf - 2 * crlf; }
    void see(uchar c)
    {
        cr += c == Cr;
        if (c == Lf) {
            ++lf;
            crlf += lastWasCr;
        }
        lastWasCr = c == Cr;
    }
};

// Writes map[b] for each byte b of s[0, n) to d (or b itself, when d holds bytes) and counts
// its line breaks, stopping at the first NUL; notes in ends (when given) the index of every
// record terminator plus base + 1. Returns the number of bytes written: n, or the NUL's index.
template <typename Out>
qsizetype mapBytes(const uchar *s, qsizetype n, Out *d, const char16_t *map, bool asciiIsIdentity,
                   LineBreakCount &breaks, PositionList *ends, qsizetype base)
{
    constexpr bool copiesBytes = std::is_same_v<Out, uchar>;
    const auto scalar = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            const uchar c = s[i];
            if (c == 0)
                return i;
            breaks.see(c);
            if (c == RecordTerminatorByte && ends)
                ends->append(qint32(base + i + 1));
            if constexpr (copiesBytes)
                d[i] = c;
            else
                d[i] = map[c];
        }
        return to;
    };
    qsizetype i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a block of bytes below 0x80 without NUL, CR, LF and (when they
    // are noted) record terminators widens as it stands when the table keeps ASCII; any other
    // block goes through the table.
    const __m128i zero = _mm_setzero_si128();
    const __m128i cr = _mm_set1_epi8(char(Cr));
    const __m128i lf = _mm_set1_epi8(char(Lf));
    // Without ends, a NUL stands in for the terminator: it is special anyway.
    const __m128i terminator = _mm_set1_epi8(ends ? char(RecordTerminatorByte) : char(0));
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const __m128i special =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, terminator)),
                         _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (_mm_movemask_epi8(special) != 0) {
            const qsizetype stop = scalar(i, i + 16);
            if (stop < i + 16)
                return stop;
            continue;
        }
        breaks.lastWasCr = false;
        if constexpr (copiesBytes) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), v);
        } else if (asciiIsIdentity && _mm_movemask_epi8(v) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i + 8), _mm_unpackhi_epi8(v, zero));
        } else {
            // From the block as loaded, not from the bytes again: the file may have changed
            // since, and a CR written here would be one the count above never saw.
            const quint64 halves[2] = {quint64(_mm_cvtsi128_si64(v)), quint64(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)))};
            for (int half = 0; half < 2; ++half) {
                for (int k = 0; k < 8; ++k)
                    d[i + 8 * half + k] = map[(halves[half] >> (8 * k)) & 0xFF];
            }
        }
    }
#endif
    return scalar(i, n);
}

// Decodes a single-byte text in chunks of 4 MiB shared by this thread and, for texts of more
// than one chunk where the system has a second core, a second thread. The system clears every
// fresh page it hands out, which for a big text costs more than decoding it; two threads
// writing into their own chunks share that cost as well. Every chunk counts its own line
// breaks, so the chunks need nothing of each other; a CR LF pair across a chunk's front edge is
// joined afterwards from what each of the two chunks read. Every byte is read once: the file
// may change while it is read, and the widening of line breaks writes exactly as many units
// as the count made of the bytes it was given. This thread tells consumed after each chunk it decodes
// how far the leading chunks are all done; it takes the first chunk before the second thread
// starts, so consumed hears of the text before its end however the threads are scheduled.
// With Out = uchar it copies the bytes instead.
template <typename Out>
class ChunkedDecode
{
public:
    ChunkedDecode(const uchar *s, qsizetype n, Out *d, const char16_t *map, bool asciiIsIdentity,
                  bool noteRecordEnds)
        : m_s(s), m_n(n), m_d(d), m_map(map), m_asciiIsIdentity(asciiIsIdentity), m_noteRecordEnds(noteRecordEnds),
          m_chunks((n + Chunk - 1) / Chunk), m_results(new Result[size_t(m_chunks)])
    {
    }

    // Decodes everything up to the first NUL; returns the bytes decoded and their line breaks.
    std::pair<qsizetype, LineBreakCount> run(const ConsumedBytes &consumed)
    {
        const qsizetype first = m_next.fetch_add(1, std::memory_order_relaxed);
        // Joined however this function ends; when consumed throws (the load was cancelled),
        // the helper stops after its chunk instead of decoding the rest of the file.
        std::jthread helper;
        if (m_chunks > 1 && std::thread::hardware_concurrency() > 1)
            helper = std::jthread([this] {
                while (!m_abandoned.load(std::memory_order_relaxed) && takeChunk()) {
                }
            });
        const auto abandon = qScopeGuard([this] { m_abandoned.store(true, std::memory_order_relaxed); });
        qsizetype told = 0;
        bool ended = false;
        const auto tell = [&] {
            qsizetype done = told;
            while (!ended && done < m_chunks && m_results[done].done.load(std::memory_order_acquire)) {
                ended = m_results[done].stop < chunkEnd(done);
                ++done;
            }
            if (done > 0 && consumed)
                consumed(m_results[done - 1].stop);
            told = done;
        };
        if (decodeChunk(first))
            tell();
        while (takeChunk())
            tell();
        if (helper.joinable())
            helper.join();
        tell();

        LineBreakCount breaks;
        m_decodedChunks = m_chunks;
        for (qsizetype k = 0; k < m_chunks; ++k) {
            const Result &r = m_results[k];
            breaks.cr += r.breaks.cr;
            breaks.lf += r.breaks.lf;
            breaks.crlf += r.breaks.crlf;
            if (k > 0 && m_results[k - 1].breaks.lastWasCr && r.startsWithLf)
                ++breaks.crlf;
            if (r.stop < chunkEnd(k)) {
                m_decodedChunks = k + 1;
                return {r.stop, breaks};
            }
        }
        return {m_n, breaks};
    }

    // The record terminators that run() noted, in order; taken from the chunks, whose lists
    // go as they are copied, so that the positions are not held twice.
    PositionList takeRecordEnds()
    {
        qsizetype count = 0;
        for (qsizetype k = 0; k < m_decodedChunks; ++k)
            count += m_results[k].ends.count();
        PositionList ends;
        for (qsizetype k = 0; k < m_decodedChunks; ++k) {
            ends.take(m_results[k].ends);
            if (k == 0)
                ends.reserve(count);
        }
        ends.squeeze();
        return ends;
    }

private:
    qsizetype chunkEnd(qsizetype k) const { return std::min(m_n, (k + 1) * Chunk); }

    struct Result
    {
        LineBreakCount breaks;
        qsizetype stop = 0; // the NUL's index, or the chunk's end
        bool startsWithLf = false;
        PositionList ends;
        std::atomic<bool> done = false;
    };

    // Decodes the next chunk not yet taken; false when none is left, or when a NUL in an
    // earlier chunk has ended the text.
    bool takeChunk() { return decodeChunk(m_next.fetch_add(1, std::memory_order_relaxed)); }

    // Decodes chunk k, taken by this thread; false when there is no such chunk.
    bool decodeChunk(qsizetype k)
    {
        if (k >= m_chunks || k > m_nulChunk.load(std::memory_order_relaxed))
            return false;
        const qsizetype begin = k * Chunk;
        const qsizetype end = chunkEnd(k);
        Result &r = m_results[k];
        {
            ChunkRead read(m_s + begin, end - begin);
            r.stop = begin + mapBytes(m_s + begin, end - begin, m_d + begin, m_map, m_asciiIsIdentity, r.breaks,
                                      m_noteRecordEnds ? &r.ends : nullptr, begin);
        }
        // Taken from what was written, which is what was counted: the byte is not read again.
        r.startsWithLf = r.stop > begin && m_d[begin] == Lf;
        // A list grown by doubling holds up to twice its size.
        r.ends.squeeze();
        if (r.stop < end) {
            qsizetype seen = m_nulChunk.load(std::memory_order_relaxed);
            while (k < seen && !m_nulChunk.compare_exchange_weak(seen, k, std::memory_order_relaxed)) {
            }
        }
        r.done.store(true, std::memory_order_release);
        return true;
    }

    const uchar *m_s;
    qsizetype m_n;
    Out *m_d;
    const char16_t *m_map;
    bool m_asciiIsIdentity;
    bool m_noteRecordEnds;
    qsizetype m_chunks;
    qsizetype m_decodedChunks = 0;
    std::unique_ptr<Result[]> m_results;
    std::atomic<qsizetype> m_next = 0;
    std::atomic<qsizetype> m_nulChunk = std::numeric_limits<qsizetype>::max();
    std::atomic<bool> m_abandoned = false;
};

// Moves the n units at d apart so that every CR LF, lone CR and lone LF becomes CR LF; d holds
// room for n + added units. Walking back from the end, every unit moves at most once and never
// over one that is still to be read.
void expandLineBreaks(char16_t *d, qsizetype n, qsizetype added)
{
    qsizetype i = n - 1;
    qsizetype j = n + added - 1;
    while (i >= 0) {
        const char16_t c = d[i];
        if (c == Lf || c == Cr) {
            // A CR met here is lone: one followed by LF was taken with that LF.
            if (c == Lf && i > 0 && d[i - 1] == Cr)
                --i;
            --i;
            d[j--] = Lf;
            d[j--] = Cr;
        } else {
            d[j--] = c;
            --i;
        }
    }
}

UserText TextTooLongMessage()
{
    return UserTexts::TextTooLong.with({QString::number(MaxTextUnits)});
}

} // namespace

// The 256 characters of a single-byte code page, taken once from its converter. Control codes
// 0x00-0x1F and 0x7F always stand for themselves, as in Windows' code pages: ICU's IBM tables
// rotate 0x1A, 0x1C and 0x7F, and the record format needs 0x00, CR, LF and 0x1D-0x1F intact.
struct TextDecoding::ByteTable
{
    char16_t map[256];
    bool asciiIsIdentity = true;
    // ASCII stays as it is and no other byte gives an ASCII character: every ASCII character
    // of the text is the byte it stands for.
    bool keepsAscii = true;

    explicit ByteTable(const QByteArray &name)
    {
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            QStringDecoder decoder(name.constData(), converterFlags);
            const QString s = decoder.isValid() ? decoder.decode(QByteArrayView(&byte, 1)) : QString();
            map[b] = s.size() == 1 ? s.front().unicode() : (b < 0x80 ? char16_t(b) : ReplacementCharacter);
        }
        for (int b = 0; b < 0x20; ++b)
            map[b] = char16_t(b);
        map[0x7F] = 0x7F;
        // The decodings count line breaks and the NUL by byte and widen them by character:
        // no other byte may give one.
        for (int b = 0x20; b < 256; ++b) {
            if (map[b] == Cr || map[b] == Lf || map[b] == 0)
                map[b] = ReplacementCharacter;
        }
        for (int b = 0; b < 0x80; ++b)
            asciiIsIdentity = asciiIsIdentity && map[b] == b;
        keepsAscii = asciiIsIdentity;
        for (int b = 0x80; b < 256; ++b)
            keepsAscii = keepsAscii && map[b] >= 0x80;
    }

    static std::shared_ptr<const ByteTable> get(const QByteArray &name)
    {
        static QMutex mutex;
        static std::map<QByteArray, std::shared_ptr<const ByteTable>> tables;
        QMutexLocker lock(&mutex);
        auto &table = tables[name];
        if (!table)
            table = std::make_shared<const ByteTable>(name);
        return table;
    }
};

DecodingProbe *SetDecodingProbe(DecodingProbe *probe)
{
    return decodingProbe.exchange(probe, std::memory_order_acq_rel);
}

QString UninitializedText(qsizetype length)
{
    QString text(length, Qt::Uninitialized);
    // Buffers this large come straight from the system (the allocator maps them), untouched.
    if (length >= qsizetype(4 * HugePageBytes / sizeof(char16_t)))
        AdviseHugePages(text.data(), size_t(length) * sizeof(char16_t));
    return text;
}

QByteArray ConverterNameForCodePage(int codePage)
{
    return codePageOrDefault(codePage).converterName;
}

bool IsSupportedCodePage(int codePage)
{
    return findCodePage(codePage) != nullptr;
}

QList<int> SupportedCodePages()
{
    QList<int> list;
    for (const CodePageEntry &e : codePageTable)
        list.append(e.codePage);
    return list;
}

TextDecoding::TextDecoding(Kind kind, QByteArray name, QByteArrayView bom)
    : m_kind(kind), m_name(std::move(name)), m_bom(bom)
{
    if (m_kind == Kind::SingleByte)
        m_table = ByteTable::get(m_name);
}

TextDecoding TextDecoding::forListIndex(int index)
{
    // The entries that are Windows code pages, and their numbers.
    static constexpr std::pair<int, int> codePages[] = {
        {EntryDos866, 866},        {EntryKoi8r, 20866},      {EntryUtf7, 65000},       {EntryIso8859_1, 28591},
        {EntryIso8859_2, 28592},   {EntryIso8859_5, 28595},  {EntryDos437, 437},       {EntryDos850, 850},
        {EntryDos852, 852},        {EntryWindows1250, 1250}, {EntryWindows1252, 1252}, {EntryKoi8u, 21866},
    };
    switch (index) {
    case EntryUtf8:
        return TextDecoding(Kind::Utf8, "UTF-8", "\xEF\xBB\xBF");
    case EntryUnicode:
        return TextDecoding(Kind::Utf16LE, "UTF-16LE", "\xFF\xFE");
    case EntryBigEndianUnicode:
        return TextDecoding(Kind::Utf16BE, "UTF-16BE", "\xFE\xFF");
    case EntryMarc8:
        return TextDecoding(Kind::Marc8, "MARC-8", {});
    case EntryIso5426:
        return TextDecoding(Kind::Iso5426, "ISO 5426", {});
    default:
        for (const auto &[entry, codePage] : codePages) {
            if (entry == index)
                return forCodePage(codePage);
        }
        return forCodePage(DefaultCodePage);
    }
}

TextDecoding TextDecoding::forCodePage(int codePage)
{
    const CodePageEntry &e = codePageOrDefault(codePage);
    return TextDecoding(e.kind, e.converterName, {});
}

qsizetype TextDecoding::storedLength(QByteArrayView bytes) const
{
    if (m_kind != Kind::SingleByte)
        return -1;
    if (!m_bom.isEmpty() && bytes.startsWith(m_bom))
        bytes = bytes.sliced(m_bom.size());
    const auto *s = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype cut = nulCut(s, bytes.size());
    return cut + addedByLineBreaks(s, cut);
}

bool TextDecoding::decodeInto(QByteArrayView bytes, QString &text, const ConsumedBytes &consumed,
                              RecordEnds *recordEnds, qsizetype *nulOffset) const
{
    if (recordEnds)
        recordEnds->reset();
    if (nulOffset)
        *nulOffset = -1;
    const qsizetype skipped = !m_bom.isEmpty() && bytes.startsWith(m_bom) ? m_bom.size() : 0;
    bytes = bytes.sliced(skipped);
    const qsizetype n = bytes.size();
    const auto *s = reinterpret_cast<const uchar *>(bytes.data());
    // Progress in bytes of the whole, mark included.
    const auto told = [&](qsizetype at) {
        if (consumed)
            consumed(skipped + at);
    };

    switch (m_kind) {
    case Kind::SingleByte: {
        // Only byte 0 is NUL and only bytes 0x0D and 0x0A are line breaks in these code pages
        // (the table keeps control codes), so one pass over the bytes decodes, finds the NUL
        // and counts the line breaks; the rare text with line breaks is widened afterwards in
        // place. The common text, without them, is written once, straight into its place.
        qsizetype limit = n;
        if (limit > MaxTextUnits) {
            limit = nulCut(s, n);
            if (limit > MaxTextUnits)
                return false;
        }
        QString out = UninitializedText(limit);
        auto *d = reinterpret_cast<char16_t *>(out.data());
        ChunkedDecode<char16_t> chunks(s, limit, d, m_table->map, m_table->asciiIsIdentity, recordEnds != nullptr);
        const auto [cut, breaks] = chunks.run(consumed ? ConsumedBytes(told) : ConsumedBytes());
        const qsizetype added = breaks.added();
        if (cut + added > MaxTextUnits)
            return false;
        if (cut < n && nulOffset)
            *nulOffset = skipped + cut;
        out.truncate(cut);
        if (added != 0) {
            out.resize(cut + added);
            expandLineBreaks(reinterpret_cast<char16_t *>(out.data()), cut, added);
        } else if (recordEnds) {
            *recordEnds = chunks.takeRecordEnds();
        }
        text = std::move(out);
        return true;
    }
    case Kind::Utf16LE:
    case Kind::Utf16BE: {
        if (n / 2 + 1 > MaxTextUnits)
            return false;
        const bool little = m_kind == Kind::Utf16LE;
        const qsizetype pairs = n / 2;
        const auto unit = [s, little](qsizetype i) {
            return char16_t(little ? s[2 * i] | s[2 * i + 1] << 8 : s[2 * i] << 8 | s[2 * i + 1]);
        };
        // In chunks, consumed told after each, up to the first NUL.
        constexpr qsizetype ChunkUnits = Chunk / 2;
        QString out = UninitializedText(pairs + 1);
        auto *d = reinterpret_cast<char16_t *>(out.data());
        qsizetype cut = 0;
        for (qsizetype at = 0; cut == at && at < pairs;) {
            at = std::min(pairs, at + ChunkUnits);
            {
                ChunkRead read(s + 2 * cut, 2 * (at - cut));
                while (cut < at && (d[cut] = unit(cut)) != 0)
                    ++cut;
            }
            told(2 * cut);
        }
        if (cut < pairs && nulOffset)
            *nulOffset = skipped + 2 * cut;
        // A last odd byte is half a character: it becomes U+FFFD, unless a NUL came before it.
        if (cut == pairs && n % 2 != 0)
            d[cut++] = ReplacementCharacter;
        out.truncate(cut);
        if (!NormaliseTextInPlace(out))
            return false;
        text = std::move(out);
        return true;
    }
    case Kind::Marc8:
    case Kind::Iso5426: {
        qsizetype nul = -1;
        QString out = decodeLibrarySet(m_kind == Kind::Marc8 ? "marc8" : "iso5426", s, n, told, nul);
        if (nul >= 0 && nulOffset)
            *nulOffset = skipped + nul;
        if (out.size() > MaxTextUnits || !NormaliseTextInPlace(out))
            return false;
        text = std::move(out);
        return true;
    }
    case Kind::Utf8:
    case Kind::Utf7: {
        // Neither makes more than one 16-bit unit of a byte.
        if (n > MaxTextUnits)
            return false;
        QString out = UninitializedText(n);
        qsizetype nul = -1;
        out.truncate(m_kind == Kind::Utf8 ? decodeUtf8(s, n, out.data(), told, nul)
                                          : decodeUtf7(s, n, reinterpret_cast<char16_t *>(out.data()), told, nul));
        if (nul >= 0 && nulOffset)
            *nulOffset = skipped + nul;
        if (!NormaliseTextInPlace(out))
            return false;
        text = std::move(out);
        return true;
    }
    }
    return false;
}

bool TextDecoding::decodeInto(QByteArrayView bytes, FileText &text, const ConsumedBytes &consumed,
                              RecordEnds *recordEnds, qsizetype *nulOffset) const
{
    if (m_kind != Kind::SingleByte || !m_table->keepsAscii || !m_bom.isEmpty()) {
        QString out;
        if (!decodeInto(bytes, out, consumed, recordEnds, nulOffset))
            return false;
        text = FileText(std::move(out));
        return true;
    }
    if (recordEnds)
        recordEnds->reset();
    const auto *s = reinterpret_cast<const uchar *>(bytes.data());
    qsizetype limit = bytes.size();
    if (limit > MaxTextUnits) {
        limit = nulCut(s, limit);
        if (limit > MaxTextUnits)
            return false;
    }
    // The bytes are copied, not kept mapped: the text must not change, nor go, with the file.
    FileText::ByteMap map;
    std::copy(std::begin(m_table->map), std::end(m_table->map), map.begin());
    auto store = std::make_shared<FileText::Bytes>(limit, map);
    qsizetype cut = 0;
    qsizetype added = 0;
    {
        ChunkedDecode<uchar> chunks(s, limit, store->data(), m_table->map, true, recordEnds != nullptr);
        const auto [decoded, breaks] = chunks.run(consumed);
        if (breaks.added() == 0) {
            if (nulOffset)
                *nulOffset = decoded < bytes.size() ? decoded : -1;
            store->setSize(decoded);
            if (recordEnds)
                *recordEnds = chunks.takeRecordEnds();
            text = FileText(std::move(store));
            return true;
        }
        cut = decoded;
        added = breaks.added();
    }
    // Line breaks to make CR LF move the units apart: the bytes are copied again into room for
    // them, the first copy going first, so that the text is never held twice. As bytes, a text
    // of nothing but line feeds takes twice its file rather than four times.
    store.reset();
    if (nulOffset)
        *nulOffset = cut < bytes.size() ? cut : -1;
    if (cut + added > MaxTextUnits)
        return false;
    auto widened = std::make_shared<FileText::Bytes>(cut + added, map);
    uchar *d = widened->data();
    bool lastWasCr = false;
    // The file is read a second time here, and another program may have changed it since the
    // line breaks were counted: the room counted is never overrun, and the text is what this
    // pass read, up to a NUL or as far as it fits.
    uchar *const room = d + cut + added;
    for (qsizetype at = 0; at < cut;) {
        const qsizetype end = std::min(cut, at + Chunk);
        for (; at < end; ++at) {
            const uchar c = s[at];
            if (c == Lf && lastWasCr) {
                lastWasCr = false;
                continue;
            }
            lastWasCr = c == Cr;
            if (c == 0 || room - d < ((c == Cr || c == Lf) ? 2 : 1))
                break;
            if (c == Cr || c == Lf) {
                *d++ = Cr;
                *d++ = Lf;
            } else {
                *d++ = c;
            }
        }
        if (consumed)
            consumed(at);
        if (at < end)
            break;
    }
    widened->setSize(d - widened->data());
    text = FileText(std::move(widened));
    return true;
}

QString TextDecoding::decode(QByteArrayView bytes) const
{
    QString text;
    if (!decodeInto(bytes, text))
        throw Error(TextTooLongMessage());
    return text;
}

QString DecodeBytes(QByteArrayView bytes, int listIndex)
{
    return TextDecoding::forListIndex(listIndex).decode(bytes);
}

QString DecodeBytesWithCodePage(QByteArrayView bytes, int codePage)
{
    return TextDecoding::forCodePage(codePage).decode(bytes);
}

QString NormaliseText(QStringView text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text = text.first(nul);
    const auto *s = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype added = addedByLineBreaks(s, text.size());
    if (text.size() + added > MaxTextUnits)
        throw Error(TextTooLongMessage());
    QString out(text.size() + added, Qt::Uninitialized);
    writeWithLineBreaks(s, text.size(), reinterpret_cast<char16_t *>(out.data()), [](char16_t c) { return c; });
    return out;
}

bool NormaliseTextInPlace(QString &text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    const qsizetype n = text.size();
    const qsizetype added = addedByLineBreaks(reinterpret_cast<const char16_t *>(text.utf16()), n);
    if (added == 0)
        return true;
    if (n + added > MaxTextUnits)
        return false;
    text.resize(n + added);
    expandLineBreaks(reinterpret_cast<char16_t *>(text.data()), n, added);
    return true;
}

} // namespace Corvella
