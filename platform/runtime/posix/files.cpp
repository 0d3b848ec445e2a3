// Files and file names on POSIX systems, where the host's '\' between
// folders is '/'.
#include "runtime/NativeFile.h"
#include "runtime/ReadBounded.h"
#include "runtime/Runtime.h"
#include "runtime/posix/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Answers questions about files through system calls: whether one is there, what it holds, its
// stamp, why it cannot be reached. Routines given a path send it through NativePath first, so
// callers may keep writing '\'. Reading opens the file once and takes its kind and size from that
// descriptor, which Fd closes on every way out.
const char kPathSeparator = '/';

namespace {

// Each backslash that is a character of its own, never a double-byte
// character's trail byte, becomes '/'.
std::string NativePath(const std::string& path)
{
    std::string native = path;
    if (HostAsciiStandsAlone()) {
        std::replace(native.begin(), native.end(), '\\', '/');
        return native;
    }
    // In GBK the bytes 0x81 0x5C are one character, so the step of two passes over the 0x5C and
    // leaves it as it is.
    for (std::size_t i = 0; i < native.size(); i += HostCharacterLength(native, i)) {
        if (native[i] == '\\') native[i] = '/';
    }
    return native;
}

// Sole owner of a descriptor: a copy would close the same number twice. A negative one, from a
// failed open, is not closed.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

bool FileExists(const AnsiString& fileName)
{
    struct stat st {};
    // Anything but a folder counts, a device or FIFO too; a link whose target is gone does not.
    return stat(NativePath(fileName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::optional<FileBytes> ReadRegularFileBytes(const AnsiString& path, std::size_t maxBytes, FileError* error)
{
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const Fd fd(open(NativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        return FailRead(errno == ENOENT || errno == ENOTDIR ? FileError::Missing : FileError::Unreadable, error);
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) return FailRead(FileError::Unreadable, error);
    if (!S_ISREG(st.st_mode)) return FailRead(FileError::NotRegular, error);
    return ReadBounded(static_cast<std::size_t>(st.st_size), maxBytes, error, [&](char* buffer, std::size_t size) {
        ssize_t n;
        do n = read(fd.get(), buffer, size);
        while (n < 0 && errno == EINTR);
        return static_cast<long long>(n);
    });
}

void DiscardBytes(char* begin, char* end) noexcept
{
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // Rounded inwards, so that bytes outside the range keep their values: with pages of 4096, 5000
    // to 13000 gives up 8192 to 12288.
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) & ~(page - 1);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(end) & ~(page - 1);
    // Private pages given up read as zeros when next touched.
    if (from < to) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

std::optional<FileStamp> StampOf(const AnsiString& path)
{
    struct stat st {};
    if (stat(NativePath(path).c_str(), &st) != 0) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Reads errno, so call it before anything else can change it.
std::string LastSystemError() { return std::strerror(errno); }

std::string WhyUnreachable(const AnsiString& path)
{
    struct stat st {};
    return stat(NativePath(path).c_str(), &st) == 0 ? std::string() : LastSystemError();
}

std::string ProgramFolder()
{
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    path.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    // Keeps the last '/'. When readlink fails, path is empty, npos + 1 wraps to 0 and the result
    // is empty.
    return path.substr(0, path.find_last_of('/') + 1);
}
