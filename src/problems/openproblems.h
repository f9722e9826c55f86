#pragma once

#include "catalogue/catalogue.h"
#include "catalogue/cataloguepass.h"
#include "catalogue/recordtreebuild.h"
#include "core/filetext.h"
#include "core/spans.h"
#include "loading/filetextloader.h"
#include "problems/problem.h"

#include <functional>

namespace Corvella {

// What an open knows when its build has ended, for the problems list.
struct OpenFacts
{
    const FileText &text;
    // The record span list the build read.
    const SpanList &spans;
    const RecordCatalogue &catalogue;
    // Filled by the catalogue pass; nullptr when the records were not built.
    const CatalogueChecks *checks = nullptr;
    const std::vector<UnplacedRow> *unplaced = nullptr;
    const LoadFindings &load;
    bool tolerant = false;
    // The byte offset of a record's first byte (record 1-based), -1 when unknown; none: all
    // unknown.
    std::function<qint64(qsizetype)> byteOffset;
};

// The problems list of an open: findings about the whole file first (the character set), then
// those of each record in file order, the records left without a node with their reason, the
// identifiers several records share (once, at the first of them), and the characters after the
// last record.
ProblemList CollectOpenProblems(const OpenFacts &facts);

// The readable name of a character-set list entry (-1: a code page, named by its number).
QString CharSetName(int entry, int codePage = 0);

} // namespace Corvella
