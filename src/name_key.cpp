#include "NameKey.h"

#include "runtime/Runtime.h"

#include <cstddef>
#include <cstring>

namespace {

// Names up to this long, which module file names are, are hashed by the
// multilinear hash below, a key word for each 32 bits of the name; longer
// ones by SipHash-1-3.
constexpr std::size_t kMultilinearBytes = 512;

// What the hashes are keyed with: for the multilinear hash one word to add,
// one for the length and one for each 32 bits of a name; two for SipHash.
struct HashKeys {
    std::uint64_t multilinear[2 + kMultilinearBytes / 4];
    std::uint64_t sip[2];
};

HashKeys theKeys;

[[gnu::noinline]] bool Draw()
{
    UnpredictableBytes(&theKeys, sizeof theKeys);
    return true;
}

// Drawn once, at the first key: not while the system loads the library,
// when it may not yet give random bytes.
inline const HashKeys& Keys()
{
    static const bool drawn = Draw();
    static_cast<void>(drawn);
    return theKeys;
}

// Eight bytes as one word, in the processor's order; the order does not
// matter to a key, only that it is always the same.
std::uint64_t Load8(const char* at)
{
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

std::uint64_t Load4(const char* at)
{
    std::uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

std::uint64_t RotateLeft(std::uint64_t x, int by) { return x << by | x >> (64 - by); }

// SipHash-1-3 of the name upper-cased in ASCII, for names too long for the
// multilinear hash's keys; out of the way of the short names' path.
[[gnu::noinline]] std::uint64_t SipHash13(const std::uint64_t (&key)[2], std::string_view name)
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

std::uint16_t NameKey(std::string_view Name)
{
    const HashKeys& keys = Keys();
    const char* const at = Name.data();
    const std::size_t length = Name.size();
    if (length > kMultilinearBytes) [[unlikely]] return static_cast<std::uint16_t>(SipHash13(keys.sip, Name) >> 48);
    // The sum of a key word times each 32 bits of the name, and of one
    // times its length, plus one: the top 32 bits of it, and so the top 16,
    // take each value alike for one draw of the key words, and each pair of
    // values alike for two names that differ (multilinear hashing, strongly
    // universal). A name is read as 32-bit pieces from which it can be
    // read back at its length, so that names that differ differ in some
    // piece or in their length.
    const std::uint64_t* key = keys.multilinear + 2;
    std::uint64_t sum = keys.multilinear[0] + keys.multilinear[1] * length;
    const auto add = [&sum, &key](std::uint64_t word) {
        word = UpperCaseAscii8(word);
        sum += key[0] * (word & 0xFFFFFFFF) + key[1] * (word >> 32);
        key += 2;
    };
    // Every byte is read, the last word overlapping the one before it.
    if (length >= 8) {
        for (std::size_t i = 0; i + 8 < length; i += 8) add(Load8(at + i));
        add(Load8(at + length - 8));
    } else if (length >= 4) {
        add(Load4(at) | Load4(at + length - 4) << 32);
    } else if (length > 0) {
        const auto byte = [at](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(at[i])); };
        add(byte(0) | byte(length / 2) << 8 | byte(length - 1) << 16);
    }
    return static_cast<std::uint16_t>(sum >> 48);
}

void SeedNameKeys(std::uint64_t seed)
{
    Keys();
    for (std::uint64_t& word : theKeys.multilinear) word = NextOf(seed);
    for (std::uint64_t& word : theKeys.sip) word = NextOf(seed);
}

void DrawNameKeys()
{
    Keys();
    Draw();
}
