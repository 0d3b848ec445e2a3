/*
 * Walks INI text in one pass over string views and copies nothing: the entries given to the
 * visitor, and the value a lookup returns, point into the caller's text and last only as long as
 * it does. The lookup is itself a visitor that ends the walk at its first match.
 */
#include "Ini.h"

#include "runtime/Runtime.h"

#include <charconv>

namespace {

std::string_view Trim(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

void ForEachIniEntry(std::string_view text, const std::function<bool(const IniEntry&)>& visit)
{
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::string_view section;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line end takes all that is left; npos + 1 would wrap to 0, remove
        // nothing and loop forever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = Trim(line);

        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // A header without ']' is ignored, so the section before it stays in force.
            if (close != std::string_view::npos) section = Trim(line.substr(1, close - 1));
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        if (!visit(IniEntry{section, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))})) return;
    }
}

std::optional<std::string_view> FindIniValue(std::string_view text, std::string_view section, std::string_view key)
{
    std::optional<std::string_view> found;
    ForEachIniEntry(text, [&](const IniEntry& entry) {
        if (SameTextAscii(entry.section, section) && SameTextAscii(entry.key, key)) found = entry.value;
        return !found;
    });
    return found;
}

std::optional<std::int32_t> ParseIniInt(std::string_view value)
{
    // from_chars takes '-' but not '+'.
    if (value.starts_with('+') && !value.starts_with("+-")) value.remove_prefix(1);
    std::int32_t result = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), result);
    // The end check refuses "12x", and from_chars itself reports a value outside 32 bits.
    if (error != std::errc() || end != value.data() + value.size() || value.empty()) return std::nullopt;
    return result;
}
