// Loading and unloading the library, as the host does it.
#include "support/CaptureStderr.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

using Query = std::int32_t (*)(const char*, std::int32_t);

// Counts the files opened in one folder while it lives.
class OpenWatch {
public:
    explicit OpenWatch(const std::filesystem::path& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Covers files directly in the folder, not in folders below it. An open and a read are
        // separate events, so one file that is read counts at least twice.
        inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch() { close(fd_); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // Reading takes the events off the queue, so a second call counts only what happened since.
    // The descriptor is non-blocking: on an empty queue read returns -1 and ends the loop instead
    // of waiting.
    int Events() const
    {
        int events = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Records vary in length: len is the size of the file name with its padding, so
                // the next record starts after the fixed header plus len.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                ++events;
            }
        }
        return events;
    }

private:
    int fd_;
};

class LoadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A copy of its own keeps other users of the example out of the count. Without recursive,
        // AppComs/Main and its settings would be left out.
        std::filesystem::copy(KX_EXAMPLE, dir.path(), std::filesystem::copy_options::recursive);
        setenv("MODULELIB_APP_PATH", dir.prefix().c_str(), 1);
        setenv("MODULELIB_TRACE", "1", 1);
    }
    void TearDown() override
    {
        unsetenv("MODULELIB_APP_PATH");
        unsetenv("MODULELIB_TRACE");
    }
    std::filesystem::path main() const { return dir.path() / "AppComs" / "Main"; }

    TempDir dir;
};

TEST_F(LoadingTest, LoadingAndUnloadingAskNothingAndReadNothing)
{
    // Made after SetUp has copied the files, whose opens would count too, and before dlopen. Trace
    // and events are read after dlclose, so unloading is covered as well.
    const OpenWatch watch(main());
    CaptureStderr trace;
    void* library = dlopen(KX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    ASSERT_NE(dlsym(library, "getPortalInVersion"), nullptr);
    dlclose(library);
    EXPECT_EQ(trace.Text(), "");
    EXPECT_EQ(watch.Events(), 0);
}

TEST_F(LoadingTest, AQueryIsSeenByBothWatches)
{
    // The two watches of the test above do see a query.
    const OpenWatch watch(main());
    CaptureStderr trace;
    void* library = dlopen(KX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto query = reinterpret_cast<Query>(dlsym(library, "getPortalInVersion"));
    EXPECT_EQ(query(dir.prefix().c_str(), 0), 2);
    dlclose(library);
    EXPECT_NE(trace.Text(), "");
    EXPECT_GT(watch.Events(), 0);
}

TEST_F(LoadingTest, EachLoadStartsEmptyAndEachUnloadReleasesTheTable)
{
    // SetUp turned tracing on; a hundred queries would otherwise write their calls to stderr.
    unsetenv("MODULELIB_TRACE");
    for (int cycle = 0; cycle < 100; ++cycle) {
        void* library = dlopen(KX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        const auto query = reinterpret_cast<Query>(dlsym(library, "getPortalInVersion"));
        ASSERT_EQ(query(dir.prefix().c_str(), 0), 2) << cycle;
        // Were the library still resident, the next dlopen would return the same instance with its
        // filled table, and no cycle after the first would test an empty start.
        ASSERT_EQ(dlclose(library), 0);
        // Really gone, so the table went with it; the leak checker of the
        // sanitizer build reports the table if it was not released.
        ASSERT_EQ(dlopen(KX_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr) << cycle;
    }
}

}  // namespace
