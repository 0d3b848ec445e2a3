#include "CodePage.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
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
            throw std::runtime_error(std::string("no conversion from ") + from + " to " + to);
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
            // EILSEQ, or EINVAL for a sequence cut off at the end.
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

bool IsHighSurrogate(unsigned u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(unsigned u) { return u >= 0xDC00 && u <= 0xDFFF; }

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

WideString CodePageToWide(const AnsiString& s, const char* codePage)
{
    Converter converter(kUnicode, codePage);
    const std::string bytes = converter.Run(s, std::string_view("?\0", 2), [](std::string_view) { return std::size_t{1}; });
    WideString result(bytes.size() / 2, u'\0');
    std::memcpy(result.data(), bytes.data(), result.size() * 2);
    return result;
}

AnsiString WideToCodePage(const WideString& s, const char* codePage)
{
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
