#pragma once

#include "search/searchquery.h"

#include "core/filetext.h"
#include "core/marcrecord.h"
#include "core/spans.h"

#include <QObject>

#include <memory>
#include <vector>

namespace Corvella {

// One search at a time over an opened file, on a thread of its own: the records it finds come
// to this object's thread in blocks while it runs. A new search or stop() drops the one under
// way, whose results then no longer come.
class BackgroundSearch : public QObject
{
    Q_OBJECT

public:
    explicit BackgroundSearch(QObject *parent = nullptr);
    // Stops every search and waits for its thread.
    ~BackgroundSearch() override;

    // Searches the records (the file's record span list) of text for a valid query, each read
    // as reading says (as the open read it). The search reads its own copies: text and records
    // may change meanwhile.
    void start(const SearchQuery &query, const FileText &text, const SpanList &records, const ReadOptions &reading = {});
    // Drops the search under way and forgets what was found.
    void stop();
    // Ends the search under way, keeping what it found so far.
    void interrupt();

    bool isRunning() const { return m_running; }
    // The numbers of the records found so far (from 1, in the order of the record span list),
    // ascending.
    const std::vector<qsizetype> &records() const { return m_records; }
    // How many records so far the regular expression could not tell about (see SearchLimits):
    // they may match but are not among records().
    qsizetype uncheckedCount() const { return m_unchecked; }

signals:
    // More records were found, or more could not be checked.
    void recordsFound();
    // The search came to the end of the file.
    void finished();

private:
    struct Run;
    void ended(quint64 generation);

    std::vector<std::unique_ptr<Run>> m_runs;
    quint64 m_generation = 0;
    bool m_running = false;
    std::vector<qsizetype> m_records;
    qsizetype m_unchecked = 0;
};

} // namespace Corvella
