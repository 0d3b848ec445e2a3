// Every input of the scan's fuzz target, seeds and finds, through the scan
// and through libxml2 again: the two agree on each.
#include "EncodingMutations.h"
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

// The fuzz target's encoding mutations, a few dozen on each seed: the
// families around each file (its mark, its declaration, its byte order, a
// byte other than ASCII before markup) agree with the parser too.
TEST(ScanAgreement, EveryEncodingMutationOfTheSeedsAgrees)
{
    std::minstd_rand random(1);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(KX_FUZZ_DIR) / "corpus/scan")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string seed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::string file = seed;
        for (int i = 0; i < 40; ++i) {
            // Mutations build on each other, and start again from the seed.
            file = i % 8 == 0 ? seed : scan_agreement::MutateEncoding(file, random);
            SCOPED_TRACE(entry.path().string() + " #" + std::to_string(i));
            scan_agreement::Check(file);
            ++files;
        }
    }
    EXPECT_GT(files, 800);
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
