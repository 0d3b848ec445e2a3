#include "runtime/posix/CodePage.h"
#include "runtime/HostText.h"
#include "runtime/Utf8Converter.h"
#include "runtime/posix/LeadBytes.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>

static_assert(std::endian::native == std::endian::little, "WideString is converted as UTF-16LE");

namespace {

constexpr const char* kUnicode = "UTF-16LE";

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            if (errno == ENOMEM) throw std::bad_alloc();
            throw ConverterFailure(std::string("cannot open the converter from ") + from + " to " + to + ": " +
                                   std::strerror(errno));
        }
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of in; each input unit that cannot be converted (skip
    // gives its length in bytes) becomes the replacement bytes.
    template <class Skip>
    std::string Run(std::string_view in, std::string_view replacement, Skip skip)
    {
        std::string result;
        char buffer[4096];
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        for (;;) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            // With no input left, this call writes what a stateful code page
            // still owes to return to its initial state.
            const std::size_t rc = inLeft > 0 ? iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft)
                                              : iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
            result.append(buffer, static_cast<std::size_t>(outPtr - buffer));
            if (rc != static_cast<std::size_t>(-1)) {
                if (inLeft == 0 && outPtr == buffer) break;
                continue;
            }
            if (errno == E2BIG) continue;
            // Anything but EILSEQ, or EINVAL for a sequence cut off at the
            // end, is the converter's failure, not the text's.
            if (errno != EILSEQ && errno != EINVAL) {
                throw ConverterFailure(std::string("the converter failed: ") + std::strerror(errno));
            }
            const std::size_t n = std::min(inLeft, skip(std::string_view(inPtr, inLeft)));
            inPtr += n;
            inLeft -= n;
            result.append(replacement);
        }
        return result;
    }

private:
    iconv_t cd_;
};

unsigned Utf16Unit(std::string_view bytes, std::size_t i)
{
    return static_cast<unsigned char>(bytes[i]) | static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
}

}  // namespace

const char* HostCodePage()
{
    const char* locale = setlocale(LC_CTYPE, nullptr);
    if (locale == nullptr || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0) return "UTF-8";
    return nl_langinfo(CODESET);
}

namespace {

bool IsUtf8(const char* codePage) { return std::strcmp(codePage, "UTF-8") == 0 || std::strcmp(codePage, "utf8") == 0; }

}  // namespace

WideString CodePageToWide(const AnsiString& s, const char* codePage)
{
    if (IsUtf8(codePage)) return Utf8ToUtf16(s);
    Converter converter(kUnicode, codePage);
    const std::string bytes = converter.Run(s, std::string_view("?\0", 2), [](std::string_view) { return std::size_t{1}; });
    WideString result(bytes.size() / 2, u'\0');
    std::memcpy(result.data(), bytes.data(), result.size() * 2);
    return result;
}

namespace {

// UTF-16 to UTF-8 without iconv: the host's usual code page, on the path of
// every value read from the portal version file.
// The code point at s[i], with i moved past it; '?' for a lone surrogate.
char32_t NextCodePoint(const WideString& s, std::size_t& i)
{
    const char32_t c = s[i++];
    if (IsHighSurrogate(c) && i < s.size() && IsLowSurrogate(s[i])) return 0x10000 + ((c - 0xD800) << 10) + (s[i++] - 0xDC00u);
    return IsHighSurrogate(c) || IsLowSurrogate(c) ? U'?' : c;
}

AnsiString Utf16ToUtf8(const WideString& s)
{
    // Most texts are ASCII: one byte for each unit.
    bool ascii = true;
    for (const char16_t unit : s) ascii = ascii && unit < 0x80;
    if (ascii) return AnsiString(s.begin(), s.end());
    // Sized exactly first, so that the text keeps no spare room.
    std::size_t size = 0;
    for (std::size_t i = 0; i < s.size();) size += Utf8Length(NextCodePoint(s, i));
    AnsiString result(size, '\0');
    char* out = result.data();
    for (std::size_t i = 0; i < s.size();) out = WriteUtf8(out, NextCodePoint(s, i));
    return result;
}

}  // namespace

AnsiString WideToCodePage(const WideString& s, const char* codePage)
{
    if (IsUtf8(codePage)) return Utf16ToUtf8(s);
    Converter converter(codePage, kUnicode);
    const std::string_view in(reinterpret_cast<const char*>(s.data()), s.size() * 2);
    // A character outside the code page is one '?', also when it takes a
    // surrogate pair.
    return converter.Run(in, "?", [](std::string_view rest) -> std::size_t {
        if (rest.size() >= 4 && IsHighSurrogate(Utf16Unit(rest, 0)) && IsLowSurrogate(Utf16Unit(rest, 2))) return 4;
        return 2;
    });
}

WideString AnsiToWide(const AnsiString& s) { return CodePageToWide(s, HostCodePage()); }

AnsiString WideToAnsi(const WideString& s) { return WideToCodePage(s, HostCodePage()); }

namespace {

class IconvUtf8Converter final : public Utf8Converter {
public:
    explicit IconvUtf8Converter(const char* codePage) : converter_(codePage, "UTF-8") {}

    void Append(AnsiString& out, std::string_view utf8) override
    {
        out += converter_.Run(utf8, "?", Utf8CharacterOrByte);
    }

private:
    Converter converter_;
};

}  // namespace

std::unique_ptr<Utf8Converter> OpenUtf8Converter(CodePageId codePage)
{
    if (IsUtf8(codePage)) return nullptr;
    return std::make_unique<IconvUtf8Converter>(codePage);
}

bool HostAsciiStandsAlone() { return MB_CUR_MAX == 1 || IsUtf8(HostCodePage()); }

namespace {

// The length of the character at s[i] as the C library reads the process's
// LC_CTYPE locale.
std::size_t LocaleCharacterLength(std::string_view s, std::size_t i)
{
    const std::size_t left = s.size() - i;
    std::mbstate_t state{};
    const std::size_t n = std::mbrlen(s.data() + i, left, &state);
    // Cut off at the end, as the C library reads it; but it says so too of
    // GB18030's 81 30 before a last '\' (it looks at no third byte before it
    // has a fourth). The lead byte takes the byte after it, as below, and the
    // rest is stepped through on its own: a character's third byte, where it
    // is cut off after it, is never ASCII, never a delimiter.
    if (n == static_cast<std::size_t>(-2)) return std::min<std::size_t>(left, 2);
    if (n != static_cast<std::size_t>(-1)) return std::max<std::size_t>(n, 1);
    // A lead byte before a byte that no character continues with: Windows'
    // code pages still read the two as one.
    state = std::mbstate_t{};
    return std::mbrlen(s.data() + i, 1, &state) == static_cast<std::size_t>(-2) ? 2 : 1;
}

// The locale's steps, by the Windows code page's lead bytes where it has
// them, whether or not ASCII stands alone in it.
CodePageSteps LocaleSteps()
{
    if (const LeadByteRanges* leads = WindowsLeadBytes(HostCodePage())) return CodePageSteps{*leads};
    return CodePageSteps{{}, LocaleCharacterLength};
}

}  // namespace

std::size_t HostCharacterLength(std::string_view s, std::size_t i) { return LocaleSteps().CharacterLength(s, i); }

CodePageSteps HostCodePageSteps() { return HostAsciiStandsAlone() ? CodePageSteps{} : LocaleSteps(); }
