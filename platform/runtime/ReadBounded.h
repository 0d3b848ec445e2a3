// The reading loop that both platforms' ReadRegularFile share.
#pragma once

#include "runtime/NativeFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

// Gives no content, with reason in error when given.
inline std::nullopt_t FailRead(FileError reason, FileError* error)
{
    if (error != nullptr) *error = reason;
    return std::nullopt;
}

// Reads to the end through read(buffer, size), which gives the number of
// bytes read, 0 at the end and a negative number on failure. expected is the
// size the file had when opened; one byte more is always asked for, so that a
// file that grew past maxBytes meanwhile is still refused.
template <class Read>
std::optional<FileBytes> ReadBounded(std::size_t expected, std::size_t maxBytes, FileError* error, Read read)
{
    if (expected > maxBytes) return FailRead(FileError::TooLarge, error);
    std::size_t capacity = expected + 1;
    auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
    std::size_t done = 0;
    for (;;) {
        if (done == capacity) {
            if (capacity > maxBytes) return FailRead(FileError::TooLarge, error);
            capacity = std::min(capacity * 2, maxBytes + 1);
            auto larger = std::make_unique_for_overwrite<char[]>(capacity);
            std::memcpy(larger.get(), bytes.get(), done);
            bytes = std::move(larger);
        }
        const long long n = read(bytes.get() + done, capacity - done);
        if (n < 0) return FailRead(FileError::Unreadable, error);
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (error != nullptr) *error = FileError::None;
    return FileBytes{std::move(bytes), done};
}
