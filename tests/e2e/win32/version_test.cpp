// The DLL's version, as Windows reads it from the file: the resource that
// Explorer and installers show, and the image version in its header.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Version {
    unsigned major = 0, minor = 0, patch = 0;
};

// All three numbers must be read. With fewer, the expectation fails and the parts not reached stay
// 0.
Version ProjectVersion()
{
    Version v;
    EXPECT_EQ(std::sscanf(KX_VERSION, "%u.%u.%u", &v.major, &v.minor, &v.patch), 3) << KX_VERSION;
    return v;
}

class VersionResource : public ::testing::Test {
protected:
    void SetUp() override
    {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(KX_LIBRARY, &ignored);
        ASSERT_NE(size, 0u) << "no version resource, error " << GetLastError();
        data.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(KX_LIBRARY, 0, size, data.data()));
    }
    // Looks a string up in the table for US English (0409) and Unicode (04B0). An absent value and
    // one of length 0 both give "(missing)"; otherwise the length counts the terminating null,
    // which is left off.
    std::string Text(const char* name)
    {
        char* value = nullptr;
        UINT length = 0;
        const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
        if (!VerQueryValueA(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || length == 0) {
            return "(missing)";
        }
        return std::string(value, length - 1);
    }
    // VerQueryValueA returns pointers into this buffer, so it must stay unchanged while they are
    // in use.
    std::vector<char> data;
};

TEST_F(VersionResource, FixedInfoIsTheProjectVersion)
{
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &length));
    ASSERT_EQ(length, sizeof *info);
    const Version v = ProjectVersion();
    // Each DWORD packs two 16-bit parts, the first in the high word: 1.2.3 gives 0x00010002 and
    // 0x00030000. The fourth part of the version is thus expected to be 0.
    const DWORD ms = DWORD{v.major} << 16 | v.minor, ls = DWORD{v.patch} << 16;
    EXPECT_EQ(info->dwFileVersionMS, ms);
    EXPECT_EQ(info->dwFileVersionLS, ls);
    EXPECT_EQ(info->dwProductVersionMS, ms);
    EXPECT_EQ(info->dwProductVersionLS, ls);
    EXPECT_EQ(info->dwFileType, static_cast<DWORD>(VFT_DLL));
}

TEST_F(VersionResource, NamesTheFileAndTheVersion)
{
    EXPECT_EQ(Text("FileVersion"), KX_VERSION);
    EXPECT_EQ(Text("ProductVersion"), KX_VERSION);
    EXPECT_EQ(Text("OriginalFilename"), "KxMorvVer.dll");
    EXPECT_EQ(Text("InternalName"), "KxMorvVer");
    EXPECT_EQ(Text("ProductName"), "KxMorvVer");
    EXPECT_EQ(Text("CompanyName"), "The KxMorvVer authors");
    // The copyright line of the project's licence.
    std::ifstream licence(KX_LICENSE);
    std::string line;
    // Stops with the first line that starts this way still in the variable; the resource must
    // repeat it word for word before the licence name.
    while (std::getline(licence, line) && !line.starts_with("Copyright ")) {}
    EXPECT_EQ(Text("LegalCopyright"), line + ". MIT License.");
    // Only presence is checked, so the description can be reworded freely.
    EXPECT_NE(Text("FileDescription"), "(missing)");
}

TEST(ImageVersion, IsTheProjectsMajorAndMinor)
{
    std::ifstream file(KX_LIBRARY, std::ios::binary);
    IMAGE_DOS_HEADER dos{};
    ASSERT_TRUE(file.read(reinterpret_cast<char*>(&dos), sizeof dos));
    ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
    IMAGE_NT_HEADERS32 nt{};
    // The DOS header at the start of the file holds the offset of the NT headers, so it has to be
    // read and checked first.
    file.seekg(dos.e_lfanew);
    ASSERT_TRUE(file.read(reinterpret_cast<char*>(&nt), sizeof nt));
    ASSERT_EQ(nt.Signature, static_cast<DWORD>(IMAGE_NT_SIGNATURE));
    const Version v = ProjectVersion();
    // The header has fields for major and minor only, so the patch number is not compared here.
    EXPECT_EQ(nt.OptionalHeader.MajorImageVersion, v.major);
    EXPECT_EQ(nt.OptionalHeader.MinorImageVersion, v.minor);
    // Nothing that differs from one build to the next.
    EXPECT_EQ(nt.FileHeader.TimeDateStamp, 0u);
}

}  // namespace
