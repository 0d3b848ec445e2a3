// portalver explain: what an installation answers, and why, from the same
// code that the library runs.
#include "Commands.h"
#include "Host.h"
#include "Text.h"

#include "ModuleLib.h"
#include "runtime/NativeFile.h"
#include "f_util.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

struct Setting {
    const char* key;
    bool asked = false;  // false where an earlier setting settled the answer
    TStaticSetting read{};
    bool settles = false;
};

struct SubApp {
    std::string code;
    std::optional<std::string> modulePath;  // nullopt: no record
    std::string fileName;
    std::string version;
    std::int32_t countsFor = 0;
};

// What the library read and found, step by step, without words.
struct Explanation {
    std::int32_t answer = 0;
    Setting userType{"UserType"};
    Setting innerVerType{"InnerVerType"};
    bool scanned = false;
    std::string portalVerFile;
    bool loaded = false;
    xml::LoadStatus loadStatus;
    std::size_t rows = 0;
    std::vector<SubApp> subApps;
    std::vector<std::string> version1;  // the codes that count for each version
    std::vector<std::string> version2;
};

std::string SettingText(const Setting& s)
{
    if (!s.asked) return "not read: the answer was already settled";
    if (!s.read.FileFound) {
        const std::string why = WhyUnreachable(s.read.FileName);
        return "counts as 0: the settings file cannot be read (" + (why.empty() ? "not a file" : why) + ")";
    }
    if (!s.read.Read) return "could not be read, counts as 0";
    return std::to_string(s.read.Value) + (s.settles ? ", which settles the answer" : ", which settles nothing");
}

// Reads what the library reads, the way it reads it.
Explanation Examine(const std::string& root)
{
    Explanation e;
    e.userType.asked = true;
    e.userType.read = ReadStaticSetting(e.userType.key);
    e.userType.settles = UserTypeSettles(e.userType.read.Value);
    if (e.userType.settles) {
        e.answer = 3;
        return e;
    }
    e.innerVerType.asked = true;
    e.innerVerType.read = ReadStaticSetting(e.innerVerType.key);
    e.innerVerType.settles = InnerVerTypeSettles(e.innerVerType.read.Value);
    if (e.innerVerType.settles) {
        e.answer = e.innerVerType.read.Value;
        return e;
    }

    e.scanned = true;
    e.portalVerFile = PortalVerFileName(root);
    e.loaded = LoadPortalVer(e.portalVerFile);
    e.answer = 1;
    if (!e.loaded) {
        // The library says only that the load failed; the reader says why.
        xml::LoadDocument(e.portalVerFile, &e.loadStatus);
        return e;
    }
    e.rows = PortalVerTable.Rows.size();

    TStringList codes;
    GetALLSubAppCodeList(&codes);
    for (int i = 0; i < codes.Count(); ++i) {
        SubApp app{codes[i], std::nullopt, "", "", 0};
        if (const TSubAppInfo* info = GetpSubAppInfo(app.code)) {
            app.modulePath = FromShortString(info->ModulePath);
            app.fileName = ExtractFileName(*app.modulePath);
            FindSubAppVer(app.fileName, app.version);
            app.countsFor = CountsFor(app.version);
        }
        if (app.countsFor == 1) e.version1.push_back(app.code);
        if (app.countsFor == 2) e.version2.push_back(app.code);
        e.subApps.push_back(std::move(app));
    }
    e.answer = ScanAnswer(!e.version1.empty(), !e.version2.empty());
    return e;
}

// Why the answer is what it is, in one line.
std::string Reason(const Explanation& e)
{
    if (e.userType.settles) return "UserType is 1";
    if (e.innerVerType.settles) return "InnerVerType is " + std::to_string(e.innerVerType.read.Value);
    if (!e.loaded) return "the portal version file did not load (" + LoadErrorText(e.loadStatus) + ")";
    const auto listed = [](const std::vector<std::string>& codes) {
        return (codes.size() == 1 ? "sub-application " : "sub-applications ") + JoinedList(codes) +
               (codes.size() == 1 ? " is" : " are");
    };
    if (e.answer == 2) return listed(e.version2) + " listed with version 2 and none with version 1";
    if (!e.version1.empty()) return listed(e.version1) + " listed with version 1";
    if (e.subApps.empty()) return "the host lists no sub-applications";
    return "no sub-application is listed with version 1 or 2";
}

void PrintText(const Explanation& e)
{
    std::printf("Settings (%s)\n", e.userType.read.FileName.c_str());
    std::printf("  UserType      %s\n", SettingText(e.userType).c_str());
    std::printf("  InnerVerType  %s\n", SettingText(e.innerVerType).c_str());
    if (e.scanned) {
        std::printf("Portal version file (%s)\n", e.portalVerFile.c_str());
        if (e.loaded) std::printf("  loaded, %zu rows\n", e.rows);
        else std::printf("  did not load: %s\n", LoadErrorText(e.loadStatus).c_str());
    }
    if (e.loaded) {
        std::printf("Sub-applications (%zu)\n", e.subApps.size());
        std::size_t widths[4] = {4, 11, 9, 7};
        const auto widen = [&](std::size_t column, const std::string& text) {
            widths[column] = std::max(widths[column], text.size());
        };
        for (const SubApp& app : e.subApps) {
            widen(0, app.code);
            widen(1, app.modulePath.value_or("(no record)"));
            widen(2, app.fileName);
            widen(3, app.version);
        }
        const auto row = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                             const std::string& last) {
            std::printf("  %-*s  %-*s  %-*s  %-*s  %s\n", static_cast<int>(widths[0]), a.c_str(),
                        static_cast<int>(widths[1]), b.c_str(), static_cast<int>(widths[2]), c.c_str(),
                        static_cast<int>(widths[3]), d.c_str(), last.c_str());
        };
        row("CODE", "MODULE PATH", "FILE NAME", "VERSION", "COUNTS FOR");
        for (const SubApp& app : e.subApps) {
            row(app.code, app.modulePath.value_or("(no record)"), app.fileName, app.modulePath ? app.version : "",
                app.countsFor == 0 ? "neither" : std::to_string(app.countsFor));
        }
    }
    std::printf("Answer\n  %d: %s\n", static_cast<int>(e.answer), Reason(e).c_str());
}

using Json = nlohmann::ordered_json;

Json SettingJson(const Setting& s)
{
    return Json{{"asked", s.asked}, {"fileFound", s.read.FileFound}, {"read", s.read.Read},
                {"value", s.read.Value}, {"settles", s.settles}};
}

void PrintJson(const Explanation& e)
{
    Json json{{"answer", e.answer},
              {"reason", HostTextToUtf8(Reason(e))},
              {"settings",
               {{"file", HostTextToUtf8(e.userType.read.FileName)},
                {"UserType", SettingJson(e.userType)},
                {"InnerVerType", SettingJson(e.innerVerType)}}},
              {"portalVersion", nullptr},
              {"subApps", Json::array()}};
    if (e.scanned) {
        json["portalVersion"] = {{"file", HostTextToUtf8(e.portalVerFile)},
                                 {"loaded", e.loaded},
                                 {"rows", e.rows},
                                 {"error", e.loaded ? Json(nullptr) : Json(HostTextToUtf8(LoadErrorText(e.loadStatus)))}};
    }
    for (const SubApp& app : e.subApps) {
        json["subApps"].push_back({{"code", HostTextToUtf8(app.code)},
                                   {"modulePath", app.modulePath ? Json(HostTextToUtf8(*app.modulePath)) : Json(nullptr)},
                                   {"fileName", HostTextToUtf8(app.fileName)},
                                   {"version", HostTextToUtf8(app.version)},
                                   {"countsFor", app.countsFor == 0 ? Json(nullptr) : Json(app.countsFor)}});
    }
    std::puts(json.dump(2).c_str());
}

}  // namespace

std::string LoadErrorText(const xml::LoadStatus& status)
{
    switch (status.error) {
    case xml::LoadError::None: return "loaded";
    case xml::LoadError::Missing: return "missing";
    case xml::LoadError::NotRegular: return "not a regular file";
    case xml::LoadError::TooLarge: return "larger than 4 MiB";
    case xml::LoadError::Unreadable: return "cannot be read";
    case xml::LoadError::DocumentType: return "it has a document type declaration";
    case xml::LoadError::Unavailable: return "the XML reader is not available on this thread";
    case xml::LoadError::NotWellFormed: break;
    }
    std::string text = "not well-formed";
    if (status.line > 0) text += " at line " + std::to_string(status.line) + " column " + std::to_string(status.column);
    if (!status.message.empty()) text += ": " + status.message;
    return text;
}

int Explain(const std::vector<std::string>& args)
{
    const QueryArgs options = ParseQueryArgs(args, false, true);
    if (options.help) return PrintUsage();
    if (options.version) return PrintVersion();
    getPortalInVersion_t query = nullptr;
    std::string rootPath;
    if (const int status = PrepareQuery(options.appDir, options.root, false, query, rootPath); status != 0) {
        return status;
    }

    Explanation e;
    try {
        const std::int32_t answer = query(rootPath.c_str(), 0);
        e = Examine(rootPath);
        // The answer shown is the library's; the explanation must agree.
        if (e.answer != answer) {
            std::fprintf(stderr, "portalver: the library answers %d, but its explanation gives %d\n",
                         static_cast<int>(answer), static_cast<int>(e.answer));
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "portalver: the query failed: %s\n", error.what());
        return 1;
    }
    options.json ? PrintJson(e) : PrintText(e);
    return 0;
}
