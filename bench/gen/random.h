#pragma once

#include <cstdint>
#include <vector>

namespace Corvella {

// A small deterministic random source (xoshiro256**, seeded through splitmix64): the same seed
// gives the same numbers on every platform and standard library, unlike std::mt19937 with the
// standard distributions.
class Random
{
public:
    explicit Random(std::uint64_t seed)
    {
        for (auto &s : m_state) {
            seed += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            s = z ^ (z >> 31);
        }
    }

    std::uint64_t next()
    {
        const std::uint64_t result = rotl(m_state[1] * 5, 7) * 9;
        const std::uint64_t t = m_state[1] << 17;
        m_state[2] ^= m_state[0];
        m_state[3] ^= m_state[1];
        m_state[1] ^= m_state[2];
        m_state[0] ^= m_state[3];
        m_state[2] ^= t;
        m_state[3] = rotl(m_state[3], 45);
        return result;
    }

    // A whole number from lo to hi, both included (lo when hi < lo).
    std::int64_t between(std::int64_t lo, std::int64_t hi)
    {
        if (hi <= lo)
            return lo;
        const auto span = std::uint64_t(hi - lo) + 1;
        return lo + std::int64_t((unsigned __int128)next() * span >> 64);
    }

    // A number in [0, 1).
    double unit() { return double(next() >> 11) * 0x1.0p-53; }

    bool chance(double p) { return unit() < p; }

    template<typename T>
    const T &pick(const std::vector<T> &items)
    {
        return items[std::size_t(between(0, std::int64_t(items.size()) - 1))];
    }

private:
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    std::uint64_t m_state[4];
};

} // namespace Corvella
