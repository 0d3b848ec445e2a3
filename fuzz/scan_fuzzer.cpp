// Arbitrary bytes through the scan before the parse and through libxml2.
#include "ScanAgreement.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    scan_agreement::Check(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
