// Arbitrary bytes as the portal version file.
#include "InputFile.h"
#include "PortalVerInvariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckPortalVerLoad(WriteInputFile(data, size, ".cfg"));
    return 0;
}
