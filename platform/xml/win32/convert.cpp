// The converter of byte encodings on Windows: the code page that the table
// names, with MB_ERR_INVALID_CHARS, so that a byte sequence it cannot
// decode fails the whole text; then UTF-16 to UTF-8.
#include "xml/Encodings.h"

#include <windows.h>

#include <climits>

namespace xml {

namespace {

// Why MultiByteToWideChar failed: the bytes, or the code page itself (one
// that the system lacks, as Wine lacks 54936).
Conversion Failure()
{
    return GetLastError() == ERROR_NO_UNICODE_TRANSLATION ? Conversion::NotText : Conversion::Failed;
}

}  // namespace

Conversion ConvertToUtf8(std::string_view bytes, const Encoding& encoding, std::string& utf8)
{
    if (bytes.empty()) return Conversion::Text;
    if (bytes.size() > static_cast<std::size_t>(INT_MAX / 3)) return Conversion::Failed;
    const int size = static_cast<int>(bytes.size());
    const int units = MultiByteToWideChar(encoding.codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (units <= 0) return Failure();
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    if (MultiByteToWideChar(encoding.codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), units) != units) {
        return Failure();
    }
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return Conversion::Failed;
    const std::size_t start = utf8.size();
    utf8.resize(start + static_cast<std::size_t>(length));
    if (WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, utf8.data() + start, length, nullptr, nullptr) != length) {
        utf8.resize(start);
        return Conversion::Failed;
    }
    return Conversion::Text;
}

}  // namespace xml
