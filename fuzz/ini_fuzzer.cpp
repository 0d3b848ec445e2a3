// Arbitrary bytes as a settings file of the stand-in module library.
#include "ModuleLib.h"
#include "InputFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = WriteInputFile(data, size, ".ini");
    for (const char* key : {"UserType", "InnerVerType"}) {
        std::int32_t value = 12345;
        const bool found = ReadIniValueInt(path, "StaticInfo", key, 0, &value);
        // A value is written only when it is read.
        if (!found && value != 12345) std::abort();
    }
    return 0;
}
