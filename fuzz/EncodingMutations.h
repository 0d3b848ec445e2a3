// Changes to a file's encoding that byte-level mutation rarely makes: a
// byte-order mark added or taken away, a declaration naming another
// encoding or one of its aliases, the text put into UTF-16 or its byte
// order swapped part way, bytes other than ASCII (C1 controls, lead bytes)
// put before markup, and text that a converter may join or that grows as
// it is decoded, with the declaration of its encoding.
#pragma once

#include "xml/Encodings.h"

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace scan_agreement {

// Names that are no encoding of the table, spelled as parsers take them.
constexpr std::string_view kUnlisted[] = {"UTF8", "ASCII", "UTF-7", "UCS-4", "ISO-2022-JP", "x-none"};

inline std::string WithDeclaration(std::string file, std::string_view name)
{
    const auto declared = xml::DeclaredEncoding(file);
    if (declared && !declared->empty()) {
        const std::size_t at = static_cast<std::size_t>(declared->data() - file.data());
        return file.replace(at, declared->size(), name);
    }
    std::string head = "<?xml version=\"1.0\" encoding=\"";
    head.append(name).append("\"?>");
    if (file.starts_with("<?xml ")) file.erase(0, file.find("?>") == std::string::npos ? 0 : file.find("?>") + 2);
    return head + file;
}

inline std::string InUtf16(std::string_view bytes, bool bigEndian)
{
    std::string out;
    for (const char c : bytes) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
}

// Text in one encoding: a letter and the combining marks after it, which
// glibc's converters of windows-1258 and windows-1255 would join into one
// character; and characters of one byte, or two, that take three in UTF-8.
struct EncodedRun {
    std::string_view encoding;
    std::string_view bytes;
};
constexpr EncodedRun kRuns[] = {
    {"windows-1258", "A\xEC"},         // A, combining acute
    {"windows-1258", "o\xF2\xEC"},     // o, dot below, acute
    {"windows-1258", "\xE2\xDE"},      // a circumflex, combining tilde
    {"windows-1255", "\xF9\xD1"},      // shin, shin dot
    {"windows-1255", "\xE0\xC7"},      // alef, patah
    {"Shift_JIS", "\xB1\xB2\xDF"},    // half-width katakana
    {"windows-874", "\xA1\xD2"},       // Thai
    {"KOI8-R", "\x80\x81\x8A"},       // box drawing
    {"windows-1252", "\x80"},          // the euro sign
    {"EUC-JP", "\x8E\xB1"},            // half-width katakana in two bytes
};

// Every name of the table's encodings, aliases included.
inline std::vector<std::string_view> EveryName()
{
    std::vector<std::string_view> names;
    for (const xml::Encoding& encoding : xml::Encodings()) {
        names.push_back(encoding.name);
        names.insert(names.end(), encoding.aliases.begin(), encoding.aliases.end());
    }
    return names;
}

template <class Random>
std::string MutateEncoding(std::string file, Random& random)
{
    const auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random() % n); };
    switch (pick(8)) {
    case 0: {  // a mark, put on or taken off
        static constexpr std::string_view kMarks[] = {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
        for (const std::string_view mark : kMarks) {
            if (file.starts_with(mark)) return file.substr(mark.size());
        }
        return std::string(kMarks[pick(3)]) + file;
    }
    case 1: {  // a declared name, from the table or not
        static const std::vector<std::string_view> names = EveryName();
        const std::size_t i = pick(names.size() + std::size(kUnlisted));
        const std::string_view name = i < names.size() ? names[i] : kUnlisted[i - names.size()];
        return WithDeclaration(std::move(file), name);
    }
    case 7: {  // a run of text that joins or grows, where text or a value may stand, declared
        const EncodedRun& run = kRuns[pick(std::size(kRuns))];
        std::string bytes;
        for (std::size_t n = 1 + pick(64); n > 0; --n) bytes.append(run.bytes);
        std::size_t at = pick(file.size() + 1);
        const std::size_t after = file.find_first_of(">\"'", at);
        at = after == std::string::npos ? file.size() : after + 1;
        return WithDeclaration(file.insert(at, bytes), run.encoding);
    }
    case 2: return InUtf16(file, pick(2) == 1);
    case 3: {  // the byte order swapped from an even place on
        for (std::size_t i = pick(file.size() / 2 + 1) * 2; i + 1 < file.size(); i += 2) {
            std::swap(file[i], file[i + 1]);
        }
        return file;
    }
    default: {  // a byte other than ASCII, or such a byte and a markup character, before markup
        std::size_t at = pick(file.size() + 1);
        const std::size_t markup = file.find_first_of("<>]\"'\\", at);
        if (markup != std::string::npos) at = markup;
        std::string bytes(1, static_cast<char>(0x80 + pick(0x80)));
        if (pick(2) == 1) bytes += "<>]\"'\\"[pick(6)];
        return file.insert(at, bytes);
    }
    }
}

}  // namespace scan_agreement
