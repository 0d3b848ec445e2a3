/*
 * Turns a name into a 16-bit key that ignores ASCII case, by a hash keyed with words that the
 * process holds in one global. Those words are drawn from UnpredictableBytes or, to get the same
 * keys again, derived from a seed. A key can be compared only with keys made under the same words,
 * so seeding or drawing again puts the earlier ones out of use.
 */
#include "NameKey.h"

#include "runtime/Runtime.h"

#include <cstddef>
#include <cstring>

namespace {

// by must lie in 1 to 63: at 0 the right shift would be by 64, which is undefined.
std::uint64_t RotateLeft(std::uint64_t x, int by) { return x << by | x >> (64 - by); }

// SipHash-1-3 of the name upper-cased in ASCII.
std::uint64_t SipHash13(const std::uint64_t (&key)[2], std::string_view name)
{
    std::uint64_t v0 = key[0] ^ 0x736F6D6570736575, v1 = key[1] ^ 0x646F72616E646F6D;
    std::uint64_t v2 = key[0] ^ 0x6C7967656E657261, v3 = key[1] ^ 0x7465646279746573;
    const auto round = [&] {
        v0 += v1;
        v1 = RotateLeft(v1, 13) ^ v0;
        v0 = RotateLeft(v0, 32);
        v2 += v3;
        v3 = RotateLeft(v3, 16) ^ v2;
        v0 += v3;
        v3 = RotateLeft(v3, 21) ^ v0;
        v2 += v1;
        v1 = RotateLeft(v1, 17) ^ v2;
        v2 = RotateLeft(v2, 32);
    };
    const auto add = [&](std::uint64_t word) {
        v3 ^= word;
        round();
        v0 ^= word;
    };
    const std::size_t whole = name.size() / 8 * 8;
    for (std::size_t i = 0; i < whole; i += 8) add(UpperCaseAscii8(Load8(name.data() + i)));
    std::uint64_t last = 0;
    std::memcpy(&last, name.data() + whole, name.size() - whole);
    // At most 7 bytes are left over, so the top byte is free for the length modulo 256: a 17-byte
    // name leaves 1 byte and has 17 on top.
    add(UpperCaseAscii8(last) | static_cast<std::uint64_t>(name.size()) << 56);
    v2 ^= 0xFF;
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
}

// One step of SplitMix64: a seed's words, each as unlike the next as words
// drawn at random.
std::uint64_t NextOf(std::uint64_t& state)
{
    std::uint64_t x = state += 0x9E3779B97F4A7C15;
    x = (x ^ x >> 30) * 0xBF58476D1CE4E5B9;
    x = (x ^ x >> 27) * 0x94D049BB133111EB;
    return x ^ x >> 31;
}

}  // namespace

namespace name_key {

HashKeys keys;

bool Draw()
{
    UnpredictableBytes(&keys, sizeof keys);
    return true;
}

std::uint16_t LongNameKey(std::string_view Name) { return static_cast<std::uint16_t>(SipHash13(keys.sip, Name) >> 48); }

}  // namespace name_key

void SeedNameKeys(std::uint64_t seed)
{
    name_key::Keys();
    // One state runs through both loops, so their order is part of what a seed means: swapped, the
    // same seed gives other keys.
    for (std::uint64_t& word : name_key::keys.multilinear) word = NextOf(seed);
    for (std::uint64_t& word : name_key::keys.sip) word = NextOf(seed);
}

void DrawNameKeys()
{
    name_key::Keys();
    name_key::Draw();
}
