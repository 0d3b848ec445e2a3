// Every input of the scan's fuzz target, seeds and finds, through the scan
// and through libxml2 again: the two agree on each.
#include "ScanAgreement.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

TEST(ScanAgreement, EveryFuzzInputAgreesWithTheParser)
{
    int files = 0;
    for (const char* folder : {"regressions/scan", "corpus/scan"}) {
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(KX_FUZZ_DIR) / folder)) {
            SCOPED_TRACE(entry.path().string());
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            scan_agreement::Check(file);
            ++files;
        }
    }
    EXPECT_GT(files, 20);
}

// The reference parse sees what the scan must: were its limits not lifted,
// libxml2 would stop at its own depth limit and the check would prove less.
TEST(ScanAgreement, TheReferenceParseSeesPastEveryLimit)
{
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<a>";
    deep += "<d/>";
    for (int i = 0; i < 300; ++i) deep += "</a>";
    const auto seen = scan_agreement::Parse(deep);
    EXPECT_TRUE(seen.wellFormed);
    EXPECT_EQ(seen.deepest, 301);

    std::string wide = "<r xmlns:p='urn:p'";
    for (int i = 0; i < 100; ++i) wide += " a" + std::to_string(i) + "=''";
    EXPECT_EQ(scan_agreement::Parse(wide + "/>").mostAttributes, 101);
    EXPECT_TRUE(scan_agreement::Parse("<!DOCTYPE r><r/>").documentType);
}

}  // namespace
