#pragma once

#include <QString>
#include <QStringList>

namespace Corvella {

// The recently opened files that the File menu lists: at most a fixed number of paths, newest
// first, each path once.
class RecentFiles
{
public:
    explicit RecentFiles(int capacity);

    int capacity() const { return m_capacity; }
    const QStringList &paths() const { return m_paths; }

    // Takes the paths as the settings file keeps them: empty texts are skipped, a path that
    // comes again keeps its first (newer) place, and only the first capacity() stay.
    void setPaths(const QStringList &paths);
    // Puts the file first, as an absolute clean path; its older place goes, and the oldest
    // path beyond capacity() drops out. An empty path changes nothing.
    void add(const QString &path);

    // The path as the list keeps it: absolute, with "." and ".." resolved; empty for empty.
    static QString normalPath(const QString &path);

private:
    int m_capacity;
    QStringList m_paths;
};

} // namespace Corvella
