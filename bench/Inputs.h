// Generated inputs for the benchmarks: portal version files of N rows and
// M sub-application file names, the same on every run, in three sets of
// names:
//   installation  as installations name their modules: a shared prefix
//                 (KxQuoteLevel2.dll, KxTradeNewsF10.dll), a comment every
//                 40 rows
//   random        8 to 40 random letters, digits and '_' with ".dll", and a
//                 comment every 7 rows and a blank line every 5
//   numbered      one prefix and suffix, a number between them, every name
//                 of one length (SubModule000123_Kx.dll)
// In every set every tenth name repeats an earlier one, and half of the
// file names are listed in another letter case, half are not listed.
#pragma once

#include <array>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

enum class NameSet { Installation, Random, Numbered };

inline constexpr std::array<NameSet, 3> kNameSets = {NameSet::Installation, NameSet::Random, NameSet::Numbered};

inline const char* SetName(NameSet set)
{
    return set == NameSet::Installation ? "installation" : set == NameSet::Random ? "random" : "numbered";
}

inline std::optional<NameSet> NameSetNamed(std::string_view name)
{
    for (const NameSet set : kNameSets) {
        if (name == SetName(set)) return set;
    }
    return std::nullopt;
}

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

// "Kx", two or three words, now and then a number: KxQuoteLevel2.dll,
// KxTradeNewsF10.dll, KxChartIndex7.dll.
inline std::string InstallationName(std::mt19937& random)
{
    static const char* const words[] = {
        "Quote",  "Trade",   "News",    "Level2", "F10",     "Chart",  "Portal", "Info",    "Market",  "Stock",
        "Fund",   "Bond",    "Option",  "Future", "Forex",   "Index",  "Sector", "Report",  "Alert",   "Watch",
        "Screen", "Order",   "Account", "Margin", "Risk",    "Data",   "Feed",   "Cache",   "Net",     "Login",
        "Update", "Plugin",  "Tool",    "View",   "Panel",   "Board",  "Rank",   "Ticker",  "Depth",   "Flow",
        "Block",  "Concept", "Region",  "Global", "HK",      "US",     "Main",   "Client"};
    std::string name = "Kx";
    const std::size_t count = 2 + random() % 2;
    for (std::size_t i = 0; i < count; ++i) name += words[random() % std::size(words)];
    if (random() % 3 == 0) name += std::to_string(random() % 100);
    return name.append(".dll");
}

inline std::string NumberedName(std::size_t number)
{
    const std::string digits = std::to_string(number);
    std::string name = "SubModule";
    name.append(digits.size() < 6 ? 6 - digits.size() : 0, '0');
    return name.append(digits).append("_Kx.dll");
}

inline std::string OtherCase(std::string name)
{
    for (char& c : name) c = std::islower(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(c))
                                                                          : static_cast<char>(std::tolower(c));
    return name;
}

// N rows with comments (and, in the random set, blank lines) between them
// and some names repeated; M file names, half of them listed in another
// letter case, half not.
inline Inputs MakeInputs(std::size_t rows, std::size_t subApps, NameSet set = NameSet::Installation)
{
    std::mt19937 random(42);
    const auto newName = [&](std::size_t number) {
        return set == NameSet::Random ? RandomName(random)
               : set == NameSet::Numbered ? NumberedName(number)
                                          : InstallationName(random);
    };
    const std::size_t commentEvery = set == NameSet::Random ? 7 : 40;
    Inputs inputs;
    std::vector<std::string> names;
    inputs.xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PortalVer>\n";
    for (std::size_t i = 0; i < rows; ++i) {
        const std::string name = i % 10 == 9 ? names[random() % names.size()] : newName(i);
        names.push_back(name);
        if (i % commentEvery == 0) inputs.xml.append("  <!-- group ").append(std::to_string(i / commentEvery)).append(" -->\n");
        if (set == NameSet::Random && i % 5 == 0) inputs.xml += "\n";
        inputs.xml.append("  <Module name=\"").append(name).append("\" ver=\"").append(random() % 2 ? "1" : "2");
        inputs.xml += "\"/>\n";
    }
    inputs.xml += "</PortalVer>\n";
    for (std::size_t i = 0; i < subApps; ++i) {
        // An unlisted name of the numbered set has a number past the rows'.
        inputs.fileNames.push_back(i % 2 == 0 ? OtherCase(names[random() % names.size()])
                                   : set == NameSet::Numbered ? NumberedName(rows + i)
                                                              : newName(i).append("x"));
    }
    std::string file = "kxmorvver-bench-";
    file.append(SetName(set)).append("-").append(std::to_string(rows)).append(".cfg");
    inputs.path = (std::filesystem::temp_directory_path() / file).string();
    std::ofstream(inputs.path, std::ios::binary) << inputs.xml;
    return inputs;
}

// The most rows whose file, as MakeInputs writes it, holds at most bytes:
// a file of fewer rows is the same text up to its last row.
inline std::size_t RowsWithin(std::size_t bytes, NameSet set = NameSet::Installation)
{
    const std::string tail = "</PortalVer>\n";
    const std::string xml = MakeInputs(bytes / 40, 0, set).xml;  // rows take more than 40 bytes each
    std::size_t rows = 0;
    for (std::size_t at = 0; (at = xml.find("<Module ", at)) != std::string::npos; ++rows) {
        at = xml.find('\n', at) + 1;
        if (at + tail.size() > bytes) break;
    }
    return rows;
}

// Writes an installation under folder: the portal version file and a
// SubApps.ini that lists the file names as module paths. False, with what
// went wrong in error, when it cannot.
inline bool WriteInstallation(const std::filesystem::path& folder, const Inputs& inputs, std::string& error)
{
    const std::filesystem::path main = folder / "AppComs" / "Main";
    std::error_code created;
    std::filesystem::create_directories(main, created);
    if (created) {
        error = "cannot create ";
        error.append(main.string()).append(": ").append(created.message());
        return false;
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
            error = "cannot write ";
            error.append((main / name).string());
            return false;
        }
    }
    return true;
}
