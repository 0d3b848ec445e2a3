// Arbitrary bytes as a settings file of the stand-in module library.
#include "../include/ModuleLib.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

std::string FilePath()
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("kxmorvver-fuzz-" + std::to_string(getpid()) + ".ini")).string();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    for (const char* key : {"UserType", "InnerVerType"}) {
        std::int32_t value = 12345;
        const bool found = ReadIniValueInt(FilePath(), "StaticInfo", key, 0, &value);
        // A value is written only when it is read.
        if (!found && value != 12345) std::abort();
    }
    return 0;
}
