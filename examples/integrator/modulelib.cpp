// A minimal module library, built from ModuleLib.h alone with
// MODULELIB_BUILDING defined. The application is the folder the host runs
// in: its settings are AppComs/Main/KXStatic.cfg, its sub-applications the
// CODE=MODULE-PATH lines of the [SubApps] section of AppComs/Main/SubApps.ini.
// The host in C cannot catch an exception, so nothing here throws but the
// runtime running out of memory.
#include "ModuleLib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

std::string Trim(const std::string& s)
{
    const std::size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The KEY=VALUE lines of SECTION in the INI file FILE, in their order.
Entries ReadSection(std::string file, const std::string& section)
{
#if !defined(_WIN32)
    // The library joins paths with Windows' separator: a Linux module
    // library opens them with its own.
    std::replace(file.begin(), file.end(), '\\', '/');
#endif
    std::ifstream in(file);
    Entries entries;
    std::string line, current;
    while (std::getline(in, line)) {
        line = Trim(line);
        const std::size_t eq = line.find('=');
        if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
            current = Trim(line.substr(1, line.size() - 2));
        } else if (current == section && eq != std::string::npos && line.front() != ';') {
            entries.emplace_back(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
        }
    }
    return entries;
}

// The sub-applications' records, kept until the library's next call.
std::map<std::string, TSubAppInfo> records;

}  // namespace

AnsiString GetAppPath()
{
    char folder[4096];
#if defined(_WIN32)
    const DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder) return ".\\";
    return std::string(folder, length) + '\\';
#else
    if (getcwd(folder, sizeof folder) == nullptr) return "./";
    return std::string(folder) + '/';
#endif
}

bool ReadIniValueInt(const AnsiString& FileName, const AnsiString& Section, const AnsiString& Key,
                     std::int32_t Default, std::int32_t* Value)
{
    *Value = Default;
    for (const auto& [key, value] : ReadSection(FileName, Section)) {
        if (key != Key) continue;
        char* end = nullptr;
        const long number = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || number < INT32_MIN || number > INT32_MAX) return false;
        *Value = static_cast<std::int32_t>(number);
        return true;
    }
    return false;
}

void GetALLSubAppCodeList(TStringList* List)
{
    for (const auto& entry : ReadSection(GetAppPath() + "AppComs\\Main\\SubApps.ini", "SubApps")) List->Add(entry.first);
}

const TSubAppInfo* GetpSubAppInfo(const AnsiString& Code)
{
    for (const auto& [code, path] : ReadSection(GetAppPath() + "AppComs\\Main\\SubApps.ini", "SubApps")) {
        if (code != Code || path.size() > sizeof(ShortString::Chars)) continue;
        TSubAppInfo& record = records[Code];
        record.ModulePath.Length = static_cast<std::uint8_t>(path.size());
        std::memcpy(record.ModulePath.Chars, path.data(), path.size());
        return &record;
    }
    return nullptr;
}
