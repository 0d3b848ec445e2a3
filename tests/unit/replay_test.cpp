// The fuzzer's seeds and every input it once broke the library with, loaded
// again as ordinary tests.
#include "PortalVerInvariants.h"
#include "Installation.h"

#include <filesystem>

namespace {

TEST_F(InstallationTest, FuzzInputsStillLoadSafely)
{
    int files = 0;
    for (const char* folder : {"regressions/portalver", "corpus/portalver"}) {
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(KX_FUZZ_DIR) / folder)) {
            SCOPED_TRACE(entry.path().string());
            CheckPortalVerLoad(entry.path().string());
            ++files;
        }
    }
    EXPECT_GT(files, 10);
}

// The seeds whose fate is known: the hostile ones refused, the others loaded
// with their rows.
TEST_F(InstallationTest, FuzzSeedsLoadAsTheirNamesSay)
{
    const std::filesystem::path corpus = std::filesystem::path(KX_FUZZ_DIR) / "corpus/portalver";
    for (const char* refused : {"broken-portal-version.xml", "doctype_external_entity.xml", "doctype_plain.xml",
                                "doctype_utf16.xml", "gzip.xml"}) {
        EXPECT_FALSE(LoadPortalVer((corpus / refused).string())) << refused;
    }
    ASSERT_TRUE(LoadPortalVer((corpus / "example.xml").string()));
    EXPECT_EQ(PortalVerTable.Rows.size(), 3u);
    AnsiString ver;
    FindSubAppVer("kxquote.dll", ver);
    EXPECT_EQ(ver, "2");
}

}  // namespace
