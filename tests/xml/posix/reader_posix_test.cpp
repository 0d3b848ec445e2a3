// The XML reader on POSIX systems: files that only they have.
#include "xml/ReaderTest.h"
#include "runtime/NativeFile.h"

#include <sys/stat.h>

namespace {

TEST(XmlReaderPosix, RefusesAFifoWithoutWaitingForAWriter)
{
    const TempDir dir;
    const std::string fifo = (dir.path() / "PortalVer.cfg").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Loaded loaded = LoadQuietly(fifo);
    EXPECT_FALSE(loaded.document);
    EXPECT_EQ(loaded.status.error, xml::LoadError::NotRegular);
}

TEST(XmlReaderPosix, AFileLargerThanItsSizeSaidIsStillBounded)
{
    // The kernel's files say they are empty and hold more: as a file that
    // grows while it is read.
    std::optional<std::string> whole = ReadRegularFile(AnsiString("/proc/self/maps"), 1 << 20);
    ASSERT_TRUE(whole);
    ASSERT_GT(whole->size(), 64u);
    FileError error = FileError::None;
    EXPECT_FALSE(ReadRegularFile(AnsiString("/proc/self/maps"), 64, &error));
    EXPECT_EQ(error, FileError::TooLarge);
    EXPECT_TRUE(ReadRegularFile(AnsiString("/proc/self/maps"), whole->size() + 4096));
}

TEST(XmlReaderPosix, RefusesADevice)
{
    const Loaded loaded = LoadQuietly("/dev/zero");
    EXPECT_FALSE(loaded.document);
    EXPECT_EQ(loaded.status.error, xml::LoadError::NotRegular);
}

TEST(XmlReaderPosix, OpensBackslashPathsAsFolders)
{
    const TempDir dir;
    dir.Write("AppComs/Main/PortalVer.cfg", "<r><m/></r>");
    const Loaded loaded = LoadQuietly(dir.prefix() + "AppComs\\Main\\PortalVer.cfg");
    ASSERT_TRUE(loaded.document);
    EXPECT_EQ(Rows(loaded).size(), 1u);
}

}  // namespace
