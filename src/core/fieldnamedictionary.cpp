#include "fieldnamedictionary.h"

#include <algorithm>
#include <limits>

namespace Corvella {

FieldNameDictionary::FieldNameDictionary(QStringList lines) : m_lines(std::move(lines))
{
    // Line numbers are held in 32 bits: a list with more lines would not fit in memory.
    const qsizetype count = std::min<qsizetype>(m_lines.size(), std::numeric_limits<qint32>::max());
    m_byCode.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype equals = m_lines.at(i).indexOf(u'=');
        if (equals >= 0)
            m_byCode.push_back({qint32(i), qint32(equals)});
    }
    // The order of the case-insensitive comparison itself, so that a search finds exactly the
    // codes the comparison calls equal; a stable sort keeps equal codes in line order, which
    // puts the first matching line first.
    std::stable_sort(m_byCode.begin(), m_byCode.end(), [this](Entry a, Entry b) {
        return codeOf(a).compare(codeOf(b), Qt::CaseInsensitive) < 0;
    });
}

qsizetype FieldNameDictionary::firstLineWithCode(QStringView code, qsizetype *compared) const
{
    qsizetype comparisons = 0;
    const auto first = std::partition_point(m_byCode.begin(), m_byCode.end(), [&](Entry e) {
        ++comparisons;
        return codeOf(e).compare(code, Qt::CaseInsensitive) < 0;
    });
    qsizetype line = -1;
    if (first != m_byCode.end()) {
        ++comparisons;
        if (codeOf(*first).compare(code, Qt::CaseInsensitive) == 0)
            line = first->line;
    }
    if (compared)
        *compared += comparisons;
    return line;
}

} // namespace Corvella
