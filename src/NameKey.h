// The key of a row's name, by which a lookup passes the rows of other names
// many at a time.
#pragma once

#include "runtime/Runtime.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Inline where the lookups take their keys, as the scan of the keys is.
namespace name_key {

// Names up to this long, which module file names are, are hashed by the
// multilinear hash of NameKey; longer ones by SipHash-1-3.
constexpr std::size_t kMultilinearBytes = 512;

// What the hashes are keyed with: for the multilinear hash one word to add,
// one for the length and one for each 32 bits of a name; two for SipHash.
struct HashKeys {
    std::uint64_t multilinear[2 + kMultilinearBytes / 4];
    std::uint64_t sip[2];
};

extern HashKeys keys;

// Fills keys from the system; true.
bool Draw();

// Drawn once, at the first key: not while the system loads the library,
// when it may not yet give random bytes.
inline const HashKeys& Keys()
{
    static const bool drawn = Draw();
    static_cast<void>(drawn);
    return keys;
}

// The key of a name longer than kMultilinearBytes.
[[gnu::noinline]] std::uint16_t LongNameKey(std::string_view Name);

}  // namespace name_key

// A name's key: 16 bits of one hash of the whole name upper-cased in ASCII,
// so that names that FindSubAppVer finds equal have one key. The hash is
// keyed by random bytes that the process draws from the system the first
// time it takes a key: for any two names that differ, however they were
// chosen, about one draw in 65,536 gives them one key. No file can gather
// its rows on the key of a name that it expects to be looked up, and a
// lookup meets as few rows of its key that are not its name as among names
// picked at random. What a lookup finds never depends on the draw.
inline std::uint16_t NameKey(std::string_view Name);

// The keys as from the 64-bit seed given, in place of the ones drawn: the
// same on every run and platform, so that tests can choose names by their
// keys and benchmarks repeat exactly. Only tests and benchmarks call it, and
// only before a load: rows loaded before keep the keys they had.
void SeedNameKeys(std::uint64_t seed);

// The keys drawn from the system again, as at the first key.
void DrawNameKeys();

// NameKey with the keys drawn, as Keys() gives them: for a loop that takes
// many, which need not ask whether they are drawn for each.
[[gnu::always_inline]] inline std::uint16_t NameKeyWith(const name_key::HashKeys& hashKeys, std::string_view Name);

// Inline even where the compiler would call it: the table takes a key for
// each of its rows in one loop, and a call costs a sixth of the key.
[[gnu::always_inline]] inline std::uint16_t NameKey(std::string_view Name)
{
    return NameKeyWith(name_key::Keys(), Name);
}

[[gnu::always_inline]] inline std::uint16_t NameKeyWith(const name_key::HashKeys& hashKeys, std::string_view Name)
{
    using namespace name_key;
    const char* const at = Name.data();
    const std::size_t length = Name.size();
    if (length > kMultilinearBytes) [[unlikely]] return LongNameKey(Name);
    // The sum of a key word times each 32 bits of the name, and of one
    // times its length, plus one: the top 32 bits of it, and so the top 16,
    // take each value alike for one draw of the key words, and each pair of
    // values alike for two names that differ (multilinear hashing, strongly
    // universal). A name is read as 32-bit pieces from which it can be
    // read back at its length, so that names that differ differ in some
    // piece or in their length.
    const std::uint64_t* key = hashKeys.multilinear + 2;
    std::uint64_t sum = hashKeys.multilinear[0] + hashKeys.multilinear[1] * length;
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
