#include "keyindex.h"

#include <QRandomGenerator>

#include <atomic>

namespace Corvella {

namespace {

// A seed that no file can be prepared for: a fixed one lets keys be searched offline whose
// hashes all start in one corner of the index.
std::atomic<size_t> &seed()
{
    static std::atomic<size_t> value{size_t(QRandomGenerator::system()->generate64())};
    return value;
}

} // namespace

size_t KeyIndexSeed()
{
    return seed().load(std::memory_order_relaxed);
}

void setKeyIndexSeedForTesting(size_t value)
{
    seed().store(value, std::memory_order_relaxed);
}

} // namespace Corvella
