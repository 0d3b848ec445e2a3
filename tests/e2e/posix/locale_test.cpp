// A host in a locale whose code page is not UTF-8, its installation in a
// folder whose name is not ASCII: the library opens every file with the
// bytes the host gave, and matches names in the host's code page.
#include "support/CaseName.h"
#include "support/Run.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

struct LocaleCase {
    const char* name;
    const char* locale;     // generated into KX_LOCALE_DIR
    std::string folder;     // the installation's folder name, in the locale's code page
    std::string module;     // a sub-application's module path, likewise
    std::string portalVer;  // the portal version file, listing that module with version 2
};

class LocaleTest : public ::testing::TestWithParam<LocaleCase> {};

RunResult PortalverIn(const char* locale, const std::string& appDir)
{
    return RunProgram({KX_PORTALVER, appDir}, {std::string("LOCPATH=") + KX_LOCALE_DIR, std::string("LC_ALL=") + locale,
                                              "MODULELIB_TRACE", "MODULELIB_APP_PATH"});
}

TEST_P(LocaleTest, AnswersAsTheHostWould)
{
    const LocaleCase& c = GetParam();
    const TempDir dir;
    const std::string appDir = (dir.path() / c.folder).string();
    dir.Write(c.folder + "/AppComs/Main/KXStatic.cfg", "[StaticInfo]\n");
    dir.Write(c.folder + "/AppComs/Main/SubApps.ini", "[SubApps]\nM=" + c.module + "\nQ=C:\\Kx\\KxQuote.dll\n");
    dir.Write(c.folder + "/AppComs/Main/PortalVer.cfg", c.portalVer);

    const RunResult inLocale = PortalverIn(c.locale, appDir);
    EXPECT_EQ(inLocale.exitCode, 0) << inLocale.err;
    EXPECT_EQ(inLocale.out, "2\n") << inLocale.err;
    // Where the host's code page is UTF-8, the same bytes name another
    // module, which the file does not list.
    const RunResult inC = PortalverIn("C", appDir);
    EXPECT_EQ(inC.out, "1\n") << inC.err;
}

INSTANTIATE_TEST_SUITE_P(
    Locale, LocaleTest,
    ::testing::Values(
        LocaleCase{"Latin1", "fr_FR.ISO-8859-1", "caf\xE9", "C:\\Kx\\Caf\xE9.dll",
                   "<r><m name=\"caf\xC3\xA9.dll\" ver=\"2\"/></r>"},
        LocaleCase{"Gbk", "zh_CN.GBK", "\xD6\xD0\xCE\xC4", "C:\\Kx\\\xD6\xD0.dll",
                   "<?xml version=\"1.0\" encoding=\"GBK\"?><r><m name=\"\xD6\xD0.dll\" ver=\"2\"/></r>"}),
    CaseName());

}  // namespace
