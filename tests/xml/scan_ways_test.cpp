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
std::string Scan(const std::string& text, FindMarksFunction find)
{
    const auto memory = std::make_unique<char[]>(text.size());
    std::copy(text.begin(), text.end(), memory.get());
    std::size_t rows = 0;
    const auto refusal = xml::Prescan(std::string_view(memory.get(), text.size()), &rows, find);
    return Scanned(refusal, rows);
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

INSTANTIATE_TEST_SUITE_P(Prescan, ScanWaysTest, ::testing::ValuesIn(KernelWays().begin(), KernelWays().end()),
                         [](const ::testing::TestParamInfo<KernelWay>& way) { return std::string(way.param.name); });

}  // namespace
