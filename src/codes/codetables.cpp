/*
 * Reads text files that describe coded catalogue data and uses them to spell out a record's leader
 * and fields in words. loadFolder hands each readable file to addText, whose Parser puts codes
 * straight into the shared tables and gathers field readings, which are kept only if they name a
 * field. ReadCodedLeader and ReadCodedField then pick a reading by format, tag and leader, cut the
 * data into positions, indicators and subfields, and look each code up through meaning. The order
 * of loading matters, since the first reading that fits is used. Load before reading: the look-ups
 * return pointers into the containers that loading changes.
 */
#include "codetables.h"

#include "core/error.h"
#include "core/text.h"
#include "reference/textlines.h"

#include <QDate>
#include <QDir>

namespace Corvella {

namespace {

QStringView trimmed(QStringView text)
{
    return text.trimmed();
}

// Codes are written with "#" for each blank, as the format documentation writes them.
QString codeFromFile(QStringView text)
{
    QString code = text.toString();
    // A literal "#" cannot be a code in a table, since each one becomes a blank here; shown()
    // turns blanks back into "#" for display.
    code.replace(u'#', u' ');
    return code;
}

// Data shown with "#" for each blank, so that blanks can be seen and counted, and control
// characters and surrogates as "U+XXXX", so that nothing in a code is invisible.
QString shown(QStringView data)
{
    QString text;
    text.reserve(data.size());
    // "a", a blank and a tab come out as "a#U+0009". A character outside the basic plane is two
    // surrogates, so it gives two "U+" groups.
    for (const QChar c : data) {
        if (c == u' ')
            text += u'#';
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSurrogate())
            text += QStringLiteral("U+") + QString::number(c.unicode(), 16).rightJustified(4, u'0').toUpper();
        else
            text += c;
    }
    return text;
}

// True for empty data as well, unlike isDigits and isAll; only the plain space counts as a blank.
bool isBlank(QStringView data)
{
    for (const QChar c : data) {
        if (c != u' ')
            return false;
    }
    return true;
}

// Takes ASCII digits only, so digits of other scripts are refused, and empty data is no number.
// The date reading relies on this before it converts its parts.
bool isDigits(QStringView data)
{
    if (data.isEmpty())
        return false;
    for (const QChar c : data) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// The comparison is exact, case included; the caller reports a word that gives nullopt and goes on
// with the rest of the line.
std::optional<RecordFormat> formatFromWord(QStringView word)
{
    if (word == u"unimarc-bibliographic")
        return RecordFormat::UnimarcBibliographic;
    if (word == u"unimarc-authority")
        return RecordFormat::UnimarcAuthority;
    if (word == u"marc21-bibliographic")
        return RecordFormat::Marc21Bibliographic;
    if (word == u"marc21-authority")
        return RecordFormat::Marc21Authority;
    return std::nullopt;
}

QString formatFamily(RecordFormat format)
{
    // With no default label, a compiler that checks switches can point here when a format is added
    // to the enumeration.
    switch (format) {
    case RecordFormat::UnimarcBibliographic:
    case RecordFormat::UnimarcAuthority:
        return QStringLiteral("RUSMARC/UNIMARC");
    case RecordFormat::Marc21Bibliographic:
    case RecordFormat::Marc21Authority:
        return QStringLiteral("MARC 21");
    case RecordFormat::Unknown:
        break;
    }
    return QString();
}

// Reads "5" or "0-4" into start and length.
bool parseRange(QStringView text, int &start, int &length)
{
    const qsizetype dash = text.indexOf(u'-');
    bool ok = false;
    // True from the start, because a single number has no second conversion to set it.
    bool ok2 = true;
    const int first = (dash < 0 ? text : text.first(dash)).toInt(&ok);
    const int last = dash < 0 ? first : text.sliced(dash + 1).toInt(&ok2);
    // "0-4" gives start 0 and length 5, "5" gives start 5 and length 1. "-4" fails, its first
    // number being empty, and so does "4-0". The upper limit keeps start + length at 10000 or
    // less, so later sums cannot overflow. On failure start and length are left as they were.
    if (!ok || !ok2 || first < 0 || last < first || last > 9999)
        return false;
    start = first;
    length = last - first + 1;
    return true;
}

// Parser state of one file.
class Parser
{
public:
    // The parser keeps references to both containers, so they must outlive it. Codes go into
    // tables as their lines are read, not at the end.
    Parser(QList<FieldReading> &readings, QHash<QString, QHash<QString, QString>> &tables,
           const QString &source, QStringList *problems)
        : m_readings(readings), m_tables(tables), m_source(source), m_problems(problems)
    {
    }

    void line(QStringView raw, int number)
    {
        // Set before anything else: problem() reports this number and inlineTable() builds a
        // table's name from it.
        m_number = number;
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        // Blank lines and ";" comments return before m_table is cleared, so they may stand between
        // the codes of one table.
        const QStringView text = trimmed(raw);
        if (text.isEmpty() || text.startsWith(u';'))
            return;
        // The indent is looked for in raw, since text has already lost it. An indented line is a
        // code of the open table; a line starting at the margin is a keyword.
        if (raw.front() == u' ' || raw.front() == u'\t') {
            codeLine(text);
            return;
        }
        // Each keyword line closes the open table. Only "table" and the lines that make an inline
        // table open one again, so codes indented under, say, "length" are reported as outside a
        // table.
        m_table.clear();
        const qsizetype space = text.indexOf(u' ');
        const QStringView word = space < 0 ? text : text.first(space);
        const QStringView rest = space < 0 ? QStringView() : trimmed(text.sliced(space + 1));
        if (word == u"table") {
            if (rest.isEmpty())
                return problem(QStringLiteral("у таблицы нет имени"));
            m_table = rest.toString();
            // Creates the table even if no codes follow. A name met before, in this file or an
            // earlier one, opens the same table again and adds to it.
            m_tables[m_table];
            return;
        }
        if (word == u"reading") {
            m_readings.append(FieldReading{});
            m_readings.last().title = rest.toString();
            return;
        }
        // The lines after "reading" describe the last reading.
        m_current = m_readings.isEmpty() ? nullptr : &m_readings.last();
        // Only "table" and "reading" may come before the first reading; the other words need one
        // to describe.
        if (!m_current)
            return problem(QStringLiteral("«%1» до первой строки reading").arg(word));
        if (word == u"format") {
            for (const QStringView name : rest.split(u' ', Qt::SkipEmptyParts)) {
                // An unknown name is reported but the known ones beside it still count, and a
                // second "format" line adds to the first.
                if (const std::optional<RecordFormat> format = formatFromWord(name))
                    m_current->formats.append(*format);
                else
                    problem(QStringLiteral("неизвестный формат «%1»").arg(name));
            }
        } else if (word == u"field") {
            m_current->tag = rest.toString();
        } else if (word == u"in-subfield") {
            if (rest.size() != 1)
                return problem(QStringLiteral("код подполя должен быть одним символом"));
            m_current->subfield = rest.front();
        } else if (word == u"length") {
            bool ok = false;
            // A word that is no number leaves 0 here, and readPositions compares lengths only when
            // this is above 0, so a refused line means no length check.
            m_current->length = rest.toInt(&ok);
            if (!ok || m_current->length < 0)
                problem(QStringLiteral("неверная длина «%1»").arg(rest));
        } else if (word == u"when") {
            const QList<QStringView> parts = rest.split(u' ', Qt::SkipEmptyParts);
            bool ok = false;
            const int position = parts.isEmpty() ? -1 : parts.front().toInt(&ok);
            if (parts.size() != 2 || !ok || position < 0)
                return problem(QStringLiteral("ожидается «when позиция символы»"));
            // "when 6 ab" holds if character 6 of the leader, counted from 0, is "a" or "b".
            // Several "when" lines must hold together. A blank among the allowed characters is
            // written "#".
            m_current->leaderConditions.append({position, codeFromFile(parts[1])});
        } else if (word == u"fill") {
            // rest is already trimmed, so three characters with a space second means that there is
            // a value after the space.
            if (rest.size() < 3 || rest[1] != u' ')
                return problem(QStringLiteral("ожидается «fill символ значение»"));
            m_current->fill = rest.front();
            m_current->fillMeaning = trimmed(rest.sliced(2)).toString();
        } else if (word == u"position") {
            positionLine(rest);
        } else if (word == u"indicator" || word == u"subfield") {
            partLine(word == u"indicator" ? m_current->indicators : m_current->subfields, rest);
        } else {
            problem(QStringLiteral("неизвестное слово «%1»").arg(word));
        }
    }

    // Parts whose inline table got no codes are shown as they stand.
    void finish()
    {
        // Runs after the last line, since an inline table gets its codes from the lines below the
        // one that opens it. Clearing the name is what tells ReadCodedField to show the data
        // itself instead of an unknown code. A table named in the file keeps its name even if it
        // is empty, as it may be filled by a later file.
        for (FieldReading &reading : m_readings) {
            for (QList<NamedPart> *parts : {&reading.indicators, &reading.subfields}) {
                for (NamedPart &part : *parts) {
                    if (part.table.startsWith(u'@') && m_tables.value(part.table).isEmpty()) {
                        m_tables.remove(part.table);
                        part.table.clear();
                    }
                }
            }
        }
    }

private:
    void problem(const QString &what)
    {
        if (m_problems)
            m_problems->append(QStringLiteral("%1:%2: %3").arg(m_source).arg(m_number).arg(what));
    }

    QString inlineTable()
    {
        // The file's name and line number keep inline tables apart, as in "@codes.txt:12". The "@"
        // is how finish() tells them from tables named in a file. Setting m_table sends the
        // indented lines that follow into the new table.
        m_table = QStringLiteral("@%1:%2").arg(m_source).arg(m_number);
        m_tables[m_table];
        return m_table;
    }

    // Splits "name : kind" into the name and the kind words.
    static void splitKind(QStringView text, QStringView &name, QList<QStringView> &kind)
    {
        // The last " : " is the one that splits, so "Part : second : table x" has the name "Part :
        // second" and the kind "table x".
        const qsizetype colon = text.lastIndexOf(QStringView(u" : "));
        name = trimmed(colon < 0 ? text : text.first(colon));
        kind = colon < 0 ? QList<QStringView>() : text.sliced(colon + 3).split(u' ', Qt::SkipEmptyParts);
    }

    void positionLine(QStringView rest)
    {
        const qsizetype space = rest.indexOf(u' ');
        CodedPosition position;
        // The name is required: a range with no space after it is refused.
        if (space < 0 || !parseRange(rest.first(space), position.start, position.length))
            return problem(QStringLiteral("ожидается «position начало[-конец] название»"));
        QStringView name;
        QList<QStringView> kind;
        splitKind(trimmed(rest.sliced(space + 1)), name, kind);
        position.name = name.toString();
        // The heading is built once here, so that each reading of data only adds to it: start 0
        // and length 5 give "0-4 ", the name and ": ".
        position.head = (position.length == 1 ? QString::number(position.start)
                                              : QStringLiteral("%1-%2").arg(position.start).arg(position.start + position.length - 1))
            + u' ' + position.name + QStringLiteral(": ");
        // "each" may stand before "table name" or alone. Once it is taken the kind is no longer
        // Codes, so the branches for "text", "number" and "date" below refuse to follow it.
        if (!kind.isEmpty() && kind.front() == u"each") {
            position.kind = PositionKind::Each;
            kind.removeFirst();
        }
        if (kind.size() == 2 && kind[0] == u"table") {
            position.table = kind[1].toString();
        } else if (kind.size() == 1 && position.kind == PositionKind::Codes && kind[0] == u"text") {
            position.kind = PositionKind::Text;
        } else if (kind.size() == 1 && position.kind == PositionKind::Codes && kind[0] == u"number") {
            position.kind = PositionKind::Number;
        } else if (kind.size() == 1 && position.kind == PositionKind::Codes && kind[0] == u"date") {
            position.kind = PositionKind::Date;
        } else if (kind.isEmpty()) {
            // No kind at all means that the codes are listed in the lines below.
            position.table = inlineTable();
        } else {
            // The position is dropped and no table is open, so codes indented below it are
            // reported too. kind cannot be empty here, the branch before having taken that case.
            return problem(QStringLiteral("неизвестный вид позиции «%1»").arg(kind.front()));
        }
        m_current->positions.append(position);
    }

    void partLine(QList<NamedPart> &parts, QStringView rest)
    {
        const qsizetype space = rest.indexOf(u' ');
        const QStringView code = space < 0 ? rest : rest.first(space);
        // Indicators and subfields are both named by one character; for an indicator it is the
        // digit "1" or "2" from which ReadCodedField works out the place in the data.
        if (code.size() != 1)
            return problem(QStringLiteral("код должен быть одним символом"));
        QStringView name;
        QList<QStringView> kind;
        splitKind(space < 0 ? QStringView() : trimmed(rest.sliced(space + 1)), name, kind);
        NamedPart part{code.front(), name.toString(), QString()};
        if (kind.size() == 2 && kind[0] == u"table")
            part.table = kind[1].toString();
        else if (kind.isEmpty())
            part.table = inlineTable();
        else
            return problem(QStringLiteral("ожидается «: table имя»"));
        parts.append(part);
    }

    void codeLine(QStringView text)
    {
        // The first " = " splits, so a meaning may hold another one but a code may not.
        const qsizetype equals = text.indexOf(QStringView(u" = "));
        if (equals <= 0)
            return problem(QStringLiteral("ожидается «код = значение»"));
        if (m_table.isEmpty())
            return problem(QStringLiteral("код вне таблицы"));
        // Trimmed before "#" becomes a blank: the other way round, a code of blanks such as "##"
        // would be trimmed to nothing.
        const QString code = codeFromFile(trimmed(text.first(equals)));
        QHash<QString, QString> &table = m_tables[m_table];
        if (table.contains(code))
            problem(QStringLiteral("код «%1» повторён").arg(shown(code)));
        // insert() replaces, so of a repeated code the last meaning stands, though the repeat is
        // reported. This holds across files that share a table.
        table.insert(code, trimmed(text.sliced(equals + 3)).toString());
    }

    QList<FieldReading> &m_readings;
    QHash<QString, QHash<QString, QString>> &m_tables;
    QString m_source;
    // May be null, when nobody wants the problems.
    QStringList *m_problems;
    // Points into m_readings, which may move its elements when it grows, so line() sets it anew
    // for each line that describes a reading. It must not be used from codeLine, which runs
    // without that step.
    FieldReading *m_current = nullptr;
    // The table that indented lines fill; empty when none is open.
    QString m_table;
    int m_number = 0;
};

} // namespace

// Adds to what is already loaded. Files are taken in order of name, which decides both the reading
// preferred by reading() and the meaning kept for a code given twice.
void CodeTables::loadFolder(const QString &folder, QStringList *problems)
{
    const auto problem = [problems](const QString &text) {
        if (problems)
            problems->append(text);
    };
    const QDir dir(folder);
    // FIFOs, devices and broken links too, so that the reader names them rather than the
    // listing passing over them.
    for (const QString &name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files | QDir::System, QDir::Name)) {
        TextFileText file;
        try {
            // The reader of the reference lists: no device, no FIFO, nothing past its size limit.
            file = ReadTextFile(dir.filePath(name));
        } catch (const Error &e) {
            // One unreadable file costs only itself; the others are still loaded.
            problem(e.text());
            continue;
        }
        // No table holds a NUL; a text of UTF-16 without its byte-order mark, read as UTF-8 or
        // as windows-1251, has one beside every Latin letter.
        if (file.text.contains(QChar(0))) {
            problem(QStringLiteral("%1: таблица не прочитана: в ней нулевые байты, похоже, она в UTF-16 без метки "
                                   "порядка байтов, а ожидается UTF-8 (или UTF-16 с меткой)")
                        .arg(name));
            continue;
        }
        // Unlike a file with NULs, a damaged one is still used: its good lines are worth having,
        // and the problem tells of the rest.
        if (file.damaged) {
            problem(QStringLiteral("%1: текст не весь читается как %2: такие байты показаны как «%3»")
                        .arg(name, TextFileEncodingName(file.encoding), QChar(QChar::ReplacementCharacter)));
        }
        addText(file.text, name, problems);
    }
}

void CodeTables::addText(QStringView text, const QString &source, QStringList *problems)
{
    // Readings are gathered apart from m_readings so that finish() can settle them and those
    // without a field be left out. Tables are not held back: those of a dropped reading stay in
    // m_tables.
    QList<FieldReading> readings;
    Parser parser(readings, m_tables, source, problems);
    int number = 0;
    for (const QStringView line : text.split(u'\n'))
        parser.line(line, ++number);
    parser.finish();
    for (FieldReading &reading : readings) {
        if (reading.tag.isEmpty()) {
            if (problems)
                problems->append(QStringLiteral("%1: у чтения «%2» нет строки field").arg(source, reading.title));
            continue;
        }
        m_readings.append(std::move(reading));
    }
}

// The first reading that fits is returned, so one with "when" lines must be loaded before a
// general one for the same tag and format. The pointer goes stale when more readings are loaded.
const FieldReading *CodeTables::reading(RecordFormat format, QStringView leader, QStringView tag) const
{
    for (const FieldReading &reading : m_readings) {
        if (reading.tag != tag || !reading.formats.contains(format))
            continue;
        bool holds = true;
        for (const FieldReading::Condition &condition : reading.leaderConditions) {
            // A leader too short to hold the position fails the condition; a reading with no
            // conditions holds for whatever leader it is given.
            if (condition.position >= leader.size() || !condition.allowed.contains(leader[condition.position]))
                holds = false;
        }
        if (holds)
            return &reading;
    }
    return nullptr;
}

// Null both for an unknown table and for an unknown code, so callers cannot tell them apart. The
// code must match exactly, blanks and case included.
const QString *CodeTables::meaning(const QString &table, QStringView code) const
{
    const auto found = m_tables.constFind(table);
    if (found == m_tables.cend())
        return nullptr;
    const auto entry = found->constFind(code.toString());
    return entry == found->cend() ? nullptr : &*entry;
}

namespace {

QString unknownCode(QStringView code)
{
    return QStringLiteral("неизвестный код «%1»").arg(shown(code));
}

QString codeReading(const CodeTables &tables, const QString &table, QStringView code)
{
    if (const QString *meaning = tables.meaning(table, code))
        return shown(code) + QStringLiteral(" — ") + *meaning;
    return unknownCode(code);
}

// False for empty data, so that nothing is not taken for a run of fill characters.
bool isAll(QStringView data, QChar c)
{
    for (const QChar d : data) {
        if (d != c)
            return false;
    }
    return !data.isEmpty();
}

QString positionReading(const CodeTables &tables, const FieldReading &reading, const CodedPosition &position,
                        QStringView data)
{
    const QString &head = position.head;
    if (position.start >= data.size())
        return head + QStringLiteral("нет данных");
    // For position 8-10, start 8 and length 3 need 11 characters; data of 10 has only two of the
    // three, which are shown as an incomplete code. These two checks must precede the slice below,
    // which has to lie within data.
    if (position.start + position.length > data.size()) {
        return head + QStringLiteral("неполный код «%1», нет данных")
                          .arg(shown(data.sliced(position.start)));
    }
    const QStringView slice = data.sliced(position.start, position.length);
    const bool coded = position.kind == PositionKind::Codes || position.kind == PositionKind::Each;
    // Tested before the table look-up, so a table need not list the fill character at each width.
    // The whole slice must be fill; a mixed one is looked up as a code. Text, numbers and dates do
    // not get this reading.
    if (coded && !reading.fill.isNull() && isAll(slice, reading.fill))
        return head + QString(reading.fill) + QStringLiteral(" — ") + reading.fillMeaning;
    switch (position.kind) {
    case PositionKind::Codes:
        return head + codeReading(tables, position.table, slice);
    case PositionKind::Each: {
        QStringView codes = slice;
        // Only blanks at the end are padding: "ab" and two blanks give two readings, while the
        // blank inside "a b" is looked up as a code of its own.
        while (!codes.isEmpty() && codes.back() == u' ')
            codes.chop(1);
        if (codes.isEmpty()) {
            // All blank: a meaning only when the table gives blank one.
            const QString *blank = tables.meaning(position.table, QStringView(u" "));
            return head + (blank ? QStringLiteral("# — ") + *blank : QStringLiteral("не заполнено"));
        }
        QStringList readings;
        for (qsizetype i = 0; i < codes.size(); ++i)
            readings.append(codeReading(tables, position.table, codes.sliced(i, 1)));
        return head + readings.join(QStringLiteral("; "));
    }
    case PositionKind::Text:
        return head + (isBlank(slice) ? QStringLiteral("не заполнено") : shown(slice));
    case PositionKind::Number:
        return head + (isDigits(slice) ? slice.toString() : QStringLiteral("не число «%1»").arg(shown(slice)));
    case PositionKind::Date: {
        // Eight digits are year, month and day: 20240115 reads as 15.01.2024. QDate itself refuses
        // a day that does not exist, such as 20240230, and the digits are then shown as a wrong
        // date.
        const QDate date = isDigits(slice) && slice.size() == 8
                               ? QDate(slice.first(4).toInt(), slice.sliced(4, 2).toInt(), slice.sliced(6, 2).toInt())
                               : QDate();
        if (!date.isValid())
            return head + QStringLiteral("неверная дата «%1»").arg(shown(slice));
        return head + date.toString(QStringLiteral("dd.MM.yyyy"));
    }
    }
    // Each case above returns, so only a kind with no case gets here.
    return head;
}

// The position lines of coded data, each after indent.
void readPositions(const CodeTables &tables, const FieldReading &reading, QStringView data, const QString &indent,
                   QStringList &lines)
{
    if (data.isEmpty()) {
        lines.append(indent + QStringLiteral("значение пусто: коды не читаются"));
        return;
    }
    // A wrong length is reported but does not stop the reading: positions that fit are still read,
    // and positionReading says which ones run past the end.
    if (reading.length > 0 && data.size() != reading.length) {
        lines.append(indent + QStringLiteral("длина %1 вместо %2%3")
                                  .arg(data.size())
                                  .arg(reading.length)
                                  .arg(data.size() < reading.length ? QStringLiteral(": позиции за концом не читаются")
                                                                    : QString()));
    }
    for (const CodedPosition &position : reading.positions)
        lines.append(indent + positionReading(tables, reading, position, data));
}

// The first part with the code is taken; the pointer is into parts and lasts no longer than that
// list.
const NamedPart *findPart(const QList<NamedPart> &parts, QChar code)
{
    for (const NamedPart &part : parts) {
        if (part.code == code)
            return &part;
    }
    return nullptr;
}

} // namespace

namespace {

// A field embedded in a linking field (whose reading is outer): "$1" named as the linking field
// names it, the field's tag, its indicators ("#" for a blank) or a control field's data, and the
// field's name where the tables have one; then its subfields, one a line, named as its own.
void readEmbeddedField(const CodeTables &tables, RecordFormat format, QStringView leader, const Record &record,
                       const FieldReading *outer, const EmbeddedField &field, QStringList &lines)
{
    // The embedded field is looked up by its own tag but under the format and leader of the record
    // that holds it.
    const FieldReading *reading = tables.reading(format, leader, field.tag);
    QString head = QStringLiteral("$1 ");
    const NamedPart *link = outer ? findPart(outer->subfields, u'1') : nullptr;
    if (link && !link->name.isEmpty())
        head += link->name + QStringLiteral(": ");
    head += field.tag.toString() + u' ';
    head += field.control ? field.data.toString() : shown(field.indicators);
    if (reading)
        head += QStringLiteral(" — ") + reading->title;
    lines.append(head);
    // Values are written as they stand: neither a subfield's table nor the reading's positions are
    // applied inside an embedded field.
    for (const Subfield &subfield : record.subfields(field)) {
        if (subfield.isEmpty()) {
            lines.append(QStringLiteral("    $ без кода подполя"));
            continue;
        }
        QString line = QStringLiteral("    $") + subfield.code.toString() + u' ';
        const NamedPart *named = reading ? findPart(reading->subfields, subfield.codeChar()) : nullptr;
        if (named && !named->name.isEmpty())
            line += named->name + QStringLiteral(": ");
        line += subfield.data.toString();
        lines.append(line);
    }
}

// Where line index starts in lines joined by line breaks.
qsizetype joinedStart(const QStringList &lines, qsizetype index)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < index; ++i)
        start += lines[i].size() + 1;
    return start;
}

} // namespace

QString ReadCodedLeader(const CodeTables &tables, RecordFormat format, QStringView leader)
{
    QStringList lines;
    // The leader is described in the tables as a field "000". It serves twice here, to choose the
    // reading by its conditions and as the data read. Without a reading the result is empty.
    if (const FieldReading *reading = tables.reading(format, leader, u"000")) {
        lines.append(QStringLiteral("%1 (%2):").arg(reading->title, formatFamily(format)));
        readPositions(tables, *reading, leader, QString(), lines);
    }
    return lines.join(u'\n');
}

// Without a reading a field with subfields is still listed, only with no names or meanings. links
// may be null; the places put in it count characters in the returned text, so they hold only for
// that text unchanged.
QString ReadCodedField(const CodeTables &tables, RecordFormat format, QStringView leader, const Record &record,
                       const RecordField &field, std::vector<ReadingLink> *links)
{
    const FieldReading *reading = tables.reading(format, leader, field.tag);
    QStringList lines;
    if (reading)
        lines.append(QStringLiteral("%1 (%2):").arg(reading->title, formatFamily(format)));

    // A field with no delimiter has no indicators or subfields, so its whole data is read by
    // positions.
    if (!field.holdsDelimiter) {
        if (reading)
            readPositions(tables, *reading, field.data, QString(), lines);
        return lines.join(u'\n');
    }

    if (reading) {
        for (const NamedPart &part : reading->indicators) {
            // Indicator "1" is at index 0. A code that is no digit has digitValue -1, which gives
            // -2 here and reads as absent.
            const int index = part.code.digitValue() - 1;
            QString line = QStringLiteral("Индикатор %1, %2: ").arg(part.code).arg(part.name);
            if (index < 0 || index >= field.indicators.size()) {
                line += QStringLiteral("нет");
            } else {
                // Files written after the formats' documentation hold "#" for a blank.
                QString code = field.indicators.sliced(index, 1).toString();
                code.replace(u'#', u' ');
                // An empty table name means that the file lists no codes for this indicator, so
                // its value is shown by itself.
                line += part.table.isEmpty() ? shown(code) : codeReading(tables, part.table, code);
            }
            lines.append(line);
        }
    }

    // A value of many pages stays in the pane once: its subfields are not listed again.
    const QStringView value = field.indicatorsComplete ? field.afterIndicators() : field.data;
    // Returning here also leaves out the coded positions and the links, not just the list of
    // subfields.
    if (value.size() > MaxListedValueLength) {
        lines.append(QStringLiteral("значение длиннее %1 символов: подполя не показаны").arg(MaxListedValueLength));
        return lines.join(u'\n');
    }
    if (!field.beforeSubfields.isEmpty())
        lines.append(QStringLiteral("до первого подполя: ") + field.beforeSubfields.toString());
    // A linking field's subfields from the first $1 on belong to the fields embedded in it.
    const bool linking = field.tag.startsWith(u'4') &&
                         (format == RecordFormat::UnimarcBibliographic || format == RecordFormat::UnimarcAuthority);
    const std::vector<EmbeddedField> embedded = linking ? record.embeddedFields(field) : std::vector<EmbeddedField>();
    const std::span<const Subfield> subfields = record.subfields(field);
    // The 1 taken off is the $1 that stands before the embedded field's first subfield. If this
    // field's subfields start at 10 and the embedded one's at 13, the $1 is 12 and 13 - 1 - 10 = 2
    // subfields, 10 and 11, are the field's own.
    const size_t own = embedded.empty() ? subfields.size() : size_t(embedded.front().firstSubfield - 1 - field.firstSubfield);
    bool codedSubfieldRead = false;
    for (const Subfield &subfield : subfields.first(own)) {
        if (subfield.isEmpty()) {
            lines.append(QStringLiteral("$ без кода подполя"));
            continue;
        }
        const QChar code = subfield.codeChar();
        QString line = u'$' + subfield.code.toString() + u' ';
        const NamedPart *named = reading ? findPart(reading->subfields, code) : nullptr;
        if (named && !named->name.isEmpty())
            line += named->name + QStringLiteral(": ");
        // The whole of the subfield's data is looked up as one code, not character by character.
        line += named && !named->table.isEmpty() ? codeReading(tables, named->table, subfield.data) : subfield.data.toString();
        lines.append(line);
        // Only the first subfield with the coded code is read by positions; a repeat is listed
        // with its data alone.
        if (reading && !codedSubfieldRead && code == reading->subfield && !reading->positions.isEmpty()) {
            codedSubfieldRead = true;
            readPositions(tables, *reading, subfield.data, QStringLiteral("    "), lines);
        }
    }
    // A reading that names no subfield has nothing to miss, so it gets no such line.
    if (reading && !reading->subfield.isNull() && !reading->positions.isEmpty() && !codedSubfieldRead)
        lines.append(QStringLiteral("подполе $%1 отсутствует: коды не читаются").arg(reading->subfield));
    for (const EmbeddedField &inner : embedded) {
        // Taken before the call, which appends the heading first: this is then the index of the
        // heading line.
        const qsizetype headLine = lines.size();
        readEmbeddedField(tables, format, leader, record, reading, inner, lines);
        const QStringView identifier = Trim(inner.data);
        // An embedded 001 holds the identifier of the linked record, so its heading line becomes a
        // link. Lines are only ever appended, so the start worked out now is still right in the
        // joined text.
        if (links && inner.control && inner.tag == u"001" && !identifier.isEmpty())
            links->push_back({joinedStart(lines, headLine), lines[headLine].size(), identifier.toString()});
    }
    return lines.join(u'\n');
}

} // namespace Corvella
