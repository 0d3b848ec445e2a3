// A search of small elements a machine word at a time, for processors and
// C runtimes that offer nothing faster.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

// The first element equal to value from at up to end, or end: a word at a
// time, and an element at a time only within the first word that holds
// value.
template <class Element>
const Element* FindByWords(const Element* at, const Element* end, Element value)
{
    using Word = std::uintptr_t;
    constexpr std::ptrdiff_t kPerWord = sizeof(Word) / sizeof(Element);
    constexpr Word kOnes = ~Word{0} / std::numeric_limits<Element>::max();  // 1 in every element
    constexpr Word kHighs = kOnes << (std::numeric_limits<Element>::digits - 1);
    const Word pattern = kOnes * value;
    for (; end - at >= kPerWord; at += kPerWord) {
        Word word;
        std::memcpy(&word, at, sizeof word);
        // An element of word ^ pattern is zero where word holds value; the
        // test is true for a word with a zero element, and for no other.
        const Word x = word ^ pattern;
        if (((x - kOnes) & ~x & kHighs) != 0) break;
    }
    for (; at != end; ++at) {
        if (*at == value) return at;
    }
    return end;
}
