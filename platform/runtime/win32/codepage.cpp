#include "CodePage.h"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace {

int Length(std::size_t size)
{
    if (size > static_cast<std::size_t>(INT_MAX)) throw std::length_error("text too long to convert");
    return static_cast<int>(size);
}

}  // namespace

WideString CodePageToWide(const AnsiString& s, unsigned codePage)
{
    if (s.empty()) return WideString();
    const int n = MultiByteToWideChar(codePage, 0, s.data(), Length(s.size()), nullptr, 0);
    if (n <= 0) throw std::runtime_error("cannot convert to Unicode");
    WideString result(static_cast<std::size_t>(n), u'\0');
    MultiByteToWideChar(codePage, 0, s.data(), Length(s.size()), reinterpret_cast<wchar_t*>(result.data()), n);
    return result;
}

AnsiString WideToCodePage(const WideString& s, unsigned codePage)
{
    if (s.empty()) return AnsiString();
    const auto* wide = reinterpret_cast<const wchar_t*>(s.data());
    // Code pages such as UTF-8 take no replacement character.
    const bool replaceable = codePage != CP_UTF8 && codePage != CP_UTF7;
    const char* replacement = replaceable ? "?" : nullptr;
    const int n = WideCharToMultiByte(codePage, 0, wide, Length(s.size()), nullptr, 0, replacement, nullptr);
    if (n <= 0) throw std::runtime_error("cannot convert from Unicode");
    AnsiString result(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, wide, Length(s.size()), result.data(), n, replacement, nullptr);
    return result;
}

WideString AnsiToWide(const AnsiString& s) { return CodePageToWide(s, CP_ACP); }

AnsiString WideToAnsi(const WideString& s) { return WideToCodePage(s, CP_ACP); }

AnsiString ExtractFileNameInCodePage(const AnsiString& fileName, unsigned codePage)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < fileName.size(); ++i) {
        const char c = fileName[i];
        if (c == '\\' || c == ':') {
            start = i + 1;
        } else if (IsDBCSLeadByteEx(codePage, static_cast<BYTE>(c)) && i + 1 < fileName.size()) {
            ++i;
        }
    }
    return fileName.substr(start);
}

AnsiString ExtractFileName(const AnsiString& fileName) { return ExtractFileNameInCodePage(fileName, CP_ACP); }
