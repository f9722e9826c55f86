#pragma once

#include "core/bigvector.h"

#include <QtGlobal>

namespace Corvella {

// A list of items in which an item can be inserted after any other and two items' order is
// compared in constant time (order maintenance): each item carries an integer label that
// grows along the list. When there is no room between two labels, the smallest enclosing
// label range that is sparse enough is relabelled evenly, which costs O(log n) amortised.
// Items are numbered 0, 1, 2, ... in the order they were added.
class OrderList
{
public:
    // Makes room for this many items in all.
    void reserve(qsizetype items);
    // Empties the list and releases its memory.
    void release();
    // Makes the list hold items 0 to order.size() - 1 in the order given (each once), as if
    // they had been added to stand so; later items are numbered from order.size() on.
    void assign(const BigVector<qint32> &order);

    qsizetype count() const { return qsizetype(m_label.size()); }
    // Adds an item at the end of the list; returns its number.
    qint32 append();
    // Adds an item right after item; returns its number.
    qint32 insertAfter(qint32 item);
    // The item before item, or -1 for the first.
    qint32 previous(qint32 item) const { return m_prev[size_t(item)]; }
    qint32 next(qint32 item) const { return m_next[size_t(item)]; }
    qint32 first() const { return m_first; }
    // The memory the list holds, in bytes.
    std::size_t capacityBytes() const
    {
        return m_label.capacity() * sizeof(quint64) + (m_prev.capacity() + m_next.capacity()) * sizeof(qint32);
    }
    // Whether a stands before b.
    bool precedes(qint32 a, qint32 b) const { return m_label[size_t(a)] < m_label[size_t(b)]; }

private:
    void relabelAround(qint32 item);

    BigVector<quint64> m_label;
    BigVector<qint32> m_prev;
    BigVector<qint32> m_next;
    qint32 m_first = -1;
    qint32 m_last = -1;
};

} // namespace Corvella
