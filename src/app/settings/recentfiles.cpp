/*
 * Keeps distinct absolute paths, newest first and at most the capacity long; loading and adding
 * both normalize first, so duplicates are found by string comparison.
 */
#include "recentfiles.h"

#include <QDir>
#include <QFileInfo>

namespace Corvella {

RecentFiles::RecentFiles(int capacity) : m_capacity(qMax(0, capacity)) {}

QString RecentFiles::normalPath(const QString &path)
{
    if (path.trimmed().isEmpty())
        return {};
    // Links are not resolved: a link and its target stay two entries.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void RecentFiles::setPaths(const QStringList &paths)
{
    m_paths.clear();
    for (const QString &stored : paths) {
        const QString path = normalPath(stored);
        if (!path.isEmpty() && !m_paths.contains(path) && m_paths.size() < m_capacity)
            m_paths.append(path);
    }
}

void RecentFiles::add(const QString &path)
{
    const QString normal = normalPath(path);
    if (normal.isEmpty() || m_capacity == 0)
        return;
    // Moves a known path to the front: adding C to A, B, C gives C, A, B.
    m_paths.removeAll(normal);
    m_paths.prepend(normal);
    while (m_paths.size() > m_capacity)
        m_paths.removeLast();
}

} // namespace Corvella
