#include "dumpsession.h"

#include "app/dump/jsonline.h"
#include "app/session/session.h"
#include "app/settings/folders.h"
#include "core/error.h"
#include "core/regularfile.h"
#include "search/recordsearch.h"
#include "search/searchquery.h"
#include "view/textmeasure.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <optional>

namespace Corvella {

namespace {

const char Usage[] =
    "Usage: corvella-dump [options] FILE\n"
    "       corvella-dump --help | --version\n"
    "Opens FILE as the viewer does and prints JSON Lines of what happens.\n"
    "  --charset auto|N   detect the character set (default) or use list entry N (0..17):\n"
    "                     0 windows-1251, 1 UTF-8, 2 dos-866, 3 koi8r, 4 UTF-7, 5 UTF-16LE, 6 UTF-16BE,\n"
    "                     7 MARC-8, 8 ISO 5426, 9 iso-8859-1, 10 iso-8859-2, 11 iso-8859-5, 12 dos-437,\n"
    "                     13 dos-850, 14 dos-852, 15 windows-1250, 16 windows-1252, 17 koi8u\n"
    "  --codepage N       use code page N (add --charset N for the entry behind it)\n"
    "  --unsorted         keep the record view's fields in record order\n"
    "  --no-names         leave the field names out\n"
    "  --names-by-format  name each record's fields from the list of its format (RUSMARC/UNIMARC\n"
    "                     authorities, MARC 21 bibliographic or authority), not the RUSMARC lists\n"
    "  --max-name N       longest field name in characters (0: no limit)\n"
    "  --data DIR         folder of the reference lists\n"
    "  --record KEY       show the first record whose key is KEY (may repeat)\n"
    "  --all-records      show every record of the tree, in tree order\n"
    "  --progress         also print progress\n"
    "  --text             also print the text buffer\n"
    "  --summary          leave out the spans, row and node lines\n"
    "  --problems         also print what the open found wrong with the file: after the open,\n"
    "                     one problem line per finding (record, offset, id, tag, kind, text)\n"
    "  --tolerant         read everything the file holds (records left out of the tree at its\n"
    "                     top level, bytes between records skipped, damaged records read\n"
    "                     through their directory, a plainly wrong character set replaced)\n"
    "  --timings          print the stage times to the error stream\n"
    "  --export FORMAT    write every record to the --output file as iso2709 (UTF-8),\n"
    "                     marcxml, mnemonic or json, and print what was written\n"
    "  --output FILE      the file --export writes\n"
    "  --codes            also print each shown row's coded reading (subfields and code\n"
    "                     meanings, from the code tables in the data folder's codes)\n"
    "  --find TEXT        search the records for TEXT (letters without regard to case, ё as е)\n"
    "                     and print a found line per matching record, then the count\n"
    "  --in SCOPE         where --find looks: 200 (a tag), 200$a (a subfield), 7XX$a (X: any\n"
    "                     character), 001 (the identifier); every field by default\n"
    "  --regex            TEXT is a regular expression (Perl syntax); a record it cannot tell\n"
    "                     about (it backtracks without end) is a findIncomplete line, exit 3\n";

struct DumpOptions
{
    // Asked for the usage or the version: nothing is opened.
    bool help = false;
    bool version = false;
    QString file;
    bool autodetect = true;
    std::optional<int> charSet;
    std::optional<int> codePage;
    bool sorted = true;
    bool names = true;
    bool namesByFormat = false;
    int maxName = 0;
    QString dataDir;
    QStringList records;
    bool allRecords = false;
    bool progress = false;
    bool text = false;
    bool summary = false;
    bool problems = false;
    bool tolerant = false;
    bool timings = false;
    std::optional<ExportFormat> exportFormat;
    QString output;
    bool codes = false;
    std::optional<QString> find;
    QString findScope;
    bool findRegex = false;
    bool findOptions = false;
};

bool parseInt(const QString &text, int &value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

// Returns an error text, or an empty one when the arguments are fine.
QString parseArguments(const QStringList &arguments, DumpOptions &options)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        const auto next = [&](QString &value) {
            if (i + 1 >= arguments.size())
                return false;
            value = arguments[++i];
            return true;
        };
        QString value;
        int number = 0;
        if (a == u"--charset") {
            if (!next(value))
                return QStringLiteral("--charset needs a value");
            if (value == u"auto") {
                options.charSet.reset();
            } else if (parseInt(value, number) && number >= 0 && number < CharsetOptions::EntryCount) {
                options.charSet = number;
            } else {
                return QStringLiteral("--charset takes auto or 0..17");
            }
        } else if (a == u"--codepage") {
            if (!next(value) || !parseInt(value, number))
                return QStringLiteral("--codepage needs a whole number");
            options.codePage = number;
        } else if (a == u"--unsorted") {
            options.sorted = false;
        } else if (a == u"--no-names") {
            options.names = false;
        } else if (a == u"--names-by-format") {
            options.namesByFormat = true;
        } else if (a == u"--max-name") {
            if (!next(value) || !parseInt(value, options.maxName))
                return QStringLiteral("--max-name needs a whole number");
        } else if (a == u"--data") {
            if (!next(options.dataDir))
                return QStringLiteral("--data needs a folder");
        } else if (a == u"--record") {
            if (!next(value))
                return QStringLiteral("--record needs a key");
            options.records.append(value);
        } else if (a == u"--all-records") {
            options.allRecords = true;
        } else if (a == u"--progress") {
            options.progress = true;
        } else if (a == u"--text") {
            options.text = true;
        } else if (a == u"--summary") {
            options.summary = true;
        } else if (a == u"--problems") {
            options.problems = true;
        } else if (a == u"--tolerant") {
            options.tolerant = true;
        } else if (a == u"--codes") {
            options.codes = true;
        } else if (a == u"--timings") {
            options.timings = true;
        } else if (a == u"--export") {
            if (!next(value) || !(options.exportFormat = ExportFormatNamed(value)))
                return QStringLiteral("--export takes iso2709, marcxml, mnemonic or json");
        } else if (a == u"--output") {
            if (!next(options.output))
                return QStringLiteral("--output needs a file");
        } else if (a == u"--find") {
            if (!next(value))
                return QStringLiteral("--find needs a text");
            options.find = value;
        } else if (a == u"--in") {
            if (!next(options.findScope))
                return QStringLiteral("--in needs a scope");
            options.findOptions = true;
        } else if (a == u"--regex") {
            options.findRegex = true;
            options.findOptions = true;
        } else if (a == u"--help" || a == u"-h") {
            options.help = true;
        } else if (a == u"--version") {
            options.version = true;
        } else if (a.startsWith(u"--")) {
            return QStringLiteral("unknown option ") + a;
        } else if (options.file.isEmpty()) {
            options.file = a;
        } else {
            return QStringLiteral("only one file may be given");
        }
    }
    if (options.help || options.version)
        return {};
    if (options.file.isEmpty())
        return QStringLiteral("no file given");
    if (options.exportFormat.has_value() != !options.output.isEmpty())
        return QStringLiteral("--export and --output go together");
    if (options.findOptions && !options.find)
        return QStringLiteral("--in and --regex go with --find");
    if (options.find) {
        const SearchQuery query = SearchQuery::parse(*options.find, options.findScope, options.findRegex);
        if (!query.isValid())
            return QStringLiteral("--find: ") + query.errorText();
    }
    options.autodetect = !options.charSet && !options.codePage;
    return {};
}

// Prints what the session reports, in the order it happens.
class DumpPrinter final : public MessageSink, public ProgressSink, public SessionHost
{
public:
    DumpPrinter(FILE *out, const DumpOptions &options) : m_out(out), m_options(options) {}

    void setSession(Session *session) { m_session = session; }
    const QString &recordCounter() const { return m_counter; }

    void write(const JsonLine &line)
    {
        line.writeTo(m_out);
    }

    void showMessage(const QString &text) override { write(JsonLine("message").add("text", text)); }

    void setStage(const QString &label) override
    {
        if (label != m_stage) {
            m_stage = label;
            printProgress();
        }
    }
    void setGauge(int value) override
    {
        if (value != m_gauge) {
            m_gauge = value;
            printProgress();
        }
    }

    void setRecordCounter(const QString &text) override { m_counter = text; }

    void textLoaded(const FileText &loaded, const LoadFindings &findings) override
    {
        const int index = m_session->charsetOptions().charSetIndex();
        const QStringList entries = CharsetOptions::charSetEntries();
        write(JsonLine("charset").add("index", index).add("entry", index >= 0 && index < entries.size() ? entries[index] : QString()));
        JsonLine text("text", m_out);
        text.add("length", loaded.size());
        if (m_options.text)
            text.add("value", loaded.toString());
        write(text);
        if (m_options.problems)
            printProblems(findings);
    }

    void recordsSplit(const SpanList &spans) override
    {
        if (m_options.summary)
            return;
        QStringList lines;
        lines.reserve(spans.count());
        for (qsizetype i = 0; i < spans.count(); ++i)
            lines.append(spans.line(i));
        write(JsonLine("spans").add("lines", lines));
    }

    void treePassesDone() override
    {
        if (m_options.summary)
            return;
        const RecordCatalogue &catalogue = m_session->catalogue();
        for (qsizetype row = 1; row + 1 < catalogue.rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < RecordCatalogue::ColumnCount; ++column)
                cells.append(catalogue.cell(column, row));
            write(JsonLine("row", m_out).add("row", row).add("cells", cells));
        }
    }

    void recordShown() override
    {
        JsonLine line("grid", m_out);
        if (m_shownKey)
            line.add("key", *m_shownKey);
        else
            line.addNull("key");
        const RecordGrid &grid = m_session->grid();
        QList<QStringList> rows;
        for (qsizetype r = 0; r < grid.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid.columnCount(); ++c)
                cells.append(grid.cell(c, r));
            rows.append(cells);
        }
        line.add("rows", rows).add("counter", grid.counterText()).add("detail", grid.detailText());
        if (m_options.codes) {
            // Row by row as the detail pane reads the selected one; row 0 is the title row.
            QStringList readings;
            const RecordFormat format = m_session->view().recordFormat();
            for (qsizetype r = 1; r < grid.rowCount(); ++r)
                readings.append(m_session->view().codedReading(r));
            line.add("format", RecordFormatText(format)).add("readings", readings);
        }
        write(line);
    }

    void setShownKey(std::optional<QString> key) { m_shownKey = std::move(key); }

private:
    void printProblems(const LoadFindings &findings)
    {
        if (const std::optional<TextCutAtNul> &cut = findings.cutAtNul) {
            write(JsonLine("problem")
                      .add("kind", QStringView(u"text-cut-at-nul"))
                      .add("textPosition", qint64(cut->textPosition))
                      .add("nulByteOffset", cut->byteOffset)
                      .add("bytesNotShown", cut->bytesNotShown));
        }
    }

    void printProgress()
    {
        if (m_options.progress)
            write(JsonLine("progress").add("label", m_stage).add("gauge", m_gauge));
    }

    FILE *m_out;
    const DumpOptions &m_options;
    Session *m_session = nullptr;
    QString m_stage;
    int m_gauge = 0;
    QString m_counter;
    std::optional<QString> m_shownKey;
};

// Widths as a grid font of 8 by 16 pixels on a 1920-pixel screen would give.
class FixedMeasure final : public TextMeasure
{
public:
    int textWidth(QStringView text) override { return int(text.size()) * 8; }
    int textHeight(QStringView) override { return 16; }
    int screenWidth() override { return 1920; }
};

// "Setting" among the shipped files: beside the executable, or in the installed data folder of
// an installed program; else the executable's folder.
QString defaultDataDir()
{
    const QString program = QCoreApplication::applicationDirPath() + u'/';
    const QString shipped = ShippedFilesFolder(program);
    return QFileInfo(shipped + QStringLiteral("Setting")).isDir() ? shipped + QStringLiteral("Setting/") : program;
}

} // namespace

int RunDump(const QStringList &arguments, FILE *out, FILE *err)
{
    DumpOptions options;
    const QString problem = parseArguments(arguments, options);
    if (!problem.isEmpty()) {
        std::fprintf(err, "corvella-dump: %s\n%s", qPrintable(problem), Usage);
        return 2;
    }
    if (options.help) {
        std::fputs(Usage, out);
        return 0;
    }
    if (options.version) {
        std::fprintf(out, "corvella-dump %s\n", CORVELLA_VERSION);
        return 0;
    }

    DumpPrinter printer(out, options);
    NeverStop stop;
    NullBusyIndicator busy;
    FixedMeasure measure;
    Session session({printer, stop, printer, busy, measure, printer});
    printer.setSession(&session);

    CharsetOptions &charset = session.charsetOptions();
    if (!options.autodetect) {
        charset.setAutodetect(false);
        if (options.charSet)
            charset.setCharSetIndex(*options.charSet);
        if (options.codePage) {
            charset.setUseCodePage(true);
            charset.setCodePage(*options.codePage);
        }
    }
    session.setSortByTag(options.sorted);
    ViewOptions view = session.view().options();
    view.fieldNameShow = options.names;
    view.namesByFormat = options.namesByFormat;
    view.fieldNameMaxSize = options.maxName;
    session.view().setOptions(view);

    QElapsedTimer total;
    total.start();
    try {
        session.referenceLists().setDataFolder(options.dataDir.isEmpty() ? defaultDataDir() : options.dataDir);
        try {
            session.referenceLists().LoadReferenceLists();
        } catch (const Error &e) {
            // The window reports a reference list it cannot read and goes on with the lists it
            // has: so does the dump.
            std::fprintf(err, "corvella-dump: %s\n", qPrintable(e.text()));
        }
        if (options.codes) {
            QStringList problems;
            session.loadCodeTables(QDir(options.dataDir.isEmpty() ? defaultDataDir() : options.dataDir)
                                       .filePath(QStringLiteral("codes")),
                                   &problems);
            for (const QString &problem : problems)
                std::fprintf(err, "corvella-dump: %s\n", qPrintable(problem));
        }
        if (const int error = PathError(options.file))
            throw Error(QStringLiteral("Cannot open file \"%1\": %2").arg(options.file, SystemErrorText(error)));
        OpenOptions open;
        open.tolerant = options.tolerant;
        session.open(options.file, open);
    } catch (const Error &e) {
        std::fflush(out);
        std::fprintf(err, "corvella-dump: %s\n", qPrintable(e.text()));
        return 1;
    } catch (const std::exception &e) {
        std::fflush(out);
        std::fprintf(err, "corvella-dump: %s\n", e.what());
        return 1;
    }

    const RecordTree &tree = session.tree();
    if (!options.summary) {
        for (qint32 pos = 0; pos < tree.laidOutCount(); ++pos) {
            const qint32 node = tree.nodeAt(pos);
            printer.write(JsonLine("node", out).add("pos", pos).add("depth", tree.depth(node)).add("caption", WholeNodeCaption(tree, session.catalogue(), node)));
        }
    }
    printer.write(JsonLine("counter").add("text", printer.recordCounter()));
    if (options.problems) {
        for (const Problem &p : session.problems()) {
            JsonLine line("problem", out);
            line.add("record", qint64(p.record));
            // A run of records with the same finding says how many records it stands for.
            if (p.records > 1)
                line.add("records", qint64(p.records));
            printer.write(line.add("offset", p.byteOffset)
                              .add("id", p.identifier)
                              .add("tag", p.tag)
                              .add("kind", ProblemKindName(p.kind))
                              .add("text", p.text.text()));
        }
    }

    const auto show = [&](qint32 node, const QString &key) {
        session.selectNode(node);
        printer.setShownKey(key);
        session.showSelectedRecord();
    };
    for (const QString &key : std::as_const(options.records))
        show(tree.firstNodeWithKey(key), key);
    if (options.allRecords) {
        for (qint32 pos = 0; pos < tree.laidOutCount(); ++pos) {
            const qint32 node = tree.nodeAt(pos);
            show(node, tree.recordKey(node).toString());
        }
    }
    std::fflush(out);

    if (options.exportFormat) {
        try {
            const ExportOutcome outcome = session.exportRecords(*options.exportFormat, options.output, ExportScope::AllRecords);
            for (const ExportNote &note : outcome.notes) {
                JsonLine line("exportNote");
                line.add("record", note.record);
                if (note.records > 1)
                    line.add("records", note.records);
                printer.write(line.add("skipped", qint64(note.skipped)).add("text", note.text));
            }
            printer.write(JsonLine("export").add("format", ExportFormatName(*options.exportFormat)).add("written", outcome.written).add("skipped", outcome.skipped));
            std::fflush(out);
        } catch (const Error &e) {
            std::fflush(out);
            std::fprintf(err, "corvella-dump: %s\n", qPrintable(e.text()));
            return 1;
        }
    }

    int status = 0;
    if (options.find) {
        const SearchQuery query = SearchQuery::parse(*options.find, options.findScope, options.findRegex);
        const FileText &text = session.fileText();
        const SpanList &spans = session.recordSpans();
        // Found as the open read each record: reading everything finds in every record it shows.
        const ReadOptions &reading = session.decoder().readOptions();
        const FoundRecords print = [&](const std::vector<qsizetype> &records) {
            for (const qsizetype number : records) {
                printer.write(JsonLine("found")
                                  .add("record", number)
                                  .add("offset", session.recordByteOffset(number))
                                  .add("id", RecordIdentifier(text, spans, number, reading)));
            }
        };
        // Records the expression could not tell about come after the found ones.
        std::vector<UncheckedRecord> unchecked;
        SearchLimits limits;
        limits.unchecked = [&](const std::vector<UncheckedRecord> &records) {
            unchecked.insert(unchecked.end(), records.begin(), records.end());
        };
        // The identifier scope reads the identifiers of the catalogue the open built.
        const qsizetype count = query.scope().kind == SearchScope::Identifier
                                    ? FindRecordsByIdentifier(query, session.catalogue(), spans, stop, print, limits, reading)
                                    : FindRecords(query, text, spans, stop, print, SearchThreads::Two, limits, reading);
        for (const UncheckedRecord &record : unchecked) {
            printer.write(JsonLine("findIncomplete")
                              .add("record", record.record)
                              .add("offset", session.recordByteOffset(record.record))
                              .add("id", RecordIdentifier(text, spans, record.record, reading))
                              .add("limit", record.limit == SearchLimit::Time ? QStringLiteral("time") : QStringLiteral("match")));
        }
        printer.write(JsonLine("findCount").add("count", count));
        std::fflush(out);
        // Records may be missing from the found ones: a script must not take them as all.
        if (!unchecked.empty())
            status = 3;
    }

    if (options.timings) {
        const OpenTimings &t = session.timings();
        std::fprintf(err, "{\"type\":\"timings\",\"load\":%lld,\"split\":%lld,\"build\":%lld,\"catalogue\":%lld,\"tree\":%lld,\"firstShow\":%lld,\"total\":%lld}\n",
                     qlonglong(t.load), qlonglong(t.split), qlonglong(t.build), qlonglong(t.catalogue), qlonglong(t.tree),
                     qlonglong(t.firstShow), qlonglong(total.elapsed()));
    }
    return status;
}

} // namespace Corvella
