// Each fuzz input written to a file of this process's own, as the code under
// test reads files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

inline std::string WriteInputFile(const std::uint8_t* data, std::size_t size, const char* suffix)
{
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("kxmorvver-fuzz-" + std::to_string(getpid()) + suffix)).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}
