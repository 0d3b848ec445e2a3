// The runtime routines that the logic relies on.
#include "runtime/Kernels.h"
#include "runtime/Runtime.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

struct FileNameCase {
    const char* name;
    const char* path;
    const char* fileName;
};

class ExtractFileNameTest : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(ExtractFileNameTest, TakesWhatFollowsTheLastBackslashOrColon)
{
    EXPECT_EQ(ExtractFileName(GetParam().path), GetParam().fileName);
}

INSTANTIATE_TEST_SUITE_P(Runtime, ExtractFileNameTest,
                         ::testing::Values(FileNameCase{"FullPath", "C:\\Kx\\AppComs\\Quote.dll", "Quote.dll"},
                                           FileNameCase{"BareName", "Quote.dll", "Quote.dll"},
                                           FileNameCase{"DriveOnly", "C:name.dll", "name.dll"},
                                           FileNameCase{"ColonAfterBackslash", "C:\\a\\b:c.dll", "c.dll"},
                                           FileNameCase{"TrailingBackslash", "C:\\Kx\\", ""},
                                           FileNameCase{"TrailingColon", "C:", ""},
                                           FileNameCase{"Empty", "", ""},
                                           FileNameCase{"UncPath", "\\\\server\\share\\m.dll", "m.dll"},
                                           FileNameCase{"SlashIsNotASeparator", "C:\\a/b.dll", "a/b.dll"}),
                         CaseName());

TEST(Runtime, UpperCaseChangesOnlyAsciiLetters)
{
    EXPECT_EQ(UpperCase("abc.DLL-xyz_09"), "ABC.DLL-XYZ_09");
    EXPECT_EQ(UpperCase(""), "");
    const std::string high = "\xE9\xC3\xA9\xFF`{@[";  // bytes next to the letter ranges, and above 0x7F
    EXPECT_EQ(UpperCase(high), high);
    const std::string withZero("a\0b", 3);
    EXPECT_EQ(UpperCase(withZero), std::string("A\0B", 3));
}

TEST(Runtime, SameTextAsciiIgnoresTheCaseOfAsciiLettersAlone)
{
    // Every length that eight bytes at a time read differently, and at each
    // place the byte that differs by the case bit: the same text where the
    // byte is a letter, and not beside the letters or above 0x7F.
    const std::string text = "kx@Q[uote`Lev{el2.\xE9" "dll_Zz09~\xC9";
    for (std::size_t length = 0; length <= text.size(); ++length) {
        const std::string a = text.substr(0, length);
        EXPECT_TRUE(SameTextAscii(a, a));
        EXPECT_TRUE(SameTextAscii(a, UpperCase(a))) << a;
        for (std::size_t i = 0; i < length; ++i) {
            std::string b = a;
            b[i] = static_cast<char>(b[i] ^ 0x20);
            const bool letter = (a[i] >= 'a' && a[i] <= 'z') || (a[i] >= 'A' && a[i] <= 'Z');
            EXPECT_EQ(SameTextAscii(a, b), letter) << a << " at " << i;
            EXPECT_EQ(SameTextAscii(UpperCase(b), a), letter) << a << " at " << i;
        }
        EXPECT_FALSE(SameTextAscii(a, a + "k"));
    }
}

TEST(Runtime, FindByteFindsTheFirstAsALoopDoes)
{
    // Every start and length within a few words, the byte sought at each
    // place or nowhere, among bytes that differ from it by one bit or one
    // unit, where a search a word at a time could borrow or carry wrongly:
    // each of them alone, and all of them mixed.
    for (const int value : {0x00, 0x01, 0x3A, 0x7F, 0x80, 0xFE, 0xFF}) {
        const auto byte = static_cast<unsigned char>(value);
        const std::vector<unsigned char> near = {
            static_cast<unsigned char>(byte ^ 0x01), static_cast<unsigned char>(byte ^ 0x80),
            static_cast<unsigned char>(byte + 1), static_cast<unsigned char>(byte - 1)};
        std::vector<std::vector<unsigned char>> fillers(near.size() + 1);
        for (std::size_t i = 0; i < near.size(); ++i) fillers[i] = {near[i]};
        fillers.back() = near;
        for (const std::vector<unsigned char>& filler : fillers) {
            unsigned char buffer[48];
            for (std::size_t i = 0; i < sizeof buffer; ++i) buffer[i] = filler[i % filler.size()];
            for (std::size_t start = 0; start < 9; ++start) {
                for (std::size_t length = 0; start + length <= 40; ++length) {
                    for (std::size_t place = 0; place <= length; ++place) {
                        // Alone, or with a later one in the same word or
                        // in a later word.
                        for (const std::size_t later : {std::size_t{0}, std::size_t{1}, std::size_t{9}}) {
                            unsigned char bytes[sizeof buffer];
                            std::copy(std::begin(buffer), std::end(buffer), bytes);
                            if (place < length) bytes[start + place] = byte;
                            if (later > 0 && place + later < length) bytes[start + place + later] = byte;
                            bytes[start + length] = byte;  // just past the end
                            const unsigned char* const end = bytes + start + length;
                            const unsigned char* expected = bytes + start;
                            while (expected != end && *expected != byte) ++expected;
                            ASSERT_EQ(FindByte(bytes + start, end, byte), expected)
                                << "byte " << value << ", start " << start << ", length " << length << ", at "
                                << place << ", then " << later;
                        }
                    }
                }
            }
        }
    }
}

// FindUInt16 as the build picks it, and each of its ways that this
// processor runs, whichever FindUInt16 takes here.
std::vector<std::pair<std::string, FindUInt16Function>> FindUInt16sHere()
{
    std::vector<std::pair<std::string, FindUInt16Function>> finds = {{"FindUInt16", FindUInt16}};
    for (const KernelWay& way : KernelWays()) {
        if (way.runs) finds.emplace_back(way.name, way.findUInt16);
        else ::testing::Test::RecordProperty(std::string("unchecked_") + way.name, "the processor lacks it");
    }
    return finds;
}

TEST(Runtime, FindUInt16FindsTheFirstAsALoopDoesOnEveryWay)
{
    ASSERT_FALSE(KernelWays().empty());
    EXPECT_TRUE(KernelWays().back().runs) << "the last way must run anywhere";
    // Every start within the widest vector, so every alignment, and every
    // length up to past the widest block and the vectors after it, with the
    // value sought at each place or nowhere, alone, or with a later one in
    // the same vector or in a later block; among elements that differ from
    // it by a bit or a unit, its bytes swapped, and its two bytes in two
    // elements side by side, where a comparison of bytes at odd offsets
    // would find it. The elements just before and after the span hold the
    // value too.
    for (const auto& [name, find] : FindUInt16sHere()) {
        SCOPED_TRACE(name);
        for (const std::uint16_t value : {std::uint16_t{0x0000}, std::uint16_t{0x1234}, std::uint16_t{0xFFFF}}) {
            const auto near = [value](int k) { return static_cast<std::uint16_t>(value + k); };
            std::vector<std::uint16_t> filler = {near(1),
                                                 static_cast<std::uint16_t>(value << 8),
                                                 static_cast<std::uint16_t>(value >> 8),
                                                 near(-1),
                                                 static_cast<std::uint16_t>(value ^ 0x8000),
                                                 static_cast<std::uint16_t>(value << 8 | value >> 8),
                                                 static_cast<std::uint16_t>(value ^ 0x0100)};
            filler.erase(std::remove(filler.begin(), filler.end(), value), filler.end());  // 0x0000's halves
            alignas(32) std::uint16_t elements[336];
            for (std::size_t i = 0; i < std::size(elements); ++i) elements[i] = filler[i % filler.size()];
            for (std::size_t start = 1; start <= 16; ++start) {
                for (std::size_t length = 0; start + length < std::size(elements); ++length) {
                    const std::uint16_t* const at = elements + start;
                    const std::uint16_t* const end = at + length;
                    elements[start - 1] = value;
                    elements[start + length] = value;
                    for (std::size_t place = 0; place <= length; ++place) {
                        for (const std::size_t later : {std::size_t{0}, std::size_t{1}, std::size_t{131}}) {
                            const std::size_t second = place + later;
                            if (place < length) elements[start + place] = value;
                            if (later > 0 && second < length) elements[start + second] = value;
                            ASSERT_EQ(find(at, end, value) - at, static_cast<std::ptrdiff_t>(place))
                                << "value " << value << ", start " << start << ", length " << length
                                << ", at " << place << ", then " << later;
                            for (const std::size_t k : {place, second}) {
                                if (k < length) elements[start + k] = filler[(start + k) % filler.size()];
                            }
                        }
                    }
                    elements[start - 1] = filler[(start - 1) % filler.size()];
                    elements[start + length] = filler[(start + length) % filler.size()];
                }
            }
        }
    }
}

TEST(Runtime, FindUInt16ReadsNothingPastTheEnd)
{
    // Spans that end where their memory does, of every alignment: a read
    // past the end is a fault that the sanitised build reports.
    for (const auto& [name, find] : FindUInt16sHere()) {
        SCOPED_TRACE(name);
        for (std::size_t start = 0; start <= 16; ++start) {
            for (std::size_t length = 0; length <= 330; ++length) {
                std::vector<std::uint16_t> elements(start + length, 0x0707);
                const std::uint16_t* const at = elements.data() + start;
                ASSERT_EQ(find(at, at + length, 0x1234), at + length) << "start " << start << ", length " << length;
                if (length == 0) continue;
                elements.back() = 0x1234;
                ASSERT_EQ(find(at, at + length, 0x1234), at + length - 1) << "start " << start << ", length " << length;
            }
        }
    }
}

TEST(Runtime, StrPasCopiesUpToTheZero)
{
    EXPECT_EQ(StrPas("C:\\App\\"), "C:\\App\\");
    EXPECT_EQ(StrPas(""), "");
    EXPECT_EQ(StrPas(nullptr), "");
    const char buffer[] = {'a', 'b', '\0', 'c', '\0'};
    EXPECT_EQ(StrPas(buffer), "ab");
}

struct IntCase {
    const char* text;
    std::int32_t expected;  // with the default -77
};

class StrToIntDefTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(StrToIntDefTest, Reads) { EXPECT_EQ(StrToIntDef(GetParam().text, -77), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Runtime, StrToIntDefTest,
                         ::testing::Values(IntCase{"1", 1}, IntCase{"2", 2}, IntCase{"01", 1}, IntCase{"-2", -2},
                                           IntCase{"+2", 2}, IntCase{"  2", 2}, IntCase{"2 ", -77},
                                           IntCase{"\t2", -77}, IntCase{"", -77}, IntCase{" ", -77},
                                           IntCase{"-", -77}, IntCase{"+-2", -77}, IntCase{"abc", -77},
                                           IntCase{"1.0", -77}, IntCase{"$1F", 31}, IntCase{"0x1f", 31},
                                           IntCase{"0X2", 2}, IntCase{"-$2", -2}, IntCase{"0x", -77},
                                           IntCase{"$", -77}, IntCase{"0xG", -77}, IntCase{"1F", -77},
                                           IntCase{"2147483647", INT_MAX}, IntCase{"-2147483648", INT_MIN},
                                           IntCase{"2147483648", -77}, IntCase{"-2147483649", -77},
                                           IntCase{"99999999999999999999999", -77},
                                           IntCase{"0x7FFFFFFF", INT_MAX}, IntCase{"0x80000000", -77},
                                           // The characters beside the digits are none.
                                           IntCase{"a", -77}, IntCase{"2a", -77}, IntCase{"1:", -77},
                                           IntCase{"/1", -77}, IntCase{"0x1g", -77}, IntCase{"$@", -77}));

TEST(Runtime, StringListKeepsOrderAndDuplicates)
{
    TStringList list;
    EXPECT_EQ(list.Count(), 0);
    for (const char* code : {"TRADE", "QUOTE", "TRADE", ""}) list.Add(code);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list[0], "TRADE");
    EXPECT_EQ(list[1], "QUOTE");
    EXPECT_EQ(list[2], "TRADE");
    EXPECT_EQ(list[3], "");
    EXPECT_THROW(list[4], std::out_of_range);
    EXPECT_THROW(list[-1], std::out_of_range);
}

TEST(Runtime, FileExistsForFilesOnly)
{
    const TempDir dir;
    dir.Write("AppComs/Main/KXStatic.cfg", "");
    EXPECT_TRUE(FileExists(dir.prefix() + "AppComs\\Main\\KXStatic.cfg"));
    EXPECT_TRUE(FileExists(dir.prefix() + "AppComs/Main/KXStatic.cfg"));
    EXPECT_FALSE(FileExists(dir.prefix() + "AppComs\\Main"));
    EXPECT_FALSE(FileExists(dir.prefix() + "AppComs\\Main\\PortalVer.cfg"));
    EXPECT_FALSE(FileExists(""));
}

TEST(Runtime, AsciiSurvivesTheCodePageBothWays)
{
    const std::string ascii = "C:\\Kx\\AppComs\\Main\\PortalVer.cfg";
    EXPECT_EQ(AnsiToWide(ascii), u"C:\\Kx\\AppComs\\Main\\PortalVer.cfg");
    EXPECT_EQ(WideToAnsi(AnsiToWide(ascii)), ascii);
    EXPECT_EQ(WideToAnsi(u""), "");
}

}  // namespace

namespace {

// Two draws of each size, the sizes around a word's: each fills what it is
// given, and the second differs from the first.
TEST(Random, EachSourceGivesOtherBytesEachTime)
{
    using Source = void (*)(void*, std::size_t);
    const Source sources[] = {[](void* out, std::size_t size) { ASSERT_TRUE(SystemRandomBytes(out, size)); },
                              AddressAndTimeBytes, UnpredictableBytes};
    for (const Source source : sources) {
        for (const std::size_t size : {std::size_t{7}, std::size_t{8}, std::size_t{9}, std::size_t{1056}}) {
            std::vector<unsigned char> first(size + 1, 0xA5), second(size + 1, 0xA5);
            source(first.data(), size);
            source(second.data(), size);
            EXPECT_NE(first, second) << size;
            // Nothing past the end.
            EXPECT_EQ(first[size], 0xA5) << size;
            EXPECT_EQ(second[size], 0xA5) << size;
        }
    }
}

}  // namespace
