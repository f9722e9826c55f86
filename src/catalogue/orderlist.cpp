#include "orderlist.h"

#include <algorithm>
#include <cmath>

namespace Corvella {

namespace {

// Labels lie in [1, 2^LabelBits); appends leave AppendGap between neighbours.
constexpr int LabelBits = 62;
constexpr quint64 LabelLimit = quint64(1) << LabelBits;
constexpr quint64 AppendGap = quint64(1) << 32;
// A range of 2^i labels may hold at most (2 / Density)^i items before a wider one is taken.
// With 1.3 the whole range holds about 4e11 items.
constexpr double Density = 1.3;

} // namespace

void OrderList::reserve(qsizetype items)
{
    m_label.reserve(size_t(items));
    m_prev.reserve(size_t(items));
    m_next.reserve(size_t(items));
}

void OrderList::release()
{
    ReleaseVector(m_label);
    ReleaseVector(m_prev);
    ReleaseVector(m_next);
    m_first = m_last = -1;
}

void OrderList::assign(const BigVector<qint32> &order)
{
    const size_t n = order.size();
    const quint64 gap = std::min<quint64>(AppendGap, LabelLimit / (quint64(n) + 1));
    m_label.assign(n, 0);
    m_prev.assign(n, -1);
    m_next.assign(n, -1);
    qint32 before = -1;
    quint64 label = 0;
    for (const qint32 item : order) {
        label += gap;
        m_label[size_t(item)] = label;
        m_prev[size_t(item)] = before;
        if (before >= 0)
            m_next[size_t(before)] = item;
        before = item;
    }
    m_first = n ? order.front() : -1;
    m_last = before;
}

qint32 OrderList::append()
{
    const qint32 item = qint32(m_label.size());
    if (m_last < 0) {
        m_label.push_back(AppendGap);
        m_prev.push_back(-1);
        m_next.push_back(-1);
        m_first = m_last = item;
        return item;
    }
    const quint64 lo = m_label[size_t(m_last)];
    if (LabelLimit - lo > AppendGap) {
        m_label.push_back(lo + AppendGap);
        m_prev.push_back(m_last);
        m_next.push_back(-1);
        m_next[size_t(m_last)] = item;
        m_last = item;
        return item;
    }
    return insertAfter(m_last);
}

qint32 OrderList::insertAfter(qint32 after)
{
    const qint32 item = qint32(m_label.size());
    const qint32 before = m_next[size_t(after)];
    m_label.push_back(0);
    m_prev.push_back(after);
    m_next.push_back(before);
    m_next[size_t(after)] = item;
    if (before >= 0)
        m_prev[size_t(before)] = item;
    else
        m_last = item;
    const quint64 lo = m_label[size_t(after)];
    const quint64 hi = before >= 0 ? m_label[size_t(before)] : LabelLimit;
    if (hi - lo >= 2)
        m_label[size_t(item)] = lo + (hi - lo) / 2;
    else
        relabelAround(item);
    return item;
}

// The item is linked in but has no label yet; its predecessor has one.
void OrderList::relabelAround(qint32 item)
{
    const quint64 anchor = m_label[size_t(m_prev[size_t(item)])];
    qint32 left = item;
    qint32 right = item;
    qsizetype count = 1;
    double allowed = 1.0;
    for (int bits = 1; bits <= LabelBits; ++bits) {
        allowed *= 2.0 / Density;
        const quint64 base = (anchor >> bits) << bits;
        const quint64 top = base + ((quint64(1) << bits) - 1);
        // Widen [left, right] to every item whose label lies in [base, top].
        while (m_prev[size_t(left)] >= 0 && m_label[size_t(m_prev[size_t(left)])] >= base) {
            left = m_prev[size_t(left)];
            ++count;
        }
        while (m_next[size_t(right)] >= 0 && m_label[size_t(m_next[size_t(right)])] <= top) {
            right = m_next[size_t(right)];
            ++count;
        }
        const quint64 width = quint64(1) << bits;
        if (double(count) > allowed || width / quint64(count + 1) < 1)
            continue;
        // Spread the items evenly; label 0 is never given, so base 0 stays free.
        const quint64 step = width / quint64(count + 1);
        quint64 label = base;
        for (qint32 it = left;; it = m_next[size_t(it)]) {
            label += step;
            m_label[size_t(it)] = label;
            if (it == right)
                break;
        }
        return;
    }
    qFatal("OrderList: label space exhausted");
}

} // namespace Corvella
