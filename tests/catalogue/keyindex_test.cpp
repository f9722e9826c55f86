#include "catalogue/keyindex.h"

#include <QString>

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace Corvella;

namespace {

// An index made for this many keys has 8192 slots; the crafted keys all start their search in
// its first 64 slots, the shape a file aimed at a known seed would take.
constexpr qsizetype KeyCount = 4096;
constexpr size_t SlotMask = 8191;
constexpr size_t HomeWindow = 64;

// Identifiers like those of a file ("RU\KEY\<number>") whose hash under seed puts them in the
// home window; the numbers grow, so no two are equal.
std::vector<QString> craftedKeys(size_t seed, qsizetype count)
{
    std::vector<QString> keys;
    keys.reserve(size_t(count));
    for (qint64 n = 0; qsizetype(keys.size()) < count; ++n) {
        const QString key = QStringLiteral("RU\\KEY\\") + QString::number(n);
        if ((qHash(QStringView(key), seed) & SlotMask) < HomeWindow)
            keys.push_back(key);
    }
    return keys;
}

std::vector<QString> ordinaryKeys(qsizetype count)
{
    std::mt19937_64 random(2709);
    std::vector<QString> keys;
    keys.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        keys.push_back(QStringLiteral("RU\\KEY\\") + QString::number(qulonglong(random() >> 16)));
    return keys;
}

// The slots the searches for all keys read, on average, once all are in the index.
double averageProbes(const std::vector<QString> &keys)
{
    KeyIndex index;
    index.reset(qsizetype(keys.size()));
    const auto keyOf = [&keys](qint32 value) { return QStringView(keys[size_t(value)]); };
    for (size_t i = 0; i < keys.size(); ++i)
        index.insert(keys[i], qint32(i), keyOf);
    qint64 probes = 0;
    for (const QString &key : keys)
        probes += index.probesToFind(key, keyOf);
    return double(probes) / double(keys.size());
}

class KeyIndexSeedScope
{
public:
    explicit KeyIndexSeedScope(size_t seed) : m_saved(KeyIndexSeed()) { setKeyIndexSeedForTesting(seed); }
    ~KeyIndexSeedScope() { setKeyIndexSeedForTesting(m_saved); }
    KeyIndexSeedScope(const KeyIndexSeedScope &) = delete;
    KeyIndexSeedScope &operator=(const KeyIndexSeedScope &) = delete;

private:
    size_t m_saved;
};

const size_t Seeds[] = {0, 1, 0x9e3779b97f4a7c15u};

} // namespace

TEST(KeyIndex, KeysAimedAtOneCornerOfTheTableCostLittleMoreThanOrdinaryOnes)
{
    const double ordinary = averageProbes(ordinaryKeys(KeyCount));
    for (const size_t seed : Seeds) {
        const KeyIndexSeedScope scope(seed);
        const double crafted = averageProbes(craftedKeys(seed, KeyCount));
        // Probing slot after slot, as the index once did, makes these about 2000 reads each.
        EXPECT_LE(crafted, 4 * ordinary) << "seed " << seed << ": " << crafted << " slots read per key, ordinary keys "
                                         << ordinary;
    }
}

TEST(KeyIndex, EachKeyFindsItsFirstValueAmongCraftedKeys)
{
    for (const size_t seed : Seeds) {
        const KeyIndexSeedScope scope(seed);
        // Every key twice (its second value may not replace the first) and keys never stored.
        const std::vector<QString> crafted = craftedKeys(seed, 1200);
        std::vector<QString> keys(crafted.begin(), crafted.begin() + 500);
        keys.insert(keys.end(), crafted.begin(), crafted.begin() + 500);
        const auto keyOf = [&keys](qint32 value) { return QStringView(keys[size_t(value)]); };
        KeyIndex index;
        index.reset(qsizetype(keys.size()));
        for (size_t i = 0; i < keys.size(); ++i)
            EXPECT_EQ(index.insert(keys[i], qint32(i), keyOf), qint32(i % 500));
        for (size_t i = 0; i < 500; ++i)
            EXPECT_EQ(index.find(keys[i], keyOf), qint32(i)) << "seed " << seed;
        for (size_t i = 500; i < crafted.size(); ++i)
            EXPECT_EQ(index.find(crafted[i], keyOf), -1) << "seed " << seed;
        EXPECT_EQ(index.find(u"", keyOf), -1);
    }
}
