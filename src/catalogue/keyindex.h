#pragma once

#include "core/bigvector.h"

#include <QHash>
#include <QStringView>

namespace Corvella {

// The seed of the key indexes reset from now on: drawn at random once per process.
size_t KeyIndexSeed();
// Test seam: the seed of the key indexes reset from now on, so that a test or benchmark can
// aim keys at it.
void setKeyIndexSeedForTesting(size_t seed);

// A hash table from texts to one qint32 value each (values 0 and up), for tables whose keys
// are views into a text that the owner keeps alive. Keys are not stored: keyOf(value) gives
// the key of a stored value. Sized once for a number of keys; it never grows.
class KeyIndex
{
public:
    // Empties the index and makes room for up to maxKeys keys.
    void reset(qsizetype maxKeys)
    {
        size_t capacity = 8;
        while (capacity < size_t(maxKeys) * 2)
            capacity *= 2;
        m_slots.assign(capacity, Slot());
        m_mask = capacity - 1;
        m_count = 0;
        m_maxKeys = maxKeys;
        m_seed = KeyIndexSeed();
    }
    // The memory the index holds, in bytes.
    std::size_t capacityBytes() const { return m_slots.capacity() * sizeof(Slot); }
    // Releases the memory; the index holds nothing.
    void release()
    {
        ReleaseVector(m_slots);
        m_mask = 0;
        m_count = 0;
        m_maxKeys = 0;
    }

    // The value held for key, or -1.
    template<typename KeyOf>
    qint32 find(QStringView key, KeyOf keyOf) const
    {
        if (m_slots.empty())
            return -1;
        const Probe probe = probeOf(key);
        for (size_t i = probe.home;; i = (i + probe.step) & m_mask) {
            const Slot &s = m_slots[i];
            if (s.value < 0)
                return -1;
            if (s.check == probe.check && keyOf(s.value) == key)
                return s.value;
        }
    }

    // The value held for key; when the key is absent (and the index has room, see reset),
    // value is stored for it first. The reference stays valid until the next reset.
    template<typename KeyOf>
    qint32 &insert(QStringView key, qint32 value, KeyOf keyOf)
    {
        Q_ASSERT(value >= 0 && m_count < m_maxKeys);
        const Probe probe = probeOf(key);
        for (size_t i = probe.home;; i = (i + probe.step) & m_mask) {
            Slot &s = m_slots[i];
            if (s.value < 0) {
                s.value = value;
                s.check = probe.check;
                ++m_count;
                return s.value;
            }
            if (s.check == probe.check && keyOf(s.value) == key)
                return s.value;
        }
    }

    // How many slots a search for key reads (0 when the index is empty), for tests and
    // benchmarks that compare the cost of sets of keys.
    template<typename KeyOf>
    qsizetype probesToFind(QStringView key, KeyOf keyOf) const
    {
        if (m_slots.empty())
            return 0;
        const Probe probe = probeOf(key);
        qsizetype probes = 1;
        for (size_t i = probe.home;; i = (i + probe.step) & m_mask, ++probes) {
            const Slot &s = m_slots[i];
            if (s.value < 0 || (s.check == probe.check && keyOf(s.value) == key))
                return probes;
        }
    }

private:
    struct Slot
    {
        qint32 value = -1;
        quint32 check = 0; // the upper half of the key's hash
    };
    struct Probe
    {
        size_t home;
        size_t step;
        quint32 check;
    };

    // Keys read from a file may be chosen to share their first slot (its low hash bits are
    // cheap to aim at for a known seed). Stepping slot by slot, they would pile up into one run
    // that every later key walks through. Here each key steps by an odd stride taken from the
    // upper half of its hash, so keys that meet in one slot part at the next, and an odd stride
    // reaches every slot of the power-of-two table, which always has a free slot.
    Probe probeOf(QStringView key) const
    {
        quint64 h = qHash(key, m_seed);
        if constexpr (sizeof(size_t) < sizeof(quint64))
            h = h << 32 | quint32(qHash(key, ~m_seed));
        const quint32 upper = quint32(h >> 32);
        return {size_t(h) & m_mask, (size_t(upper) | 1) & m_mask, upper};
    }

    BigVector<Slot> m_slots;
    size_t m_mask = 0;
    qsizetype m_count = 0;
    qsizetype m_maxKeys = 0;
    size_t m_seed = 0;
};

} // namespace Corvella
