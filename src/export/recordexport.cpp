#include "recordexport.h"

#include "core/error.h"
#include "core/marcrecord.h"
#include "core/record.h"
#include "core/recordformat.h"
#include "core/regularfile.h"
#include "core/spans.h"
#include "core/text.h"

#include <QSaveFile>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <pthread.h>
#endif

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace Corvella {

namespace {

struct FormatName
{
    ExportFormat format;
    const char16_t *name;
};
constexpr FormatName FormatNames[] = {
    {ExportFormat::Iso2709Utf8, u"iso2709"},
    {ExportFormat::MarcXml, u"marcxml"},
    {ExportFormat::Mnemonic, u"mnemonic"},
    {ExportFormat::MarcJson, u"json"},
};

// The leader position (10: indicator count, 11: subfield identifier length) as a digit: the
// record's own, or the format's 2 where it has none.
QChar countDigit(int count)
{
    return QChar(char16_t(u'0' + count));
}

// "U+001B".
QString CodePointName(char16_t c)
{
    return QStringLiteral("U+") + QString::number(uint(c), 16).rightJustified(4, u'0').toUpper();
}

QString fieldNote(QStringView tag, const QString &text)
{
    return QStringLiteral("поле %1: %2").arg(tag.toString(), text);
}

// Collects what one record loses on the way out: characters the format cannot hold, each
// replaced by U+FFFD, counted per field.
class Replacements
{
public:
    explicit Replacements(std::vector<ExportNote> &notes, qsizetype record) : m_notes(notes), m_record(record) {}

    void field(QStringView tag)
    {
        flush();
        m_tag = tag;
    }
    void replaced(char16_t c)
    {
        if (m_count++ == 0)
            m_first = c;
    }
    void flush()
    {
        if (m_count > 0) {
            const QString what = QStringLiteral("знаков, которых нет в формате, заменено на U+FFFD: %1 (первый %2)")
                                     .arg(m_count)
                                     .arg(CodePointName(m_first));
            m_notes.push_back({m_record, false, m_tag.isEmpty() ? what : fieldNote(m_tag, what)});
        }
        m_count = 0;
    }

private:
    std::vector<ExportNote> &m_notes;
    qsizetype m_record;
    QStringView m_tag;
    qsizetype m_count = 0;
    char16_t m_first = 0;
};

// The characters the MARCXML schema allows as a subfield code.
bool isMarcXmlCode(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
           (u < 0x80 && QStringView(u"!\"#$%&'()*+,-./:;<=>?{}_^`~[]\\").contains(c));
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Whether the MARCXML schema allows c at position (0-based) of a leader: lengths and addresses
// digits, codes digits and letters, each but the type of record (6) also a blank.
bool LeaderAllows(qsizetype position, QChar c)
{
    if (position == 10 || position == 11)
        return c == u'2' || c == u' ';
    if (position >= 20)
        return QStringView(u"4500").at(position - 20) == c;
    if (c == u' ')
        return position != 6;
    const bool numeric = position < 5 || (position >= 12 && position < 17);
    return isAsciiDigit(c) || (!numeric && isAsciiLetter(c));
}

// The tags the schema allows: a control field's 001 to 009 (and 00 with a letter); a data
// field's three digits or letters of one case, not starting 00.
bool isMarcXmlTag(QStringView tag, bool control)
{
    if (tag.size() != 3)
        return false;
    if (control)
        return tag[0] == u'0' && tag[1] == u'0' && tag[2] != u'0' && (isAsciiDigit(tag[2]) || isAsciiLetter(tag[2]));
    if (tag[0] == u'0' && tag[1] == u'0')
        return false;
    const auto all = [tag](auto allowed) { return std::all_of(tag.begin(), tag.end(), allowed); };
    return all([](QChar c) { return isAsciiDigit(c) || (c >= u'A' && c <= u'Z'); }) ||
           all([](QChar c) { return isAsciiDigit(c) || (c >= u'a' && c <= u'z'); });
}

// MARCXML's indicators are digits, lower-case letters and the blank: a "#" that stands for a
// blank, the fill character "|" and anything else are written as a blank.
bool isMarcXmlIndicator(QChar c)
{
    return c == u' ' || isAsciiDigit(c) || (c >= u'a' && c <= u'z');
}

// A delimiter with neither code nor data after it: no subfield, left out of every format.
bool isNoSubfield(const Subfield &subfield)
{
    return subfield.code.isEmpty() && subfield.data.isEmpty();
}

// Whether MARCXML takes subfield's code: one character the schema allows.
bool isMarcXmlCode(const Subfield &subfield)
{
    return subfield.code.size() == 1 && isMarcXmlCode(subfield.code.front());
}

// Whether subfields hold a subfield MARCXML can hold: a data field of the schema has one at least.
bool hasMarcXmlSubfield(std::span<const Subfield> subfields)
{
    return std::any_of(subfields.begin(), subfields.end(), [](const Subfield &s) { return isMarcXmlCode(s); });
}

// Where a record departs from the MARCXML schema, written in the standard form instead: each
// kind is noted once a record, with how often and where first.
class MarcXmlDepartures
{
public:
    enum Kind {
        // Indicators the schema does not allow, written as blanks.
        Indicator,
        // Control fields after data fields, written before them.
        ControlFieldAfterData,
        // Fields whose tag the schema does not allow, and data fields without a subfield the
        // schema allows, left out.
        Tag,
        FieldWithoutSubfield,
        // Subfields whose code the schema does not allow, left out.
        SubfieldCode,
        KindCount
    };

    void add(Kind kind, QStringView tag, QChar c = {})
    {
        Seen &seen = m_seen[kind];
        if (seen.count++ == 0) {
            seen.tag = tag;
            seen.c = c;
        }
    }

    void note(qsizetype number, std::vector<ExportNote> &notes) const
    {
        static constexpr const char16_t *Texts[KindCount] = {
            u"индикаторы, которых нет в MARCXML, записаны пробелами: %1 (первый «%3» в поле %2)",
            u"поля 001–009 после полей данных записаны перед ними: %1 (первое %2)",
            u"поля с меткой, которой нет в MARCXML, не записаны: %1 (первое %2)",
            u"поля данных без подполей не записаны: %1 (первое %2)",
            u"подполя с кодом, которого нет в MARCXML, не записаны: %1 (первое в поле %2, код %3)",
        };
        for (int kind = 0; kind < KindCount; ++kind) {
            const Seen &seen = m_seen[kind];
            if (seen.count == 0)
                continue;
            QString text = QString::fromUtf16(Texts[kind]).arg(seen.count).arg(seen.tag.toString());
            if (kind == SubfieldCode)
                text = text.arg(CodePointName(seen.c.unicode()));
            else if (kind == Indicator)
                text = text.arg(seen.c);
            notes.push_back({number, false, text});
        }
    }

private:
    struct Seen
    {
        qsizetype count = 0;
        QStringView tag;
        QChar c;
    };
    std::array<Seen, KindCount> m_seen{};
};

// value as width decimal digits, zeros in front (value fits).
void writeDigits(char *at, qsizetype value, int width)
{
    for (int i = width - 1; i >= 0; --i, value /= 10)
        at[i] = char('0' + value % 10);
}

enum class Escaping { None, Xml, Json };

// Bytes written beyond the end of what is written (see encodeBytes).
constexpr qsizetype RoomSlack = 8;

// Bytes are written through a pointer into room made beforehand: room(out, most) lengthens out by
// most bytes and a little slack (their room kept from call to call) and returns where they
// start; endRoom(out, p) cuts out back to the bytes written before p.
char *room(QByteArray &out, qsizetype most)
{
    const qsizetype size = out.size();
    most += RoomSlack;
    if (out.capacity() - size < most)
        out.reserve(std::max(out.capacity() * 2, size + most));
    out.resize(size + most);
    return out.data() + size;
}

void endRoom(QByteArray &out, const char *p)
{
    out.resize(p - out.constData());
}

template <std::size_t N>
char *put(char *p, const char (&bytes)[N])
{
    std::memcpy(p, bytes, N - 1);
    return p + N - 1;
}

// Writes the unit at units[i] (and the low surrogate after it, which then moves i on), at
// 0x80 or above, in UTF-8. What UTF-8 cannot hold (a lone surrogate), and in XML U+FFFE and
// U+FFFF, becomes U+FFFD. At most four bytes.
template <Escaping escaping>
inline char *encodeWide(char *p, const char16_t *units, qsizetype &i, qsizetype n, Replacements &replacements)
{
    const char16_t c = units[i];
    if (c < 0x800) {
        *p++ = char(0xC0 | (c >> 6));
        *p++ = char(0x80 | (c & 0x3F));
    } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
        const char32_t u = QChar::surrogateToUcs4(c, units[++i]);
        *p++ = char(0xF0 | (u >> 18));
        *p++ = char(0x80 | ((u >> 12) & 0x3F));
        *p++ = char(0x80 | ((u >> 6) & 0x3F));
        *p++ = char(0x80 | (u & 0x3F));
    } else if (QChar::isSurrogate(c) || (escaping == Escaping::Xml && (c == 0xFFFE || c == 0xFFFF))) {
        replacements.replaced(c);
        p = put(p, "\xEF\xBF\xBD");
    } else {
        *p++ = char(0xE0 | (c >> 12));
        *p++ = char(0x80 | ((c >> 6) & 0x3F));
        *p++ = char(0x80 | (c & 0x3F));
    }
    return p;
}

// The ASCII characters written as they are: unescaped, every one; in XML and JSON all but the
// control characters below U+0020 and, in XML, the four that markup gives a meaning to, in JSON
// the quote and the backslash.
template <Escaping escaping>
constexpr auto PlainAscii = [] {
    std::array<bool, 128> plain{};
    for (int c = escaping == Escaping::None ? 0 : 0x20; c < 0x80; ++c)
        plain[c] = true;
    if (escaping == Escaping::Xml) {
        for (const char c : {'&', '<', '>', '"'})
            plain[c] = false;
    } else if (escaping == Escaping::Json) {
        plain['"'] = false;
        plain['\\'] = false;
    }
    return plain;
}();

// The most bytes encode writes for one unit of text ("&quot;", "\u001b").
constexpr qsizetype MostBytesPerUnit = 6;

// Writes text at p in UTF-8, escaped for XML or for a JSON string (without its quotes), and
// returns the end. In XML what XML cannot hold (control characters but tab, line feed and
// carriage return; U+FFFE and U+FFFF) becomes U+FFFD. At most MostBytesPerUnit a unit.
template <Escaping escaping>
char *encode(char *p, QStringView text, Replacements &replacements)
{
    static constexpr char Hex[] = "0123456789abcdef";
    const qsizetype n = text.size();
    const char16_t *units = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = units[i];
        if (c >= 0x80) {
            p = encodeWide<escaping>(p, units, i, n, replacements);
            continue;
        }
        if (PlainAscii<escaping>[c]) {
            *p++ = char(c);
            continue;
        }
        if constexpr (escaping == Escaping::Xml) {
            switch (c) {
            case u'&': p = put(p, "&amp;"); continue;
            case u'<': p = put(p, "&lt;"); continue;
            case u'>': p = put(p, "&gt;"); continue;
            case u'"': p = put(p, "&quot;"); continue;
            // A parser would read a carriage return as a line feed.
            case u'\r': p = put(p, "&#13;"); continue;
            case u'\t':
            case u'\n': break;
            default:
                if (c < 0x20) {
                    replacements.replaced(c);
                    p = put(p, "\xEF\xBF\xBD");
                    continue;
                }
            }
        } else if constexpr (escaping == Escaping::Json) {
            if (c == u'"' || c == u'\\') {
                *p++ = '\\';
            } else if (c < 0x20) {
                p = put(p, "\\u00");
                *p++ = Hex[c >> 4];
                *p++ = Hex[c & 15];
                continue;
            }
        }
        *p++ = char(c);
    }
    return p;
}

// The most bytes encodeMnemonic writes for one unit ("{dollar}", "{U+001B}").
constexpr qsizetype MostMnemonicBytesPerUnit = 8;

// Mnemonic text at p: "$" and braces as {dollar}, {lcub} and {rcub}, a backslash as {bsol} (it
// stands for a blank where blanks are shown), other control characters as {U+XXXX}. With
// blanksAsBackslash, blanks are written as "\" (leader, control fields, indicators).
char *encodeMnemonic(char *p, QStringView text, bool blanksAsBackslash, Replacements &replacements)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    const qsizetype n = text.size();
    const char16_t *units = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = units[i];
        if (c >= 0x80) {
            p = encodeWide<Escaping::None>(p, units, i, n, replacements);
            continue;
        }
        switch (c) {
        case u'$': p = put(p, "{dollar}"); continue;
        case u'{': p = put(p, "{lcub}"); continue;
        case u'}': p = put(p, "{rcub}"); continue;
        case u'\\': p = put(p, "{bsol}"); continue;
        case u' ': *p++ = blanksAsBackslash ? '\\' : ' '; continue;
        default: break;
        }
        if (c == SubfieldDelimiter) {
            *p++ = '$';
        } else if (c < 0x20 || c == 0x7F) {
            p = put(p, "{U+00");
            *p++ = Hex[c >> 4];
            *p++ = Hex[c & 15];
            *p++ = '}';
        } else {
            *p++ = char(c);
        }
    }
    return p;
}

// What each byte of a text held as bytes is written as in one format, made once from the
// character its table gives it by the encoder of the format: the bytes (at most eight), their
// count, and whether the character was replaced (by U+FFFD), which then is noted as the
// character itself.
struct ByteCodes
{
    // Bits of what a byte is: the count of its bytes, and two flags.
    enum : quint8 {
        Length = 0x0F,
        Replaced = 0x40,
        // Replaced, or the subfield delimiter: what a loop over bytes looks at apart.
        Apart = 0x80,
    };

    std::array<quint64, 256> bytes{};
    std::array<quint8, 256> info{};
    std::array<char16_t, 256> character{};

    // encode(p, text, replacements) writes one character and returns the end.
    template <typename Encode>
    ByteCodes(const FileText::ByteMap &map, Encode encode)
    {
        for (int b = 0; b < 256; ++b) {
            std::array<char, 16> written{};
            std::vector<ExportNote> notes;
            Replacements replacements(notes, 0);
            const char16_t c = map[size_t(b)];
            const char *end = encode(written.data(), QStringView(&c, 1), replacements);
            replacements.flush();
            Q_ASSERT(end - written.data() <= 8);
            std::memcpy(&bytes[size_t(b)], written.data(), 8);
            const bool replaced = !notes.empty();
            info[size_t(b)] = quint8(end - written.data()) | (replaced ? Replaced : 0) |
                              (replaced || b == SubfieldDelimiter ? Apart : 0);
            character[size_t(b)] = c;
        }
    }
};

// Writes text, whose units are bytes (each below 256), as codes gives them. Eight bytes are
// stored for each unit, whatever its length: the room after the end must hold seven more
// bytes than those written.
char *encodeBytes(char *p, QStringView text, const ByteCodes &codes, Replacements &replacements)
{
    const char16_t *units = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = size_t(units[i]);
        Q_ASSERT(b < 256);
        const quint8 info = codes.info[b];
        std::memcpy(p, &codes.bytes[b], 8);
        p += info & ByteCodes::Length;
        if ((info & ByteCodes::Replaced) != 0) [[unlikely]]
            replacements.replaced(codes.character[b]);
    }
    return p;
}

// Text written by the encoder of a format (escaping), or, when codes are given, its units
// written as bytes (see ByteCodes).
template <Escaping escaping>
char *encodeText(char *p, QStringView text, const ByteCodes *codes, Replacements &replacements)
{
    return codes ? encodeBytes(p, text, *codes, replacements) : encode<escaping>(p, text, replacements);
}

// The codes of mnemonic text, blanks written as they are (plain) and as "\" (blanksAsBackslash).
struct MnemonicCodes
{
    const ByteCodes *plain = nullptr;
    const ByteCodes *blanksAsBackslash = nullptr;
};

char *encodeMnemonicText(char *p, QStringView text, bool blanksAsBackslash, MnemonicCodes codes,
                         Replacements &replacements)
{
    if (const ByteCodes *own = blanksAsBackslash ? codes.blanksAsBackslash : codes.plain)
        return encodeBytes(p, text, *own, replacements);
    return encodeMnemonic(p, text, blanksAsBackslash, replacements);
}

char *putJsonString(char *p, QStringView text, const ByteCodes *codes, Replacements &replacements)
{
    *p++ = '"';
    p = encodeText<Escaping::Json>(p, text, codes, replacements);
    *p++ = '"';
    return p;
}

// A record as an export writes it: the fields of it with a tag of three characters, in record
// order, with field 100 $a marked as UTF-8 in place of its own data where the record has it.
struct ExportedRecord
{
    const Record *record = nullptr;
    std::vector<const RecordField *> fields;
    const RecordField *changedField = nullptr;
    const Subfield *changedSubfield = nullptr;
    QString changedFieldData;
    QString changedSubfieldData;

    QStringView data(const RecordField &field) const
    {
        return &field == changedField ? QStringView(changedFieldData) : field.data;
    }
    QStringView data(const Subfield &subfield) const
    {
        return &subfield == changedSubfield ? QStringView(changedSubfieldData) : subfield.data;
    }
    // A data field's data after its indicators (all of it when they are not complete).
    QStringView afterIndicators(const RecordField &field) const { return data(field).sliced(field.indicators.size()); }
    std::span<const Subfield> subfields(const RecordField &field) const { return record->subfields(field); }
    // The first two indicators, blanks where the field has none there: what MARCXML and JSON
    // have room for.
    std::array<QChar, 2> twoIndicators(const RecordField &field) const
    {
        std::array<QChar, 2> two = {u' ', u' '};
        for (qsizetype i = 0; i < 2 && i < field.indicators.size(); ++i)
            two[size_t(i)] = field.indicators[i];
        return two;
    }
};

} // namespace

QString ExportFormatName(ExportFormat format)
{
    for (const FormatName &entry : FormatNames) {
        if (entry.format == format)
            return QString::fromUtf16(entry.name);
    }
    return {};
}

std::optional<ExportFormat> ExportFormatNamed(QStringView name)
{
    for (const FormatName &entry : FormatNames) {
        if (name == QStringView(entry.name))
            return entry.format;
    }
    return std::nullopt;
}

struct RecordExportWriter::Private
{
    Private(ExportFormat f, const ReadOptions &reading) : format(f), reader(reading) {}

    // Makes the codes of the format for the bytes of map, unless they are made already.
    void makeCodes(const FileText::ByteMap &map);

    bool writeIso(qsizetype number, QStringView leader, QByteArray &out, std::vector<ExportNote> &notes);
    bool writeXml(qsizetype number, QStringView leader, QByteArray &out, std::vector<ExportNote> &notes);
    void writeMnemonic(qsizetype number, QStringView leader, QByteArray &out, std::vector<ExportNote> &notes);
    void writeJson(qsizetype number, QStringView leader, QByteArray &out, std::vector<ExportNote> &notes);
    void noteTextBeforeSubfields(qsizetype number, const RecordField &field, std::vector<ExportNote> &notes);

    ExportFormat format;
    RecordReader reader;
    Record record;
    // The record written now.
    ExportedRecord exported;
    bool firstRecord = true;
    // While a record read as bytes is written, the codes of its bytes in the format (for
    // mnemonic text, with blanks as "\" in codesOfBlanks), made for map; null otherwise.
    const ByteCodes *codes = nullptr;
    const ByteCodes *codesOfBlanks = nullptr;
    std::optional<ByteCodes> madeCodes;
    std::optional<ByteCodes> madeCodesOfBlanks;
    FileText::ByteMap map{};
};

RecordExportWriter::RecordExportWriter(ExportFormat format, const ReadOptions &reading)
    : d(std::make_unique<Private>(format, reading))
{
}

RecordExportWriter::~RecordExportWriter() = default;

QByteArray RecordExportWriter::begin() const
{
    switch (d->format) {
    case ExportFormat::MarcXml:
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<collection xmlns=\"http://www.loc.gov/MARC21/slim\">\n";
    case ExportFormat::MarcJson:
        return "[\n";
    default:
        return {};
    }
}

QByteArray RecordExportWriter::end() const
{
    switch (d->format) {
    case ExportFormat::MarcXml:
        return "</collection>\n";
    case ExportFormat::MarcJson:
        return d->firstRecord ? "]\n" : "\n]\n";
    default:
        return {};
    }
}

bool RecordHeadIsAscii(QStringView record)
{
    const int base = BaseAddress(RecordLeader(record));
    if (base <= 24 || base > record.size())
        return false;
    char16_t any = 0;
    for (const QChar c : record.first(base))
        any |= c.unicode();
    return any < 0x80;
}

bool ByteMapKeepsAsciiApart(const FileText::ByteMap &map)
{
    for (int b = 0; b < 256; ++b) {
        if (b < 0x80 ? map[size_t(b)] != b : map[size_t(b)] < 0x80)
            return false;
    }
    return true;
}

void RecordExportWriter::Private::makeCodes(const FileText::ByteMap &byteMap)
{
    if (madeCodes && byteMap == map)
        return;
    map = byteMap;
    switch (format) {
    case ExportFormat::Iso2709Utf8:
        madeCodes.emplace(map, [](char *p, QStringView c, Replacements &r) { return encode<Escaping::None>(p, c, r); });
        break;
    case ExportFormat::MarcXml:
        madeCodes.emplace(map, [](char *p, QStringView c, Replacements &r) { return encode<Escaping::Xml>(p, c, r); });
        break;
    case ExportFormat::MarcJson:
        madeCodes.emplace(map, [](char *p, QStringView c, Replacements &r) { return encode<Escaping::Json>(p, c, r); });
        break;
    case ExportFormat::Mnemonic:
        madeCodes.emplace(map, [](char *p, QStringView c, Replacements &r) { return encodeMnemonic(p, c, false, r); });
        madeCodesOfBlanks.emplace(map, [](char *p, QStringView c, Replacements &r) { return encodeMnemonic(p, c, true, r); });
        break;
    }
}

bool RecordExportWriter::write(qsizetype number, QStringView record, QByteArray &out, std::vector<ExportNote> &notes)
{
    return write(number, record, nullptr, out, notes);
}

bool RecordExportWriter::write(qsizetype number, QStringView record, const FileText::ByteMap *map, QByteArray &out,
                               std::vector<ExportNote> &notes)
{
    Q_ASSERT(!map || RecordHeadIsAscii(record));
    if (map) {
        d->makeCodes(*map);
        d->codes = &*d->madeCodes;
        d->codesOfBlanks = d->madeCodesOfBlanks ? &*d->madeCodesOfBlanks : nullptr;
    } else {
        d->codes = nullptr;
        d->codesOfBlanks = nullptr;
    }
    const size_t notesAtStart = notes.size();
    if (!d->reader.read(record, d->record)) {
        notes.push_back({number, true, QStringLiteral("справочник и данные записи не совпадают")});
        return false;
    }
    const QStringView leader = d->record.leader();
    if (leader.size() < 24) {
        notes.push_back({number, true, QStringLiteral("у записи нет маркера из 24 знаков")});
        return false;
    }
    ExportedRecord &exported = d->exported;
    exported.record = &d->record;
    exported.fields.clear();
    exported.changedField = nullptr;
    exported.changedSubfield = nullptr;
    for (const RecordField &field : d->record.fields()) {
        if (field.tag.size() != 3) {
            notes.push_back({number, false, fieldNote(field.tag, QStringLiteral("метка не из трёх знаков, поле не записано"))});
            continue;
        }
        exported.fields.push_back(&field);
    }
    // ISO 2709 and mnemonic text write a record's fields as it holds them, so their leader keeps
    // its own indicator count and subfield identifier length: under any other count a reader
    // would take data for indicators. Where a position is no digit the record was read with
    // the format's two, which the leader then says. MARCXML and JSON have room for two
    // indicators and codes of one character, and say so. The record is written in UTF-8 and
    // says that too: MARC 21 in leader position 9, RUSMARC and UNIMARC in the character sets
    // of 100 $a ("50": UTF-8, then no second set), positions 26 to 29 of bibliographic records,
    // 13 to 16 of authority records.
    const int indicatorCount = d->record.indicatorCount();
    const bool ownCounts = d->format == ExportFormat::Iso2709Utf8 || d->format == ExportFormat::Mnemonic;
    QString marked = leader.toString();
    marked[10] = ownCounts ? countDigit(indicatorCount) : QChar(u'2');
    marked[11] = ownCounts ? countDigit(d->record.subfieldCodeLength()) : QChar(u'2');
    marked.replace(20, 4, QStringLiteral("4500"));
    if (!ownCounts && indicatorCount != 2)
        notes.push_back({number, false, QStringLiteral("индикаторов в записи %1, а пишутся два: недостающие записаны пробелами, лишние не записаны")
                                           .arg(indicatorCount)});
    const RecordFormat format = DetectRecordFormat(record);
    if (format == RecordFormat::Marc21Bibliographic || format == RecordFormat::Marc21Authority) {
        marked[9] = u'a';
    } else if (format == RecordFormat::Unknown) {
        notes.push_back({number, false, QStringLiteral("формат записи не определён: набор знаков UTF-8 в ней не отмечен")});
    } else {
        const qsizetype position = format == RecordFormat::UnimarcBibliographic ? 26 : 13;
        for (const RecordField *field : exported.fields) {
            if (field->tag != u"100")
                continue;
            const auto subfields = d->record.subfields(*field);
            const auto a = std::find_if(subfields.begin(), subfields.end(), [](const Subfield &s) { return s.codeChar() == u'a'; });
            if (a == subfields.end() || a->data.size() < position + 4)
                continue;
            exported.changedField = field;
            exported.changedSubfield = &*a;
            exported.changedSubfieldData = a->data.toString();
            exported.changedSubfieldData.replace(position, 4, QStringLiteral("50  "));
            exported.changedFieldData = field->data.toString();
            exported.changedFieldData.replace(a->data.data() - field->data.data() + position, 4, QStringLiteral("50  "));
            break;
        }
    }
    bool written = true;
    switch (d->format) {
    case ExportFormat::Iso2709Utf8:
        written = d->writeIso(number, marked, out, notes);
        break;
    case ExportFormat::MarcXml:
        written = d->writeXml(number, marked, out, notes);
        break;
    case ExportFormat::Mnemonic:
        d->writeMnemonic(number, marked, out, notes);
        break;
    case ExportFormat::MarcJson:
        d->writeJson(number, marked, out, notes);
        break;
    }
    if (!written) {
        // A record left out has no other note than why.
        ExportNote why = std::move(notes.back());
        notes.resize(notesAtStart);
        notes.push_back(std::move(why));
    }
    return written;
}

bool RecordExportWriter::Private::writeIso(qsizetype number, QStringView leader, QByteArray &out,
                                           std::vector<ExportNote> &notes)
{
    const auto skip = [&](const QString &why) {
        notes.push_back({number, true, why});
        return false;
    };
    for (const QChar c : leader) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return skip(QStringLiteral("в маркере записи есть знак вне ASCII"));
    }
    // The record is written in place: the leader, then the directory (a known size: twelve
    // bytes a field and its terminator), then the data, with the leader's lengths filled in at
    // the end. A record left out is cut off again.
    const std::vector<const RecordField *> &fields = exported.fields;
    const qsizetype directorySize = 12 * qsizetype(fields.size()) + 1;
    qsizetype most = 24 + directorySize + 1;
    for (const RecordField *field : fields)
        most += exported.data(*field).size() * MostBytesPerUnit + 1;
    char *const record = room(out, most);
    char *directory = record + 24;
    char *const data = directory + directorySize;
    char *p = data;
    const auto leaveOut = [&](const QString &why) {
        endRoom(out, record);
        return skip(why);
    };
    Replacements replacements(notes, number);
    for (const RecordField *each : fields) {
        const RecordField &field = *each;
        for (const QChar c : field.tag) {
            if (c.unicode() < 0x20 || c.unicode() > 0x7E)
                return leaveOut(fieldNote(field.tag, QStringLiteral("в метке есть знак вне ASCII")));
        }
        replacements.field(field.tag);
        const qsizetype start = p - data;
        p = encodeText<Escaping::None>(p, exported.data(field), codes, replacements);
        *p++ = char(FieldTerminator);
        const qsizetype length = p - data - start;
        if (length > 9999)
            return leaveOut(fieldNote(field.tag, QStringLiteral("поле длиннее 9999 байт")));
        if (start > 99999)
            return leaveOut(QStringLiteral("данные записи длиннее 99 999 байт"));
        // Tags are three characters (see write).
        for (int k = 0; k < 3; ++k)
            directory[k] = char(field.tag[k].unicode());
        writeDigits(directory + 3, length, 4);
        writeDigits(directory + 7, start, 5);
        directory += 12;
    }
    replacements.flush();
    *directory = char(FieldTerminator);
    const qsizetype base = 24 + directorySize;
    const qsizetype total = base + (p - data) + 1;
    if (total > 99999)
        return leaveOut(QStringLiteral("запись длиннее 99 999 байт"));
    for (int k = 0; k < 24; ++k)
        record[k] = char(leader[k].unicode());
    writeDigits(record, total, 5);
    writeDigits(record + 12, base, 5);
    *p++ = char(RecordTerminator);
    endRoom(out, p);
    return true;
}

void RecordExportWriter::Private::noteTextBeforeSubfields(qsizetype number, const RecordField &field,
                                                          std::vector<ExportNote> &notes)
{
    if (!field.beforeSubfields.isEmpty())
        notes.push_back({number, false, fieldNote(field.tag, QStringLiteral("текст перед первым подполем не записан"))});
}

namespace {

// The most bytes a record's fields take in a format: per field, its tag and data at most
// perUnit bytes a unit, fieldRoom around them and subfieldRoom around each subfield. A subfield
// takes two units of the data at least (its delimiter and its code), so the room is counted per
// two units rather than by finding the subfields; room is not memory used.
qsizetype mostBytes(QStringView leader, const ExportedRecord &exported, qsizetype perUnit, qsizetype fieldRoom,
                    qsizetype subfieldRoom)
{
    qsizetype most = 64 + leader.size() * perUnit;
    for (const RecordField *field : exported.fields) {
        const qsizetype size = exported.data(*field).size();
        most += fieldRoom + (field->tag.size() + size) * perUnit + (size / 2 + 1) * subfieldRoom;
    }
    return most;
}

// One record in mnemonic text: the leader line, a line a field and a blank line.
void writeMnemonicRecord(qsizetype number, QStringView leader, const ExportedRecord &exported, MnemonicCodes codes,
                         QByteArray &out, std::vector<ExportNote> &notes)
{
    Replacements replacements(notes, number);
    char *p = room(out, mostBytes(leader, exported, MostMnemonicBytesPerUnit, 16, 0));
    p = put(p, "=LDR  ");
    p = encodeMnemonicText(p, leader, true, codes, replacements);
    *p++ = '\n';
    // Indicators the data has no room for are blanks (the record's count of them), before
    // the data whole.
    const QStringView blanks = QStringView(u"         ").first(exported.record->indicatorCount());
    for (const RecordField *each : exported.fields) {
        const RecordField &field = *each;
        replacements.field(field.tag);
        *p++ = '=';
        p = encodeMnemonicText(p, field.tag, false, codes, replacements);
        p = put(p, "  ");
        if (field.control) {
            p = encodeMnemonicText(p, exported.data(field), true, codes, replacements);
        } else {
            p = encodeMnemonicText(p, field.indicatorsComplete ? field.indicators : blanks, true, codes, replacements);
            // Everything after the indicators, the text before the first subfield included.
            p = encodeMnemonicText(p, exported.afterIndicators(field), false, codes, replacements);
        }
        *p++ = '\n';
    }
    replacements.flush();
    *p++ = '\n';
    endRoom(out, p);
}

} // namespace

// One line a field, without indentation: what a reader needs, in fewer bytes. What the schema
// does not allow is written in its standard form (see MarcXmlDepartures); a record whose leader
// gives no type of record cannot be, and is left out.
bool RecordExportWriter::Private::writeXml(qsizetype number, QStringView leader, QByteArray &out,
                                           std::vector<ExportNote> &notes)
{
    const auto character = [this](QChar unit) { return codes ? QChar(codes->character[unit.unicode()]) : unit; };
    QString standardLeader = leader.toString();
    QString changedPositions;
    for (qsizetype i = 0; i < standardLeader.size(); ++i) {
        if (LeaderAllows(i, standardLeader[i]))
            continue;
        if (!LeaderAllows(i, u' ')) {
            notes.push_back({number, true, QStringLiteral("тип записи (позиция 6 маркера) «%1» не допускается в MARCXML")
                                               .arg(character(standardLeader[i]))});
            return false;
        }
        standardLeader[i] = u' ';
        changedPositions += (changedPositions.isEmpty() ? QString() : QStringLiteral(", ")) + QString::number(i);
    }
    if (!changedPositions.isEmpty())
        notes.push_back({number, false, QStringLiteral("знаки маркера, которых нет в MARCXML, записаны пробелами: позиции %1").arg(changedPositions)});

    MarcXmlDepartures departures;
    Replacements replacements(notes, number);
    char *p = room(out, mostBytes(standardLeader, exported, MostBytesPerUnit, 96, 48));
    p = put(p, "<record>\n<leader>");
    p = encodeText<Escaping::Xml>(p, standardLeader, codes, replacements);
    p = put(p, "</leader>\n");
    // The schema puts control fields before data fields.
    bool afterData = false;
    for (const RecordField *field : exported.fields) {
        if (!field->control) {
            afterData = true;
            continue;
        }
        if (afterData)
            departures.add(MarcXmlDepartures::ControlFieldAfterData, field->tag);
        if (!isMarcXmlTag(field->tag, true)) {
            departures.add(MarcXmlDepartures::Tag, field->tag);
            continue;
        }
        replacements.field(field->tag);
        p = put(p, "<controlfield tag=\"");
        p = encodeText<Escaping::Xml>(p, field->tag, codes, replacements);
        p = put(p, "\">");
        p = encodeText<Escaping::Xml>(p, exported.data(*field), codes, replacements);
        p = put(p, "</controlfield>\n");
    }
    for (const RecordField *each : exported.fields) {
        const RecordField &field = *each;
        if (field.control)
            continue;
        if (!isMarcXmlTag(field.tag, false)) {
            departures.add(MarcXmlDepartures::Tag, field.tag);
            continue;
        }
        const std::span<const Subfield> subfields = exported.subfields(field);
        if (!hasMarcXmlSubfield(subfields)) {
            departures.add(MarcXmlDepartures::FieldWithoutSubfield, field.tag);
            continue;
        }
        replacements.field(field.tag);
        noteTextBeforeSubfields(number, field, notes);
        std::array<QChar, 2> indicators = exported.twoIndicators(field);
        for (QChar &indicator : indicators) {
            if (!isMarcXmlIndicator(indicator)) {
                departures.add(MarcXmlDepartures::Indicator, field.tag, character(indicator));
                indicator = u' ';
            }
        }
        p = put(p, "<datafield tag=\"");
        p = encodeText<Escaping::Xml>(p, field.tag, codes, replacements);
        p = put(p, "\" ind1=\"");
        p = encodeText<Escaping::Xml>(p, QStringView(&indicators[0], 1), codes, replacements);
        p = put(p, "\" ind2=\"");
        p = encodeText<Escaping::Xml>(p, QStringView(&indicators[1], 1), codes, replacements);
        p = put(p, "\">");
        for (const Subfield &subfield : subfields) {
            if (isNoSubfield(subfield))
                continue;
            if (!isMarcXmlCode(subfield)) {
                departures.add(MarcXmlDepartures::SubfieldCode, field.tag, subfield.code.isEmpty() ? QChar() : character(subfield.code.front()));
                continue;
            }
            p = put(p, "<subfield code=\"");
            p = encodeText<Escaping::Xml>(p, subfield.code, codes, replacements);
            p = put(p, "\">");
            p = encodeText<Escaping::Xml>(p, exported.data(subfield), codes, replacements);
            p = put(p, "</subfield>");
        }
        p = put(p, "</datafield>\n");
    }
    replacements.flush();
    departures.note(number, notes);
    p = put(p, "</record>\n");
    endRoom(out, p);
    return true;
}

void RecordExportWriter::Private::writeMnemonic(qsizetype number, QStringView leader, QByteArray &out,
                                                std::vector<ExportNote> &notes)
{
    writeMnemonicRecord(number, leader, exported, {codes, codesOfBlanks}, out, notes);
}

void RecordExportWriter::Private::writeJson(qsizetype number, QStringView leader, QByteArray &out,
                                            std::vector<ExportNote> &notes)
{
    Replacements replacements(notes, number);
    char *p = room(out, mostBytes(leader, exported, MostBytesPerUnit, 64, 32));
    if (!firstRecord)
        p = put(p, ",\n");
    firstRecord = false;
    p = put(p, "{\"leader\":");
    p = putJsonString(p, leader, codes, replacements);
    p = put(p, ",\"fields\":[");
    bool firstField = true;
    for (const RecordField *each : exported.fields) {
        const RecordField &field = *each;
        replacements.field(field.tag);
        if (!firstField)
            *p++ = ',';
        firstField = false;
        *p++ = '{';
        p = putJsonString(p, field.tag, codes, replacements);
        *p++ = ':';
        if (field.control) {
            p = putJsonString(p, exported.data(field), codes, replacements);
            *p++ = '}';
            continue;
        }
        noteTextBeforeSubfields(number, field, notes);
        const std::array<QChar, 2> indicators = exported.twoIndicators(field);
        p = put(p, "{\"ind1\":");
        p = putJsonString(p, QStringView(&indicators[0], 1), codes, replacements);
        p = put(p, ",\"ind2\":");
        p = putJsonString(p, QStringView(&indicators[1], 1), codes, replacements);
        p = put(p, ",\"subfields\":[");
        bool firstSubfield = true;
        for (const Subfield &subfield : exported.subfields(field)) {
            if (isNoSubfield(subfield))
                continue;
            if (!firstSubfield)
                *p++ = ',';
            firstSubfield = false;
            *p++ = '{';
            p = putJsonString(p, subfield.code, codes, replacements);
            *p++ = ':';
            p = putJsonString(p, exported.data(subfield), codes, replacements);
            *p++ = '}';
        }
        p = put(p, "]}}");
    }
    replacements.flush();
    p = put(p, "]}");
    endRoom(out, p);
}

namespace {

// The size and alignment of the blocks a file is written directly (O_DIRECT) in, a multiple of
// the page size; 0 when its file system does not say that it takes direct writes (tmpfs, for
// one, takes them but copies them into its cache all the same).
qsizetype DirectBlock(int fd)
{
#if defined(STATX_DIOALIGN) && defined(O_DIRECT)
    struct statx status{};
    if (statx(fd, "", AT_EMPTY_PATH, STATX_DIOALIGN, &status) != 0 || !(status.stx_mask & STATX_DIOALIGN) ||
        status.stx_dio_mem_align == 0 || status.stx_dio_offset_align == 0)
        return 0;
    const qsizetype block = std::max<qsizetype>({4096, status.stx_dio_mem_align, status.stx_dio_offset_align});
    // Alignments are powers of two: the largest is a multiple of the others.
    return block <= (1 << 20) ? block : 0;
#else
    Q_UNUSED(fd);
    return 0;
#endif
}

// Writes the bytes of an export to a file on threads of their own, so that the next records
// are made while the last ones go to the file. The file is written directly (O_DIRECT) where
// its file system takes direct writes: the bytes go from a block-aligned buffer of each thread
// to the disk, not first into the system's cache, which for a file of gigabytes costs more
// than making it, and leaves the cache full of it. There the bytes are written in whole
// blocks; the last few, fewer than a block, are written through the cache at the end. Each
// write says where it goes in the file, so that the threads need no order, and the disk gets
// several at once: the file's room is taken ahead of the writes (and its length cut to what
// was written at the end), as a write that lengthens a file waits for the one before. At most
// MostWaiting buffers wait, and the buffers go round, their memory kept.
class BackgroundWriter
{
public:
    explicit BackgroundWriter(int fd) : m_fd(fd), m_block(DirectBlock(fd))
    {
#ifdef O_DIRECT
        const int flags = m_block > 0 ? fcntl(fd, F_GETFL) : -1;
        m_direct = flags >= 0 && fcntl(fd, F_SETFL, flags | O_DIRECT) == 0;
#endif
        for (int i = 0; i < Threads; ++i)
            m_threads.emplace_back([this] { run(); });
    }
    ~BackgroundWriter() { stop(false); }
    BackgroundWriter(const BackgroundWriter &) = delete;
    BackgroundWriter &operator=(const BackgroundWriter &) = delete;

    // Queues the bytes of buffer to be written after those handed before, and gives buffer an
    // empty one in their place; when the file is written directly, only whole blocks go, and
    // buffer is given the bytes after them. False (with errno set as the failing write left
    // it) when a write has failed.
    bool hand(QByteArray &buffer)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_waiting.size() < MostWaiting || m_failed; });
        if (m_failed) {
            errno = m_errno;
            return false;
        }
        const qsizetype length = m_direct ? buffer.size() / m_block * m_block : buffer.size();
        if (length == 0)
            return true;
        if (m_direct)
            takeRoom(m_end + length);
        QByteArray next;
        if (!m_empty.empty()) {
            next = std::move(m_empty.back());
            m_empty.pop_back();
        } else {
            next.reserve(buffer.capacity());
        }
        next.resize(0);
        next.append(buffer.constData() + length, buffer.size() - length);
        m_waiting.push_back({std::move(buffer), length, m_end});
        m_end += length;
        buffer = std::move(next);
        m_changed.notify_all();
        return true;
    }

    // Waits until what was handed is written, writes rest after it through the system's cache,
    // and ends the threads. False (with errno set) when a write has failed.
    bool finish(const QByteArray &rest)
    {
        if (!stop(true))
            return false;
        if (!rest.isEmpty()) {
            endDirect();
            if (!writeAll(rest.constData(), rest.size(), m_end))
                return false;
            m_end += rest.size();
        }
        errno = 0;
        return m_room <= m_end || ftruncate(m_fd, off_t(m_end)) == 0;
    }

private:
    struct Job
    {
        QByteArray buffer;
        qsizetype length = 0;
        qint64 offset = 0;
    };

    // Ends the threads once what waits is written (write) or dropped. False (with errno set)
    // when a write has failed.
    bool stop(bool write)
    {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
            m_dropping = !write;
            m_changed.notify_all();
        }
        for (std::thread &thread : m_threads) {
            if (thread.joinable())
                thread.join();
        }
        errno = m_errno;
        return !m_failed;
    }

    void run()
    {
#ifdef __linux__
        pthread_setname_np(pthread_self(), "export-write");
#endif
        // Where a direct write takes its bytes from: aligned to a block, as long as the longest
        // buffer written.
        std::unique_ptr<char, decltype(&std::free)> aligned(nullptr, &std::free);
        qsizetype alignedSize = 0;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return !m_waiting.empty() || m_closing; });
            if (m_dropping || m_failed || m_waiting.empty())
                return;
            Job job = std::move(m_waiting.front());
            m_waiting.pop_front();
            m_changed.notify_all();
            const bool direct = m_direct;
            lock.unlock();
            const char *bytes = job.buffer.constData();
            if (direct) {
                if (alignedSize < job.length) {
                    alignedSize = (job.length + m_block - 1) / m_block * m_block;
                    aligned.reset(static_cast<char *>(std::aligned_alloc(size_t(m_block), size_t(alignedSize))));
                }
                if (aligned) {
                    std::memcpy(aligned.get(), bytes, size_t(job.length));
                    bytes = aligned.get();
                } else {
                    alignedSize = 0;
                    endDirect();
                }
            }
            const bool written = writeAll(bytes, job.length, job.offset);
            const int error = errno;
            job.buffer.resize(0);
            lock.lock();
            if (!written && !m_failed) {
                m_failed = true;
                m_errno = error;
            }
            m_empty.push_back(std::move(job.buffer));
            m_changed.notify_all();
        }
    }

    // Writes length bytes at offset in the file. A write the file refuses as it stands (EINVAL:
    // the file system wants other blocks for direct writes, or takes them only in part) is
    // written again through the system's cache, as is every write after it.
    bool writeAll(const char *bytes, qsizetype length, qint64 offset)
    {
        bool again = false;
        while (length > 0) {
            errno = 0;
            const ssize_t n = pwrite(m_fd, bytes, size_t(length), off_t(offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EINVAL && !again) {
                again = true;
                endDirect();
                continue;
            }
            if (n <= 0)
                return false;
            bytes += n;
            length -= n;
            offset += n;
        }
        return true;
    }

    // Makes the file at least end bytes long, in room taken well ahead, where the file system
    // takes room ahead; a file system that does not is written all the same.
    void takeRoom(qint64 end)
    {
        if (end <= m_room || !m_takesRoom)
            return;
        const qint64 room = std::max(end, m_room + RoomAhead);
#ifdef Q_OS_LINUX
        m_takesRoom = fallocate(m_fd, 0, off_t(m_room), off_t(room - m_room)) == 0;
#else
        m_takesRoom = false;
#endif
        if (m_takesRoom)
            m_room = room;
    }

    // Turns direct writing off, unless it is off already; true when it was on.
    bool endDirect()
    {
        std::lock_guard lock(m_directMutex);
#ifdef O_DIRECT
        const int flags = fcntl(m_fd, F_GETFL);
        if (flags < 0 || !(flags & O_DIRECT))
            return false;
        if (fcntl(m_fd, F_SETFL, flags & ~O_DIRECT) != 0)
            return false;
        std::lock_guard state(m_mutex);
        m_direct = false;
        return true;
#else
        return false;
#endif
    }

    static constexpr std::size_t MostWaiting = 2;
    static constexpr int Threads = 4;
    static constexpr qint64 RoomAhead = qint64(256) << 20;

    const int m_fd;
    // What a direct write takes a multiple of, in size and in alignment (see DirectBlock).
    const qsizetype m_block;
    std::mutex m_mutex;
    std::mutex m_directMutex;
    std::condition_variable m_changed;
    std::deque<Job> m_waiting;
    std::vector<QByteArray> m_empty;
    // Where the bytes handed next go in the file.
    qint64 m_end = 0;
    // How long the room taken ahead made the file, and whether its file system takes room.
    qint64 m_room = 0;
    bool m_takesRoom = true;
    bool m_direct = false;
    bool m_closing = false;
    bool m_dropping = false;
    bool m_failed = false;
    int m_errno = 0;
    // Last, so that they start when the rest is ready.
    std::vector<std::thread> m_threads;
};

// The bytes gathered before they are handed to the writer: what one write takes to the disk.
constexpr qsizetype WriteSize = 4 << 20;

// Joins each note from index added on to the same note about the record before, among the few
// notes before added, so that a run of records with the same note (a file of a million one-byte
// records, or of records that do not say their character set) is one note.
void joinNoteRuns(std::vector<ExportNote> &notes, size_t added)
{
    constexpr size_t LookBack = 8;
    size_t kept = added;
    for (size_t i = added; i < notes.size(); ++i) {
        ExportNote &note = notes[i];
        bool joined = false;
        for (size_t j = added; j > 0 && j + LookBack > added && !joined; --j) {
            ExportNote &run = notes[j - 1];
            if (run.record + run.records == note.record && run.skipped == note.skipped && run.text == note.text) {
                run.records += note.records;
                joined = true;
            }
        }
        if (!joined)
            notes[kept++] = std::move(note);
    }
    notes.resize(kept);
}

} // namespace

ExportOutcome ExportRecords(const FileText &text, ExportFormat format, const QString &path, const QString &inputPath,
                            const ExportSelection &selection, ProgressSink &progress, const StopSignal &stop)
{
    SpanList spans;
    SplitRecords(text, spans);
    return ExportRecords(text, spans, format, path, inputPath, selection, progress, stop);
}

ExportOutcome ExportRecords(const FileText &text, const SpanList &spans, ExportFormat format, const QString &path,
                            const QString &inputPath, const ExportSelection &selection, ProgressSink &progress,
                            const StopSignal &stop)
{
    // The source reached through another link or a bind mount is the source too.
    if (IsSameFile(path, inputPath))
        throw Error(UserTexts::ExportOntoItsSource.with({path}));
    RequireWritableAsRegularFile(path);
    progress.setStage(QString::fromUtf16(StageExport));
    progress.setGauge(0);

    // Why a write failed: the system's error when it left one, else a write error.
    const auto cannotWrite = [&path] {
        return Error(UserTexts::CannotWriteFile.with({path}),
                     errno != 0 ? SystemErrorReason(errno) : UserTexts::WriteFailed.with());
    };
    QSaveFile file(path);
    errno = 0;
    // Unbuffered: the buffers handed over are large, and go to the system as they are.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw cannotWrite();

    // A text held as bytes is written from its bytes, through codes made once for each byte.
    const FileText::ByteMap *map = text.byteMap();
    if (map && !ByteMapKeepsAsciiApart(*map))
        map = nullptr;
    RecordExportWriter writer(format, selection.reading);
    ExportOutcome outcome;
    {
        BackgroundWriter background(file.handle());
        QByteArray out = writer.begin();
        // Room for what is gathered before it is handed on and for a record after that.
        out.reserve(2 * WriteSize);
        QString scratch;
        const qsizetype n = spans.count();
        SpanList::Reader reader(spans, 0);
        for (qsizetype i = 0; i < n; ++i) {
            Span span = reader.next();
            // What stands between records is no part of one where the open read everything.
            while (selection.reading.tolerant && span.p < span.q && IsBetweenRecords(text.at(span.p)))
                ++span.p;
            // Empty spans are no records: an open skips them too.
            if (span.p >= span.q || (selection.recordStart && *selection.recordStart != span.p))
                continue;
            const qsizetype first = qsizetype(span.p) + 1;
            const qsizetype last = qsizetype(span.q) + 1;
            QStringView record = map ? text.structureRange(first, last, scratch) : text.range(first, last, scratch);
            // A leader or directory beyond ASCII (rare) is read from the decoded text, as the
            // characters it stands for.
            const bool asBytes = map && RecordHeadIsAscii(record);
            if (map && !asBytes)
                record = text.range(first, last, scratch);
            const size_t noted = outcome.notes.size();
            if (writer.write(i + 1, record, asBytes ? map : nullptr, out, outcome.notes))
                ++outcome.written;
            else
                ++outcome.skipped;
            if (outcome.notes.size() > noted)
                joinNoteRuns(outcome.notes, noted);
            if (out.size() >= WriteSize && !background.hand(out))
                throw cannotWrite();
            progress.setGauge(GaugeValue(i, n));
            stop.checkpoint();
        }
        out += writer.end();
        if (!background.hand(out) || !background.finish(out))
            throw cannotWrite();
    }
    errno = 0;
    if (!file.commit())
        throw cannotWrite();
    progress.setGauge(100);
    return outcome;
}

QString MnemonicRecordText(QStringView record)
{
    RecordReader reader;
    Record read;
    if (!reader.read(record, read))
        return {};
    ExportedRecord exported;
    exported.record = &read;
    for (const RecordField &field : read.fields())
        exported.fields.push_back(&field);
    QByteArray out;
    std::vector<ExportNote> notes;
    writeMnemonicRecord(1, read.leader(), exported, {}, out, notes);
    // Without the blank line that separates records in a file.
    out.chop(1);
    return QString::fromUtf8(out);
}

} // namespace Corvella
