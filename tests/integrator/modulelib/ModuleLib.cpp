// A host's module library, written from ModuleLib.h.
#include "ModuleLib.h"
#include "Installation.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>

namespace {

// The four variables hold what the host last set through SetInstallation, and the exported
// operations answer from them. That call comes first, since before it the path and list are empty.
// Settings are the exception: ReadIniValueInt scans its file anew on each call.
std::string appPath;
std::vector<SubApp> subApps;
bool listingFails = false;
std::map<std::string, TSubAppInfo> records;

std::string Trim(const std::string& s)
{
    // '\r' counts as blank because getline leaves it on lines of a CRLF file. " a b " has its
    // first character at 1 and last at 3, so 3 characters are kept.
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

void SetInstallation(const std::string& path, const std::vector<SubApp>& apps, bool fails)
{
    appPath = path;
    subApps = apps;
    listingFails = fails;
    // Invalidates each pointer GetpSubAppInfo has handed out.
    records.clear();
}

AnsiString GetAppPath() { return appPath; }

bool ReadIniValueInt(const AnsiString& FileName, const AnsiString& Section, const AnsiString& Key,
                     std::int32_t Default, std::int32_t* Value)
{
    std::string path = FileName;
#if !defined(_WIN32)
    std::replace(path.begin(), path.end(), '\\', '/');
#endif
    std::ifstream file(path);
    std::string line, section;
    *Value = Default;
    while (std::getline(file, line)) {
        line = Trim(line);
        // The size is tested first because front and back need a non-empty string.
        if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
        } else if (section == Section && line.find('=') != std::string::npos) {
            const auto eq = line.find('=');
            if (Trim(line.substr(0, eq)) != Key) continue;
            try {
                *Value = std::stoi(line.substr(eq + 1));
                return true;
            } catch (const std::exception&) {
                return false;
            }
        }
    }
    return false;
}

void GetALLSubAppCodeList(TStringList* List)
{
    if (listingFails) throw std::runtime_error("the sub-application list is locked");
    for (const SubApp& app : subApps) List->Add(app.code);
}

const TSubAppInfo* GetpSubAppInfo(const AnsiString& Code)
{
    for (const SubApp& app : subApps) {
        if (app.code != Code) continue;
        // A map's nodes stay put as others are added, so a returned pointer lasts until
        // SetInstallation clears the map.
        TSubAppInfo& record = records[Code];
        // Clamped before the cast to one byte, where 260 would wrap to 4.
        record.ModulePath.Length = static_cast<std::uint8_t>(std::min<std::size_t>(app.modulePath.size(), 255));
        std::memcpy(record.ModulePath.Chars, app.modulePath.data(), record.ModulePath.Length);
        return &record;
    }
    return nullptr;
}
