// The portal version table: what a load stores, what a failed load leaves,
// and which row a lookup finds.
#include "Installation.h"
#include "support/CaseName.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// These tests write a small XML file, load it into the global PortalVerTable with LoadPortalVer,
// and then read the table back. Row builds one element of the file, without escaping, so its
// arguments must already be fit for an attribute value. Rows copies the table out for comparison,
// and Lookup asks FindSubAppVer for one name. Because the table is shared state, a test sees the
// rows of its own last successful load, and a failed load must leave those rows as they were.
std::string Row(const std::string& name, const std::string& ver)
{
    return "<m name=\"" + name + "\" ver=\"" + ver + "\"/>";
}

// The pairs own their strings, so a result taken before a load can still be compared after the
// table has changed.
std::vector<std::pair<std::string, std::string>> Rows()
{
    std::vector<std::pair<std::string, std::string>> rows;
    for (std::size_t i = 0; i < PortalVerTable.Rows.size(); ++i) rows.emplace_back(RowName(i), RowVer(i));
    return rows;
}

// ver starts with a text that no row holds, so a lookup that finds nothing must overwrite it with
// "unKnow" to pass.
std::string Lookup(const std::string& fileName)
{
    AnsiString ver = "left over";
    FindSubAppVer(fileName, ver);
    return ver;
}

class TableTest : public InstallationTest {
protected:
    // Replaces the file at path() and loads it, returning what LoadPortalVer returns. A test that
    // needs the file to be absent cannot use this, since it always writes one.
    bool Load(const std::string& xml)
    {
        WritePortalVer(xml);
        return LoadPortalVer(path());
    }
    std::string path() const { return root() + "AppComs\\Main\\PortalVer.cfg"; }
};

// A ver attribute as the file has it, and the text the table must hold after the load.
struct VerCase {
    const char* name;
    const char* read;
    const char* stored;
};

class NormaliseTest : public TableTest, public ::testing::WithParamInterface<VerCase> {};

TEST_P(NormaliseTest, StoresVer)
{
    ASSERT_TRUE(Load("<r>" + Row("a.dll", GetParam().read) + "</r>"));
    ASSERT_EQ(PortalVerTable.Rows.size(), 1u);
    EXPECT_EQ(RowVer(0), GetParam().stored);
    EXPECT_EQ(RowName(0), "a.dll");
}

// A text that reads as an integer other than 1 or 2 is stored as "1"; all else keeps its exact
// text. So "$3", hexadecimal 3, becomes "1", while "01", "+2" and "0x2" stay because their values
// are 1 and 2. 2147483647 still fits 32 bits and becomes "1"; 99999999999 does not fit, is no
// number here, and stays.
INSTANTIATE_TEST_SUITE_P(Table, NormaliseTest,
                         ::testing::Values(VerCase{"One", "1", "1"}, VerCase{"Two", "2", "2"},
                                           VerCase{"ThreeBecomesOne", "3", "1"},
                                           VerCase{"ZeroBecomesOne", "0", "1"},
                                           VerCase{"MinusTwoBecomesOne", "-2", "1"},
                                           VerCase{"HugeBecomesOne", "2147483647", "1"},
                                           VerCase{"LeadingZeroStays", "01", "01"},
                                           VerCase{"LeadingBlankStays", " 2", " 2"},
                                           VerCase{"PlusSignStays", "+2", "+2"},
                                           VerCase{"HexTwoStays", "0x2", "0x2"},
                                           VerCase{"HexThreeBecomesOne", "$3", "1"},
                                           VerCase{"TextStays", "abc", "abc"},
                                           VerCase{"TrailingBlankStays", "2 ", "2 "},
                                           VerCase{"OutOfRangeStays", "99999999999", "99999999999"},
                                           VerCase{"EmptyStays", "", ""}),
                         CaseName());

// Rows are made by position, not by element name or kind. The comment, the processing instruction,
// the CDATA section and the text each give a row with two empty values, while blanks between
// elements give none. Attribute names are matched in exact case, so NAME and Ver count as absent.
// That makes nine rows; the comments outside the document element and the nested element add
// nothing.
TEST_F(TableTest, EveryChildOfTheDocumentElementIsARow)
{
    ASSERT_TRUE(Load("<?xml version=\"1.0\"?>\n<!-- before -->\n<Portal>\n"
                     "  <m name=\"a.dll\" ver=\"2\"/>\n"
                     "  <!-- a comment -->\n"
                     "  <?pi data?>\n"
                     "  <![CDATA[raw]]>\n"
                     "  text\n"
                     "  <m ver=\"2\"/>\n"
                     "  <m name=\"b.dll\"/>\n"
                     "  <m NAME=\"c.dll\" Ver=\"2\"/>\n"
                     "  <m name=\"d.dll\" ver=\"1\"><m name=\"nested.dll\" ver=\"2\"/></m>\n"
                     "</Portal>\n<!-- after -->\n"));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"a.dll", "2"}, {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", "2"}, {"b.dll", ""}, {"", ""}, {"d.dll", "1"}};
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(Lookup("nested.dll"), "unKnow");
}

// An element holding only blanks is a successful load with zero rows, not a failure. Even the
// empty name is unknown then, as no row has it.
TEST_F(TableTest, AnEmptyDocumentElementLoadsNoRows)
{
    ASSERT_TRUE(Load("<r>\n   \n</r>"));
    EXPECT_TRUE(PortalVerTable.Rows.empty());
    EXPECT_EQ(Lookup("a.dll"), "unKnow");
    EXPECT_EQ(Lookup(""), "unKnow");
}

TEST_F(TableTest, LookupFindsTheFirstRowIgnoringAsciiCase)
{
    // The file is UTF-8; the table holds the host's code page.
    ASSERT_TRUE(Load("<r>" + Row("Quote.DLL", "2") + Row("quote.dll", "1") + Row("", "2") +
                     Row("\xC3\xA9t\xC3\xA9.dll", "2") + "</r>"));
    // Both quote rows match; the first, with "2", hides the one with "1".
    EXPECT_EQ(Lookup("QUOTE.DLL"), "2");
    EXPECT_EQ(Lookup("quote.dll"), "2");
    // A name must match in full: a shorter one is not found, and a trailing blank is not trimmed.
    EXPECT_EQ(Lookup("quote.dl"), "unKnow");
    EXPECT_EQ(Lookup("quote.dll "), "unKnow");
    // The empty name is looked up like any other and finds the row whose name is empty.
    EXPECT_EQ(Lookup(""), "2");
    EXPECT_EQ(Lookup(WideToAnsi(u"\u00E9T\u00E9.DLL")), "2");
    // É and é differ outside ASCII.
    EXPECT_EQ(Lookup(WideToAnsi(u"\u00C9T\u00C9.DLL")), "unKnow");
}

// Names of one shape, numbered, until count of them that are not equal
// share a key: their whole text must decide between them.
std::vector<std::string> NamesOfOneKey(std::size_t count)
{
    // One list for each key, indexed by NameKey directly, so a key must stay below 0x10000.
    std::vector<std::vector<std::string>> byKey(0x10000);
    // Needs no upper bound: with 65536 keys, some key has count names after at most 65536 * (count
    // - 1) + 1 of them, which is 262145 for a count of 5.
    for (int i = 0;; ++i) {
        const std::string name = "SubModule" + std::to_string(i) + "_Kx.dll";
        std::vector<std::string>& same = byKey[NameKey(name)];
        same.push_back(name);
        if (same.size() == count) return same;
    }
}

TEST_F(TableTest, LookupTellsApartNamesThatShareAKey)
{
    const std::vector<std::string> names = NamesOfOneKey(5);
    // Checks what the rest of the test relies on: the key is the same in either case, and the
    // names still differ once case is ignored.
    for (std::size_t k = 1; k < names.size(); ++k) {
        ASSERT_EQ(NameKey(UpperCase(names[k])), NameKey(names[0])) << names[k];
        ASSERT_NE(UpperCase(names[k]), UpperCase(names[0])) << names[k];
    }
    // Rows of other names between them, so that the rows of the key stand
    // in different blocks of a scan; the second name twice.
    std::string rows;
    // Adds 150 rows numbered from the given start. The starts 0, 200 and 400 keep the three runs
    // from sharing a name.
    const auto others = [&rows](int from) {
        for (int i = from; i < from + 150; ++i) rows += Row("Other" + std::to_string(i) + ".dll", "2");
    };
    others(0);
    rows += Row(names[0], "1") + Row(names[1], "01");
    others(200);
    // The second name comes again in capitals with "2", so finding "01" below shows that the
    // earlier row wins.
    rows += Row(names[2], "2") + Row(UpperCase(names[1]), "2");
    others(400);
    rows += Row(names[3], "abc");
    ASSERT_TRUE(Load("<r>" + rows + "</r>"));
    EXPECT_EQ(Lookup(UpperCase(names[2])), "2");
    EXPECT_EQ(Lookup(names[0]), "1");
    EXPECT_EQ(Lookup(UpperCase(names[1])), "01");
    EXPECT_EQ(Lookup(names[3]), "abc");
    // A name from the last run is found as well, beyond the rows that share the key.
    EXPECT_EQ(Lookup("other420.DLL"), "2");
    // A name of that key that no row has.
    EXPECT_EQ(Lookup(names[4]), "unKnow");
}

// Pairs of names that differ, built the ways by which a hash with a seed
// only at its start would keep them on one key whatever the seed: two
// words that differ in the same top bit, words in another order, a byte
// more that is zero, and the same beyond the length up to which names are
// hashed a word at a time.
struct KeyPair {
    const char* name;
    std::string a, b;
};

std::string Repeated(const std::string& piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

const std::string kLong = Repeated("KxLongName", 60);  // 600 bytes

class KeyPairTest : public ::testing::TestWithParam<KeyPair> {};

TEST_P(KeyPairTest, FewSeedsGiveTwoNamesThatDifferOneKey)
{
    const KeyPair& pair = GetParam();
    ASSERT_NE(UpperCase(pair.a), UpperCase(pair.b));
    int shared = 0;
    constexpr int kSeeds = 4000;
    for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
        SeedNameKeys(seed);
        shared += NameKey(pair.a) == NameKey(pair.b);
    }
    DrawNameKeys();
    // One seed in 65,536 on average: 0.06 of the 4,000.
    EXPECT_LE(shared, 3) << "of " << kSeeds << " seeds";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyPairTest,
    ::testing::Values(KeyPair{"TopBitsOfTwoWords", "KxQuoteAKxQuoteA", "KxQuote\xC1KxQuote\xC1"},
                      KeyPair{"TopBitsOfTwoHalves", "KxQAKxQA", "KxQ\xC1KxQ\xC1"},
                      KeyPair{"WordsSwapped", "KxQuote1KxTrade2.dll", "KxTrade2KxQuote1.dll"},
                      KeyPair{"HalvesSwapped", "Quo1Tra2.dll", "Tra2Quo1.dll"},
                      KeyPair{"AZeroMore", std::string("ab"), std::string("ab\0", 3)},
                      KeyPair{"AZeroWordMore", "KxQuote1", std::string("KxQuote1\0\0\0\0\0\0\0\0", 16)},
                      KeyPair{"ShortAndEmpty", "a", ""},
                      KeyPair{"LongTopBits", kLong + "A" + kLong + "A", kLong + "\xC1" + kLong + "\xC1"},
                      KeyPair{"LongWordsSwapped", kLong + "KxQuote1KxTrade2", kLong + "KxTrade2KxQuote1"},
                      KeyPair{"AcrossTheLongLength", kLong.substr(0, 512), kLong.substr(0, 513)},
                      KeyPair{"LongLastByte", kLong + "1", kLong + "2"}),
    CaseName());

// Every byte of a name counts in its key, wherever it stands and however
// the name's length has it read: alone or in pieces under 4 and 8 bytes,
// in the last word that overlaps the one before it, about the length up to
// which the multilinear hash reads it, and beyond. A byte changed into one
// that is not its other letter case changes the key under nearly every
// seed, as it would for two names drawn at random.
TEST(Keys, EveryByteOfANameChangesItsKey)
{
    std::vector<std::size_t> lengths;
    for (std::size_t length = 1; length <= 40; ++length) lengths.push_back(length);
    for (std::size_t length = 504; length <= 520; ++length) lengths.push_back(length);
    lengths.push_back(600);
    constexpr int kSeeds = 300;
    // For each length, how many seeds changed the key at each byte.
    std::vector<std::vector<int>> changed;
    for (const std::size_t length : lengths) changed.emplace_back(length, 0);
    for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
        SeedNameKeys(seed);
        for (std::size_t l = 0; l < lengths.size(); ++l) {
            std::string name = kLong.substr(0, std::min(lengths[l], kLong.size()));
            name.resize(lengths[l], 'x');
            const std::uint16_t key = NameKey(name);
            for (std::size_t i = 0; i < name.size(); ++i) {
                name[i] = static_cast<char>(name[i] ^ 1);
                changed[l][i] += NameKey(name) != key;
                name[i] = static_cast<char>(name[i] ^ 1);
            }
        }
    }
    DrawNameKeys();
    for (std::size_t l = 0; l < lengths.size(); ++l) {
        for (std::size_t i = 0; i < lengths[l]; ++i) {
            // One seed in 65,536 keeps it on average.
            EXPECT_GE(changed[l][i], kSeeds - 3) << "byte " << i << " of a name of " << lengths[l] << " bytes";
        }
    }
}

TEST(Keys, ANameAndItsCapitalsShareTheirKeyUnderEverySeed)
{
    for (const std::string& name : {std::string("kxquote.dll"), std::string("q"), kLong.substr(0, 512), kLong}) {
        for (std::uint64_t seed = 1; seed <= 100; ++seed) {
            SeedNameKeys(seed);
            ASSERT_EQ(NameKey(name), NameKey(UpperCase(name))) << name.size() << " bytes, seed " << seed;
        }
    }
    DrawNameKeys();
}

// Names numbered, their keys under the keys in force.
std::vector<std::uint16_t> KeysOfNumberedNames(const std::string& prefix)
{
    std::vector<std::uint16_t> keys;
    for (int i = 0; i < 64; ++i) keys.push_back(NameKey(prefix + std::to_string(i) + ".dll"));
    return keys;
}

TEST(Keys, ASeedGivesItsKeysAgainAndADrawNew)
{
    for (const std::string& prefix : {std::string("Kx"), kLong}) {
        SeedNameKeys(7);
        const std::vector<std::uint16_t> seven = KeysOfNumberedNames(prefix);
        SeedNameKeys(8);
        EXPECT_NE(KeysOfNumberedNames(prefix), seven);
        SeedNameKeys(7);
        EXPECT_EQ(KeysOfNumberedNames(prefix), seven);
        // Each draw from the system is another: not a seed written into
        // the library.
        DrawNameKeys();
        const std::vector<std::uint16_t> drawn = KeysOfNumberedNames(prefix);
        EXPECT_EQ(KeysOfNumberedNames(prefix), drawn);
        EXPECT_NE(drawn, seven);
        DrawNameKeys();
        EXPECT_NE(KeysOfNumberedNames(prefix), drawn);
    }
}

TEST_F(TableTest, TheAnswersAreTheSameUnderEverySeed)
{
    // Names that share a key under the first seed; the file names looked up
    // are all of them, in other letter cases, and others.
    SeedNameKeys(1);
    const std::vector<std::string> names = NamesOfOneKey(4);
    std::string rows;
    for (int i = 0; i < 300; ++i) rows += Row("Other" + std::to_string(i) + ".dll", i % 2 == 0 ? "1" : "2");
    rows += Row(names[1], "01") + Row(names[0], "2") + Row(UpperCase(names[1]), "1") + Row(names[2], "abc") +
            Row("other7.DLL", "x");
    std::vector<std::string> lookups = {names[0], UpperCase(names[1]), names[2], names[3], "OTHER7.dll", "other8.dll",
                                        "Other300.dll", ""};
    const std::vector<std::string> expected = {"2", "01", "abc", "unKnow", "2", "1", "unKnow", "unKnow"};
    for (const std::uint64_t seed : {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{3}, std::uint64_t{0}}) {
        if (seed == 0) {
            DrawNameKeys();
        } else {
            SeedNameKeys(seed);
        }
        ASSERT_TRUE(Load("<r>" + rows + "</r>"));
        std::vector<std::string> found;
        for (const std::string& name : lookups) found.push_back(Lookup(name));
        EXPECT_EQ(found, expected) << "seed " << seed;
    }
}

struct FoldCase {
    const char* name;
    std::string row;     // the row's name
    std::string lookup;  // the file name looked up
    bool found;
};

class FoldTest : public TableTest, public ::testing::WithParamInterface<FoldCase> {};

// Names of every length a key reads differently (under 4 bytes, under 8,
// a whole number of words and more), every letter in every place of a word,
// and the bytes beside the letters, which fold to nothing.
TEST_P(FoldTest, LookupFoldsAsciiLettersAlone)
{
    const FoldCase& c = GetParam();
    // The row in front has version "1", so a lookup that stopped at the wrong row would not give
    // the "2" expected.
    ASSERT_TRUE(Load("<r>" + Row("other.dll", "1") + Row(c.row, "2") + "</r>"));
    EXPECT_EQ(Lookup(c.lookup), c.found ? "2" : "unKnow");
}

const std::string kLetters = "abcdefghijklmnopqrstuvwxyz";
const std::string kCapitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The long names put each letter in all four places of a 4-byte word: a stands at offsets 0 and 26
// in EveryCapital, and at 1 and 27 in EveryLetterOnceMore, which are places 0, 2, 1 and 3. The
// pairs that must not match, such as @ (0x40) and the grave accent (0x60), lie 0x20 apart just as
// the two cases of a letter do. The literal with \x7F is split so that the 1 after it does not
// join the escape.
INSTANTIATE_TEST_SUITE_P(
    Table, FoldTest,
    ::testing::Values(FoldCase{"OneByte", "q", "Q", true}, FoldCase{"TwoBytes", "qZ", "Qz", true},
                      FoldCase{"ThreeBytes", "abz", "ABZ", true}, FoldCase{"FourBytes", "a.dl", "A.DL", true},
                      FoldCase{"SevenBytes", "kx.dllz", "KX.DLLZ", true},
                      FoldCase{"EightBytes", "kxqu.dll", "KXQU.DLL", true},
                      FoldCase{"NineBytes", "kxquo.dll", "KXQUO.dll", true},
                      FoldCase{"EveryLetter", kLetters + ".dll", kCapitals + ".DLL", true},
                      FoldCase{"EveryCapital", kCapitals + kCapitals, kLetters + kLetters, true},
                      FoldCase{"EveryLetterOnceMore", "z" + kLetters + kCapitals, "Z" + kCapitals + kLetters, true},
                      FoldCase{"AtIsNotGrave", "x@y.dll", "x`y.dll", false},
                      FoldCase{"GraveIsNotAt", "x`y.dll", "X@Y.DLL", false},
                      FoldCase{"BracketIsNotBrace", "[kx].dll", "{kx}.dll", false},
                      FoldCase{"CaretIsNotTilde", "kx^1.dll", "kx~1.dll", false},
                      FoldCase{"UnderscoreIsNotDelete", "kx_1.dll", "kx\x7F" "1.dll", false}),
    CaseName());

// Tables of one row, of a few rows to a group of keys and of thousands:
// every name looked up in another letter case finds its first row in the
// document, whichever group of keys it falls in, and names of no row find
// none, under several draws of the keys.
class GroupedLookupTest : public TableTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(GroupedLookupTest, FindsTheFirstRowOfEachName)
{
    const std::size_t count = GetParam();
    std::vector<std::string> names;
    std::string rows;
    for (std::size_t i = 0; i < count; ++i) {
        // Every fifth row repeats an earlier name in capitals.
        const std::string name = i % 5 == 4 ? UpperCase(names[i / 2]) : "Mod" + std::to_string(i) + ".dll";
        names.push_back(name);
        rows += Row(name, "r" + std::to_string(i));
    }
    std::vector<std::string> lookups, expected;
    for (std::size_t i = 0; i < count; ++i) {
        lookups.push_back(i % 2 == 0 ? UpperCase(names[i]) : "mod" + std::to_string(i) + ".DLL");
        std::string first = "unKnow";
        for (std::size_t j = 0; j < count; ++j) {
            if (UpperCase(names[j]) == UpperCase(lookups.back())) {
                first = "r" + std::to_string(j);
                break;
            }
        }
        expected.push_back(first);
        lookups.push_back("Absent" + std::to_string(i) + ".dll");
        expected.push_back("unKnow");
    }
    for (const std::uint64_t seed : {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{3}}) {
        SeedNameKeys(seed);
        ASSERT_TRUE(Load("<r>" + rows + "</r>"));
        std::size_t wrong = 0;
        for (std::size_t k = 0; k < lookups.size(); ++k) {
            const std::string found = Lookup(lookups[k]);
            if (found != expected[k] && ++wrong <= 3) {
                ADD_FAILURE() << lookups[k] << ": " << found << ", not " << expected[k] << " (seed " << seed << ")";
            }
        }
        EXPECT_EQ(wrong, 0u) << "of " << lookups.size() << " lookups, seed " << seed;
    }
    DrawNameKeys();
}

INSTANTIATE_TEST_SUITE_P(Table, GroupedLookupTest, ::testing::Values(1, 5, 8, 9, 17, 64, 65, 3000));

// Needs an empty table at the start of the test, so no rows of an earlier test may remain in
// PortalVerTable.
TEST_F(TableTest, LookupBeforeAnyLoadIsUnknown) { EXPECT_EQ(Lookup("a.dll"), "unKnow"); }

TEST_F(TableTest, ALoadReplacesTheRowsAndShrinks)
{
    ASSERT_TRUE(Load("<r>" + Row("a.dll", "2") + Row("b.dll", "2") + Row("c.dll", "2") + "</r>"));
    // One row replaces three; a load that wrote over the front alone would leave b.dll and c.dll
    // to be found.
    ASSERT_TRUE(Load("<r>" + Row("z.dll", "1") + "</r>"));
    EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, std::string>>{{"z.dll", "1"}}));
    EXPECT_EQ(Lookup("c.dll"), "unKnow");
}

// A file content that must be refused, or nullptr for a file that is not there.
struct BadFile {
    const char* name;
    const char* content;  // nullptr: no file at all
};

class FailedLoadTest : public TableTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(FailedLoadTest, KeepsTheEarlierRows)
{
    ASSERT_TRUE(Load("<r>" + Row("a.dll", "2") + Row("b.dll", "1") + "</r>"));
    // Rows and text are both copied before the bad load, since the rows could look unchanged while
    // the text behind them had grown.
    const auto before = Rows();
    const AnsiString textBefore = PortalVerTable.Text;

    // Load would write a file, so the missing one is made by removing the good file and calling
    // LoadPortalVer directly.
    if (GetParam().content == nullptr) {
        std::filesystem::remove(dir.path() / "AppComs/Main/PortalVer.cfg");
        EXPECT_FALSE(LoadPortalVer(path()));
    } else {
        EXPECT_FALSE(Load(GetParam().content));
    }
    EXPECT_EQ(Rows(), before);
    // The values that the parse stored before the file failed are gone too.
    EXPECT_EQ(PortalVerTable.Text, textBefore);
}

// The last case closes its document element properly and fails only at the stray < after it, when
// both rows have already been parsed. The one with a document type is refused for having it,
// although its XML is well formed.
INSTANTIATE_TEST_SUITE_P(Table, FailedLoadTest,
                         ::testing::Values(BadFile{"Missing", nullptr}, BadFile{"Empty", ""},
                                           BadFile{"OnlyBlanks", " \n\t\n"},
                                           BadFile{"NotXml", "name=a.dll ver=2"},
                                           BadFile{"Unclosed", "<r><m name=\"x.dll\" ver=\"2\"/>"},
                                           BadFile{"TwoDocumentElements", "<r/><s/>"},
                                           BadFile{"DocumentType", "<!DOCTYPE r><r><m name=\"x\" ver=\"1\"/></r>"},
                                           BadFile{"UndeclaredEntity", "<r><m name=\"&x;\" ver=\"2\"/></r>"},
                                           BadFile{"IllFormedAfterItsRows",
                                                   "<r><m name=\"x.dll\" ver=\"2\"/><m name=\"y.dll\" ver=\"1\"/></r><"}),
                         CaseName());

TEST_F(TableTest, AFolderInPlaceOfTheFileFailsToLoad)
{
    // Writing a file beneath PortalVer.cfg makes that name a folder, so the path exists but cannot
    // be read as a file.
    dir.Write("AppComs/Main/PortalVer.cfg/inside", "");
    EXPECT_FALSE(LoadPortalVer(path()));
}


TEST_F(TableTest, AReloadHoldsTheNewFilesTextsAlone)
{
    // However often a file is loaded again, the text holds its rows' texts
    // and nothing else: not the values of other attributes, of nested
    // elements, or of a ver read as another.
    const auto textOfRows = [] {
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < PortalVerTable.Rows.size(); ++i) bytes += RowName(i).size() + RowVer(i).size();
        return bytes;
    };
    const std::string file = "<r>" + Row("a.dll", "2") + Row("bb.dll", "01") + Row("c.dll", "3") +
                             "<m ver=\"2\" other=\"" + std::string(1000, 'o') + "\" name=\"d.dll\">"
                             "<n name=\"nested.dll\" ver=\"2\"/></m>" +
                             Row("e.dll", "12345") + "<!-- a row --></r>";
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"a.dll", "2"}, {"bb.dll", "01"}, {"c.dll", "1"}, {"d.dll", "2"}, {"e.dll", "1"}, {"", ""}};
    for (int load = 0; load < 3; ++load) {
        ASSERT_TRUE(Load(file));
        EXPECT_EQ(Rows(), rows) << load;
        EXPECT_EQ(PortalVerTable.Text.size(), std::size_t{5 + 1 + 6 + 2 + 5 + 1 + 5 + 1 + 5 + 1}) << load;
        EXPECT_EQ(PortalVerTable.Text.size(), textOfRows()) << load;
        EXPECT_EQ(Lookup("D.DLL"), "2") << load;
        EXPECT_EQ(Lookup("e.dll"), "1") << load;
    }
    ASSERT_TRUE(Load("<r>" + Row("z.dll", "1") + "</r>"));
    EXPECT_EQ(PortalVerTable.Text.size(), std::size_t{6});
    EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, std::string>>{{"z.dll", "1"}}));
}

}  // namespace

namespace {

// A file many times the pieces that the reader hands the parser, and the
// stretches behind the parser that it gives back as it goes: every row, the
// last included, is read as written, in UTF-8 and in a file decoded at the
// door.
TEST_F(TableTest, StoresEveryRowOfALongFile)
{
    for (const char* encoding : {"UTF-8", "windows-1252"}) {
        std::string xml = std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>\n<r>\n";
        std::vector<std::pair<std::string, std::string>> expected;
        for (int i = 0; i < 30000; ++i) {
            expected.emplace_back("KxModule" + std::to_string(i) + ".dll", i % 3 == 0 ? "2" : "1");
            xml += "  " + Row(expected.back().first, expected.back().second) + "\n";
        }
        xml += "</r>\n";
        ASSERT_GT(xml.size(), 1000000u);
        ASSERT_TRUE(Load(xml)) << encoding;
        EXPECT_EQ(Rows(), expected) << encoding;
    }
}

}  // namespace
