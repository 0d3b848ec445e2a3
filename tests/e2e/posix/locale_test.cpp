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
                   "<?xml version=\"1.0\" encoding=\"GBK\"?><r><m name=\"\xD6\xD0.dll\" ver=\"2\"/></r>"},
        // 乗 in GBK and 表 in Shift_JIS end in 0x5C, the byte of a backslash: in
        // the folder's name and in the module's file name it is no
        // separator.
        LocaleCase{"GbkTrailBackslash", "zh_CN.GBK", "\x81\\", "C:\\P\\\x81\\.dll",
                   "<r><m name=\"\xE4\xB9\x97.dll\" ver=\"2\"/></r>"},
        LocaleCase{"ShiftJisTrailBackslash", "ja_JP.SHIFT_JIS", "\x95\\", "C:\\P\\\x95\\.dll",
                   "<r><m name=\"\xE8\xA1\xA8.dll\" ver=\"2\"/></r>"}),
    CaseName());

// Shift_JIS, as glibc reads it, holds ASCII's '\' and '~' as the bytes of
// ¥ and ‾: the file's backslashes and tildes still become those bytes, so
// a module path that names a short folder and file matches; shown in
// UTF-8, the host's bytes are the characters its locale reads in them.
TEST(ShiftJis, AsciiBytesThatAreOtherCharacters)
{
    const TempDir dir;
    const std::string appDir = (dir.path() / "kx").string();
    dir.Write("kx/AppComs/Main/KXStatic.cfg", "[StaticInfo]\n");
    dir.Write("kx/AppComs/Main/SubApps.ini", "[SubApps]\nM=C:\\PROGRA~1\\Kx~1.dll\n");
    dir.Write("kx/AppComs/Main/PortalVer.cfg", "<r><m name=\"Kx~1.dll\" ver=\"2\"/></r>");

    const RunResult answer = PortalverIn("ja_JP.SHIFT_JIS", appDir);
    EXPECT_EQ(answer.out, "2\n") << answer.err;
    const RunResult explained =
        RunProgram({KX_PORTALVER, "explain", "--json", appDir},
                   {std::string("LOCPATH=") + KX_LOCALE_DIR, "LC_ALL=ja_JP.SHIFT_JIS", "MODULELIB_TRACE"});
    EXPECT_EQ(explained.exitCode, 0) << explained.err;
    EXPECT_NE(explained.out.find("\"modulePath\": \"C:\u00A5PROGRA\u203E1\u00A5Kx\u203E1.dll\""), std::string::npos)
        << explained.out;
    EXPECT_NE(explained.out.find("\"fileName\": \"Kx\u203E1.dll\""), std::string::npos) << explained.out;
}

// lint reads a name in the host's code page as the lookup does: the trail
// byte 0x5C of 表 is no separator there.
TEST(ShiftJis, LintTakesNoTrailByteForASeparator)
{
    const TempDir dir;
    const std::string file = dir.Write("PortalVer.cfg", "<r><m name=\"\xE8\xA1\xA8.dll\" ver=\"2\"/>"
                                                        "<m name=\"a\\b.dll\" ver=\"2\"/></r>")
                                 .string();
    const RunResult r = RunProgram({KX_PORTALVER, "lint", "--strict", file},
                                   {std::string("LOCPATH=") + KX_LOCALE_DIR, "LC_ALL=ja_JP.SHIFT_JIS"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, file + ":1:29: warning: name \"a\\b.dll\" holds a folder or drive separator: a module's file name "
                            "never does, so this row never matches\n");
}

}  // namespace
