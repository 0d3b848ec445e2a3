// The converter of byte encodings on Windows: the code page that the table
// names, with MB_ERR_INVALID_CHARS, so that a byte sequence it cannot
// decode fails the whole text; then UTF-16 to UTF-8.
#include "xml/Encodings.h"

#include <windows.h>

#include <climits>

namespace xml {

bool ConvertToUtf8(std::string_view bytes, const Encoding& encoding, std::string& utf8)
{
    if (bytes.empty()) return true;
    if (bytes.size() > static_cast<std::size_t>(INT_MAX / 3)) return false;
    const int size = static_cast<int>(bytes.size());
    const int units = MultiByteToWideChar(encoding.codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (units <= 0) return false;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    if (MultiByteToWideChar(encoding.codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), units) != units) {
        return false;
    }
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return false;
    const std::size_t start = utf8.size();
    utf8.resize(start + static_cast<std::size_t>(length));
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, utf8.data() + start, length, nullptr, nullptr);
    return true;
}

}  // namespace xml
