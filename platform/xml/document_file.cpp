#include "DocumentFile.h"

#include "../runtime/NativeFile.h"

#include <string_view>
#include <utility>

namespace xml {

namespace {

LoadError FromFileError(FileError error)
{
    switch (error) {
    case FileError::Missing: return LoadError::Missing;
    case FileError::NotRegular: return LoadError::NotRegular;
    case FileError::TooLarge: return LoadError::TooLarge;
    default: return LoadError::Unreadable;
    }
}

}  // namespace

namespace {

// What no parser is given: a NUL character, where parsers stop reading
// without a word; an element with more than kMaxAttributes attributes, whose
// duplicate check costs a parser time in the square of their number; and
// elements nested deeper than kMaxDepth. The scan reads code units of the
// width the file's start shows (UTF-16 or bytes); what it looks for are
// ASCII characters, which every encoding it meets here writes as themselves.
const char* Prescan(std::string_view file)
{
    std::size_t width = 1, low = 0;
    if (file.starts_with("\xFF\xFE") || file.starts_with(std::string_view("<\0?\0", 4))) {
        width = 2;
    } else if (file.starts_with("\xFE\xFF") || file.starts_with(std::string_view("\0<\0?", 4))) {
        width = 2;
        low = 1;
    }
    const std::size_t units = file.size() / width;
    const auto unit = [&](std::size_t i) -> unsigned {
        if (width == 1) return static_cast<unsigned char>(file[i]);
        return static_cast<unsigned char>(file[2 * i + low]) |
               static_cast<unsigned>(static_cast<unsigned char>(file[2 * i + 1 - low])) << 8;
    };
    for (std::size_t i = 0; i < units; ++i) {
        if (unit(i) == 0) return "a NUL character";
    }

    const auto at = [&](std::size_t i, std::string_view text) {
        for (std::size_t k = 0; k < text.size(); ++k) {
            if (i + k >= units || unit(i + k) != static_cast<unsigned char>(text[k])) return false;
        }
        return true;
    };
    // Just past the next end at or after i, or units.
    const auto past = [&](std::size_t i, std::string_view end) {
        for (; i < units; ++i) {
            if (at(i, end)) return i + end.size();
        }
        return units;
    };
    int depth = 0;
    for (std::size_t i = 0; i < units;) {
        if (unit(i) != '<') {
            ++i;
        } else if (at(i, "<!--")) {
            i = past(i + 4, "-->");
        } else if (at(i, "<![CDATA[")) {
            i = past(i + 9, "]]>");
        } else if (at(i, "</")) {
            i = past(i + 2, ">");
            --depth;
        } else if (at(i, "<?") || at(i, "<!")) {
            i = past(i + 2, ">");
        } else {
            // A start tag: each attribute has one '=' outside the quotes.
            int attributes = 0;
            for (++i; i < units && unit(i) != '>'; ++i) {
                const unsigned c = unit(i);
                if (c == '"' || c == '\'') {
                    const char quote = static_cast<char>(c);
                    i = past(i + 1, std::string_view(&quote, 1)) - 1;
                } else if (c == '=' && ++attributes > kMaxAttributes) {
                    return "an element with too many attributes";
                }
            }
            // Closed by "/>", or open until its end tag.
            if (i < units && unit(i - 1) != '/' && ++depth > kMaxDepth) return "elements nested too deeply";
        }
    }
    return nullptr;
}

}  // namespace

bool RefusedBeforeParsing(std::string_view file, LoadStatus* status)
{
    const char* refusal = Prescan(file);
    if (refusal == nullptr) return false;
    if (status != nullptr) DescribeParseError(*status, 0, 0, refusal);
    Fail(status, LoadError::NotWellFormed);
    return true;
}

std::optional<std::string> ReadDocumentFile(const WideString& path, LoadStatus* status)
{
    if (status != nullptr) *status = LoadStatus{};
    FileError error = FileError::None;
    auto content = ReadRegularFile(path, kMaxFileBytes, &error);
    if (!content) Fail(status, FromFileError(error));
    return content;
}

void DescribeParseError(LoadStatus& status, int line, int column, std::string message)
{
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    status.line = line;
    status.column = column;
    status.message = std::move(message);
}

}  // namespace xml
