// The converter of byte encodings on Linux: iconv, with the converter that
// the table names, strictly: a byte sequence it cannot decode fails the
// whole text.
#include "xml/Encodings.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <new>
#include <string>

namespace xml {

Conversion ConvertToUtf8(std::string_view bytes, const Encoding& encoding, std::string& utf8)
{
    const iconv_t cd = iconv_open("UTF-8", encoding.converter);
    // Every converter of the table is glibc's own: failing to open one is
    // the process's lack, not the file's fault.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (errno == ENOMEM) throw std::bad_alloc();
        throw ConverterFailure(std::string("cannot open the converter from ") + encoding.converter + ": " +
                               std::strerror(errno));
    }
    const std::unique_ptr<void, int (*)(iconv_t)> closing(cd, iconv_close);
    const std::size_t start = utf8.size();
    // Room for half as much again: a double-byte character, which most of
    // such a text is, takes three bytes of UTF-8 at most. A text that takes
    // more (single bytes of half-width katakana take three each) makes the
    // room grow below.
    utf8.resize(start + bytes.size() * 3 / 2 + 16);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::size_t written = start;
    Conversion result = Conversion::Text;
    // Once all is read, a call without input writes what a converter that
    // combines characters still holds.
    for (bool flushed = false; !flushed;) {
        char* out = utf8.data() + written;
        std::size_t outLeft = utf8.size() - written;
        const bool reading = inLeft > 0;
        const std::size_t rc = iconv(cd, reading ? &in : nullptr, reading ? &inLeft : nullptr, &out, &outLeft);
        written = static_cast<std::size_t>(out - utf8.data());
        if (rc == static_cast<std::size_t>(-1) && errno == E2BIG) {
            utf8.resize(utf8.size() * 2);
            continue;
        }
        // EILSEQ, or EINVAL for a sequence cut off at the end; any other
        // failure is the converter's.
        if (rc == static_cast<std::size_t>(-1) && errno != EILSEQ && errno != EINVAL) {
            throw ConverterFailure(std::string("the converter from ") + encoding.converter + " failed: " +
                                   std::strerror(errno));
        }
        if (rc == static_cast<std::size_t>(-1)) {
            result = Conversion::NotText;
            break;
        }
        flushed = !reading;
    }
    utf8.resize(result == Conversion::Text ? written : start);
    return result;
}

}  // namespace xml
