#pragma once

#include "core/filetext.h"
#include "core/host.h"
#include "core/marcrecord.h"
#include "core/spans.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

namespace Corvella {

// Formats records are taken out in. Every one is written in UTF-8.
enum class ExportFormat {
    // ISO 2709 with the leader, directory and lengths made anew for the UTF-8 bytes.
    Iso2709Utf8,
    // MARCXML: a collection of the MARC 21 slim schema (used for UNIMARC records as well).
    MarcXml,
    // Mnemonic text: one field a line ("=200  1\$aTitle$eSubtitle"), a blank line after a record.
    Mnemonic,
    // MARC-in-JSON: an array of records, one a line.
    MarcJson,
};

// The name of a format on the command line ("iso2709", "marcxml", "mnemonic", "json"), and
// back; no format for an unknown name.
QString ExportFormatName(ExportFormat format);
std::optional<ExportFormat> ExportFormatNamed(QStringView name);

// Something about one record of an export: why it was left out, or what of it could not be
// written as it stands. record is the record's number in the file, from 1.
struct ExportNote
{
    qsizetype record = 0;
    bool skipped = false;
    QString text;
    // How many records from record on the note stands for: records in a row with the same
    // note (a file of a million one-byte records) are one note.
    qsizetype records = 1;
};

struct ExportOutcome
{
    qsizetype written = 0;
    qsizetype skipped = 0;
    std::vector<ExportNote> notes;
};

// Writes records one by one in one format. A record is read into the record type as the open
// read it (reading: the fields its directory and its field terminators agree on, in record
// order, or reading everything those its directory gives); a record not read is left out with a
// note, as are fields whose tag is not three characters.
class RecordExportWriter
{
public:
    explicit RecordExportWriter(ExportFormat format, const ReadOptions &reading = {});
    ~RecordExportWriter();
    RecordExportWriter(const RecordExportWriter &) = delete;
    RecordExportWriter &operator=(const RecordExportWriter &) = delete;

    // What comes before the first record and after the last one.
    QByteArray begin() const;
    QByteArray end() const;
    // Appends record number (from 1) to out and returns true; returns false and leaves out as
    // it was when the record cannot be written in the format. Either way notes gets the why.
    bool write(qsizetype number, QStringView record, QByteArray &out, std::vector<ExportNote> &notes);
    // The same, and with a map for a record of a text held as bytes, read by its structure range
    // (see FileText::structureRange): its units are the bytes, standing for the characters map
    // gives them. Its leader and directory must be ASCII (RecordHeadIsAscii) and map must keep
    // ASCII apart (ByteMapKeepsAsciiApart): the record then reads as its decoded text reads, and
    // is written as that would be.
    bool write(qsizetype number, QStringView record, const FileText::ByteMap *map, QByteArray &out,
               std::vector<ExportNote> &notes);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Whether the units of record before its base address (the leader and the directory) are all
// ASCII; false when the base address is not within the record.
bool RecordHeadIsAscii(QStringView record);
// Whether map gives each ASCII byte as itself and every other byte as a character above ASCII.
bool ByteMapKeepsAsciiApart(const FileText::ByteMap &map);

// A record text in mnemonic text, a line a field ("=LDR  ...", "=200  1\$aTitle$eSubtitle"),
// each line ending in a line feed, with its leader and its field 100 as they stand (the export
// marks them as UTF-8); empty when the record cannot be decoded.
QString MnemonicRecordText(QStringView record);

// Which records of a file an export takes, and how the open read them.
struct ExportSelection
{
    // Only the record whose text starts at this 0-based position of the file text (the record
    // shown, where its leader starts); every record of the file when unset.
    std::optional<qsizetype> recordStart;
    // How the open read the records. Reading everything, line breaks, NUL and 0x1A before a
    // record are no part of it either.
    ReadOptions reading;
};

// Writes the records of text (a file's text, cut into records as an open cuts it) to path in
// format. The file is written under a temporary name and renamed at the end, so a failure or a
// stop leaves nothing under path. Reports the stage and the gauge, and checks for a stop after
// each record (Cancelled). Throws Error naming path when it cannot be written, when something
// other than a regular file stands there (see RequireWritableAsRegularFile), or when it is
// inputPath, the file the records come from, by any name (IsSameFile).
ExportOutcome ExportRecords(const FileText &text, ExportFormat format, const QString &path, const QString &inputPath,
                            const ExportSelection &selection, ProgressSink &progress, const StopSignal &stop);
// The same for the records of spans, the record span list of text as an open made it: an
// export of a file already open cuts it into records no second time.
ExportOutcome ExportRecords(const FileText &text, const SpanList &spans, ExportFormat format, const QString &path,
                            const QString &inputPath, const ExportSelection &selection, ProgressSink &progress,
                            const StopSignal &stop);

inline constexpr char16_t StageExport[] = u"Экспорт записей";

} // namespace Corvella
