#pragma once

#include "catalogue/catalogue.h"
#include "catalogue/recordtree.h"
#include "core/bigvector.h"
#include "core/filetext.h"
#include "core/spans.h"
#include "loading/filetextloader.h"
#include "problems/problem.h"

#include <QString>

namespace Corvella {

// What one open of a file made: its text, its records, the catalogue and the tree built from
// them, and what the open found. An open fills one on its own thread; from the moment the
// session takes it, nothing changes it, so whoever holds it may read it from any thread.
struct OpenedFile
{
    // The number of the open that made it; the session takes the result of its latest open only.
    quint64 generation = 0;
    // The file whose text was loaded; empty when none was (no file, or one that vanished).
    QString path;
    FileText text;
    // Every record of the text in file order, record number n (1-based) being span n - 1.
    // Empty when only the text was loaded.
    SpanList recordSpans;
    // By catalogue row - 1: the record (0-based, ascending, as rows stand in file order) that
    // gave the row, and the node made from the row or -1. Kept by row, not by record: a file of
    // empty records has millions of spans and no row.
    BigVector<qint32> recordOfRow;
    BigVector<qint32> nodeOfRow;
    RecordCatalogue catalogue;
    RecordTree tree;
    LoadFindings loadFindings;
    // What the open found wrong with the file and its records, or chose for them, in the order
    // of the records (findings about the whole file first).
    ProblemList problems;

    // The number of the record whose span holds the 0-based text position; 0 when none does.
    qsizetype recordNumberAt(qsizetype position) const;
    // The node made from record number n, or -1.
    qint32 nodeOfRecord(qsizetype recordNumber) const;
    // The offset in the file of the first byte of record number n; -1 when there is no such
    // record or the load cannot tell (UTF-7).
    qint64 recordByteOffset(qsizetype recordNumber) const;
};

} // namespace Corvella
