// The stand-in's records: answered from the list as last read, the file
// looked at once a query, when the list is asked for.
#include "ModuleLib.h"
#include "runtime/Runtime.h"
#include "support/Env.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

class RecordsTest : public ::testing::Test {
protected:
    void Write(const std::string& text) const { dir.Write("AppComs/Main/SubApps.ini", text); }
    static int CodeCount()
    {
        TStringList list;
        GetALLSubAppCodeList(&list);
        return list.Count();
    }
    static std::optional<std::string> ModulePath(const std::string& code)
    {
        const TSubAppInfo* info = GetpSubAppInfo(code);
        return info == nullptr ? std::nullopt : std::optional(FromShortString(info->ModulePath));
    }

    TempDir dir;
    ScopedEnv appPath{"MODULELIB_APP_PATH", dir.prefix()};
};

TEST_F(RecordsTest, AreAnsweredFromTheListAsLastRead)
{
    Write("[SubApps]\nA=a.dll\n");
    EXPECT_EQ(CodeCount(), 1);
    // Changed within the query: the query's records stay those of its list.
    Write("[SubApps]\nA=new.dll\nB=b.dll\n");
    EXPECT_EQ(ModulePath("A"), "a.dll");
    EXPECT_EQ(ModulePath("B"), std::nullopt);
    // The next query reads it again.
    EXPECT_EQ(CodeCount(), 2);
    EXPECT_EQ(ModulePath("A"), "new.dll");
    EXPECT_EQ(ModulePath("B"), "b.dll");
}

TEST_F(RecordsTest, ReadTheFileWhereNoListOfItWasRead)
{
    Write("[SubApps]\nA=a.dll\n");
    EXPECT_EQ(CodeCount(), 1);
    // Another thread has read nothing yet.
    std::optional<std::string> other;
    std::thread([&] { other = ModulePath("A"); }).join();
    EXPECT_EQ(other, "a.dll");
    // Another application path is another file.
    const TempDir second;
    second.Write("AppComs/Main/SubApps.ini", "[SubApps]\nA=second.dll\n");
    {
        const ScopedEnv secondPath("MODULELIB_APP_PATH", second.prefix());
        EXPECT_EQ(ModulePath("A"), "second.dll");
    }
    EXPECT_EQ(ModulePath("A"), "a.dll");
}

// The first line of a code answers, among thousands, and codes match
// exactly; a module path too long for the record gives way to a later line
// of the same code.
TEST_F(RecordsTest, TheFirstFittingLineOfACodeAnswers)
{
    std::string text = "[SubApps]\nLONG=C:\\" + std::string(253, 'p') + "\nLONG=short.dll\n";
    for (int i = 0; i < 5000; ++i) {
        const std::string n = std::to_string(i);
        text.append("C").append(n).append("=m").append(n).append(".dll\n");
    }
    Write(text + "C42=late.dll\n");
    EXPECT_EQ(ModulePath("LONG"), "short.dll");
    EXPECT_EQ(ModulePath("C0"), "m0.dll");
    EXPECT_EQ(ModulePath("C42"), "m42.dll");
    EXPECT_EQ(ModulePath("C4999"), "m4999.dll");
    EXPECT_EQ(ModulePath("c42"), std::nullopt);
    EXPECT_EQ(ModulePath("C5000"), std::nullopt);
}

}  // namespace
