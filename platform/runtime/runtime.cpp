// The runtime routines that are the same on every platform.
#include "runtime/Runtime.h"

#include "runtime/NativeFile.h"
#include "HostText.h"
#include "ReadBounded.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>

namespace {

// Just past the last c in s from from on, or from where there is none.
std::size_t PastLast(std::string_view s, std::size_t from, char c)
{
    if (from == s.size()) return from;
#if defined(__GLIBC__)
    // The C library's search backwards, many bytes at a time.
    const void* const last = memrchr(s.data() + from, c, s.size() - from);
    return last == nullptr ? from : static_cast<std::size_t>(static_cast<const char*>(last) - s.data()) + 1;
#else
    const std::size_t last = s.substr(from).rfind(c);
    return last == std::string_view::npos ? from : from + last + 1;
#endif
}

}  // namespace

std::size_t PastLastDelimiterByte(std::string_view delimiters, std::string_view s)
{
    // Each delimiter is looked for only after the last of those before it.
    std::size_t end = 0;
    for (const char d : delimiters) end = PastLast(s, end, d);
    return end;
}

bool IsAscii(std::string_view s)
{
    // Eight bytes at a time: the path before a file name is read on every
    // lookup of a sub-application.
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    std::uint64_t any = 0;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) any |= Load8(s.data() + i);
    for (; i < s.size(); ++i) any |= static_cast<unsigned char>(s[i]);
    return (any & kHighBits) == 0;
}

std::size_t SteppedLastDelimiter(std::string_view delimiters, std::string_view s, std::size_t end,
                                 const CodePageSteps& steps)
{
    if (steps.ByBytes()) return end;
    // A loop over the few delimiters, not a search call for each byte. No
    // delimiter stands at or after end.
    const auto isDelimiter = [&](char c) {
        return std::find(delimiters.begin(), delimiters.end(), c) != delimiters.end();
    };
    std::size_t found = 0;
    for (std::size_t i = 0; i < end; i += steps.CharacterLength(s, i)) {
        if (isDelimiter(s[i])) found = i + 1;
    }
    return found;
}

std::size_t LastDelimiter(std::string_view delimiters, std::string_view s)
{
    return LastDelimiterIn(delimiters, s, HostCodePageSteps);
}

// Helpers for comparing, quoting and converting text, and wrappers that give the bytes of a file
// or of standard input as a string. ExtractFileName counts on LastDelimiter giving the index just
// past the last delimiter, or 0 without one: "C:\a\b.txt" gives 5, hence "b.txt". Its result is a
// view into the argument and must not outlive that text.
std::string_view ExtractFileName(std::string_view fileName)
{
    return fileName.substr(LastDelimiter("\\:", fileName));
}

AnsiString UpperCase(const AnsiString& s)
{
    AnsiString result = s;
    for (char& c : result) c = UpperCaseAscii(c);
    return result;
}

bool SameTextAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    const std::size_t n = a.size();
    // Shorter texts hold no full word, and n - 8 would wrap below zero.
    if (n < 8) {
        for (std::size_t i = 0; i < n; ++i) {
            if (UpperCaseAscii(a[i]) != UpperCaseAscii(b[i])) return false;
        }
        return true;
    }
    // Eight bytes at a time, the last eight overlapping the ones before;
    // upper-cased only where they differ as they stand.
    const auto same8 = [&](std::size_t i) {
        const std::uint64_t x = Load8(a.data() + i);
        const std::uint64_t y = Load8(b.data() + i);
        return x == y || UpperCaseAscii8(x) == UpperCaseAscii8(y);
    };
    // With n = 20 the loop compares at 0 and 8, and the final call at 12 sees bytes 12 to 15 a
    // second time. With n = 8 only the final call runs.
    for (std::size_t i = 0; i + 8 < n; i += 8) {
        if (!same8(i)) return false;
    }
    return same8(n - 8);
}

namespace {

// A bijection of 64-bit words in which every input bit moves every output
// bit: it hides how little some of the inputs vary, never adds to them.
std::uint64_t Mix64(std::uint64_t x)
{
    x = (x ^ x >> 30) * 0xBF58476D1CE4E5B9;
    x = (x ^ x >> 27) * 0x94D049BB133111EB;
    return x ^ x >> 31;
}

}  // namespace

void AddressAndTimeBytes(void* out, std::size_t size)
{
    // Each call differs from the one before, also within one tick of the
    // clocks.
    static std::atomic<std::uint64_t> calls{0};
    const int local = 0;
    void* const block = std::malloc(1);
    const std::uint64_t inputs[] = {
        reinterpret_cast<std::uintptr_t>(&local),
        reinterpret_cast<std::uintptr_t>(&AddressAndTimeBytes),
        reinterpret_cast<std::uintptr_t>(&calls),
        reinterpret_cast<std::uintptr_t>(block),
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()),
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()),
        std::hash<std::thread::id>{}(std::this_thread::get_id()),
        calls.fetch_add(1)};
    std::free(block);
    std::uint64_t state = 0;
    for (const std::uint64_t input : inputs) state = Mix64(state ^ input);
    auto* at = static_cast<unsigned char*>(out);
    while (size > 0) {
        state += 0x9E3779B97F4A7C15;
        const std::uint64_t word = Mix64(state);
        const std::size_t n = std::min(size, sizeof word);
        std::memcpy(at, &word, n);
        at += n;
        size -= n;
    }
}

void UnpredictableBytes(void* out, std::size_t size)
{
    if (!SystemRandomBytes(out, size)) AddressAndTimeBytes(out, size);
}

std::string Quoted(std::string_view text)
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    return quoted.append(1, '"').append(text).append(1, '"');
}

WideString Utf8ToUtf16(std::string_view s)
{
    WideString result;
    result.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t length = Utf8CharacterOrByte(s.substr(i));
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
        char32_t c = length == 1 ? (byte(0) < 0x80 ? byte(0) : U'?') : byte(0) & (0x7Fu >> length);
        for (std::size_t k = 1; k < length; ++k) c = c << 6 | (byte(k) & 0x3Fu);
        if (c >= 0x10000) {
            result += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            result += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            result += static_cast<char16_t>(c);
        }
        i += length;
    }
    return result;
}

AnsiString StrPas(const char* s) { return s == nullptr ? AnsiString() : AnsiString(s); }

namespace {

// Gives -1 for a character that is no digit in base, so 'a' is 10 in base 16 but -1 in base 10.
int DigitValue(char c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value < base ? value : -1;
}

}  // namespace

std::int32_t StrToIntDef(std::string_view s, std::int32_t def)
{
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;

    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';

    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == s.size()) return def;

    // Accumulate the magnitude in 64 bits and stop as soon as it cannot fit.
    const std::int64_t limit = negative ? -std::int64_t{std::numeric_limits<std::int32_t>::min()}
                                        : std::int64_t{std::numeric_limits<std::int32_t>::max()};
    std::int64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        const int digit = DigitValue(s[i], base);
        if (digit < 0) return def;
        magnitude = magnitude * base + digit;
        if (magnitude > limit) return def;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

namespace {

// An empty file stays distinct from a failure: it gives an empty string, not nullopt.
std::optional<std::string> AsText(const std::optional<FileBytes>& content)
{
    return content ? std::optional(std::string(content->view())) : std::nullopt;
}

}  // namespace

std::optional<std::string> ReadRegularFile(const AnsiString& path, std::size_t maxBytes, FileError* error)
{
    return AsText(ReadRegularFileBytes(path, maxBytes, error));
}

std::optional<std::string> ReadStandardInput(std::size_t maxBytes, FileError* error)
{
    return AsText(ReadBounded(0, maxBytes, error, [](char* buffer, std::size_t size) {
        const std::size_t n = std::fread(buffer, 1, size, stdin);
        // Bytes that fread got before an error are handed over first; only a call that got nothing
        // reports -1.
        return n == 0 && std::ferror(stdin) != 0 ? -1LL : static_cast<long long>(n);
    }));
}
