// The runtime's basic string types, as the host and its module library
// pass them (ModuleLib.h) and as KxMorvVer's own runtime works with them.
// They cross between modules as they are, so both sides must be built as
// ModuleLib.h requires.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The runtime's 8-bit text.
using AnsiString = std::string;

// A length-prefixed 8-bit text of at most 255 bytes, as records hold it:
// Length bytes of Chars count, the rest are not read.
struct ShortString {
    std::uint8_t Length;
    char Chars[255];
};

// An unsorted list of 8-bit texts that keeps duplicates and the order of Add.
// Its members are inline, so that both modules run the same code on it.
class TStringList {
public:
    int Count() const { return static_cast<int>(strings_.size()); }
    void Add(AnsiString s) { strings_.push_back(std::move(s)); }
    // Index 0 .. Count() - 1.
    const AnsiString& operator[](int index) const { return strings_.at(static_cast<std::size_t>(index)); }

private:
    std::vector<AnsiString> strings_;
};
