// A stand-in for the host's module library that answers from an
// installation folder:
//   GetAppPath            MODULELIB_APP_PATH, else the running program's folder
//   ReadIniValueInt       the named INI file
//   GetALLSubAppCodeList  [SubApps] of AppComs\Main\SubApps.ini under the
//   GetpSubAppInfo        application path: one CODE=MODULE-PATH line each
// ReadIniValueInt gives true only for a whole decimal 32-bit integer (Ini.h),
// leaving *Value as it was otherwise; GetpSubAppInfo gives null for a code it
// does not list, and its record lives until this thread's next call; a
// module path over 255 bytes is an error raised by GetALLSubAppCodeList.
// With MODULELIB_TRACE=1 every call writes one line to standard error.
// SubApps.ini is parsed again only when its size or time of writing changes.
// It is looked at once a query, when the list is asked for: GetpSubAppInfo
// answers from the list as this thread last read it, in constant time, and
// looks at the file itself only when the thread has read no list of it.
#include "ModuleLib.h"

#include "runtime/NativeFile.h"
#include "Ini.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Settings files are small; anything larger is not one.
constexpr std::size_t kMaxIniBytes = 1024 * 1024;

bool Tracing()
{
    const char* trace = std::getenv("MODULELIB_TRACE");
    return trace != nullptr && std::strcmp(trace, "1") == 0;
}

// Writes the line that line() makes, which is made only when tracing.
template <class Line>
void Trace(Line line)
{
    if (Tracing()) std::fprintf(stderr, "ModuleLib.%s\n", line().c_str());
}

struct SubApp {
    std::string code;
    std::string modulePath;
};

const char* ConfiguredAppPath() { return std::getenv("MODULELIB_APP_PATH"); }

std::string AppPath(const char* configured)
{
    return WithSeparator(configured != nullptr ? configured : ProgramFolder());
}

std::string AppPath() { return AppPath(ConfiguredAppPath()); }

std::string SubAppsFile(const char* configured) { return AppPath(configured) + "AppComs\\Main\\SubApps.ini"; }

// The sub-applications in file order; none when the file is missing.
std::vector<SubApp> ReadSubApps(const std::string& fileName)
{
    FileError error = FileError::None;
    const auto text = ReadRegularFile(fileName, kMaxIniBytes, &error);
    if (!text) {
        if (error == FileError::Missing) return {};
        const std::string why = error == FileError::NotRegular ? "not a regular file"
                                : error == FileError::TooLarge ? "larger than 1 MiB"
                                                               : WhyUnreachable(fileName);
        throw std::runtime_error("ModuleLib: cannot read the sub-application list " + fileName + ": " +
                                 (why.empty() ? "it cannot be read" : why));
    }
    std::vector<SubApp> subApps;
    ForEachIniEntry(*text, [&](const IniEntry& entry) {
        if (SameTextAscii(entry.section, "SubApps")) subApps.push_back({std::string(entry.key), std::string(entry.value)});
        return true;
    });
    return subApps;
}

struct Parsed {
    std::optional<std::string> configured;  // MODULELIB_APP_PATH when read
    std::string fileName;
    std::optional<FileStamp> stamp;
    std::vector<SubApp> subApps;
    // Each code's first sub-application whose module path fits the record.
    std::unordered_map<std::string, std::size_t> recordOf;
};

thread_local std::optional<Parsed> last;

// The sub-applications of the application path's list, as last parsed
// while the file was unchanged; they live until this thread's next call.
const Parsed& SubAppsOf(const char* configured)
{
    const std::string fileName = SubAppsFile(configured);
    const std::optional<FileStamp> stamp = StampOf(fileName);
    if (!last || !stamp || last->fileName != fileName || last->stamp != stamp) {
        last.reset();
        std::vector<SubApp> subApps = ReadSubApps(fileName);
        std::unordered_map<std::string, std::size_t> recordOf;
        for (std::size_t i = 0; i < subApps.size(); ++i) {
            if (subApps[i].modulePath.size() <= sizeof(ShortString::Chars)) recordOf.emplace(subApps[i].code, i);
        }
        last = Parsed{std::nullopt, fileName, stamp, std::move(subApps), std::move(recordOf)};
    }
    // Kept as set, so that the next call can tell the same path without
    // making its name.
    if (configured != nullptr) last->configured = configured;
    else last->configured.reset();
    return *last;
}

// As SubAppsOf, without looking at the file again where this thread has
// read it for the same application path: a query asks for the list first.
const Parsed& SubAppsAsRead()
{
    const char* configured = ConfiguredAppPath();
    const bool same = last && (configured != nullptr ? last->configured == configured : !last->configured);
    return same ? *last : SubAppsOf(configured);
}

}  // namespace

AnsiString GetAppPath()
{
    const std::string path = AppPath();
    Trace([&] { return "GetAppPath() -> " + Quoted(path); });
    return path;
}

bool ReadIniValueInt(const AnsiString& FileName, const AnsiString& Section, const AnsiString& Key,
                     std::int32_t Default, std::int32_t* Value)
{
    std::optional<std::int32_t> value;
    if (const auto text = ReadRegularFile(FileName, kMaxIniBytes)) {
        if (const auto raw = FindIniValue(*text, Section, Key)) value = ParseIniInt(*raw);
    }
    if (value) *Value = *value;
    Trace([&] {
        return "ReadIniValueInt(" + Quoted(FileName) + ", " + Quoted(Section) + ", " + Quoted(Key) + ", " +
               std::to_string(Default) + ") -> " + (value ? "true, " + std::to_string(*value) : std::string("false"));
    });
    return value.has_value();
}

void GetALLSubAppCodeList(TStringList* List)
{
    const Parsed& parsed = SubAppsOf(ConfiguredAppPath());
    const std::string& fileName = parsed.fileName;
    const std::vector<SubApp>& subApps = parsed.subApps;
    for (const SubApp& subApp : subApps) {
        if (subApp.modulePath.size() > sizeof(ShortString::Chars)) {
            throw std::runtime_error("ModuleLib: the module path of sub-application " + subApp.code + " in " +
                                     fileName + " is longer than 255 bytes");
        }
    }
    for (const SubApp& subApp : subApps) List->Add(subApp.code);
    Trace([&] {
        std::string codes;
        for (const SubApp& subApp : subApps) codes += (codes.empty() ? "" : ", ") + subApp.code;
        return "GetALLSubAppCodeList() -> " + std::to_string(subApps.size()) + " codes" +
               (codes.empty() ? std::string() : ": " + codes);
    });
}

const TSubAppInfo* GetpSubAppInfo(const AnsiString& Code)
{
    // The record lives until this thread's next call.
    thread_local TSubAppInfo record;
    const Parsed& parsed = SubAppsAsRead();
    const auto found = parsed.recordOf.find(Code);
    if (found == parsed.recordOf.end()) {
        Trace([&] { return "GetpSubAppInfo(" + Quoted(Code) + ") -> null"; });
        return nullptr;
    }
    const std::string& modulePath = parsed.subApps[found->second].modulePath;
    record.ModulePath.Length = static_cast<std::uint8_t>(modulePath.size());
    std::memcpy(record.ModulePath.Chars, modulePath.data(), modulePath.size());
    Trace([&] { return "GetpSubAppInfo(" + Quoted(Code) + ") -> " + Quoted(modulePath); });
    return &record;
}
