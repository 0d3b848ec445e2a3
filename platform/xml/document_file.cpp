#include "DocumentFile.h"

#include "runtime/NativeFile.h"

#include <cstring>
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

// The file as code units of Width bytes: bytes, or UTF-16 with its low byte
// at Low.
template <std::size_t Width, std::size_t Low = 0>
class Units {
public:
    explicit Units(std::string_view file) : file_(file), size_(file.size() / Width) {}
    std::size_t size() const { return size_; }
    unsigned operator[](std::size_t i) const
    {
        if constexpr (Width == 1) {
            return static_cast<unsigned char>(file_[i]);
        } else {
            return static_cast<unsigned char>(file_[2 * i + Low]) |
                   static_cast<unsigned>(static_cast<unsigned char>(file_[2 * i + 1 - Low])) << 8;
        }
    }
    // The first unit c at or after i, or size().
    std::size_t Find(unsigned c, std::size_t i) const
    {
        if constexpr (Width == 1) {
            if (i >= size_) return size_;
            const void* found = std::memchr(file_.data() + i, static_cast<int>(c), size_ - i);
            return found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - file_.data()) : size_;
        } else {
            while (i < size_ && (*this)[i] != c) ++i;
            return i;
        }
    }
    bool At(std::size_t i, std::string_view text) const
    {
        if (i + text.size() > size_) return false;
        for (std::size_t k = 0; k < text.size(); ++k) {
            if ((*this)[i + k] != static_cast<unsigned char>(text[k])) return false;
        }
        return true;
    }
    // Just past the next end at or after i, or size().
    std::size_t Past(std::size_t i, std::string_view end) const
    {
        const auto first = static_cast<unsigned char>(end[0]);
        for (i = Find(first, i); i < size_; i = Find(first, i + 1)) {
            if (At(i, end)) return i + end.size();
        }
        return size_;
    }

private:
    std::string_view file_;
    std::size_t size_;
};

template <class Units>
const char* Scan(const Units& units)
{
    if (units.Find(0, 0) != units.size()) return "a NUL character";
    int depth = 0;
    for (std::size_t i = units.Find('<', 0); i < units.size(); i = units.Find('<', i)) {
        if (units.At(i, "<!--")) {
            i = units.Past(i + 4, "-->");
        } else if (units.At(i, "<![CDATA[")) {
            i = units.Past(i + 9, "]]>");
        } else if (units.At(i, "</")) {
            i = units.Past(i + 2, ">");
            --depth;
        } else if (units.At(i, "<?") || units.At(i, "<!")) {
            i = units.Past(i + 2, ">");
        } else {
            // A start tag: each attribute has one '=' outside the quotes.
            int attributes = 0;
            for (++i; i < units.size(); ++i) {
                const unsigned c = units[i];
                if (c == '>') break;
                if (c == '"' || c == '\'') {
                    i = units.Find(c, i + 1);
                    if (i == units.size()) break;
                } else if (c == '=' && ++attributes > kMaxAttributes) {
                    return "an element with too many attributes";
                }
            }
            // Closed by "/>", or open until its end tag.
            if (i < units.size() && units[i - 1] != '/' && ++depth > kMaxDepth) return "elements nested too deeply";
        }
    }
    return nullptr;
}

// What no parser is given: a NUL character, where parsers stop reading
// without a word; an element with more than kMaxAttributes attributes, whose
// duplicate check costs a parser time in the square of their number; and
// elements nested deeper than kMaxDepth. What the scan looks for are ASCII
// characters, which every encoding it meets here writes as themselves.
// The scan reads code units of the width the file's start shows.
const char* Prescan(std::string_view file)
{
    if (file.starts_with("\xFF\xFE") || file.starts_with(std::string_view("<\0?\0", 4))) {
        return Scan(Units<2, 0>(file));
    }
    if (file.starts_with("\xFE\xFF") || file.starts_with(std::string_view("\0<\0?", 4))) {
        return Scan(Units<2, 1>(file));
    }
    return Scan(Units<1>(file));
}

}  // namespace

DocumentPtr ParseDocument(const std::string& content, LoadStatus* status)
{
    if (status != nullptr) *status = LoadStatus{};
    const char* refusal = Prescan(content);
    if (refusal == nullptr) return ParseScanned(content, status);
    if (status != nullptr) DescribeParseError(*status, 0, 0, refusal);
    return Fail(status, LoadError::NotWellFormed);
}

std::optional<std::string> ReadDocumentFile(const WideString& path, LoadStatus* status)
{
    if (status != nullptr) *status = LoadStatus{};
    FileError error = FileError::None;
    auto content = ReadRegularFile(path, kMaxFileBytes, &error);
    if (!content) Fail(status, FromFileError(error));
    return content;
}

DocumentPtr LoadDocument(const WideString& path, LoadStatus* status)
{
    const auto content = ReadDocumentFile(path, status);
    return content ? ParseDocument(*content, status) : nullptr;
}

void DescribeParseError(LoadStatus& status, int line, int column, std::string message)
{
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    status.line = line;
    status.column = column;
    status.message = std::move(message);
}

}  // namespace xml
