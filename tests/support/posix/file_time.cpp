/*
 * Sets the modification time alone: UTIME_OMIT leaves the access time as it was.
 */
#include "support/FileTime.h"

#include <fcntl.h>
#include <sys/stat.h>

bool SetWriteTime(const std::string& path, std::int64_t seconds, std::int32_t nanoseconds)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), nanoseconds}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}
