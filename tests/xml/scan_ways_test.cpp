// The scan before the parse by each way of finding its marks that this
// machine runs, against the way a byte at a time: the same answer and the
// same count of rows on every fuzz input, moved by every offset against the
// blocks, after a skip to a close too, and cut at every end.
#include "runtime/Kernels.h"
#include "xml/Prescan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

// A way is shown by its name in the tests' messages.
void PrintTo(const KernelWay& way, std::ostream* out) { *out << way.name; }

namespace {

// What the scan answered, in words for the tests' messages.
std::string Scanned(const std::optional<xml::Refusal>& refusal, std::size_t rows)
{
    return (refusal ? "refused (" + refusal->reason + ")" : std::string("let through")) + ", " + std::to_string(rows) +
           " rows";
}

// The scan of text from memory of its exact size, so that a read past its
// end is a fault that the sanitised build reports.
std::string Scan(const std::string& text, FindMarksFunction find, bool markByMark = false)
{
    const auto memory = std::make_unique<char[]>(text.size());
    std::copy(text.begin(), text.end(), memory.get());
    std::size_t rows = 0;
    const std::string_view view(memory.get(), text.size());
    const auto refusal = markByMark ? xml::PrescanMarkByMark(view, &rows, find) : xml::Prescan(view, &rows, find);
    return Scanned(refusal, rows);
}

// n attributes, each value holding what.
std::string Attributes(int n, const std::string& what)
{
    std::string attributes;
    for (int i = 0; i < n; ++i) attributes += " a" + std::to_string(i) + "=\"" + what + "\"";
    return attributes;
}

// Tags of every shape that the shortcut must leave to the walk, and of
// those that it takes, each to stand in a document of rows like it.
std::vector<std::string> Tags()
{
    std::vector<std::string> tags = {
        "<m a=\"1\" b=\"2\"/>", "<m a='1' b='2'/>", "<m a=\"1\" b='2'/>", "<m a='\"' b=\"'\"/>",
        "<m a=\"x>y\"/>", "<m a='x>y'/>", "<m a=\"x<y\"/>", "<m a=\"1\" <n/>", "<m a=\"1/>", "<m a='1/>",
        "<m a=\"1\" b=\"/>", "<m a=\"1\"\"/>", "<m>", "<m/>", "<>", "<m a=1/>", "<m a=\"=\" b='='/>",
        "<m xmlns=\"urn:a\" xmlns:p='urn:b' p:a=\"1\"/>", "<m a=\"1\"", "<m a=\"1", "<m a=\"1\" /",
        "<m a=\"" + std::string(70, 'v') + "\"/>", "<m " + std::string(70, ' ') + "a=\"1\"/>",
        "<m a=\"" + std::string(static_cast<std::size_t>(kMarkBlock), '\'') + "\"/>",
        // A '>' inside a value that a quote of the other kind or an odd one
        // would show as the end; a value right after the '<'.
        "<m a=\"'>'\"/>", "<m a='\">\"'/>", "<m a=\"1\" b=\">/>", "<'x>'/>", "<\"x>\"/>", "<<m/>",
        "<m <a <b/>", "<m a=\"1\" <n <o/>",
        // End tags, with what the walk passes over in them, and text with
        // quotes, '>' and '/' after tags.
        "<m></m>", "<m></m a=\">\">", "<m></m <n>", "<m></m\"x\">", "<m>'\"'</m>", "<m/>'x'\">\"",
        "<m/>/>", "<m>\"</m>'", "</m>", "</>", "</", "<m></m " + std::string(70, ' ') + ">", "<m></m" + std::string(70, ' ') + "<x/>",
        // Markup that the shortcut leaves to the walk, among short tags.
        "<m/><!--c--><m/>", "<m/><?p x?><m/>", "<m/><![CDATA[<>]]><m/>", "<m/><!DOCTYPE m>", "<m/><!ELEMENT m>",
        // Comments whose "-->" the window shows or does not: one that
        // starts inside the "<!--", '>' and '-' before the close, marks in it.
        "<!---->", "<!-->x-->", "<!--->x-->", "<!-- a > b -->", "<!-- <a> 'x\" -->", "<!-- -- >-->",
        "<!--" + std::string(70, ' ') + "-->", "<!--" + std::string(57, '-') + ">", "<!--", "<!-- x --",
        "<!---><a>-->", "<!--><a>-->", "<!-- -><a>-->", "<!--->" + std::string(70, ' ') + "<a>-->",
    };
    // '=' outside quotes around the bound, in tags longer than a block.
    for (const std::size_t n : {63U, 64U, 65U, 66U}) {
        tags.push_back("<m" + std::string(n, '=') + "/>");
        std::string spaced = "<m";
        for (std::size_t i = 0; i < n; ++i) spaced += " =";
        tags.push_back(spaced + "/>");
    }
    // Near the bound of attributes, with quotes and '=' inside the values,
    // and with namespace declarations besides.
    for (const int n : {62, 63, 64, 65}) {
        for (const std::string what : {"1", "=", "a='b'", ">"}) tags.push_back("<m" + Attributes(n, what) + "/>");
        tags.push_back("<m xmlns=\"urn:a\" xmlns:p=\"urn:b\"" + Attributes(n - 1, "1") + "/>");
    }
    // Every length of tag around a window, so that its '/>', its quotes
    // and the next tag's '<' fall at every place of one.
    for (std::size_t length = 0; length <= 2 * static_cast<std::size_t>(kMarkBlock) + 2; ++length) {
        tags.push_back("<m a=\"" + std::string(length, 'v') + "\"/>");
        tags.push_back("<m a='" + std::string(length, 'v') + "' b=\"\"/>");
        tags.push_back("<m a=\"1\">" + std::string(length, 'v') + "</m>");
    }
    return tags;
}

std::vector<std::string> FuzzInputs()
{
    std::vector<std::string> files;
    for (const char* folder : {"regressions/scan", "corpus/scan"}) {
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(KX_FUZZ_DIR) / folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return files;
}

class ScanWaysTest : public ::testing::TestWithParam<KernelWay> {
protected:
    void SetUp() override
    {
        if (!GetParam().runs) GTEST_SKIP() << "the processor lacks " << GetParam().name;
    }
};

TEST_P(ScanWaysTest, AgreesWithTheBytesOnEveryFuzzInput)
{
    const std::vector<std::string> files = FuzzInputs();
    ASSERT_GT(files.size(), 20U);
    std::size_t refused = 0;
    for (std::size_t f = 0; f < files.size(); ++f) {
        // Blanks before the file's own move every mark of it against the
        // blocks by each offset; a comment before it, by 8 to 63 bytes after
        // a skip to a close within the first block, by none after one past
        // it, where the blocks start again. (A file with an XML declaration
        // is refused after blanks, by either way alike.)
        for (std::size_t shift = 0; shift <= static_cast<std::size_t>(kMarkBlock); ++shift) {
            for (const std::string& before : {std::string(shift, ' '), "<!--" + std::string(shift, '-') + "x-->"}) {
                const std::string text = before + files[f];
                const std::string bytes = Scan(text, FindMarksByBytes);
                refused += bytes.starts_with("refused");
                EXPECT_EQ(Scan(text, GetParam().findMarks), bytes) << "file " << f << ", before it " << before;
            }
        }
        // Every end up to a few blocks in: inside a tag, a value, a close.
        for (std::size_t size = 0; size <= files[f].size() && size <= 6 * static_cast<std::size_t>(kMarkBlock); ++size) {
            const std::string text = files[f].substr(0, size);
            EXPECT_EQ(Scan(text, GetParam().findMarks), Scan(text, FindMarksByBytes)) << "file " << f << ", cut at " << size;
        }
    }
    // Files both let through and refused, so that agreement tells something.
    EXPECT_GT(refused, 0U);
    EXPECT_LT(refused, 2 * files.size() * (static_cast<std::size_t>(kMarkBlock) + 1));
}

// The shortcut for short tags against the walk that it stands for: the same
// answer with every way, on every fuzz input and every generated tag, moved
// against the windows and cut at every end, and deeper than the limit.
TEST_P(ScanWaysTest, TagsPassedAtOnceAgreeWithTheWalk)
{
    const auto agree = [&](const std::string& text, const std::string& what) {
        EXPECT_EQ(Scan(text, GetParam().findMarks), Scan(text, GetParam().findMarks, true)) << what;
    };
    for (const std::string& file : FuzzInputs()) {
        for (std::size_t shift = 0; shift <= static_cast<std::size_t>(kMarkBlock); ++shift) {
            agree(std::string(shift, ' ') + file, "a fuzz input after " + std::to_string(shift) + " blanks");
        }
        for (std::size_t size = 0; size < file.size() && size <= 4 * static_cast<std::size_t>(kMarkBlock); ++size) {
            agree(file.substr(0, size), "a fuzz input cut at " + std::to_string(size));
        }
    }
    std::size_t refused = 0;
    for (const std::string& tag : Tags()) {
        // Blanks after the rows give even short ones a window of their own.
        const std::string rows = "<r>\n  " + tag + "\n  " + tag + "\n " + tag +
                                 std::string(static_cast<std::size_t>(kMarkBlock) + 2, ' ') + "</r>";
        for (std::size_t shift = 0; shift <= static_cast<std::size_t>(kMarkBlock); ++shift) {
            // Blanks move the text and the windows alike; a comment moves
            // the text against where the walk's blocks start.
            for (const std::string& before : {std::string(shift, ' '), "<!--" + std::string(shift, '-') + "x-->"}) {
                const std::string text = before + rows;
                refused += Scan(text, GetParam().findMarks).starts_with("refused");
                agree(text, tag + " after " + before);
            }
        }
        for (std::size_t size = 0; size <= rows.size(); ++size) {
            agree(rows.substr(0, size), tag + " cut at " + std::to_string(size));
        }
    }
    EXPECT_GT(refused, 0U);
    // Nested past the limit in short tags, and closed again within it.
    for (const int levels : {xml::kMaxDepth, xml::kMaxDepth + 1}) {
        std::string deep;
        for (int i = 0; i < levels; ++i) deep += "<a  x=\"1\">\n";
        for (int i = 0; i < levels; ++i) deep += "</a>\n";
        agree(deep, std::to_string(levels) + " levels");
        EXPECT_EQ(Scan(deep, GetParam().findMarks).starts_with("refused"), levels > xml::kMaxDepth);
    }
}

INSTANTIATE_TEST_SUITE_P(Prescan, ScanWaysTest, ::testing::ValuesIn(KernelWays().begin(), KernelWays().end()),
                         [](const ::testing::TestParamInfo<KernelWay>& way) { return std::string(way.param.name); });

}  // namespace
