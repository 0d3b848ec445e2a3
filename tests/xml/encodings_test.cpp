// The table of encodings: its names, and what each platform's converter
// makes of every byte and every lead and trail byte of each encoding, held
// against one reference of the decoded texts for both platforms.
#include "xml/Encodings.h"
#include "xml/Prescan.h"
#include "xml/XmlReader.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace {

TEST(EncodingTable, FindsEachEncodingByItsNameAndAliasesOnly)
{
    for (const xml::Encoding& encoding : xml::Encodings()) {
        EXPECT_EQ(xml::FindEncoding(encoding.name), &encoding) << encoding.name;
        for (const std::string_view alias : encoding.aliases) EXPECT_EQ(xml::FindEncoding(alias), &encoding) << alias;
    }
    EXPECT_EQ(xml::FindEncoding("utf-8"), xml::FindEncoding("UTF-8"));
    EXPECT_EQ(xml::FindEncoding("LATIN1"), xml::FindEncoding("ISO-8859-1"));
    EXPECT_EQ(xml::FindEncoding("csutf8"), xml::FindEncoding("UTF-8"));
    for (const char* unlisted :
         {"UTF8", "ASCII", "UTF-7", "UTF-32", "x-sjis", "EUC-JP-MS", "CP932", "", "UTF-8 ", "ISO_8859-1:1987"}) {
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

// GB18030's four-byte forms: a lead byte, 0x30 to 0x39, 0x81 to 0xFE, 0x30
// to 0x39. Those of the leads 0x81 to 0x84 are the rest of the Basic
// Multilingual Plane, the end of the private use area (U+F8C0 to U+F8FF,
// which no two bytes reach) among them; 0x90 starts the planes above it.
constexpr unsigned kGb18030FourByteLeads[] = {0x81, 0x82, 0x83, 0x84, 0x90};

// One line for the single bytes 0x80 to 0xFF, then one for each of them
// that is no character alone: that byte before every trail byte 0x40 to
// 0xFE (before every two bytes 0xA1 to 0xFE, for EUC-JP's 0x8F); for
// GB18030, one more for each lead of its four-byte forms above.
std::map<std::string, std::string> ByteRanges(const xml::Encoding& encoding)
{
    std::map<std::string, std::string> lines;
    if (encoding.name == "GB18030") {
        for (const unsigned lead : kGb18030FourByteLeads) {
            char key[16];
            std::snprintf(key, sizeof key, " %02X-30", lead);
            std::string& line = lines[std::string(encoding.name).append(key)];
            for (unsigned second = 0x30; second <= 0x39; ++second) {
                for (unsigned third = 0x81; third <= 0xFE; ++third) {
                    for (unsigned fourth = 0x30; fourth <= 0x39; ++fourth) {
                        const std::string four{static_cast<char>(lead), static_cast<char>(second),
                                               static_cast<char>(third), static_cast<char>(fourth)};
                        line.append(" ").append(Decoded(encoding, four));
                    }
                }
            }
        }
    }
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
        if (encoding.form == xml::Form::SingleByte || encoding.form == xml::Form::MultiByte) {
            encodings.push_back(&encoding);
        }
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
        if (found == reference.end()) {
            ADD_FAILURE() << "no reference for " << key;
            continue;
        }
        EXPECT_EQ(Digest(text), found->second) << key;
        ++lines;
    }
    EXPECT_GT(lines, 0);
}

std::string EncodingName(const ::testing::TestParamInfo<const xml::Encoding*>& param)
{
    std::string name;
    for (const char c : param.param->name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EncodingTable, ByteRangeTest, ::testing::ValuesIn(ByteEncodings()), EncodingName);

std::string Hex(std::string_view bytes)
{
    std::string hex;
    char digits[4];
    for (const char c : bytes) {
        std::snprintf(digits, sizeof digits, "%s%02X", hex.empty() ? "" : " ", static_cast<unsigned char>(c));
        hex += digits;
    }
    return hex;
}

// Characters that only a four-byte GB18030 form reaches, by value: the last
// of the private use area are no text, as every other private-use
// character is; the characters around them and beyond the Basic
// Multilingual Plane are.
TEST(MultiByteEncodings, RefuseGb18030sPrivateUseAndDecodeItsFourByteForms)
{
    if (UnderWine()) GTEST_SKIP() << "a limit of the test platform: Wine lacks code page 54936";
    const xml::Encoding& gb18030 = *xml::FindEncoding("GB18030");
    const struct {
        std::string bytes;
        std::string utf8;  // in hexadecimal; "-" for no text
    } cases[] = {
        {"\x83\x36\xD0\x30", "-"},                 // U+E865, private use
        {"\x83\x39\xF8\x37", "-"},                 // U+F8C0
        {"\x83\x39\xFE\x30", "-"},                 // U+F8F5
        {"\x84\x30\x81\x30", "-"},                 // U+F8FF
        {"\x84\x30\x81\x31", "EF A4 80"},          // U+F900, after the area
        {"\x81\x30\x81\x30", "-"},                 // U+0080, the first four-byte form, a C1 control
        {"\x81\x30\x84\x36", "C2 A5"},             // U+00A5
        {"\x90\x30\x81\x30", "F0 90 80 80"},       // U+10000
        {"\x94\x39\xFC\x36", "F0 9F 98 80"},       // U+1F600
        {"a\x84\x30\x81\x30" "b", "-"},           // among other text
    };
    for (const auto& c : cases) {
        std::string utf8;
        const bool text = xml::DecodeBytes(c.bytes, gb18030, utf8);
        EXPECT_EQ(text ? Hex(utf8) : "-", c.utf8) << Hex(c.bytes);
    }
}

// In a single-byte encoding each byte is a character of its own, a
// combining mark too, as Windows reads them: glibc's converters of
// windows-1258 and windows-1255 would join the mark to the letter before it
// (41 EC to U+00C1, F9 D1 to U+FB2A).
TEST(SingleByteEncodings, JoinNoByteToTheOneBefore)
{
    const struct {
        const char* encoding;
        std::string bytes;
        std::string utf8;  // in hexadecimal
    } cases[] = {
        {"windows-1258", "\x41\xEC", "41 CC 81"},            // A, combining acute
        {"windows-1258", "\x61\xCC", "61 CC 80"},            // a, combining grave
        {"windows-1258", "\xE2\xDE", "C3 A2 CC 83"},         // â, combining tilde
        {"windows-1258", "\x6F\xF2\xEC", "6F CC A3 CC 81"},  // o, dot below, acute
        {"windows-1255", "\xF9\xD1", "D7 A9 D7 81"},         // shin, shin dot
        {"windows-1255", "\xE0\xC7", "D7 90 D6 B7"},         // alef, patah
        {"windows-1255", "\xE1\xCC", "D7 91 D6 BC"},         // bet, dagesh
    };
    for (const auto& c : cases) {
        std::string utf8;
        ASSERT_TRUE(xml::DecodeBytes(c.bytes, *xml::FindEncoding(c.encoding), utf8)) << c.encoding << ' ' << c.utf8;
        EXPECT_EQ(Hex(utf8), c.utf8) << c.encoding;
    }
}

std::vector<const xml::Encoding*> SingleByteEncodings()
{
    std::vector<const xml::Encoding*> encodings;
    for (const xml::Encoding& encoding : xml::Encodings()) {
        if (encoding.form == xml::Form::SingleByte) encodings.push_back(&encoding);
    }
    return encodings;
}

class SingleByteTest : public ::testing::TestWithParam<const xml::Encoding*> {};

// Every pair of bytes that are text alone, in one text: it decodes to the
// characters of its bytes alone, in order, and a byte that is no text
// anywhere in a text refuses it.
TEST_P(SingleByteTest, DecodesEveryPairAsItsBytesAlone)
{
    const xml::Encoding& encoding = *GetParam();
    std::vector<std::string> alone(256);
    std::vector<unsigned> text, none;
    for (unsigned byte = 0; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        (xml::DecodeBytes(one, encoding, alone[byte]) ? text : none).push_back(byte);
    }
    ASSERT_GE(text.size(), 128u);
    std::string pairs, expected;
    for (const unsigned first : text) {
        for (const unsigned second : text) {
            pairs.append({static_cast<char>(first), static_cast<char>(second)});
            expected.append(alone[first]).append(alone[second]);
        }
    }
    std::string utf8 = "kept";
    ASSERT_TRUE(xml::DecodeBytes(pairs, encoding, utf8));
    ASSERT_EQ(utf8.size(), expected.size() + 4);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(utf8[i + 4], expected[i]) << "at byte " << i << " of the text decoded";
    }
    for (const unsigned byte : none) {
        std::string refused;
        EXPECT_FALSE(xml::DecodeBytes("<r>" + std::string(1, static_cast<char>(byte)) + "</r>", encoding, refused))
            << byte;
    }
}

INSTANTIATE_TEST_SUITE_P(EncodingTable, SingleByteTest, ::testing::ValuesIn(SingleByteEncodings()), EncodingName);

// A small file in encoding that declares it by name, written in its byte
// order where it is UTF-16, with a mark.
std::string DeclaringFile(const xml::Encoding& encoding, std::string_view name)
{
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"" + std::string(name) + "\"?><r><m name=\"a.dll\" ver=\"2\"/></r>";
    if (encoding.form != xml::Form::Utf16Le && encoding.form != xml::Form::Utf16Be) return text;
    const bool big = encoding.form == xml::Form::Utf16Be;
    std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : text) bytes += big ? std::string{'\0', c} : std::string{c, '\0'};
    return bytes;
}

// The one row of a file, read through the whole reader: its name attribute,
// or why the file did not load.
std::string ReadRow(const std::string& file)
{
    xml::LoadStatus status;
    const xml::DocumentPtr document = xml::ParseDocument(file, &status);
    if (!document) return "not loaded (" + std::to_string(static_cast<int>(status.error)) + "): " + status.message;
    const std::vector<const xml::Node*> rows = xml::ChildNodes(*document, *xml::DocumentElement(*document));
    if (rows.size() != 1) return std::to_string(rows.size()) + " rows";
    return xml::Attribute(*document, *rows[0], "name").value_or("no name");
}

// The rows of the documented table of encodings, as written.
std::vector<std::string> DocumentedRows()
{
    std::ifstream in(KX_FILE_FORMAT_DOC);
    std::vector<std::string> rows;
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("#")) inSection = line == "### Encodings";
        if (inSection && line.starts_with("| `")) rows.push_back(line);
    }
    return rows;
}

// The names that the documented table gives an encoding: its own, then its
// aliases, each in backquotes in the first two columns.
std::vector<std::string> DocumentedNames(std::string_view encoding)
{
    for (const std::string& row : DocumentedRows()) {
        const std::size_t aliasesEnd = row.find(" | ", row.find(" | ") + 3);
        std::vector<std::string> names;
        for (std::size_t at = row.find('`'); at < aliasesEnd; at = row.find('`', at + 1)) {
            const std::size_t close = row.find('`', at + 1);
            names.push_back(row.substr(at + 1, close - at - 1));
            at = close;
        }
        if (!names.empty() && names[0] == encoding) return names;
    }
    return {};
}

class DeclaredNameTest : public ::testing::TestWithParam<const xml::Encoding*> {};

// Each name and each alias that the documents give each encoding, in any
// letter case, as a declaration gives it: the file loads, on every
// platform, read in that encoding.
TEST_P(DeclaredNameTest, LoadsAFileDeclaringEachNameAndAlias)
{
    const xml::Encoding& encoding = *GetParam();
    if (encoding.codePage == 54936 && UnderWine()) {
        GTEST_SKIP() << "a limit of the test platform: Wine lacks code page 54936";
    }
    const std::vector<std::string> names = DocumentedNames(encoding.name);
    EXPECT_EQ(names.size(), encoding.aliases.size() + 1) << "the documented names of " << encoding.name;
    for (const std::string& name : names) {
        std::string lower(name);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const std::string& spelling : {std::string(name), lower}) {
            const auto decoded = xml::Decode(DeclaringFile(encoding, spelling));
            ASSERT_TRUE(std::holds_alternative<xml::DecodedText>(decoded))
                << spelling << ": " << std::get<xml::Refusal>(decoded).reason;
            // UTF-16 is read as the byte order of its mark.
            EXPECT_EQ(std::get<xml::DecodedText>(decoded).encoding->form, encoding.form) << spelling;
            EXPECT_EQ(ReadRow(DeclaringFile(encoding, spelling)), "a.dll") << spelling;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EncodingTable, DeclaredNameTest, ::testing::ValuesIn([] {
                             std::vector<const xml::Encoding*> all;
                             for (const xml::Encoding& encoding : xml::Encodings()) all.push_back(&encoding);
                             return all;
                         }()),
                         EncodingName);

// IANA's aliases that hold ':' are no name XML can declare: refused at the
// door for the declaration, the same on every platform, as are other names
// outside XML's rule for them.
TEST(EncodingTable, RefusesANameThatXmlCannotDeclare)
{
    for (const char* name : {"ISO_8859-1:1987", "ISO_8859-2:1987", "ISO_8859-3:1988", "ISO_8859-4:1988",
                             "ISO_8859-5:1988", "ISO_8859-6:1987", "ISO_8859-7:1987", "ISO_8859-8:1988",
                             "ISO_8859-9:1989", "ISO_646.irv:1991", "8859-1", "-latin1", "latin 1", "latin1+"}) {
        const std::string file = "<?xml version=\"1.0\" encoding=\"" + std::string(name) + "\"?><r/>";
        const auto decoded = xml::Decode(file);
        ASSERT_TRUE(std::holds_alternative<xml::Refusal>(decoded)) << name;
        EXPECT_EQ(std::get<xml::Refusal>(decoded).rule, xml::Rule::Markup) << name;
        EXPECT_EQ(xml::ParseDocument(file), nullptr) << name;
    }
}

// UTF-16 without a mark, found by the "<?" of a declaration that names no
// encoding, in either byte order: stored files rely on it, and it loads.
TEST(EncodingTable, LoadsUtf16WithoutAMarkOrADeclaredName)
{
    const std::string text = "<?xml version=\"1.0\"?><r><m name=\"a.dll\" ver=\"2\"/></r>";
    for (const bool big : {false, true}) {
        std::string file;
        for (const char c : text) file += big ? std::string{'\0', c} : std::string{c, '\0'};
        EXPECT_EQ(ReadRow(file), "a.dll") << (big ? "big-endian" : "little-endian");
    }
}

// A character beyond the Basic Multilingual Plane, written as a surrogate
// pair in either byte order, reads back as itself: U+1F600, by its value,
// not its low 16 bits.
TEST(EncodingTable, ReadsASurrogatePairAsItsCharacter)
{
    const std::string text = "<r><m name=\"\x01\x02\" ver=\"2\"/></r>";
    for (const bool big : {false, true}) {
        std::string file = big ? "\xFE\xFF" : "\xFF\xFE";
        for (const char c : text) {
            // The two placeholders are the pair's units.
            const std::string unit = c == '\x01' ? std::string{'\xD8', '\x3D'}
                                   : c == '\x02' ? std::string{'\xDE', '\0'}
                                                 : std::string{'\0', c};
            file += big ? unit : std::string{unit[1], unit[0]};
        }
        const auto decoded = xml::Decode(file);
        ASSERT_TRUE(std::holds_alternative<xml::DecodedText>(decoded)) << std::get<xml::Refusal>(decoded).reason;
        EXPECT_EQ(Hex(std::get<xml::DecodedText>(decoded).text()), Hex("<r><m name=\"\xF0\x9F\x98\x80\" ver=\"2\"/></r>"));
        // Through the reader, as the same character written in UTF-8.
        EXPECT_EQ(ReadRow(file), ReadRow("<r><m name=\"\xF0\x9F\x98\x80\" ver=\"2\"/></r>"))
            << (big ? "big-endian" : "little-endian");
    }
}

// The documented table of encodings is this table, row for row.
TEST(EncodingTable, IsTheDocumentedTable)
{
    const std::vector<std::string> rows = DocumentedRows();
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
