// Files and file names on POSIX systems, where the host's '\' between
// folders is '/'.
#include "../NativeFile.h"
#include "../Runtime.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string NativePath(const std::string& path)
{
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

bool FileExists(const AnsiString& fileName)
{
    struct stat st {};
    return stat(NativePath(fileName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

AnsiString ExtractFileName(const AnsiString& fileName)
{
    const std::size_t separator = fileName.find_last_of("\\:");
    return separator == AnsiString::npos ? fileName : fileName.substr(separator + 1);
}

namespace {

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

std::optional<std::string> Fail(FileError reason, FileError* error)
{
    if (error != nullptr) *error = reason;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadRegularFile(const std::string& nativePath, std::size_t maxBytes, FileError* error)
{
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const Fd fd(open(nativePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        return Fail(errno == ENOENT || errno == ENOTDIR ? FileError::Missing : FileError::Unreadable, error);
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) return Fail(FileError::Unreadable, error);
    if (!S_ISREG(st.st_mode)) return Fail(FileError::NotRegular, error);
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) return Fail(FileError::TooLarge, error);

    // Read one byte past the limit, so that a file that grows meanwhile is
    // still refused.
    std::string content(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t done = 0;
    for (;;) {
        if (done == content.size()) {
            if (content.size() > maxBytes) return Fail(FileError::TooLarge, error);
            content.resize(std::min(content.size() * 2, maxBytes + 1));
        }
        const ssize_t n = read(fd.get(), content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail(FileError::Unreadable, error);
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    content.resize(done);
    if (error != nullptr) *error = FileError::None;
    return content;
}

std::string ProgramFolder()
{
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    path.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return path.substr(0, path.find_last_of('/') + 1);
}
