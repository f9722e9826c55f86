#pragma once

#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace Corvella {

// Ascending text positions (0 to MaxTextUnits) in about two bytes each: every position is
// kept as its step from the one before, in 16 bits, with the rare step that does not fit in
// them kept whole beside. A file of nothing but record terminators has a position per byte,
// so the list of its record ends must cost less than its text. Every 32nd position is kept
// whole as well, so any position is found with at most 31 additions. The steps stand in pages
// of their own, so that lists taken one after another into one never need room for the whole
// beside the parts; a page of steps of one (a run of empty records) is one page shared by all.
class PositionList
{
public:
    PositionList() = default;
    PositionList(const PositionList &other);
    PositionList &operator=(const PositionList &other);
    // A list moved from is empty.
    PositionList(PositionList &&other) noexcept { swap(other); }
    PositionList &operator=(PositionList &&other) noexcept
    {
        PositionList taken(std::move(other));
        swap(taken);
        return *this;
    }
    void swap(PositionList &other) noexcept
    {
        m_pages.swap(other.m_pages);
        std::swap(m_count, other.m_count);
        m_wide.swap(other.m_wide);
        m_blocks.swap(other.m_blocks);
        std::swap(m_last, other.m_last);
    }

    qsizetype count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    // Position i, 0 <= i < count().
    qint32 at(qsizetype i) const;
    qint32 last() const { return m_last; }
    // Appends a position not below the last one.
    void append(qint32 position);
    // Appends all positions of other (each not below the last one) and empties other; an
    // empty list without room takes other's storage as it is.
    void take(PositionList &other);
    void reserve(qsizetype n);
    void squeeze();
    // Empties the list and gives its memory back.
    void release() { *this = PositionList(); }
    // The memory the list holds, in bytes.
    std::size_t capacityBytes() const;

    // Positions from a start index on, one after another, each in a few operations.
    class Reader
    {
    public:
        Reader(const PositionList &list, qsizetype from);
        qint32 next();

    private:
        const PositionList &m_list;
        qsizetype m_index;
        qint32 m_position = 0;
        std::size_t m_wide = 0;
    };

    friend bool operator==(const PositionList &a, const PositionList &b);

private:
    static constexpr int BlockShift = 5;
    // A step of 0 says the position is the next one of m_wide.
    struct Block
    {
        qint32 first = 0;
        // Entries of m_wide used by the block's positions after its first.
        qint32 wideAfterFirst = 0;
    };

    // A page holds the steps of whole blocks, so that the steps a look-up adds stand in one.
    static constexpr int PageShift = 12;
    static constexpr qsizetype PageSize = qsizetype(1) << PageShift;
    quint16 step(qsizetype i) const { return m_pages[size_t(i >> PageShift)][i & (PageSize - 1)]; }

    // Frees a page unless it is the shared page of steps of one.
    struct PageDeleter
    {
        void operator()(quint16 *page) const;
    };
    using Page = std::unique_ptr<quint16[], PageDeleter>;
    static quint16 *newPage();
    static quint16 *onesPage();
    // Gives the last page, when full of steps of one, back for the shared one.
    void shareFullPage();

    std::vector<Page> m_pages;
    qsizetype m_count = 0;
    std::vector<qint32> m_wide;
    std::vector<Block> m_blocks;
    qint32 m_last = 0;
};

} // namespace Corvella
