// portalver explain: what an installation answers, and why, from the same
// code that the library runs.
#include "Commands.h"
#include "Host.h"
#include "Text.h"

#include "f_util.h"
#include "runtime/NativeFile.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <new>
#include <stdexcept>

namespace {

// The codes of the sub-applications that count for version.
std::vector<std::string> CountingFor(const TInnerVerReading& r, std::int32_t version)
{
    std::vector<std::string> codes;
    for (const TSubAppLookup& app : r.SubApps) {
        // Codes keep the order of SubApps, and one that occurs twice is given twice.
        if (app.CountsFor == version) codes.push_back(app.Code);
    }
    return codes;
}

// Which setting settled the answer, from how far the query went.
bool UserTypeSettled(const TInnerVerReading& r) { return r.UserType.Asked && !r.InnerVerType.Asked; }
// Asked but not scanned means the query stopped at this setting. Scanned is tested and not Loaded,
// since a file that was turned to but did not load also leaves Loaded false.
bool InnerVerTypeSettled(const TInnerVerReading& r) { return r.InnerVerType.Asked && !r.Scanned; }

// The tests run from the earliest point of failure to the latest, so Value is shown only when the
// setting was asked for, its file found and the value read. settles changes only the ending of
// that last text.
std::string SettingText(const TStaticSetting& s, bool settles)
{
    if (!s.Asked) return "not read: the answer was already settled";
    if (!s.FileFound) {
        // An empty reason from WhyUnreachable is worded as "not a file", so the brackets are never
        // empty.
        const std::string why = WhyUnreachable(s.FileName);
        return "counts as 0: the settings file cannot be read (" + (why.empty() ? "not a file" : why) + ")";
    }
    if (!s.Read) return "could not be read, counts as 0";
    return std::to_string(s.Value) + (settles ? ", which settles the answer" : ", which settles nothing");
}

// Why the answer is what it is, in one line.
std::string Reason(const TInnerVerReading& r)
{
    // The two settings must be tested before Loaded: where one of them settled the answer the file
    // was not scanned, and the next test would blame a load that was never tried.
    if (UserTypeSettled(r)) return "UserType is 1";
    if (InnerVerTypeSettled(r)) return "InnerVerType is " + std::to_string(r.InnerVerType.Value);
    if (!r.Loaded) return "the portal version file did not load (" + LoadErrorText(r.LoadStatus) + ")";
    // Noun and verb follow the number of codes: one code A gives "sub-application A is", two give
    // "sub-applications A and B are". An empty list would leave a gap in the sentence, so version1
    // is checked before it is passed.
    const auto listed = [](const std::vector<std::string>& codes) {
        return (codes.size() == 1 ? "sub-application " : "sub-applications ") + JoinedList(codes) +
               (codes.size() == 1 ? " is" : " are");
    };
    const std::vector<std::string> version1 = CountingFor(r, 1);
    if (r.Answer == 2) return listed(CountingFor(r, 2)) + " listed with version 2 and none with version 1";
    if (!version1.empty()) return listed(version1) + " listed with version 1";
    // Kept apart from the last case, which would otherwise suggest that there were
    // sub-applications to look up.
    if (r.SubApps.empty()) return "the host lists no sub-applications";
    return "no sub-application is listed with version 1 or 2";
}

std::string ModulePathText(const TSubAppLookup& app) { return app.HasRecord ? app.ModulePath : "(no record)"; }

// Sections appear only as far as the query went: the file's needs Scanned, the table's needs
// Loaded. Settings and answer are printed in every case.
void PrintText(const TInnerVerReading& r)
{
    std::printf("Settings (%s)\n", r.UserType.FileName.c_str());
    std::printf("  UserType      %s\n", SettingText(r.UserType, UserTypeSettled(r)).c_str());
    std::printf("  InnerVerType  %s\n", SettingText(r.InnerVerType, InnerVerTypeSettled(r)).c_str());
    if (r.Scanned) {
        std::printf("Portal version file (%s)\n", r.PortalVerFile.c_str());
        if (r.Loaded) std::printf("  loaded, %zu rows\n", r.Rows);
        else std::printf("  did not load: %s\n", LoadErrorText(r.LoadStatus).c_str());
    }
    if (r.Loaded) {
        std::printf("Sub-applications (%zu)\n", r.SubApps.size());
        // The starting widths are the lengths of the first four headings, CODE, MODULE PATH, FILE
        // NAME and VERSION; a renamed heading needs its number changed too. The loop below widens
        // them over all rows before the first is printed.
        std::size_t widths[4] = {4, 11, 9, 7};
        const auto widen = [&](std::size_t column, const std::string& text) {
            widths[column] = std::max(widths[column], text.size());
        };
        for (const TSubAppLookup& app : r.SubApps) {
            widen(0, app.Code);
            widen(1, ModulePathText(app));
            widen(2, app.FileName);
            widen(3, app.Ver);
        }
        // The * in a printf width takes an int, hence the casts from std::size_t. With a width of
        // 4, the code "AB" is padded to "AB  " before the gap of two blanks. The last column is
        // not padded, so lines end without blanks.
        const auto row = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                             const std::string& last) {
            std::printf("  %-*s  %-*s  %-*s  %-*s  %s\n", static_cast<int>(widths[0]), a.c_str(),
                        static_cast<int>(widths[1]), b.c_str(), static_cast<int>(widths[2]), c.c_str(),
                        static_cast<int>(widths[3]), d.c_str(), last.c_str());
        };
        row("CODE", "MODULE PATH", "FILE NAME", "VERSION", "COUNTS FOR");
        for (const TSubAppLookup& app : r.SubApps) {
            row(app.Code, ModulePathText(app), app.FileName, app.Ver,
                app.CountsFor == 0 ? "neither" : std::to_string(app.CountsFor));
        }
    }
    std::printf("Answer\n  %d: %s\n", static_cast<int>(r.Answer), Reason(r).c_str());
}

using Json = nlohmann::ordered_json;

// Unlike SettingText, this gives the fields as they are: value is present even where asked or read
// is false, so a consumer has to look at those first.
Json SettingJson(const TStaticSetting& s, bool settles)
{
    return Json{{"asked", s.Asked}, {"fileFound", s.FileFound}, {"read", s.Read}, {"value", s.Value},
                {"settles", settles}};
}

// The library's dump raises an exception on strings that are not valid UTF-8, so text from the
// reading goes through HostTextToUtf8 first.
void PrintJson(const TInnerVerReading& r)
{
    // nlohmann's braces become an object only if every element is a pair that starts with a
    // string; one that is not would turn the whole into an array. portalVersion starts as null, so
    // the key is there even when nothing was scanned.
    Json json{{"answer", r.Answer},
              {"reason", HostTextToUtf8(Reason(r))},
              {"settings",
               {{"file", HostTextToUtf8(r.UserType.FileName)},
                {"UserType", SettingJson(r.UserType, UserTypeSettled(r))},
                {"InnerVerType", SettingJson(r.InnerVerType, InnerVerTypeSettled(r))}}},
              {"portalVersion", nullptr},
              {"subApps", Json::array()}};
    if (r.Scanned) {
        json["portalVersion"] = {{"file", HostTextToUtf8(r.PortalVerFile)},
                                 {"loaded", r.Loaded},
                                 {"rows", r.Rows},
                                 {"error", r.Loaded ? Json(nullptr) : Json(HostTextToUtf8(LoadErrorText(r.LoadStatus)))}};
    }
    for (const TSubAppLookup& app : r.SubApps) {
        // Both branches of a conditional need one type, so null is written as Json(nullptr) beside
        // Json(text).
        json["subApps"].push_back({{"code", HostTextToUtf8(app.Code)},
                                   {"modulePath", app.HasRecord ? Json(HostTextToUtf8(app.ModulePath)) : Json(nullptr)},
                                   {"fileName", HostTextToUtf8(app.FileName)},
                                   {"version", HostTextToUtf8(app.Ver)},
                                   {"countsFor", app.CountsFor == 0 ? Json(nullptr) : Json(app.CountsFor)}});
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
    case xml::LoadError::ReadFailed: return OneLine("its rows could not be read: " + status.message);
    case xml::LoadError::OutOfMemory: return "out of memory";
    case xml::LoadError::ConverterFailed: return OneLine(status.message);
    case xml::LoadError::NotWellFormed: break;
    }
    std::string text = "not well-formed";
    if (status.line > 0) text += " at line " + std::to_string(status.line) + " column " + std::to_string(status.column);
    if (!status.message.empty()) text += ": " + status.message;
    return OneLine(text);
}

int Explain(const std::vector<std::string>& args)
{
    const CommandArgs options = ParseCommandArgs(args, {.json = true, .root = true, .moduleLibrary = true}, false);
    if (options.help) return PrintUsage();
    if (options.version) return PrintVersion();
    getPortalInVersion_t query = nullptr;
    std::string rootPath;
    if (const int status =
            PrepareQuery(options.operand.value_or("."), options.root, false, options.moduleLibrary, query, rootPath);
        status != 0) {
        return status;
    }

    TInnerVerReading reading;
    try {
        // What is shown is read by the library's own routine, linked in; the
        // answer is the library's, through its export, and the two must agree.
        DecideInnerVer(rootPath.c_str(), &reading);
        // The file is not at fault, and the answer that the host would get
        // with more memory, or with a converter that works, is not known:
        // nothing to explain.
        if (reading.LoadStatus.error == xml::LoadError::OutOfMemory ||
            reading.LoadStatus.error == xml::LoadError::ConverterFailed) {
            std::fprintf(stderr, "portalver: cannot read %s: %s\n", reading.PortalVerFile.c_str(),
                         LoadErrorText(reading.LoadStatus).c_str());
            return 1;
        }
        // Everything shown is in the reading: the table goes before the
        // library builds its own, so that the two are never held at once.
        PortalVerTable = TPortalVerTable{};
        const std::int32_t answer = query(rootPath.c_str(), 0);
        if (reading.Answer != answer) {
            std::fprintf(stderr, "portalver: the library answers %d, but its explanation gives %d\n",
                         static_cast<int>(answer), static_cast<int>(reading.Answer));
            return 1;
        }
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "portalver: the query failed: out of memory\n");
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "portalver: the query failed: %s\n", OneLine(error.what()).c_str());
        return 1;
    }
    options.json ? PrintJson(reading) : PrintText(reading);
    return 0;
}
