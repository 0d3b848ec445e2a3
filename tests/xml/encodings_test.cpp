// The table of encodings: its names, and what each platform's converter
// makes of every byte and every lead and trail byte of each encoding, held
// against one reference of the decoded texts for both platforms.
#include "xml/Encodings.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

TEST(EncodingTable, FindsEachEncodingByItsNameAndAliasesOnly)
{
    for (const xml::Encoding& encoding : xml::Encodings()) {
        EXPECT_EQ(xml::FindEncoding(encoding.name), &encoding) << encoding.name;
        for (const std::string_view alias : encoding.aliases) EXPECT_EQ(xml::FindEncoding(alias), &encoding) << alias;
    }
    EXPECT_EQ(xml::FindEncoding("utf-8"), xml::FindEncoding("UTF-8"));
    EXPECT_EQ(xml::FindEncoding("LATIN1")->name, "ISO-8859-1");
    for (const char* unlisted : {"UTF8", "ASCII", "UTF-7", "UTF-32", "x-sjis", "EUC-JP-MS", "CP932", "", "UTF-8 "}) {
        EXPECT_EQ(xml::FindEncoding(unlisted), nullptr) << unlisted;
    }
}

// The text of bytes, in hexadecimal UTF-8, or "-" where they are none.
std::string Decoded(const xml::Encoding& encoding, const std::string& bytes)
{
    std::string utf8;
    if (!xml::DecodeBytes(bytes, encoding, utf8)) return "-";
    std::string hex;
    char digits[3];
    for (const char c : utf8) {
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(c));
        hex += digits;
    }
    return hex;
}

// One line for the single bytes 0x80 to 0xFF, then one for each of them
// that is no character alone: that byte before every trail byte 0x40 to
// 0xFE (before every two bytes 0xA1 to 0xFE, for EUC-JP's 0x8F).
std::map<std::string, std::string> ByteRanges(const xml::Encoding& encoding)
{
    std::map<std::string, std::string> lines;
    std::string& singles = lines[std::string(encoding.name).append(" --")];
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
        const std::string alone = Decoded(encoding, std::string(1, static_cast<char>(byte)));
        singles.append(" ").append(alone);
        if (alone != "-" || byte == 0x80 || byte == 0xFF) continue;
        char lead[8];
        std::snprintf(lead, sizeof lead, " %02X", byte);
        std::string& line = lines[std::string(encoding.name).append(lead)];
        const bool threeBytes = encoding.name == "EUC-JP" && byte == 0x8F;
        for (unsigned trail = threeBytes ? 0xA1 : 0x40; trail <= 0xFE; ++trail) {
            const std::string two{static_cast<char>(byte), static_cast<char>(trail)};
            if (!threeBytes) {
                line.append(" ").append(Decoded(encoding, two));
                continue;
            }
            for (unsigned third = 0xA1; third <= 0xFE; ++third) {
                line.append(" ").append(Decoded(encoding, std::string(two).append(1, static_cast<char>(third))));
            }
        }
    }
    return lines;
}

// FNV-1a, to keep the reference small: a difference is found by its line.
std::string Digest(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037u;
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(hash));
    return hex;
}

// key -> the digest on this platform.
std::map<std::string, std::string> Reference()
{
    std::map<std::string, std::string> reference;
    std::ifstream in(std::string(KX_FIXTURES) + "/encodings/ranges.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t last = line.rfind(' ');
        const std::size_t before = line.rfind(' ', last - 1);
        // "-": no such line on Windows.
        const std::string middle = before != std::string::npos ? line.substr(before + 1, last - before - 1) : "";
        const bool twoDigests = middle.size() == 16 || middle == "-";
        const std::string key = line.substr(0, twoDigests ? before : last);
#ifdef _WIN32
        reference[key] = twoDigests ? middle : line.substr(last + 1);
#else
        reference[key] = line.substr(last + 1);
#endif
    }
    return reference;
}

std::vector<const xml::Encoding*> ByteEncodings()
{
    std::vector<const xml::Encoding*> encodings;
    for (const xml::Encoding& encoding : xml::Encodings()) {
        if (encoding.form == xml::Form::Bytes) encodings.push_back(&encoding);
    }
    return encodings;
}

class ByteRangeTest : public ::testing::TestWithParam<const xml::Encoding*> {};

TEST_P(ByteRangeTest, DecodesEveryByteAsTheReference)
{
    const xml::Encoding& encoding = *GetParam();
    if (encoding.codePage == 54936 && UnderWine()) {
        GTEST_SKIP() << "a limit of the test platform: Wine lacks code page 54936";
    }
    const auto reference = Reference();
    // Written out whole where asked, to find what a digest differs in.
    const char* dump = std::getenv("KX_DUMP_RANGES");
    std::ofstream out;
    if (dump != nullptr) out.open(std::string(dump).append(".").append(encoding.name), std::ios::binary);
    int lines = 0;
    for (const auto& [key, text] : ByteRanges(encoding)) {
        if (out.is_open()) out << key << ' ' << Digest(text) << "\n#" << text << '\n';
        const auto found = reference.find(key);
        ASSERT_NE(found, reference.end()) << key;
        EXPECT_EQ(Digest(text), found->second) << key;
        ++lines;
    }
    EXPECT_GT(lines, 0);
}

INSTANTIATE_TEST_SUITE_P(EncodingTable, ByteRangeTest, ::testing::ValuesIn(ByteEncodings()),
                         [](const ::testing::TestParamInfo<const xml::Encoding*>& param) {
                             std::string name;
                             for (const char c : param.param->name) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// The documented table of encodings is this table, row for row.
TEST(EncodingTable, IsTheDocumentedTable)
{
    std::ifstream in(KX_FILE_FORMAT_DOC);
    std::vector<std::string> rows;
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("#")) inSection = line == "### Encodings";
        if (inSection && line.starts_with("| `")) rows.push_back(line);
    }
    const auto encodings = xml::Encodings();
    ASSERT_EQ(rows.size(), encodings.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const xml::Encoding& e = encodings[i];
        std::string aliases;
        for (const std::string_view alias : e.aliases) {
            if (!aliases.empty()) aliases += ", ";
            aliases.append("`").append(alias).append("`");
        }
        std::string row = "| `";
        row.append(e.name).append("` | ").append(aliases).append(" | ").append(std::to_string(e.codePage));
        row.append(" | `").append(e.converter).append("` |");
        EXPECT_EQ(rows[i], row);
    }
}

}  // namespace
