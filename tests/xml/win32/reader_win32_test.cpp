// The XML reader on Windows: devices and pipes, and threads in every state
// of COM that a host may leave them in.
#include "xml/ReaderTest.h"

#include <windows.h>

#include <objbase.h>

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

// The parser needs nothing of COM: a thread without it, in a single-threaded
// apartment and in the multithreaded one all read the same rows.
TEST(XmlReaderWin32, ReadsOnAThreadInAnyStateOfCOM)
{
    const std::string file = Fixture("gbk.xml");
    for (const char* state : {"none", "sta", "mta"}) {
        std::size_t rows = 0;
        bool loaded = false;
        std::thread([&] {
            const std::string_view s = state;
            const bool com = s != "none";
            if (com) {
                const DWORD model = s == "mta" ? COINIT_MULTITHREADED : COINIT_APARTMENTTHREADED;
                ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, model)));
            }
            const Loaded result = LoadQuietly(file);
            loaded = result.document != nullptr;
            if (loaded) rows = Rows(result).size();
            if (com) CoUninitialize();
        }).join();
        EXPECT_TRUE(loaded) << state;
        EXPECT_EQ(rows, Rows(LoadQuietly(file)).size()) << state;
        EXPECT_GT(rows, 0u) << state;
    }
}

}  // namespace
