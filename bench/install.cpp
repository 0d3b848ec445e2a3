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
    const std::filesystem::path main = std::filesystem::path(argv[1]) / "AppComs" / "Main";
    std::error_code error;
    std::filesystem::create_directories(main, error);
    if (error) {
        std::fprintf(stderr, "kxmorvver_install: cannot create %s: %s\n", main.string().c_str(),
                     error.message().c_str());
        return 1;
    }
    std::string subApps = "[SubApps]\n";
    for (std::size_t i = 0; i < inputs.fileNames.size(); ++i) {
        subApps.append("S").append(std::to_string(i)).append("=C:\\Kx\\AppComs\\");
        subApps.append(inputs.fileNames[i]).append("\n");
    }
    const std::pair<const char*, const std::string*> files[] = {{"PortalVer.cfg", &inputs.xml},
                                                                {"SubApps.ini", &subApps}};
    for (const auto& [name, text] : files) {
        std::ofstream out(main / name, std::ios::binary);
        out << *text;
        if (!out.flush()) {
            std::fprintf(stderr, "kxmorvver_install: cannot write %s\n", (main / name).string().c_str());
            return 1;
        }
    }
    std::printf("%zu rows, %zu bytes, %zu sub-applications\n", rows, inputs.xml.size(), inputs.fileNames.size());
    return 0;
}
