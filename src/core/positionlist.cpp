#include "positionlist.h"

namespace Corvella {

qint32 PositionList::at(qsizetype i) const
{
    Q_ASSERT(i >= 0 && i < count());
    const Block &block = m_blocks[size_t(i >> BlockShift)];
    qint32 position = block.first;
    std::size_t wide = size_t(block.wideAfterFirst);
    for (qsizetype k = (i >> BlockShift << BlockShift) + 1; k <= i; ++k) {
        const quint16 step = m_steps[size_t(k)];
        position = step != 0 ? position + step : m_wide[wide++];
    }
    return position;
}

void PositionList::append(qint32 position)
{
    Q_ASSERT(position >= m_last);
    const qint32 step = position - m_last;
    const bool fits = step > 0 && step <= 0xFFFF;
    if ((m_steps.size() & ((size_t(1) << BlockShift) - 1)) == 0)
        m_blocks.push_back({position, qint32(m_wide.size()) + (fits ? 0 : 1)});
    m_steps.push_back(fits ? quint16(step) : quint16(0));
    if (!fits)
        m_wide.push_back(position);
    m_last = position;
}

void PositionList::take(PositionList &other)
{
    if (isEmpty() && m_steps.capacity() == 0) {
        *this = std::move(other);
        other.release();
        return;
    }
    reserve(count() + other.count());
    Reader reader(other, 0);
    for (qsizetype i = other.count(); i > 0; --i)
        append(reader.next());
    other.release();
}

void PositionList::reserve(qsizetype n)
{
    m_steps.reserve(size_t(n));
    m_blocks.reserve((size_t(n) >> BlockShift) + 1);
}

void PositionList::squeeze()
{
    m_steps.shrink_to_fit();
    m_wide.shrink_to_fit();
    m_blocks.shrink_to_fit();
}

std::size_t PositionList::capacityBytes() const
{
    return m_steps.capacity() * sizeof(quint16) + m_wide.capacity() * sizeof(qint32) +
           m_blocks.capacity() * sizeof(Block);
}

PositionList::Reader::Reader(const PositionList &list, qsizetype from) : m_list(list), m_index(from)
{
    if (from <= 0 || from >= list.count()) {
        m_wide = from <= 0 ? 0 : list.m_wide.size();
        m_position = from <= 0 ? 0 : list.m_last;
        return;
    }
    // Where the position before from stands, and the wide entries used up to it.
    const Block &block = list.m_blocks[size_t((from - 1) >> BlockShift)];
    m_position = block.first;
    m_wide = size_t(block.wideAfterFirst);
    for (qsizetype k = ((from - 1) >> BlockShift << BlockShift) + 1; k < from; ++k) {
        const quint16 step = list.m_steps[size_t(k)];
        m_position = step != 0 ? m_position + step : list.m_wide[m_wide++];
    }
}

qint32 PositionList::Reader::next()
{
    Q_ASSERT(m_index < m_list.count());
    const quint16 step = m_list.m_steps[size_t(m_index++)];
    m_position = step != 0 ? m_position + step : m_list.m_wide[m_wide++];
    return m_position;
}

} // namespace Corvella
