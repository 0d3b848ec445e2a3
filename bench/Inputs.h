// Generated inputs for the benchmarks: portal version files of N rows and
// M sub-application file names, the same on every run.
#pragma once

#include <cctype>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

struct Inputs {
    std::string path;                    // the portal version file
    std::string xml;                     // its content
    std::vector<std::string> fileNames;  // the sub-applications' file names
};

inline std::string RandomName(std::mt19937& random)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    const std::size_t length = std::uniform_int_distribution<std::size_t>(4, 36)(random);  // 8 to 40 with ".dll"
    std::string name;
    for (std::size_t i = 0; i < length; ++i) name += letters[random() % (sizeof letters - 1)];
    return name + ".dll";
}

inline std::string OtherCase(std::string name)
{
    for (char& c : name) c = std::islower(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(c))
                                                                          : static_cast<char>(std::tolower(c));
    return name;
}

// N rows with comments and blank lines between them and some names repeated;
// M file names, half of them listed in another letter case, half not.
inline Inputs MakeInputs(std::size_t rows, std::size_t subApps)
{
    std::mt19937 random(42);
    Inputs inputs;
    std::vector<std::string> names;
    inputs.xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PortalVer>\n";
    for (std::size_t i = 0; i < rows; ++i) {
        const std::string name = i % 10 == 9 ? names[random() % names.size()] : RandomName(random);
        names.push_back(name);
        if (i % 7 == 0) inputs.xml += "  <!-- group " + std::to_string(i / 7) + " -->\n";
        if (i % 5 == 0) inputs.xml += "\n";
        inputs.xml += "  <Module name=\"" + name + "\" ver=\"" + (random() % 2 ? "1" : "2") + "\"/>\n";
    }
    inputs.xml += "</PortalVer>\n";
    for (std::size_t i = 0; i < subApps; ++i) {
        inputs.fileNames.push_back(i % 2 == 0 ? OtherCase(names[random() % names.size()]) : RandomName(random) + "x");
    }
    inputs.path = (std::filesystem::temp_directory_path() /
                   ("kxmorvver-bench-" + std::to_string(rows) + ".cfg")).string();
    std::ofstream(inputs.path, std::ios::binary) << inputs.xml;
    return inputs;
}

// The most rows whose file, as MakeInputs writes it, holds at most bytes:
// a file of fewer rows is the same text up to its last row.
inline std::size_t RowsWithin(std::size_t bytes)
{
    const std::string tail = "</PortalVer>\n";
    const std::string xml = MakeInputs(bytes / 40, 0).xml;  // rows take more than 40 bytes each
    std::size_t rows = 0;
    for (std::size_t at = 0; (at = xml.find("<Module ", at)) != std::string::npos; ++rows) {
        at = xml.find('\n', at) + 1;
        if (at + tail.size() > bytes) break;
    }
    return rows;
}

