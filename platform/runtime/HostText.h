// How the host's 8-bit text is stepped through a character at a time: each
// platform says how its code page steps, and LastDelimiter steps once for
// all of them.
#pragma once

#include <cstddef>
#include <string_view>

// The ranges of a code page's lead bytes, as GetCPInfo gives them: each such
// byte takes the byte after it, whatever that is.
struct LeadByteRanges {
    unsigned char ranges[6][2]{};  // first and last of each; the first range 0, 0 ends them

    bool Any() const { return ranges[0][0] != 0; }

    bool Leads(unsigned char c) const
    {
        for (const auto& range : ranges) {
            if (range[0] == 0) return false;
            if (c >= range[0] && c <= range[1]) return true;
        }
        return false;
    }
};

// How a code page steps: by its lead bytes where it has them; else, on a
// platform that knows it by no ranges, by the length it gives each
// character; else a byte at a time, every byte below 0x80 a character of
// its own (single-byte code pages and UTF-8).
struct CodePageSteps {
    LeadByteRanges leads;
    // The length of the character at s[i], from 1 to what is left of s.
    std::size_t (*length)(std::string_view s, std::size_t i) = nullptr;

    bool ByBytes() const { return !leads.Any() && length == nullptr; }

    std::size_t CharacterLength(std::string_view s, std::size_t i) const
    {
        if (length != nullptr) return length(s, i);
        return leads.Leads(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
    }
};

// How the host's code page steps, as this platform knows it.
CodePageSteps HostCodePageSteps();

// Where the text after the last of delimiters in s would begin were every
// byte a character: the index past it, 0 where s holds none.
std::size_t PastLastDelimiterByte(std::string_view delimiters, std::string_view s);

// Whether no byte of s is 0x80 or more, as every lead byte is.
bool IsAscii(std::string_view s);

// LastDelimiter's answer in a code page that steps as steps does, where
// the last delimiter's byte ends before end (PastLastDelimiterByte).
std::size_t SteppedLastDelimiter(std::string_view delimiters, std::string_view s, std::size_t end,
                                 const CodePageSteps& steps);

// As LastDelimiter, in the code page whose steps steps() gives. Where no
// byte from 0x80 stands before the last delimiter's byte, the answer is
// that byte's in any code page, and steps is not called: most names are
// ASCII, and asking for the code page costs more than the search.
template <class Steps>
std::size_t LastDelimiterIn(std::string_view delimiters, std::string_view s, Steps steps)
{
    const std::size_t end = PastLastDelimiterByte(delimiters, s);
    if (end == 0 || IsAscii(s.substr(0, end - 1))) return end;
    return SteppedLastDelimiter(delimiters, s, end, steps());
}
