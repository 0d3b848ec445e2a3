// Arbitrary bytes as the portal version file.
#include "PortalVerInvariants.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

std::string FilePath()
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("kxmorvver-fuzz-" + std::to_string(getpid()) + ".cfg")).string();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CheckPortalVerLoad(FilePath());
    return 0;
}
