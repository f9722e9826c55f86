#pragma once

#include <QtGlobal>

#include <cstddef>
#include <vector>

namespace Corvella {

// Ascending text positions (0 to MaxTextUnits) in about two bytes each: every position is
// kept as its step from the one before, in 16 bits, with the rare step that does not fit in
// them kept whole beside. A file of nothing but record terminators has a position per byte,
// so the list of its record ends must cost less than its text. Every 32nd position is kept
// whole as well, so any position is found with at most 31 additions.
class PositionList
{
public:
    qsizetype count() const { return qsizetype(m_steps.size()); }
    bool isEmpty() const { return m_steps.empty(); }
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

    friend bool operator==(const PositionList &a, const PositionList &b)
    {
        return a.m_steps == b.m_steps && a.m_wide == b.m_wide;
    }

private:
    static constexpr int BlockShift = 5;
    // A step of 0 says the position is the next one of m_wide.
    struct Block
    {
        qint32 first = 0;
        // Entries of m_wide used by the block's positions after its first.
        qint32 wideAfterFirst = 0;
    };

    std::vector<quint16> m_steps;
    std::vector<qint32> m_wide;
    std::vector<Block> m_blocks;
    qint32 m_last = 0;
};

} // namespace Corvella
