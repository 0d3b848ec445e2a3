#include "runtime/win32/CodePage.h"
#include "runtime/NativeFile.h"
#include "runtime/HostText.h"
#include "runtime/Utf8Converter.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <stdexcept>
#include <string>

namespace {

int Length(std::size_t size)
{
    if (size > static_cast<std::size_t>(INT_MAX)) throw std::length_error("text too long to convert");
    return static_cast<int>(size);
}

// The text of bytes, or nullopt where they are not text in the code page.
std::optional<WideString> Strictly(std::string_view bytes, unsigned codePage)
{
    const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), Length(bytes.size()), nullptr, 0);
    if (n <= 0) return std::nullopt;
    WideString result(static_cast<std::size_t>(n), u'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), Length(bytes.size()),
                        reinterpret_cast<wchar_t*>(result.data()), n);
    return result;
}

// The length of the character that begins at bytes[i] in the code page: a
// UTF-8 sequence, a double-byte character, or one byte.
std::size_t CharacterLength(std::string_view bytes, std::size_t i, unsigned codePage)
{
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (codePage == CP_UTF8) return Utf8SequenceLength(lead);
    return IsDBCSLeadByteEx(codePage, lead) ? 2 : 1;
}

}  // namespace

WideString CodePageToWide(const AnsiString& s, unsigned codePage)
{
    if (s.empty()) return WideString();
    codePage = RealCodePage(codePage);
    if (auto whole = Strictly(s, codePage)) return *whole;
    // A byte sequence that is not text in the code page is one '?', as
    // elsewhere, not the reader's own replacement character.
    WideString result;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t length = std::min(CharacterLength(s, i, codePage), s.size() - i);
        const auto one = Strictly(std::string_view(s).substr(i, length), codePage);
        result += one ? *one : WideString(u"?");
        i += one ? length : 1;
    }
    return result;
}

namespace {

// A character outside the Basic Multilingual Plane as one unit that no code
// page holds, so that it becomes one replacement, not one for each half.
WideString OneUnitPerCharacter(const WideString& s)
{
    WideString result;
    result.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (IsHighSurrogate(s[i]) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
            result += u'\uFFFF';
            ++i;
        } else {
            result += s[i];
        }
    }
    return result;
}

}  // namespace

unsigned RealCodePage(unsigned codePage)
{
    switch (codePage) {
    case CP_ACP: return GetACP();
    case CP_OEMCP: return GetOEMCP();
    case CP_THREAD_ACP: {
        unsigned threadCodePage = 0;
        const int n = GetLocaleInfoW(GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                                     reinterpret_cast<LPWSTR>(&threadCodePage), sizeof threadCodePage / sizeof(WCHAR));
        return n > 0 && threadCodePage != 0 ? threadCodePage : GetACP();
    }
    default: return codePage;
    }
}

FromUnicodeRule FromUnicodeRuleFor(unsigned codePage)
{
    // On a system whose ANSI code page is UTF-8 the flags would fail every
    // conversion from CP_ACP.
    const unsigned realCodePage = RealCodePage(codePage);
    if (realCodePage == CP_UTF8 || realCodePage == CP_UTF7 || realCodePage == 54936) return {0, nullptr};
    // No best fit: a character the code page cannot hold is '?', not a
    // look-alike ("\uFF12", a fullwidth two, is no "2").
    return {WC_NO_BEST_FIT_CHARS, "?"};
}

AnsiString WideToCodePage(const WideString& s, unsigned codePage)
{
    if (s.empty()) return AnsiString();
    const FromUnicodeRule rule = FromUnicodeRuleFor(codePage);
    // A character outside the Basic Multilingual Plane is one '?' where
    // there is a replacement, not one for each half.
    const WideString units = rule.defaultCharacter != nullptr ? OneUnitPerCharacter(s) : s;
    const auto* wide = reinterpret_cast<const wchar_t*>(units.data());
    const int n = WideCharToMultiByte(codePage, rule.flags, wide, Length(units.size()), nullptr, 0,
                                      rule.defaultCharacter, nullptr);
    if (n <= 0) {
        if (GetLastError() == ERROR_NOT_ENOUGH_MEMORY || GetLastError() == ERROR_OUTOFMEMORY) throw std::bad_alloc();
        throw ConverterFailure("cannot convert from Unicode to code page " + std::to_string(codePage) + ": " +
                               LastSystemError());
    }
    AnsiString result(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, rule.flags, wide, Length(units.size()), result.data(), n, rule.defaultCharacter,
                        nullptr);
    return result;
}

CodePageId HostCodePage() { return GetACP(); }

namespace {

class SystemUtf8Converter final : public Utf8Converter {
public:
    explicit SystemUtf8Converter(unsigned codePage) : codePage_(codePage) {}

    void Append(AnsiString& out, std::string_view utf8) override { out += WideToCodePage(Utf8ToUtf16(utf8), codePage_); }

private:
    unsigned codePage_;
};

}  // namespace

std::unique_ptr<Utf8Converter> OpenUtf8Converter(CodePageId codePage)
{
    codePage = RealCodePage(codePage);
    if (codePage == CP_UTF8) return nullptr;
    return std::make_unique<SystemUtf8Converter>(codePage);
}

WideString AnsiToWide(const AnsiString& s) { return CodePageToWide(s, CP_ACP); }

AnsiString WideToAnsi(const WideString& s) { return WideToCodePage(s, CP_ACP); }

namespace {

// A code page's lead bytes, asked for once a text rather than once a byte:
// a call to the system for each byte was most of what a file name cost. A
// code page that names none (a single-byte one, UTF-8, or one the system
// does not know) has no byte that takes the next.
CodePageSteps StepsOf(unsigned codePage)
{
    CPINFO info{};
    CodePageSteps steps;
    if (!GetCPInfo(codePage, &info)) return steps;
    static_assert(sizeof steps.leads.ranges >= MAX_LEADBYTES);
    for (std::size_t r = 0; r + 1 < MAX_LEADBYTES && info.LeadByte[r] != 0; r += 2) {
        steps.leads.ranges[r / 2][0] = info.LeadByte[r];
        steps.leads.ranges[r / 2][1] = info.LeadByte[r + 1];
    }
    return steps;
}

}  // namespace

CodePageSteps HostCodePageSteps() { return StepsOf(CP_ACP); }

std::size_t LastDelimiterInCodePage(std::string_view delimiters, std::string_view s, unsigned codePage)
{
    return LastDelimiterIn(delimiters, s, [codePage] { return StepsOf(codePage); });
}
