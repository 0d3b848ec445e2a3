// The XML reader on Windows: devices, pipes, and threads without COM.
#include "xml/ReaderTest.h"

#include <windows.h>

#include <thread>

namespace {

TEST(XmlReaderWin32, RefusesADevice)
{
    const Loaded loaded = LoadQuietly("NUL");
    EXPECT_FALSE(loaded.document);
    EXPECT_EQ(loaded.status.error, xml::LoadError::NotRegular);
}

TEST(XmlReaderWin32, RefusesANamedPipeWithoutWaitingForData)
{
    const char* const name = "\\\\.\\pipe\\kxmorvver-reader-test";
    HANDLE pipe = CreateNamedPipeA(name, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    const Loaded loaded = LoadQuietly(name);
    EXPECT_FALSE(loaded.document);
    EXPECT_EQ(loaded.status.error, xml::LoadError::NotRegular);
    CloseHandle(pipe);
}

TEST(XmlReaderWin32, NeedsCOMOnTheCallingThread)
{
    const std::string file = Fixture("gbk.xml");
    xml::LoadError error = xml::LoadError::None;
    // A new thread has no COM until it initialises it.
    std::thread([&] {
        xml::LoadStatus status;
        const auto document = xml::LoadDocument(file, &status);
        error = document ? xml::LoadError::None : status.error;
    }).join();
    EXPECT_EQ(error, xml::LoadError::Unavailable);
    EXPECT_TRUE(LoadQuietly(file).document);
}

}  // namespace
