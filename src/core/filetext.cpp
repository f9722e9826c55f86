#include "filetext.h"

#include "core/bigvector.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <utility>

namespace Corvella {

namespace {

// Writes the unit of each byte of s[0, n) to d: map[b], or b itself without a map. Blocks of
// sixteen ASCII bytes are widened as they stand (the tables of texts held as bytes keep ASCII).
void decodeBytes(const uchar *s, qsizetype n, char16_t *d, const FileText::ByteMap *map)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        if (map && _mm_movemask_epi8(v) != 0) {
            for (qsizetype k = i; k < i + 16; ++k)
                d[k] = (*map)[s[k]];
            continue;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i + 8), _mm_unpackhi_epi8(v, zero));
    }
#endif
    for (; i < n; ++i)
        d[i] = map ? (*map)[s[i]] : char16_t(s[i]);
}

// Units first to last (1-based, both included) of a text of size units, cut as CopyRange cuts
// them: the 0-based start and the count, 0 when nothing is left.
std::pair<qsizetype, qsizetype> cutRange(qsizetype first, qsizetype last, qsizetype size)
{
    last = std::min(last, size);
    if (first < 1 || last < first)
        return {0, 0};
    return {first - 1, last - first + 1};
}

// Scratch used again for pieces of all lengths only grows, to exactly the longest piece: a
// resize would round a record of 40 MB up to a block of 64 MB.
void growScratch(QString &scratch, qsizetype n)
{
    if (scratch.size() >= n)
        return;
    scratch.reserve(n);
    scratch.resize(n);
}

} // namespace

FileText::Bytes::Bytes(qsizetype capacity, const ByteMap &map)
    : m_data(capacity > 0 ? BigAllocator<uchar>().allocate(size_t(capacity)) : nullptr), m_capacity(capacity),
      m_map(map)
{
}

FileText::Bytes::~Bytes()
{
    if (m_data)
        BigAllocator<uchar>().deallocate(m_data, size_t(m_capacity));
}

void FileText::Bytes::setSize(qsizetype size)
{
    Q_ASSERT(size >= 0 && size <= m_capacity);
    m_size = size;
}

bool FileText::sharesStorageWith(const FileText &other) const
{
    if (m_bytes || other.m_bytes)
        return m_bytes == other.m_bytes;
    return m_string.isSharedWith(other.m_string);
}

void FileText::copy(qsizetype pos, qsizetype n, char16_t *out) const
{
    Q_ASSERT(pos >= 0 && n >= 0 && pos + n <= size());
    if (!m_bytes) {
        std::memcpy(out, m_string.utf16() + pos, size_t(n) * sizeof(char16_t));
        return;
    }
    decodeBytes(m_bytes->data() + pos, n, out, &m_bytes->map());
}

QStringView FileText::view(qsizetype pos, qsizetype n, QString &scratch) const
{
    if (!m_bytes)
        return QStringView(m_string).sliced(pos, n);
    growScratch(scratch, n);
    copy(pos, n, reinterpret_cast<char16_t *>(scratch.data()));
    return QStringView(scratch).first(n);
}

QStringView FileText::range(qsizetype first, qsizetype last, QString &scratch) const
{
    const auto [pos, n] = cutRange(first, last, size());
    return n > 0 ? view(pos, n, scratch) : QStringView();
}

QStringView FileText::structureRange(qsizetype first, qsizetype last, QString &scratch) const
{
    if (!m_bytes)
        return range(first, last, scratch);
    const auto [pos, n] = cutRange(first, last, size());
    if (n <= 0)
        return {};
    growScratch(scratch, n);
    decodeBytes(m_bytes->data() + pos, n, reinterpret_cast<char16_t *>(scratch.data()), nullptr);
    return QStringView(scratch).first(n);
}

QString FileText::mid(qsizetype pos, qsizetype n) const
{
    if (!m_bytes)
        return m_string.mid(pos, n);
    // As QString::mid: a part before the start is cut off, not moved.
    if (pos < 0) {
        if (n >= 0)
            n = std::max<qsizetype>(n + pos, 0);
        pos = 0;
    }
    pos = std::min(pos, size());
    n = n < 0 ? size() - pos : std::min(n, size() - pos);
    QString text(n, Qt::Uninitialized);
    copy(pos, n, reinterpret_cast<char16_t *>(text.data()));
    return text;
}

qsizetype FileText::indexOf(char16_t c, qsizetype from, qsizetype to) const
{
    Q_ASSERT(c < 0x80);
    from = std::max<qsizetype>(from, 0);
    to = std::min(to, size());
    if (from >= to)
        return -1;
    if (!m_bytes) {
        const qsizetype at = QStringView(m_string).sliced(from, to - from).indexOf(QChar(c));
        return at < 0 ? -1 : from + at;
    }
    const uchar *s = m_bytes->data();
    const void *hit = std::memchr(s + from, int(c), size_t(to - from));
    return hit ? static_cast<const uchar *>(hit) - s : -1;
}

} // namespace Corvella
