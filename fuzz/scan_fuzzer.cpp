// Arbitrary bytes through the decoding at the door, the scan and libxml2;
// one mutation in four changes the file's encoding rather than its bytes.
#include "EncodingMutations.h"
#include "ScanAgreement.h"

#include <cstdint>
#include <cstring>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed)
{
    std::minstd_rand random(seed);
    if (random() % 4 != 0) return LLVMFuzzerMutate(data, size, maxSize);
    const std::string file =
        scan_agreement::MutateEncoding(std::string(reinterpret_cast<const char*>(data), size), random);
    if (file.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, file.data(), file.size());
    return file.size();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    scan_agreement::Check(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
