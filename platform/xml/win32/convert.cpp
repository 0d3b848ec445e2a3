// The converter of byte encodings on Windows: the code page that the table
// names, with MB_ERR_INVALID_CHARS, so that a byte sequence it cannot
// decode fails the whole text; then UTF-16 to UTF-8.
#include "xml/Encodings.h"
#include "runtime/NativeFile.h"

#include <windows.h>

#include <climits>
#include <new>
#include <string>

namespace xml {

namespace {

// The conversion failed for the system's reason, not for the bytes (a code
// page that the system lacks, as Wine lacks 54936, for one).
[[noreturn]] void Failed(const std::string& codePage)
{
    const DWORD code = GetLastError();
    if (code == ERROR_NOT_ENOUGH_MEMORY || code == ERROR_OUTOFMEMORY) throw std::bad_alloc();
    throw ConverterFailure("the conversion of code page " + codePage + " failed: " + LastSystemError());
}

// Why MultiByteToWideChar failed: the bytes, or else the converter.
Conversion NotText(const Encoding& encoding)
{
    if (GetLastError() != ERROR_NO_UNICODE_TRANSLATION) Failed(std::to_string(encoding.codePage));
    return Conversion::NotText;
}

}  // namespace

Conversion ConvertToUtf8(std::string_view bytes, const Encoding& encoding, std::string& utf8)
{
    if (bytes.empty()) return Conversion::Text;
    if (bytes.size() > static_cast<std::size_t>(INT_MAX / 3)) throw std::bad_alloc();
    const int size = static_cast<int>(bytes.size());
    const int units = MultiByteToWideChar(encoding.codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (units <= 0) return NotText(encoding);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    if (MultiByteToWideChar(encoding.codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), units) != units) {
        return NotText(encoding);
    }
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (length <= 0) Failed("UTF-8");
    const std::size_t start = utf8.size();
    utf8.resize(start + static_cast<std::size_t>(length));
    if (WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, utf8.data() + start, length, nullptr, nullptr) != length) {
        utf8.resize(start);
        Failed("UTF-8");
    }
    return Conversion::Text;
}

}  // namespace xml
