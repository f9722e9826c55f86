#include "recordexport.h"

#include "core/error.h"
#include "core/fieldtable.h"
#include "core/record.h"
#include "core/recorddecoder.h"
#include "core/spans.h"
#include "core/text.h"

#include <QFileInfo>
#include <QSaveFile>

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
    SubfieldList subfields;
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
        SplitSubfields(data.sliced(first), field.subfields);
    return field;
}

enum class Family { Unimarc, Marc21, Unknown };

// The data of the first subfield a of a data field, or empty.
QStringView subfieldA(QStringView data)
{
    const qsizetype at = data.indexOf(QStringView(u"\x1F" "a"));
    if (at < 0)
        return {};
    const QStringView rest = data.sliced(at + 2);
    const qsizetype end = rest.indexOf(QChar(SubfieldDelimiter));
    return end < 0 ? rest : rest.first(end);
}

// MARC 21 records have field 008; RUSMARC and UNIMARC records field 100 with the 36 characters
// of general processing data in $a.
Family familyOf(const std::vector<Field> &fields)
{
    bool generalProcessingData = false;
    for (const Field &field : fields) {
        if (field.tag == u"008")
            return Family::Marc21;
        if (field.tag == u"100" && subfieldA(field.data).size() >= 30)
            generalProcessingData = true;
    }
    return generalProcessingData ? Family::Unimarc : Family::Unknown;
}

// "U+001B".
QString CodePointName(char16_t c)
{
    return QStringLiteral("U+") + QString::number(uint(c), 16).rightJustified(4, u'0').toUpper();
}

bool isLoneSurrogate(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text[i - 1].isHighSurrogate();
    return false;
}

bool isXmlForbidden(QStringView text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    if (c < 0x20)
        return c != u'\t' && c != u'\n' && c != u'\r';
    return c == 0xFFFE || c == 0xFFFF || isLoneSurrogate(text, i);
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

void appendUtf8(QByteArray &out, QStringView text)
{
    out += text.toUtf8();
}

// Text in UTF-8 with lone surrogates, which UTF-8 cannot hold, replaced.
void appendPlain(QByteArray &out, QStringView text, Replacements &replacements)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isSurrogate() || !isLoneSurrogate(text, i))
            continue;
        appendUtf8(out, text.sliced(from, i - from));
        out += "\xEF\xBF\xBD";
        replacements.replaced(text[i].unicode());
        from = i + 1;
    }
    appendUtf8(out, text.sliced(from));
}

void appendXml(QByteArray &out, QStringView text, Replacements &replacements)
{
    qsizetype from = 0;
    const auto flushTo = [&](qsizetype i, const char *escaped) {
        appendUtf8(out, text.sliced(from, i - from));
        out += escaped;
        from = i + 1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        switch (text[i].unicode()) {
        case u'&': flushTo(i, "&amp;"); continue;
        case u'<': flushTo(i, "&lt;"); continue;
        case u'>': flushTo(i, "&gt;"); continue;
        case u'"': flushTo(i, "&quot;"); continue;
        // A parser would read a carriage return as a line feed.
        case u'\r': flushTo(i, "&#13;"); continue;
        default: break;
        }
        if (isXmlForbidden(text, i)) {
            replacements.replaced(text[i].unicode());
            flushTo(i, "\xEF\xBF\xBD");
        }
    }
    appendUtf8(out, text.sliced(from));
}

void appendJsonString(QByteArray &out, QStringView text, Replacements &replacements)
{
    out += '"';
    qsizetype from = 0;
    const auto flushTo = [&](qsizetype i, const QByteArray &escaped) {
        appendUtf8(out, text.sliced(from, i - from));
        out += escaped;
        from = i + 1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'"')
            flushTo(i, "\\\"");
        else if (c == u'\\')
            flushTo(i, "\\\\");
        else if (c < 0x20)
            flushTo(i, QByteArray("\\u00") + QByteArray::number(c, 16).rightJustified(2, '0'));
        else if (text[i].isSurrogate() && isLoneSurrogate(text, i)) {
            replacements.replaced(c);
            flushTo(i, "\xEF\xBF\xBD");
        }
    }
    appendUtf8(out, text.sliced(from));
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
    // Field 100 of the record written last, its character sets marked as UTF-8.
    QString changedValue;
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
    std::vector<Field> fields;
    fields.reserve(size_t(d->table.fieldCount()));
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
    // RUSMARC and UNIMARC in positions 26 to 29 of 100 $a ("50": UTF-8, then no second set).
    QString marked = leader.toString();
    marked[10] = u'2';
    marked[11] = u'2';
    marked.replace(20, 4, QStringLiteral("4500"));
    switch (familyOf(fields)) {
    case Family::Marc21:
        marked[9] = u'a';
        break;
    case Family::Unimarc:
        for (Field &field : fields) {
            const QStringView a = field.tag == u"100" ? subfieldA(field.data) : QStringView();
            if (a.size() < 30)
                continue;
            d->changedValue = field.data.toString();
            d->changedValue.replace(a.data() - field.data.data() + 26, 4, QStringLiteral("50  "));
            field.data = d->changedValue;
            break;
        }
        break;
    case Family::Unknown:
        notes.push_back({number, false, QStringLiteral("формат записи не определён: набор знаков UTF-8 в ней не отмечен")});
        break;
    }
    switch (d->format) {
    case ExportFormat::Iso2709Utf8:
        return d->writeIso(number, marked, fields, out, notes);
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
    QByteArray directory;
    QByteArray data;
    for (const Field &field : fields) {
        for (const QChar c : field.tag) {
            if (c.unicode() < 0x20 || c.unicode() > 0x7E)
                return skip(fieldNote(field.tag, QStringLiteral("в метке есть знак вне ASCII")));
        }
        replacements.field(field.tag);
        const qsizetype start = data.size();
        appendPlain(data, field.data, replacements);
        data += char(FieldTerminator);
        const qsizetype length = data.size() - start;
        if (length > 9999)
            return skip(fieldNote(field.tag, QStringLiteral("поле длиннее 9999 байт")));
        if (start > 99999)
            return skip(QStringLiteral("данные записи длиннее 99 999 байт"));
        directory += field.tag.toLatin1();
        directory += QByteArray::number(length).rightJustified(4, '0');
        directory += QByteArray::number(start).rightJustified(5, '0');
    }
    replacements.flush();
    directory += char(FieldTerminator);
    const qsizetype base = 24 + directory.size();
    const qsizetype total = base + data.size() + 1;
    if (total > 99999)
        return skip(QStringLiteral("запись длиннее 99 999 байт"));
    QByteArray head = leader.toLatin1();
    head.replace(0, 5, QByteArray::number(total).rightJustified(5, '0'));
    head.replace(12, 5, QByteArray::number(base).rightJustified(5, '0'));
    out += head;
    out += directory;
    out += data;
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
        for (const QStringView subfield : parts.subfields) {
            if (!isMarcXmlCode(subfield[0]))
                notes.push_back({number, false, fieldNote(field.tag, QStringLiteral("код подполя %1 не допускается в MARCXML").arg(CodePointName(subfield[0].unicode())))});
            out += "    <subfield code=\"";
            appendXml(out, subfield.first(1), replacements);
            out += "\">";
            appendXml(out, subfield.sliced(1), replacements);
            out += "</subfield>\n";
        }
        out += "  </datafield>\n";
    }
    replacements.flush();
    out += "</record>\n";
}

void RecordExportWriter::Private::writeMnemonic(qsizetype number, QStringView leader, const std::vector<Field> &fields,
                                                QByteArray &out, std::vector<ExportNote> &notes)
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
        for (const QStringView subfield : parts.subfields) {
            if (!firstSubfield)
                out += ',';
            firstSubfield = false;
            out += '{';
            appendJsonString(out, subfield.first(1), replacements);
            out += ':';
            appendJsonString(out, subfield.sliced(1), replacements);
            out += '}';
        }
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
        throw Error(QStringLiteral("Экспорт не пишет в файл, из которого читает: \"%1\"").arg(path));
    progress.setStage(QString::fromUtf16(StageExport));
    progress.setGauge(0);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Не удалось записать файл \"%1\": %2").arg(path, file.errorString()));
    const auto put = [&](QByteArray &bytes) {
        if (file.write(bytes) != bytes.size())
            throw Error(QStringLiteral("Не удалось записать файл \"%1\": %2").arg(path, file.errorString()));
        bytes.clear();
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
    if (!file.commit())
        throw Error(QStringLiteral("Не удалось записать файл \"%1\": %2").arg(path, file.errorString()));
    progress.setGauge(100);
    return outcome;
}

} // namespace Corvella
