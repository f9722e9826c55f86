#include "recordexport.h"

#include "core/error.h"
#include "core/fieldtable.h"
#include "core/record.h"
#include "core/recordformat.h"
#include "core/recorddecoder.h"
#include "core/spans.h"
#include "core/text.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#include <algorithm>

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

struct Field
{
    QStringView tag;
    QStringView data;
};

// Fields 001 to 009 hold data without indicators and subfields, unless a subfield delimiter
// shows that a file uses them as data fields.
bool isControlField(const Field &field)
{
    return field.tag.startsWith(u"00") && !field.data.contains(QChar(SubfieldDelimiter));
}

// A data field's parts: two indicators (blanks when the data does not start with them), any text
// between them and the first subfield, and the subfields, each its code and then its data.
struct DataField
{
    QChar ind1 = u' ';
    QChar ind2 = u' ';
    // The data after the indicators.
    QStringView rest;
    QStringView beforeSubfields;
    // From the first subfield delimiter on.
    QStringView subfields;
};

DataField splitDataField(QStringView data)
{
    DataField field;
    if (data.size() >= 2 && data[0] != SubfieldDelimiter && data[1] != SubfieldDelimiter) {
        field.ind1 = data[0];
        field.ind2 = data[1];
        data = data.sliced(2);
    }
    field.rest = data;
    const qsizetype first = data.indexOf(QChar(SubfieldDelimiter));
    field.beforeSubfields = first < 0 ? data : data.first(first);
    if (first >= 0)
        field.subfields = data.sliced(first);
    return field;
}

// Calls visit(subfield) for each non-empty element between subfield delimiters of subfields:
// its code, then its data.
template <typename Visit>
void forEachSubfield(QStringView subfields, Visit visit)
{
    qsizetype i = 0;
    const qsizetype size = subfields.size();
    while (i < size) {
        while (i < size && subfields[i] == SubfieldDelimiter)
            ++i;
        const qsizetype start = i;
        while (i < size && subfields[i] != SubfieldDelimiter)
            ++i;
        if (i > start)
            visit(subfields.sliced(start, i - start));
    }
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

// value as width decimal digits, zeros in front (value fits).
void writeDigits(char *at, qsizetype value, int width)
{
    for (int i = width - 1; i >= 0; --i, value /= 10)
        at[i] = char('0' + value % 10);
}

void appendDigits(QByteArray &out, qsizetype value, int width)
{
    const qsizetype size = out.size();
    out.resize(size + width);
    writeDigits(out.data() + size, value, width);
}

enum class Escaping { None, Xml, Json };

// Appends text to out in UTF-8, escaped for XML or for a JSON string (without its quotes).
// What UTF-8 cannot hold (a lone surrogate), and in XML what XML cannot hold (control
// characters but tab, line feed and carriage return; U+FFFE and U+FFFF), becomes U+FFFD.
void appendEncoded(QByteArray &out, QStringView text, Escaping escaping, Replacements &replacements)
{
    // At most six bytes a unit ("&quot;", "\u001b"); written in place, then cut to size.
    const qsizetype size = out.size();
    const qsizetype most = text.size() * 6;
    if (out.capacity() - size < most)
        out.reserve(std::max(out.capacity() * 2, size + most));
    out.resize(size + most);
    char *p = out.data() + size;
    const auto put = [&p](const char *bytes) {
        while (*bytes)
            *p++ = *bytes++;
    };
    const auto replace = [&](char16_t c) {
        replacements.replaced(c);
        put("\xEF\xBF\xBD");
    };
    static constexpr char Hex[] = "0123456789abcdef";
    const qsizetype n = text.size();
    const char16_t *units = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = units[i];
        if (c < 0x80) {
            if (escaping == Escaping::Xml) {
                switch (c) {
                case u'&': put("&amp;"); continue;
                case u'<': put("&lt;"); continue;
                case u'>': put("&gt;"); continue;
                case u'"': put("&quot;"); continue;
                // A parser would read a carriage return as a line feed.
                case u'\r': put("&#13;"); continue;
                case u'\t':
                case u'\n': break;
                default:
                    if (c < 0x20) {
                        replace(c);
                        continue;
                    }
                }
            } else if (escaping == Escaping::Json) {
                if (c == u'"' || c == u'\\') {
                    *p++ = '\\';
                } else if (c < 0x20) {
                    put("\\u00");
                    *p++ = Hex[c >> 4];
                    *p++ = Hex[c & 15];
                    continue;
                }
            }
            *p++ = char(c);
        } else if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
            const char32_t u = QChar::surrogateToUcs4(c, units[++i]);
            *p++ = char(0xF0 | (u >> 18));
            *p++ = char(0x80 | ((u >> 12) & 0x3F));
            *p++ = char(0x80 | ((u >> 6) & 0x3F));
            *p++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isSurrogate(c) || (escaping == Escaping::Xml && (c == 0xFFFE || c == 0xFFFF))) {
            replace(c);
        } else {
            *p++ = char(0xE0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        }
    }
    out.resize(p - out.constData());
}

void appendPlain(QByteArray &out, QStringView text, Replacements &replacements)
{
    appendEncoded(out, text, Escaping::None, replacements);
}

void appendXml(QByteArray &out, QStringView text, Replacements &replacements)
{
    appendEncoded(out, text, Escaping::Xml, replacements);
}

void appendJsonString(QByteArray &out, QStringView text, Replacements &replacements)
{
    out += '"';
    appendEncoded(out, text, Escaping::Json, replacements);
    out += '"';
}

// Mnemonic text: "$" and braces as {dollar}, {lcub} and {rcub}, a backslash as {bsol} (it
// stands for a blank where blanks are shown), other control characters as {U+XXXX}. With
// blanksAsBackslash, blanks are written as "\" (leader, control fields, indicators).
void appendMnemonic(QByteArray &out, QStringView text, bool blanksAsBackslash, Replacements &replacements)
{
    QString escaped;
    escaped.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'$': escaped += u"{dollar}"; continue;
        case u'{': escaped += u"{lcub}"; continue;
        case u'}': escaped += u"{rcub}"; continue;
        case u'\\': escaped += u"{bsol}"; continue;
        case u' ': escaped += blanksAsBackslash ? u'\\' : u' '; continue;
        default: break;
        }
        if (c == SubfieldDelimiter)
            escaped += u'$';
        else if (c < 0x20 || c == 0x7F)
            escaped += u'{' + CodePointName(c) + u'}';
        else
            escaped += QChar(c);
    }
    appendPlain(out, escaped, replacements);
}

// One record in mnemonic text: the leader line, a line a field and a blank line.
void writeMnemonicRecord(qsizetype number, QStringView leader, const std::vector<Field> &fields, QByteArray &out,
                         std::vector<ExportNote> &notes)
{
    Replacements replacements(notes, number);
    out += "=LDR  ";
    appendMnemonic(out, leader, true, replacements);
    out += '\n';
    for (const Field &field : fields) {
        replacements.field(field.tag);
        out += '=';
        appendMnemonic(out, field.tag, false, replacements);
        out += "  ";
        if (isControlField(field)) {
            appendMnemonic(out, field.data, true, replacements);
        } else {
            const DataField parts = splitDataField(field.data);
            const QChar indicators[] = {parts.ind1, parts.ind2};
            appendMnemonic(out, QStringView(indicators, 2), true, replacements);
            // Everything after the indicators, the text before the first subfield included.
            appendMnemonic(out, parts.rest, false, replacements);
        }
        out += '\n';
    }
    replacements.flush();
    out += '\n';
}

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
    explicit Private(ExportFormat f) : format(f), decoder(spans, directory, table, messages) {}

    bool writeIso(qsizetype number, QStringView leader, const std::vector<Field> &fields, QByteArray &out,
                  std::vector<ExportNote> &notes);
    void writeXml(qsizetype number, QStringView leader, const std::vector<Field> &fields, QByteArray &out,
                  std::vector<ExportNote> &notes);
    void writeMnemonic(qsizetype number, QStringView leader, const std::vector<Field> &fields, QByteArray &out,
                       std::vector<ExportNote> &notes);
    void writeJson(qsizetype number, QStringView leader, const std::vector<Field> &fields, QByteArray &out,
                   std::vector<ExportNote> &notes);
    void noteTextBeforeSubfields(qsizetype number, const Field &field, const DataField &parts,
                                 std::vector<ExportNote> &notes);

    ExportFormat format;
    SpanList spans;
    DirectoryList directory;
    FieldTable table;
    NullMessageSink messages;
    RecordDecoder decoder;
    bool firstRecord = true;
    // The fields of the record written last, and its field 100 with the character sets
    // marked as UTF-8.
    std::vector<Field> fields;
    QString changedValue;
    // The directory and the data of the ISO 2709 record being written.
    QByteArray isoDirectory;
    QByteArray isoData;
};

RecordExportWriter::RecordExportWriter(ExportFormat format) : d(std::make_unique<Private>(format)) {}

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

bool RecordExportWriter::write(qsizetype number, QStringView record, QByteArray &out, std::vector<ExportNote> &notes)
{
    const size_t notesAtStart = notes.size();
    d->decoder.ResetFieldTable();
    if (d->decoder.DecodeRecord(record, true) <= 0) {
        notes.push_back({number, true, QStringLiteral("справочник и данные записи не совпадают")});
        return false;
    }
    const QStringView leader = RecordLeader(record);
    if (leader.size() < 24) {
        notes.push_back({number, true, QStringLiteral("у записи нет маркера из 24 знаков")});
        return false;
    }
    std::vector<Field> &fields = d->fields;
    fields.clear();
    for (qsizetype i = 1; i <= d->table.fieldCount(); ++i) {
        const FieldTable::Row &row = d->table.row(i);
        if (row.tag.size() != 3) {
            notes.push_back({number, false, fieldNote(row.tag, QStringLiteral("метка не из трёх знаков, поле не записано"))});
            continue;
        }
        fields.push_back({row.tag, row.value});
    }
    // Every format writes two indicators and subfield codes of one character, and the leader
    // says so. The record is written in UTF-8 and says that too: MARC 21 in leader position 9,
    // RUSMARC and UNIMARC in the character sets of 100 $a ("50": UTF-8, then no second set),
    // positions 26 to 29 of bibliographic records, 13 to 16 of authority records.
    QString marked = leader.toString();
    marked[10] = u'2';
    marked[11] = u'2';
    marked.replace(20, 4, QStringLiteral("4500"));
    const RecordFormat format = DetectRecordFormat(record);
    if (format == RecordFormat::Marc21Bibliographic || format == RecordFormat::Marc21Authority) {
        marked[9] = u'a';
    } else if (format == RecordFormat::Unknown) {
        notes.push_back({number, false, QStringLiteral("формат записи не определён: набор знаков UTF-8 в ней не отмечен")});
    } else {
        const qsizetype position = format == RecordFormat::UnimarcBibliographic ? 26 : 13;
        for (Field &field : fields) {
            const QStringView a = field.tag == u"100" ? FirstSubfield(field.data, u'a') : QStringView();
            if (a.size() < position + 4)
                continue;
            d->changedValue = field.data.toString();
            d->changedValue.replace(a.data() - field.data.data() + position, 4, QStringLiteral("50  "));
            field.data = d->changedValue;
            break;
        }
    }
    switch (d->format) {
    case ExportFormat::Iso2709Utf8: {
        if (d->writeIso(number, marked, fields, out, notes))
            return true;
        // A record left out has no other note than why.
        ExportNote why = std::move(notes.back());
        notes.resize(notesAtStart);
        notes.push_back(std::move(why));
        return false;
    }
    case ExportFormat::MarcXml:
        d->writeXml(number, marked, fields, out, notes);
        return true;
    case ExportFormat::Mnemonic:
        d->writeMnemonic(number, marked, fields, out, notes);
        return true;
    case ExportFormat::MarcJson:
        d->writeJson(number, marked, fields, out, notes);
        return true;
    }
    return false;
}

bool RecordExportWriter::Private::writeIso(qsizetype number, QStringView leader, const std::vector<Field> &fields,
                                           QByteArray &out, std::vector<ExportNote> &notes)
{
    const auto skip = [&](const QString &why) {
        notes.push_back({number, true, why});
        return false;
    };
    for (const QChar c : leader) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return skip(QStringLiteral("в маркере записи есть знак вне ASCII"));
    }
    Replacements replacements(notes, number);
    // Kept from record to record, with their room.
    isoDirectory.resize(0);
    isoData.resize(0);
    for (const Field &field : fields) {
        for (const QChar c : field.tag) {
            if (c.unicode() < 0x20 || c.unicode() > 0x7E)
                return skip(fieldNote(field.tag, QStringLiteral("в метке есть знак вне ASCII")));
        }
        replacements.field(field.tag);
        const qsizetype start = isoData.size();
        appendPlain(isoData, field.data, replacements);
        isoData += char(FieldTerminator);
        const qsizetype length = isoData.size() - start;
        if (length > 9999)
            return skip(fieldNote(field.tag, QStringLiteral("поле длиннее 9999 байт")));
        if (start > 99999)
            return skip(QStringLiteral("данные записи длиннее 99 999 байт"));
        isoDirectory += field.tag.toLatin1();
        appendDigits(isoDirectory, length, 4);
        appendDigits(isoDirectory, start, 5);
    }
    replacements.flush();
    isoDirectory += char(FieldTerminator);
    const qsizetype base = 24 + isoDirectory.size();
    const qsizetype total = base + isoData.size() + 1;
    if (total > 99999)
        return skip(QStringLiteral("запись длиннее 99 999 байт"));
    const qsizetype head = out.size();
    out += leader.toLatin1();
    writeDigits(out.data() + head, total, 5);
    writeDigits(out.data() + head + 12, base, 5);
    out += isoDirectory;
    out += isoData;
    out += char(RecordTerminator);
    return true;
}

void RecordExportWriter::Private::noteTextBeforeSubfields(qsizetype number, const Field &field, const DataField &parts,
                                                          std::vector<ExportNote> &notes)
{
    if (!parts.beforeSubfields.isEmpty())
        notes.push_back({number, false, fieldNote(field.tag, QStringLiteral("текст перед первым подполем не записан"))});
}

void RecordExportWriter::Private::writeXml(qsizetype number, QStringView leader, const std::vector<Field> &fields,
                                           QByteArray &out, std::vector<ExportNote> &notes)
{
    Replacements replacements(notes, number);
    out += "<record>\n  <leader>";
    appendXml(out, leader, replacements);
    out += "</leader>\n";
    for (const Field &field : fields) {
        replacements.field(field.tag);
        if (isControlField(field)) {
            out += "  <controlfield tag=\"";
            appendXml(out, field.tag, replacements);
            out += "\">";
            appendXml(out, field.data, replacements);
            out += "</controlfield>\n";
            continue;
        }
        const DataField parts = splitDataField(field.data);
        noteTextBeforeSubfields(number, field, parts, notes);
        out += "  <datafield tag=\"";
        appendXml(out, field.tag, replacements);
        out += "\" ind1=\"";
        appendXml(out, QStringView(&parts.ind1, 1), replacements);
        out += "\" ind2=\"";
        appendXml(out, QStringView(&parts.ind2, 1), replacements);
        out += "\">\n";
        forEachSubfield(parts.subfields, [&](QStringView subfield) {
            if (!isMarcXmlCode(subfield[0]))
                notes.push_back({number, false, fieldNote(field.tag, QStringLiteral("код подполя %1 не допускается в MARCXML").arg(CodePointName(subfield[0].unicode())))});
            out += "    <subfield code=\"";
            appendXml(out, subfield.first(1), replacements);
            out += "\">";
            appendXml(out, subfield.sliced(1), replacements);
            out += "</subfield>\n";
        });
        out += "  </datafield>\n";
    }
    replacements.flush();
    out += "</record>\n";
}

void RecordExportWriter::Private::writeMnemonic(qsizetype number, QStringView leader, const std::vector<Field> &fields,
                                                QByteArray &out, std::vector<ExportNote> &notes)
{
    writeMnemonicRecord(number, leader, fields, out, notes);
}

void RecordExportWriter::Private::writeJson(qsizetype number, QStringView leader, const std::vector<Field> &fields,
                                            QByteArray &out, std::vector<ExportNote> &notes)
{
    Replacements replacements(notes, number);
    if (!firstRecord)
        out += ",\n";
    firstRecord = false;
    out += "{\"leader\":";
    appendJsonString(out, leader, replacements);
    out += ",\"fields\":[";
    bool firstField = true;
    for (const Field &field : fields) {
        replacements.field(field.tag);
        if (!firstField)
            out += ',';
        firstField = false;
        out += '{';
        appendJsonString(out, field.tag, replacements);
        out += ':';
        if (isControlField(field)) {
            appendJsonString(out, field.data, replacements);
            out += '}';
            continue;
        }
        const DataField parts = splitDataField(field.data);
        noteTextBeforeSubfields(number, field, parts, notes);
        out += "{\"ind1\":";
        appendJsonString(out, QStringView(&parts.ind1, 1), replacements);
        out += ",\"ind2\":";
        appendJsonString(out, QStringView(&parts.ind2, 1), replacements);
        out += ",\"subfields\":[";
        bool firstSubfield = true;
        forEachSubfield(parts.subfields, [&](QStringView subfield) {
            if (!firstSubfield)
                out += ',';
            firstSubfield = false;
            out += '{';
            appendJsonString(out, subfield.first(1), replacements);
            out += ':';
            appendJsonString(out, subfield.sliced(1), replacements);
            out += '}';
        });
        out += "]}}";
    }
    replacements.flush();
    out += "]}";
}

ExportOutcome ExportRecords(const FileText &text, ExportFormat format, const QString &path, const QString &inputPath,
                            const ExportSelection &selection, ProgressSink &progress, const StopSignal &stop)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    if (!target.isEmpty() && target == QFileInfo(inputPath).canonicalFilePath())
        throw Error(UserTexts::ExportOntoItsSource.with({path}));
    progress.setStage(QString::fromUtf16(StageExport));
    progress.setGauge(0);

    // Why a write failed: the system's error when it left one, else a write error.
    const auto cannotWrite = [&path] {
        return Error(UserTexts::CannotWriteFile.with({path}),
                     errno != 0 ? SystemErrorReason(errno) : UserTexts::WriteFailed.with());
    };
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        throw cannotWrite();
    const auto put = [&](QByteArray &bytes) {
        errno = 0;
        if (file.write(bytes) != bytes.size())
            throw cannotWrite();
        bytes.resize(0);
    };

    SpanList spans;
    SplitRecords(text, spans);
    RecordExportWriter writer(format);
    ExportOutcome outcome;
    QByteArray out = writer.begin();
    QString scratch;
    const qsizetype n = spans.count();
    SpanList::Reader reader(spans, 0);
    for (qsizetype i = 0; i < n; ++i) {
        const Span span = reader.next();
        // Empty spans are no records: an open skips them too.
        if (span.p >= span.q || (selection.recordStart && *selection.recordStart != span.p))
            continue;
        const QStringView record = text.range(qsizetype(span.p) + 1, qsizetype(span.q) + 1, scratch);
        if (writer.write(i + 1, record, out, outcome.notes))
            ++outcome.written;
        else
            ++outcome.skipped;
        if (out.size() >= (1 << 20))
            put(out);
        progress.setGauge(GaugeValue(i, n));
        stop.checkpoint();
    }
    out += writer.end();
    put(out);
    errno = 0;
    if (!file.commit())
        throw cannotWrite();
    progress.setGauge(100);
    return outcome;
}

QString MnemonicRecordText(QStringView record)
{
    SpanList spans;
    DirectoryList directory;
    FieldTable table;
    NullMessageSink messages;
    RecordDecoder decoder(spans, directory, table, messages);
    if (decoder.DecodeRecord(record, true) <= 0)
        return {};
    std::vector<Field> fields;
    fields.reserve(size_t(table.fieldCount()));
    for (qsizetype i = 1; i <= table.fieldCount(); ++i)
        fields.push_back({table.row(i).tag, table.row(i).value});
    QByteArray out;
    std::vector<ExportNote> notes;
    writeMnemonicRecord(1, RecordLeader(record), fields, out, notes);
    // Without the blank line that separates records in a file.
    out.chop(1);
    return QString::fromUtf8(out);
}

} // namespace Corvella
