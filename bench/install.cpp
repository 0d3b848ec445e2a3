// Writes an installation for measuring whole processes (portalver, and
// xmllint on the same file): a portal version file of N generated rows and
// M sub-applications, half of them listed, from one of the sets of names
// (Inputs.h; installation unless said).
//   kxmorvver_install DIR N M [installation|random|numbered]
// N = 0: the largest file within 4 MiB.
#include "Inputs.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

int main(int argc, char** argv)
{
    const std::optional<NameSet> set = argc == 5 ? NameSetNamed(argv[4]) : NameSet::Installation;
    if ((argc != 4 && argc != 5) || !set) {
        std::fprintf(stderr, "usage: kxmorvver_install DIR N M [installation|random|numbered]\n");
        return 2;
    }
    std::size_t rows = std::strtoul(argv[2], nullptr, 10);
    if (rows == 0) rows = RowsWithin(4 * 1024 * 1024, *set);
    const Inputs inputs = MakeInputs(rows, std::strtoul(argv[3], nullptr, 10), *set);
    std::string error;
    if (!WriteInstallation(argv[1], inputs, error)) {
        std::fprintf(stderr, "kxmorvver_install: %s\n", error.c_str());
        return 1;
    }
    std::printf("%zu rows, %zu bytes, %zu sub-applications\n", rows, inputs.xml.size(), inputs.fileNames.size());
    return 0;
}
