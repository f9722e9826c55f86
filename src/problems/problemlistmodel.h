#pragma once

#include "problems/problem.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include <functional>

class QIODevice;

namespace Corvella {

// The problems an open found, one row each, for a table view: record number, byte offset,
// identifier, tag, kind and text. The model keeps a shared copy of the list it is given (no
// copy of the rows is made) and makes a cell's text only when the view asks for it, so a
// million rows cost the view no more than the rows it shows. It is reset once per list, never
// told of single rows.
class ProblemListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Record, ByteOffset, Identifier, Tag, Kind, Text, ColumnCount };

    // An identifier longer than this shows its start and "…" in its cell; the tool tip and the
    // copied or saved rows have it whole.
    static constexpr qsizetype ShownIdentifierLength = 64;

    explicit ProblemListModel(QObject *parent = nullptr);

    // Shows list, replacing what was shown, in one reset.
    void setProblems(const ProblemList &list);
    const ProblemList &problems() const { return m_problems; }
    // The problem of a row; nullptr outside the rows.
    const Problem *problemAt(int row) const;
    // How many different records (record number above 0) the list names.
    qsizetype recordsWithProblems() const { return m_recordsWithProblems; }

    // The texts in the interface language. Titles: the six column titles; kinds: one name per
    // ProblemKind, in the enum's order; patterns: a problem text's pattern by its key. A missing
    // or empty entry keeps the program's Russian text. The view is told that everything changed.
    void setColumnTitles(const QStringList &titles);
    void setKindNames(const QStringList &names);
    void setTextPatterns(const QHash<QString, QString> &patterns);

    // Where a problem of a record does not tell the record's byte offset, the list asks this
    // (the open's record offsets); none: the cell stays empty. Given with the list it serves.
    void setByteOffsetOf(std::function<qint64(qsizetype record)> offsetOf) { m_offsetOf = std::move(offsetOf); }

    // A text of the list (a problem's, a node mark's reason) in the interface language: the
    // pattern given for its key, else its own Russian one.
    QString textOf(const UserText &text) const;

    // The program's Russian texts.
    static QStringList defaultColumnTitles();
    static QStringList defaultKindNames();

    // A cell's whole text as it is copied or saved: numbers in decimal, empty for a record
    // number of 0 or an unknown offset; the identifier whole; the kind and the text in the
    // interface language.
    QString cellText(int row, int column) const;
    // The rows (in the given order) as lines of tab-separated cells, each line ending in "\n";
    // tabs and line breaks inside a cell become blanks.
    QString rowsAsTabText(const QList<int> &rows) const;
    // Every row as CSV (RFC 4180: comma-separated, a cell with a comma, a quote or a line break
    // in double quotes, quotes doubled, lines ending in CR LF), after a line of the column
    // titles, in UTF-8 with a byte-order mark so that spreadsheets read the Cyrillic right.
    // Returns false when the device fails to take the bytes.
    bool writeCsv(QIODevice &device) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QString kindName(ProblemKind kind) const;

    ProblemList m_problems;
    qsizetype m_recordsWithProblems = 0;
    QStringList m_titles;
    QStringList m_kindNames;
    QHash<QString, QString> m_patterns;
    std::function<qint64(qsizetype)> m_offsetOf;
};

// Writes every row of model as CSV (see writeCsv) to path, under a temporary name renamed at the
// end, so that a failure leaves what was there. Throws Error naming path when something other
// than a regular file stands there (RequireWritableAsRegularFile), when path is recordsPath (the
// records file the list is of) by any name, or when the write fails.
void SaveProblemsCsv(const ProblemListModel &model, const QString &path, const QString &recordsPath);

} // namespace Corvella
