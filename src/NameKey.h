// The key of a row's name, by which a lookup passes the rows of other names
// many at a time.
#pragma once

#include <cstdint>
#include <string_view>

// A name's key: 16 bits of one hash of the whole name upper-cased in ASCII,
// so that names that FindSubAppVer finds equal have one key. The hash is
// keyed by random bytes that the process draws from the system the first
// time it takes a key: for any two names that differ, however they were
// chosen, about one draw in 65,536 gives them one key. No file can gather
// its rows on the key of a name that it expects to be looked up, and a
// lookup meets as few rows of its key that are not its name as among names
// picked at random. What a lookup finds never depends on the draw.
std::uint16_t NameKey(std::string_view Name);

// The keys as from the 64-bit seed given, in place of the ones drawn: the
// same on every run and platform, so that tests can choose names by their
// keys and benchmarks repeat exactly. Only tests and benchmarks call it, and
// only before a load: rows loaded before keep the keys they had.
void SeedNameKeys(std::uint64_t seed);

// The keys drawn from the system again, as at the first key.
void DrawNameKeys();
