// Sets a file's time of writing to the platform's own precision, which the
// standard library's setter does not keep everywhere (MinGW's keeps whole
// seconds).
#pragma once

#include <cstdint>
#include <string>

// seconds and nanoseconds since 1970-01-01 UTC; false where the system refuses.
bool SetWriteTime(const std::string& path, std::int64_t seconds, std::int32_t nanoseconds);
