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

}  // namespace
