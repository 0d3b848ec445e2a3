// The scan before the parse by each way of finding its marks that this
// machine runs, against the way a byte at a time: the same answer and the
// same count of rows on every fuzz input, moved by every offset against the
// blocks, and cut at every end.
#include "runtime/Kernels.h"
#include "xml/Prescan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Scanned {
    std::optional<xml::Rule> rule;
    std::size_t rows = 0;
    bool operator==(const Scanned&) const = default;
};

// The scan of text from memory of its exact size, so that a read past its
// end is a fault that the sanitised build reports.
Scanned Scan(const std::string& text, FindMarksFunction find)
{
    const auto memory = std::make_unique<char[]>(text.size());
    std::copy(text.begin(), text.end(), memory.get());
    Scanned scanned;
    if (const auto refusal = xml::Prescan(std::string_view(memory.get(), text.size()), &scanned.rows, find)) {
        scanned.rule = refusal->rule;
    }
    return scanned;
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

std::string Printable(int rule) { return rule < 0 ? "none" : std::to_string(rule); }

void ExpectSame(const Scanned& by, const Scanned& bytes, const std::string& what)
{
    EXPECT_EQ(by.rule.has_value(), bytes.rule.has_value()) << what;
    EXPECT_EQ(Printable(by.rule ? static_cast<int>(*by.rule) : -1), Printable(bytes.rule ? static_cast<int>(*bytes.rule) : -1))
        << what;
    EXPECT_EQ(by.rows, bytes.rows) << what;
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
        // Markup before the file's own moves every mark of it against the
        // blocks, which start again after each skip to a close.
        for (std::size_t shift = 0; shift <= static_cast<std::size_t>(kMarkBlock); ++shift) {
            const std::string text = "<!--" + std::string(shift, '-') + "x-->" + files[f];
            const Scanned bytes = Scan(text, FindMarksByBytes);
            refused += bytes.rule.has_value();
            ExpectSame(Scan(text, GetParam().findMarks), bytes, "file " + std::to_string(f) + ", shift " + std::to_string(shift));
        }
        // Every end up to a few blocks in: inside a tag, a value, a close.
        for (std::size_t size = 0; size <= files[f].size() && size <= 6 * static_cast<std::size_t>(kMarkBlock); ++size) {
            const std::string text = files[f].substr(0, size);
            ExpectSame(Scan(text, GetParam().findMarks), Scan(text, FindMarksByBytes),
                       "file " + std::to_string(f) + ", cut at " + std::to_string(size));
        }
    }
    // Files both let through and refused, so that agreement tells something.
    EXPECT_GT(refused, 0U);
    EXPECT_LT(refused, files.size() * (static_cast<std::size_t>(kMarkBlock) + 1));
}

INSTANTIATE_TEST_SUITE_P(Prescan, ScanWaysTest, ::testing::ValuesIn(KernelWays().begin(), KernelWays().end()),
                         [](const ::testing::TestParamInfo<KernelWay>& way) { return std::string(way.param.name); });

}  // namespace
