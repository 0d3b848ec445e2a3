// INI text as people write it: "[Section]" lines, "Key=Value" lines, and
// comment lines that begin with ';' or '#'. Blanks around section names,
// keys and values are trimmed; a UTF-8 byte-order mark is skipped; LF and
// CRLF line ends both work. Lines of any other form are ignored.
#pragma once

#include "runtime/Runtime.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

struct IniEntry {
    std::string_view section;
    std::string_view key;
    std::string_view value;
};

// Calls visit for each Key=Value line, in file order, until visit returns false.
void ForEachIniEntry(std::string_view text, const std::function<bool(const IniEntry&)>& visit);

// The first value of key in section, both matched without regard to ASCII case.
std::optional<std::string_view> FindIniValue(std::string_view text, std::string_view section, std::string_view key);

// value as a whole decimal 32-bit integer with an optional sign, else nullopt.
std::optional<std::int32_t> ParseIniInt(std::string_view value);
