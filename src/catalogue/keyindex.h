#pragma once

#include "core/bigvector.h"

#include <QHash>
#include <QStringView>

namespace Corvella {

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
    }
    // Releases the memory; the index holds nothing.
    void release()
    {
        m_slots = {};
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
        const quint32 h = hashOf(key);
        for (size_t i = h & m_mask;; i = (i + 1) & m_mask) {
            const Slot &s = m_slots[i];
            if (s.value < 0)
                return -1;
            if (s.hash == h && keyOf(s.value) == key)
                return s.value;
        }
    }

    // The value held for key; when the key is absent (and the index has room, see reset),
    // value is stored for it first. The reference stays valid until the next reset.
    template<typename KeyOf>
    qint32 &insert(QStringView key, qint32 value, KeyOf keyOf)
    {
        Q_ASSERT(value >= 0 && m_count < m_maxKeys);
        const quint32 h = hashOf(key);
        for (size_t i = h & m_mask;; i = (i + 1) & m_mask) {
            Slot &s = m_slots[i];
            if (s.value < 0) {
                s.value = value;
                s.hash = h;
                ++m_count;
                return s.value;
            }
            if (s.hash == h && keyOf(s.value) == key)
                return s.value;
        }
    }

private:
    struct Slot
    {
        qint32 value = -1;
        quint32 hash = 0;
    };

    static quint32 hashOf(QStringView key) { return quint32(qHash(key, 0)); }

    BigVector<Slot> m_slots;
    size_t m_mask = 0;
    qsizetype m_count = 0;
    qsizetype m_maxKeys = 0;
};

} // namespace Corvella
