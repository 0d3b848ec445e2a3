// The reading loop that both platforms' ReadRegularFile share.
#pragma once

#include "runtime/NativeFile.h"

#include <algorithm>

// Gives no content, with reason in error when given.
inline std::optional<std::string> FailRead(FileError reason, FileError* error)
{
    if (error != nullptr) *error = reason;
    return std::nullopt;
}

// Reads to the end through read(buffer, size), which gives the number of
// bytes read, 0 at the end and a negative number on failure. expected is the
// size the file had when opened; one byte more is always asked for, so that a
// file that grew past maxBytes meanwhile is still refused.
template <class Read>
std::optional<std::string> ReadBounded(std::size_t expected, std::size_t maxBytes, FileError* error, Read read)
{
    if (expected > maxBytes) return FailRead(FileError::TooLarge, error);
    std::string content(expected + 1, '\0');
    std::size_t done = 0;
    for (;;) {
        if (done == content.size()) {
            if (content.size() > maxBytes) return FailRead(FileError::TooLarge, error);
            content.resize(std::min(content.size() * 2, maxBytes + 1));
        }
        const long long n = read(content.data() + done, content.size() - done);
        if (n < 0) return FailRead(FileError::Unreadable, error);
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    content.resize(done);
    if (error != nullptr) *error = FileError::None;
    return content;
}
