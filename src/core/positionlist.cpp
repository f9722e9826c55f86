#include "positionlist.h"

#include <algorithm>

namespace Corvella {

quint16 *PositionList::onesPage()
{
    // Never written: a list takes it for a page only when that page is full.
    static const auto page = [] {
        auto steps = std::make_unique<quint16[]>(size_t(PageSize));
        std::fill_n(steps.get(), PageSize, quint16(1));
        return steps;
    }();
    return page.get();
}

void PositionList::PageDeleter::operator()(quint16 *page) const
{
    if (page != onesPage())
        delete[] page;
}

quint16 *PositionList::newPage()
{
    return new quint16[size_t(PageSize)];
}

void PositionList::shareFullPage()
{
    Page &page = m_pages.back();
    if (page.get() != onesPage() && std::equal(page.get(), page.get() + PageSize, onesPage()))
        page.reset(onesPage());
}

PositionList::PositionList(const PositionList &other)
    : m_count(other.m_count), m_wide(other.m_wide), m_blocks(other.m_blocks), m_last(other.m_last)
{
    m_pages.reserve(other.m_pages.size());
    for (const Page &page : other.m_pages) {
        if (page.get() == onesPage()) {
            m_pages.emplace_back(onesPage());
            continue;
        }
        m_pages.emplace_back(newPage());
        std::copy_n(page.get(), PageSize, m_pages.back().get());
    }
}

PositionList &PositionList::operator=(const PositionList &other)
{
    if (this != &other)
        *this = PositionList(other);
    return *this;
}

qint32 PositionList::at(qsizetype i) const
{
    Q_ASSERT(i >= 0 && i < count());
    const Block &block = m_blocks[size_t(i >> BlockShift)];
    qint32 position = block.first;
    std::size_t wide = size_t(block.wideAfterFirst);
    for (qsizetype k = (i >> BlockShift << BlockShift) + 1; k <= i; ++k) {
        const quint16 s = step(k);
        position = s != 0 ? position + s : m_wide[wide++];
    }
    return position;
}

void PositionList::append(qint32 position)
{
    Q_ASSERT(position >= m_last);
    const qint32 step = position - m_last;
    const bool fits = step > 0 && step <= 0xFFFF;
    if ((m_count & ((qsizetype(1) << BlockShift) - 1)) == 0)
        m_blocks.push_back({position, qint32(m_wide.size()) + (fits ? 0 : 1)});
    if ((m_count & (PageSize - 1)) == 0)
        m_pages.emplace_back(newPage());
    m_pages.back()[m_count & (PageSize - 1)] = fits ? quint16(step) : quint16(0);
    if ((++m_count & (PageSize - 1)) == 0)
        shareFullPage();
    if (!fits)
        m_wide.push_back(position);
    m_last = position;
}

void PositionList::take(PositionList &other)
{
    if (isEmpty() && m_pages.capacity() == 0) {
        *this = std::move(other);
        other.release();
        return;
    }
    // Each page of other goes as soon as it is read: the two lists never stand whole side by
    // side.
    m_blocks.reserve(size_t((count() + other.count()) >> BlockShift) + 1);
    Reader reader(other, 0);
    for (qsizetype i = 0; i < other.count(); ++i) {
        append(reader.next());
        if ((i & (PageSize - 1)) == PageSize - 1)
            other.m_pages[size_t(i >> PageShift)].reset();
    }
    other.release();
}

void PositionList::reserve(qsizetype n)
{
    m_pages.reserve(size_t((n + PageSize - 1) >> PageShift));
    m_blocks.reserve((size_t(n) >> BlockShift) + 1);
}

void PositionList::squeeze()
{
    m_pages.shrink_to_fit();
    m_wide.shrink_to_fit();
    m_blocks.shrink_to_fit();
}

std::size_t PositionList::capacityBytes() const
{
    const auto own = std::count_if(m_pages.begin(), m_pages.end(), [](const Page &page) { return page.get() != onesPage(); });
    return size_t(own) * PageSize * sizeof(quint16) + m_pages.capacity() * sizeof(m_pages[0]) +
           m_wide.capacity() * sizeof(qint32) + m_blocks.capacity() * sizeof(Block);
}

bool operator==(const PositionList &a, const PositionList &b)
{
    if (a.count() != b.count() || a.m_wide != b.m_wide)
        return false;
    for (qsizetype i = 0; i < a.count(); ++i) {
        if (a.step(i) != b.step(i))
            return false;
    }
    return true;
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
        const quint16 step = list.step(k);
        m_position = step != 0 ? m_position + step : list.m_wide[m_wide++];
    }
}

qint32 PositionList::Reader::next()
{
    Q_ASSERT(m_index < m_list.count());
    const quint16 step = m_list.step(m_index++);
    m_position = step != 0 ? m_position + step : m_list.m_wide[m_wide++];
    return m_position;
}

} // namespace Corvella
