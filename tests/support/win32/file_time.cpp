/*
 * Sets the last-write time through a handle opened for attributes alone; the null arguments leave
 * creation and access times unchanged.
 */
#include "support/FileTime.h"

#include <windows.h>

bool SetWriteTime(const std::string& path, std::int64_t seconds, std::int32_t nanoseconds)
{
    // FILETIME counts 100 ns from 1601-01-01.
    constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
    // 1 s and 250 ns give 116444736010000002 ticks; what is left below 100 ns is dropped.
    const auto ticks = static_cast<std::uint64_t>((seconds + kSecondsFrom1601To1970) * 10000000 + nanoseconds / 100);
    const FILETIME written{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
    const HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool set = SetFileTime(file, nullptr, nullptr, &written) != 0;
    CloseHandle(file);
    return set;
}
