/*
 * Turns a list of problems into table cells for a view and writes the same cells out as
 * tab-separated lines or CSV. Each row is looked up through problemAt and worded by cellText, so
 * the view, the copied rows and the saved file agree; only the view shortens a long identifier.
 * The wording comes from titles, kind names and text patterns that start in Russian and can be
 * replaced at any time. A new list arrives in one model reset, during which the number of affected
 * records is counted. Saving checks the target path first and then streams the CSV into a
 * temporary file that takes the target's place on commit.
 */
#include "problemlistmodel.h"

#include "core/error.h"
#include "core/regularfile.h"

#include <QIODevice>
#include <QSaveFile>
#include <QStringBuilder>

#include <algorithm>
#include <vector>

namespace Corvella {

namespace {

// Holds only while IsisFraming is the last enumerator: a kind added after it would get no name
// from the loops that run to this count.
constexpr int KindCount = int(ProblemKind::IsisFraming) + 1;

// A cell of a tab-separated line keeps to one cell and one line.
QString tabCell(QString text)
{
    // Each such character becomes one blank, so a CR LF pair leaves two and the length of the text
    // stays the same.
    for (QChar &c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    }
    return text;
}

// Whether a spreadsheet would read a cell beginning so as a formula (or, for a tab or a carriage
// return, strip them and read what follows as one).
bool startsFormula(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r';
}

// A plain cell passes unchanged; a,b becomes "a,b", and =A"1 becomes "'=A""1".
QString csvCell(const QString &text)
{
    // An identifier such as "=HYPERLINK(...)" is text in the file, never a formula: such a cell
    // gets a leading quote inside quotes, the way spreadsheets keep a cell as text.
    const bool formula = startsFormula(text);
    if (!formula && !text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    // The inner quotes are doubled before the outer ones are added, otherwise the outer pair would
    // be doubled as well.
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' % (formula ? QStringLiteral("'") : QString()) % quoted % u'"';
}

} // namespace

// Both lists start at full length, which the setters rely on: they assign by index and never
// append.
ProblemListModel::ProblemListModel(QObject *parent)
    : QAbstractTableModel(parent), m_titles(defaultColumnTitles()), m_kindNames(defaultKindNames())
{
}

QStringList ProblemListModel::defaultColumnTitles()
{
    // The order must follow the Column enum, since headerData and writeCsv take a title by its
    // position.
    return {QStringLiteral("Запись"), QStringLiteral("Смещение"), QStringLiteral("Идентификатор"),
            QStringLiteral("Поле"),   QStringLiteral("Вид"),      QStringLiteral("Описание")};
}

QStringList ProblemListModel::defaultKindNames()
{
    QStringList names;
    // A name's position in the list is its kind's numeric value. A kind without a case would
    // append nothing and shift the names of all later kinds by one place.
    for (int kind = 0; kind < KindCount; ++kind) {
        switch (ProblemKind(kind)) {
        case ProblemKind::DirectoryMismatch:
            names += QStringLiteral("Списки не равны");
            break;
        case ProblemKind::LeaderNotNumeric:
            names += QStringLiteral("Маркер не числовой");
            break;
        case ProblemKind::BaseAddressBeyondRecord:
            names += QStringLiteral("Адрес данных за концом записи");
            break;
        case ProblemKind::RecordLengthMismatch:
            names += QStringLiteral("Неверная длина записи");
            break;
        case ProblemKind::NotInTree:
            names += QStringLiteral("Нет в дереве");
            break;
        case ProblemKind::SharedIdentifier:
            names += QStringLiteral("Повтор идентификатора");
            break;
        case ProblemKind::BytesBetweenRecords:
            names += QStringLiteral("Байты между записями");
            break;
        case ProblemKind::CharacterSet:
            names += QStringLiteral("Кодировка");
            break;
        case ProblemKind::EmptyRecord:
            names += QStringLiteral("Пустая запись");
            break;
        case ProblemKind::LeaderOnlyRecord:
            names += QStringLiteral("Запись без полей");
            break;
        case ProblemKind::UnterminatedRecord:
            names += QStringLiteral("Запись без разделителя");
            break;
        case ProblemKind::StrayBytes:
            names += QStringLiteral("Лишние байты");
            break;
        case ProblemKind::ByteOrderMarkBetweenRecords:
            names += QStringLiteral("Метка порядка байтов");
            break;
        case ProblemKind::IsisFraming:
            names += QStringLiteral("Формат ISIS");
            break;
        }
    }
    return names;
}

void ProblemListModel::setProblems(const ProblemList &list)
{
    // The rows change only between beginResetModel and endResetModel, so views drop their old
    // indexes and ask for everything again.
    beginResetModel();
    m_problems = list;
    // Counted once here: the summary line asks for it after every open. An open lists its
    // problems in record order, so one pass counts them; another order is sorted first.
    m_recordsWithProblems = 0;
    // The last record counted; a line may stand for a run of records.
    qsizetype last = 0;
    qsizetype lastStart = 0;
    bool ordered = true;
    for (const Problem &problem : list) {
        // A finding about the whole file has record 0 and counts towards no record.
        if (problem.record <= 0)
            continue;
        // Only the starts are compared, and equal starts are in order. A start that goes back
        // cannot be counted in this pass: after record 7, a line for record 3 would look already
        // counted.
        if (problem.record < lastStart) {
            ordered = false;
            break;
        }
        lastStart = problem.record;
        const qsizetype end = problem.record + problem.records - 1;
        if (end > last) {
            // Adds only the records past the last one counted. Lines for records 3 to 5 and then 5
            // to 8 add 5 - 2 = 3 and 8 - 5 = 3, six records in all, with record 5 counted once.
            m_recordsWithProblems += end - std::max(last, problem.record - 1);
            last = end;
        }
    }
    if (!ordered) {
        std::vector<std::pair<qsizetype, qsizetype>> runs;
        runs.reserve(size_t(list.size()));
        for (const Problem &problem : list) {
            if (problem.record > 0)
                runs.emplace_back(problem.record, problem.record + problem.records - 1);
        }
        // Pairs sort by first record and then by end, so overlapping runs meet in the order the
        // count needs. The partial count of the first pass is thrown away.
        std::sort(runs.begin(), runs.end());
        m_recordsWithProblems = 0;
        last = 0;
        for (const auto &[first, end] : runs) {
            if (end > last)
                m_recordsWithProblems += end - std::max(last, first - 1);
            // A short run inside a longer one must not pull last back, or the records after it
            // would be counted again.
            last = std::max(last, end);
        }
    }
    endResetModel();
}

const Problem *ProblemListModel::problemAt(int row) const
{
    // The pointer leads into the model's own list, so it must not be kept past the next
    // setProblems.
    return row >= 0 && row < m_problems.size() ? &m_problems[row] : nullptr;
}

void ProblemListModel::setColumnTitles(const QStringList &titles)
{
    const QStringList defaults = defaultColumnTitles();
    // Every title is set again on each call, so a missing entry returns to the default and not to
    // the title set before. Entries beyond the sixth are ignored.
    for (int column = 0; column < ColumnCount; ++column)
        m_titles[column] = column < titles.size() && !titles[column].isEmpty() ? titles[column] : defaults[column];
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void ProblemListModel::setKindNames(const QStringList &names)
{
    const QStringList defaults = defaultKindNames();
    for (int kind = 0; kind < KindCount; ++kind)
        m_kindNames[kind] = kind < names.size() && !names[kind].isEmpty() ? names[kind] : defaults[kind];
    // With no rows there is no valid index to report, hence the check.
    if (!m_problems.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

void ProblemListModel::setTextPatterns(const QHash<QString, QString> &patterns)
{
    // The whole table is replaced: a key absent from the new one falls back to the text's own
    // wording.
    m_patterns = patterns;
    if (!m_problems.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

QString ProblemListModel::kindName(ProblemKind kind) const
{
    const int i = int(kind);
    return i >= 0 && i < m_kindNames.size() ? m_kindNames[i] : QString();
}

QString ProblemListModel::textOf(const UserText &text) const
{
    // A missing key yields an empty string here, so missing and empty patterns take the same way.
    const QString pattern = m_patterns.value(text.key);
    return pattern.isEmpty() ? text.text() : UserText::fill(pattern, text.args);
}

QString ProblemListModel::cellText(int row, int column) const
{
    const Problem *problem = problemAt(row);
    if (!problem)
        return {};
    switch (Column(column)) {
    case Record:
        if (problem->record <= 0)
            return {};
        // A line that stands for three records from record 5 reads 5–7.
        if (problem->records > 1)
            return QString::number(problem->record) % u'–' % QString::number(problem->record + problem->records - 1);
        return QString::number(problem->record);
    case ByteOffset: {
        // The function is asked only when the problem names a record, has no offset of its own and
        // a function was given. An offset of 0 is a known one and is shown as 0.
        const qint64 offset = problem->byteOffset >= 0 || problem->record <= 0 || !m_offsetOf ? problem->byteOffset
                                                                                                : m_offsetOf(problem->record);
        return offset >= 0 ? QString::number(offset) : QString();
    }
    case Identifier:
        return problem->identifier;
    case Tag:
        return problem->tag;
    case Kind:
        return kindName(problem->kind);
    case Text:
        return textOf(problem->text);
    case ColumnCount:
        break;
    }
    // Reached for a column outside the enum, which gives an empty cell.
    return {};
}

QString ProblemListModel::rowsAsTabText(const QList<int> &rows) const
{
    QString text;
    for (int row : rows) {
        // Rows that do not exist are skipped without leaving an empty line.
        if (!problemAt(row))
            continue;
        for (int column = 0; column < ColumnCount; ++column) {
            if (column > 0)
                text += u'\t';
            text += tabCell(cellText(row, column));
        }
        text += u'\n';
    }
    return text;
}

bool ProblemListModel::writeCsv(QIODevice &device) const
{
    const auto line = [](const QStringList &cells) {
        QString text;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i > 0)
                text += u',';
            text += csvCell(cells[i]);
        }
        return text + QStringLiteral("\r\n");
    };
    // The byte-order mark must be the very first bytes of the output, so it goes into the first
    // chunk together with the titles.
    QByteArray chunk = QByteArrayLiteral("\xEF\xBB\xBF") + line(m_titles).toUtf8();
    // Written a chunk at a time: a million rows need not stand in memory twice.
    constexpr qsizetype ChunkBytes = 1 << 20;
    for (int row = 0; row < rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < ColumnCount; ++column)
            cells += cellText(row, column);
        chunk += line(cells).toUtf8();
        if (chunk.size() >= ChunkBytes) {
            // A short write counts as a failure too, not only an error result.
            if (device.write(chunk) != chunk.size())
                return false;
            chunk.clear();
        }
    }
    // Writes what is left below the chunk size; for an empty list that is the mark and the title
    // line alone.
    return device.write(chunk) == chunk.size();
}

int ProblemListModel::rowCount(const QModelIndex &parent) const
{
    // A view counts rows in int; a list longer than that shows its first INT_MAX rows.
    return parent.isValid() ? 0 : int(std::min<qsizetype>(m_problems.size(), INT_MAX));
}

int ProblemListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ProblemListModel::data(const QModelIndex &index, int role) const
{
    // Guards the direct list access below: an index that is invalid, out of range or from another
    // model gets an empty value.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Problem &problem = m_problems[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        // An identifier of 64 characters is shown whole; one of 65 shows its first 64 and the
        // ellipsis.
        if (index.column() == Identifier && problem.identifier.size() > ShownIdentifierLength)
            return QString(QStringView(problem.identifier).left(ShownIdentifierLength) % u'…');
        return cellText(index.row(), index.column());
    case Qt::ToolTipRole:
        // The cut identifier and the text, which a narrow column cuts too, whole.
        if (index.column() == Identifier || index.column() == Text)
            return cellText(index.row(), index.column());
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == Record || index.column() == ByteOffset)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant ProblemListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and other roles go to the base class, which numbers the rows from 1.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_titles[section];
}

Qt::ItemFlags ProblemListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The last flag tells views that they need not ask a row for children.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void SaveProblemsCsv(const ProblemListModel &model, const QString &path, const QString &recordsPath)
{
    // Checked before anything is opened, because a commit onto the records file would replace it
    // with the list.
    if (IsSameFile(path, recordsPath))
        throw Error(UserTexts::SaveOntoRecordsFile.with({path}));
    RequireWritableAsRegularFile(path);
    QSaveFile file(path);
    // The steps run in this order and stop at the first failure. Without a commit QSaveFile
    // discards its temporary file when it is destroyed, which also covers a writeCsv that stops
    // halfway.
    if (!file.open(QIODevice::WriteOnly) || !model.writeCsv(file) || !file.commit())
        throw Error(UserTexts::CannotWriteFile.with({path, file.errorString()}));
}

} // namespace Corvella
