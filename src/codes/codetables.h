#pragma once

#include "core/marcrecord.h"
#include "core/recordformat.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace Corvella {

// How the characters of one coded position range are read.
enum class PositionKind {
    Codes,  // the whole range is one code of a table
    Each,   // every character is a code of a table; trailing blanks are padding
    Text,   // shown as it stands
    Number, // decimal digits
    Date,   // YYYYMMDD
};

// One position range of a coded field: characters start to start + length - 1.
struct CodedPosition
{
    int start = 0;
    int length = 1;
    QString name;
    PositionKind kind = PositionKind::Codes;
    QString table; // for Codes and Each
    QString head;  // "start[-end] name: ", made once when the tables are read
};

// A name (and, when given, a code table) for an indicator or a subfield.
struct NamedPart
{
    QChar code; // the subfield code, or '1' / '2' for an indicator
    QString name;
    QString table;
};

// How one field of the records of some formats is read: the positions of its coded data (of the
// whole field, of the leader for tag "000", or of one subfield), its indicators and subfields.
struct FieldReading
{
    QString title;
    QList<RecordFormat> formats;
    QString tag;
    QChar subfield;  // null: the positions count in the whole field data
    int length = 0;  // the length the coded data should have; 0: any
    struct Condition
    {
        int position;
        QString allowed;
    };
    QList<Condition> leaderConditions; // every condition must hold for the reading to apply
    // The fill character: coded positions wholly of it are not coded, and say fillMeaning.
    QChar fill;
    QString fillMeaning;
    QList<CodedPosition> positions;
    QList<NamedPart> indicators;
    QList<NamedPart> subfields;
};

// The code tables: readings of coded fields and the tables of codes they use, read from text
// files (the format is described in data/Setting/codes/FORMAT.md). Tables are read once; reading
// a field is a few lookups.
class CodeTables
{
public:
    // Reads every file "*.txt" of folder in name order, as the reference lists are read
    // (ReadTextFile: UTF-8, UTF-16 with a byte-order mark or windows-1251; no FIFO or device; at
    // most MaxTextFileSize bytes). Problems ("file:line: what", "file: what", or the reader's
    // failure naming the path) go to problems when given; a file that cannot be read, or holds
    // NULs as UTF-16 without a byte-order mark does, is skipped with its reason; a line that
    // cannot be read is skipped, the rest is kept.
    void loadFolder(const QString &folder, QStringList *problems = nullptr);
    // Adds the readings and tables of one file text; source names it in problems.
    void addText(QStringView text, const QString &source, QStringList *problems = nullptr);

    bool isEmpty() const { return m_readings.isEmpty(); }
    qsizetype readingCount() const { return m_readings.size(); }

    // The reading of tag for a record of format with leader, or null.
    const FieldReading *reading(RecordFormat format, QStringView leader, QStringView tag) const;
    // The meaning of code in the named table, or null when the table or the code is unknown.
    const QString *meaning(const QString &table, QStringView code) const;

private:
    QList<FieldReading> m_readings;
    QHash<QString, QHash<QString, QString>> m_tables;
};

// A line of a field's reading that names a record by its identifier: a linking field's embedded
// 001. The line stands at [start, start + length) of the reading's text.
struct ReadingLink
{
    qsizetype start = 0;
    qsizetype length = 0;
    QString identifier;
};

// What the codes of a field say, read for a record of format with leader: a data field gets its
// indicators and one line per subfield ("$a value"), named where the tables name them; coded data
// gets one line per position range: its positions, name and the meaning of its code, or
// "неизвестный код «x»" when the tables do not hold it. Empty when there is nothing to add to
// the value. The subfields of a value longer than MaxListedValueLength are not listed.
inline constexpr qsizetype MaxListedValueLength = 65536;
// With links given, the lines of the reading that name a record are added to them.
QString ReadCodedField(const CodeTables &tables, RecordFormat format, QStringView leader, const Record &record,
                       const RecordField &field, std::vector<ReadingLink> *links = nullptr);
// The same for the leader, position by position.
QString ReadCodedLeader(const CodeTables &tables, RecordFormat format, QStringView leader);

} // namespace Corvella
