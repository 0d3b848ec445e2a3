// The runtime routines that the logic relies on.
#include "runtime/Runtime.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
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
