// One query on a generated portal version file, for measuring peak memory:
//   /usr/bin/time -v kxmorvver_peak 50000 [installation|random|numbered]
#include "f_util.h"
#include "Inputs.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

int main(int argc, char** argv)
{
    const std::size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50000;
    const std::optional<NameSet> set = argc > 2 ? NameSetNamed(argv[2]) : NameSet::Installation;
    if (argc > 3 || !set) {
        std::fprintf(stderr, "usage: kxmorvver_peak [N] [installation|random|numbered]\n");
        return 2;
    }
    Inputs inputs = MakeInputs(rows, 200, *set);
    std::printf("file: %zu bytes\n", inputs.xml.size());
    // Only the query's own memory is measured: the generator's copy goes first.
    std::string().swap(inputs.xml);
    if (!LoadPortalVer(inputs.path)) return 1;
    int counted = 0;
    for (const std::string& fileName : inputs.fileNames) {
        AnsiString ver;
        FindSubAppVer(fileName, ver);
        counted += CountsFor(ver);
    }
    std::printf("rows: %zu, counted: %d\n", PortalVerTable.Rows.size(), counted);
    return 0;
}
