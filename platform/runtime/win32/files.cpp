// Files and file names on Windows.
#include "runtime/NativeFile.h"
#include "runtime/ReadBounded.h"
#include "runtime/Runtime.h"

#include <windows.h>

#include <cstdint>

const char kPathSeparator = '\\';

// A lookup that fails for whatever reason, denied access included, counts as no file, and so does
// a directory.
bool FileExists(const AnsiString& fileName)
{
    const DWORD attributes = GetFileAttributesA(fileName.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

namespace {

// Owns one Win32 handle and closes it on each way out of the scope. Copying is deleted because two
// owners would close the same handle twice.
class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle()
    {
        // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null, so that is the value with
        // nothing to close.
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

// A name that Windows cannot parse can belong to no file, so it counts as missing. Other codes,
// such as a denied access or a sharing violation, mean something may be there that cannot be
// opened.
FileError OpenError(DWORD code)
{
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME
               ? FileError::Missing
               : FileError::Unreadable;
}

std::optional<FileBytes> ReadRegularFileBytes(const WideString& path, std::size_t maxBytes, FileError* error)
{
    const auto* wide = reinterpret_cast<const wchar_t*>(path.c_str());
    // Directories are sorted out before the open, since CreateFileW without backup semantics
    // refuses them with an access error, which would come out as Unreadable. Where the attributes
    // cannot be had, the open below decides the error.
    const DWORD attributes = GetFileAttributesW(wide);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return FailRead(FileError::NotRegular, error);
    }
    // Sharing for writing lets the open succeed while another process holds the file open to write
    // to it.
    const Handle file(CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return FailRead(OpenError(GetLastError()), error);
    // Pipes, consoles and devices are not files, and reading them could wait.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return FailRead(FileError::NotRegular, error);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) return FailRead(FileError::Unreadable, error);
    // Checked before the size is narrowed to the 32-bit size_t.
    if (static_cast<unsigned long long>(size.QuadPart) > maxBytes) return FailRead(FileError::TooLarge, error);
    return ReadBounded(static_cast<std::size_t>(size.QuadPart), maxBytes, error, [&](char* buffer, std::size_t n) {
        DWORD got = 0;
        // One call asks for at most 1 MiB, which also keeps the count within a DWORD: a request
        // for 3 MiB gets 1048576 bytes at most, and got tells how many came.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 20));
        return ReadFile(file.get(), buffer, want, &got, nullptr) ? static_cast<long long>(got) : -1LL;
    });
}

}  // namespace

void DiscardBytes(char* begin, char* end) noexcept
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const auto page = static_cast<std::uintptr_t>(system.dwPageSize);
    // Only whole pages inside the range may go, as its edges can share a page with live data:
    // begin rounds up and end down. With 4096-byte pages, 5000 to 20000 becomes 8192 to 16384. The
    // mask relies on the page size being a power of two.
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) & ~(page - 1);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(end) & ~(page - 1);
    // A range that holds no whole page ends here: 5000 to 8000 gives from 8192 and to 4096.
    if (from >= to) return;
    // The pages' contents are of no more interest, and so leave the working
    // set at once rather than when the system next trims it; unlocking pages
    // that are not locked does that, and fails by design.
    void* const at = reinterpret_cast<void*>(from);
    // MEM_RESET keeps the pages committed, so the addresses stay valid, but what they held may be
    // lost.
    if (VirtualAlloc(at, to - from, MEM_RESET, PAGE_READWRITE) != nullptr) VirtualUnlock(at, to - from);
}

std::optional<FileBytes> ReadRegularFileBytes(const AnsiString& path, std::size_t maxBytes, FileError* error)
{
    return ReadRegularFileBytes(AnsiToWide(path), maxBytes, error);
}

std::optional<FileStamp> StampOf(const AnsiString& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(reinterpret_cast<const wchar_t*>(AnsiToWide(path).c_str()), GetFileExInfoStandard, &data)) {
        return std::nullopt;
    }
    // Each high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 make 4294967301.
    return FileStamp{static_cast<std::uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow,
                     static_cast<std::int64_t>(static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32 |
                                               data.ftLastWriteTime.dwLowDateTime)};
}

std::string LastSystemError()
{
    // Taken before any other call can overwrite the thread's last error.
    const DWORD code = GetLastError();
    char* text = nullptr;
    // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in text, hence the cast;
    // text stays null if there is no message.
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = text != nullptr ? text : "";
    LocalFree(text);
    // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
    // is denied".
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                                message.back() == '.')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(code) : message;
}

std::string WhyUnreachable(const AnsiString& path)
{
    // Named, so that it is freed only after LastSystemError has read the code that the failed
    // lookup left.
    const WideString wide = AnsiToWide(path);
    return GetFileAttributesW(reinterpret_cast<const wchar_t*>(wide.c_str())) != INVALID_FILE_ATTRIBUTES
               ? std::string()
               : LastSystemError();
}

std::string ProgramFolder()
{
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A path that does not fit fills the buffer and returns its full size, so only a smaller
        // count is a whole path. The buffer grows from 260 to 520, 1040 and so on.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, LastDelimiter("\\/", path));
}
