// File access for the platform layer (the XML reader, the stand-in module
// library). Paths are taken as the host writes them, '\' between folders.
#pragma once

#include "Runtime.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

enum class FileError { None, Missing, NotRegular, TooLarge, Unreadable };

// The whole content of the regular file at path, if it holds at most
// maxBytes. Never blocks on a FIFO, a pipe or a device: those are NotRegular.
// On failure gives nullopt and, when error is given, the reason. The path is
// opened as the host's bytes name it; where the system names files in
// Unicode, through the host's ANSI code page.
std::optional<std::string> ReadRegularFile(const AnsiString& path, std::size_t maxBytes, FileError* error = nullptr);

// Bytes as a read gave them: none is written before the read writes it, as
// a string's would be, which for a file of megabytes is a pass of its own.
struct FileBytes {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    std::string_view view() const { return {bytes.get(), size}; }
};

// As ReadRegularFile, into bytes of its own.
std::optional<FileBytes> ReadRegularFileBytes(const AnsiString& path, std::size_t maxBytes, FileError* error = nullptr);

// Gives the whole pages between begin and end back to the system, keeping
// the memory itself: bytes that their owner will never read again (a file's
// text once the parser has copied it), which then hold anything. A page that
// the range only touches stays. Where the system cannot, nothing changes.
void DiscardBytes(char* begin, char* end) noexcept;

// All of standard input, if it holds at most maxBytes: read to its end, as a
// pipe has no size to look at first. A read that fails is Unreadable, with
// the system's reason in LastSystemError(), never taken for the end.
std::optional<std::string> ReadStandardInput(std::size_t maxBytes, FileError* error = nullptr);

// What tells one version of a file from the next: its size and the time it
// was last written, in the platform's own units.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t written = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at path; nullopt when there is none to read.
std::optional<FileStamp> StampOf(const AnsiString& path);

// The system's words for the failure that the calling thread's last system
// call reported.
std::string LastSystemError();

// Why the file or folder at path cannot be reached, in the system's words
// ("No such file or directory", "Permission denied", ...); empty when it
// can.
std::string WhyUnreachable(const AnsiString& path);

// The folder of the running program, ending in a separator.
std::string ProgramFolder();

// The separator that ends a folder path.
extern const char kPathSeparator;

// folder, ending in a separator: either kind it already ends in, else
// kPathSeparator added. A double-byte character whose trail byte is the
// byte of a backslash is no separator.
inline std::string WithSeparator(std::string folder)
{
    if (folder.empty() || LastDelimiter("/\\", folder) != folder.size()) folder += kPathSeparator;
    return folder;
}
