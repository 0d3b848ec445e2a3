// Where the export's time goes beyond the query in process, on Windows (or
// under Wine): each part that the export runs, or that each load runs, timed
// alone in this process, beside the load and the whole export, M = 200.
//   kxmorvver_parts [--rounds R] [--set installation|random|numbered] [N ...]
// Each part is timed over many calls a round, the median of the rounds given
// per call.
#include "Encodings.h"
#include "f_util.h"
#include "Inputs.h"
#include "ModuleLib.h"
#include "NameKey.h"

#include <windows.h>

#include <libxml/parser.h>
#include <libxml/xmlmemory.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kSubApps = 200;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median over rounds of one call's time, in microseconds, each round
// calls times over.
template <class Run>
double MicrosecondsPerCall(int rounds, int calls, Run run)
{
    std::vector<double> perCall;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < calls; ++k) run();
        perCall.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                          calls);
    }
    return Median(perCall);
}

template <class Run>
double MicrosecondsOnce(Run run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

using Query_t = std::int32_t(KXMORVVER_CALL*)(const char*, std::int32_t);

struct Library {
    HMODULE module = nullptr;
    Query_t query = nullptr;
};

Library LoadExport()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    folder.erase(folder.find_last_of('\\') + 1);
    Library library;
    library.module = LoadLibraryA((folder + "KxMorvVer.dll").c_str());
    if (library.module != nullptr) {
        library.query =
            reinterpret_cast<Query_t>(reinterpret_cast<void*>(GetProcAddress(library.module, "getPortalInVersion")));
    }
    return library;
}

std::optional<std::string> Install(const Inputs& inputs, const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
    std::string error;
    if (!WriteInstallation(folder, inputs, error)) return std::nullopt;
    std::string root = folder.string();
    root.append("\\");
    return root;
}

void UseInstallation(const std::string& root) { _putenv_s("MODULELIB_APP_PATH", root.c_str()); }

bool Measure(const Library& library, NameSet set, std::size_t rows, int rounds)
{
    const Inputs inputs = MakeInputs(rows, kSubApps, set);
    const Inputs none = MakeInputs(rows, 0, set);
    const std::string stem = std::string("kxmorvver-parts-") + SetName(set) + "-" + std::to_string(rows);
    const std::optional<std::string> root = Install(inputs, stem);
    const std::optional<std::string> rootNone = Install(none, stem + "-none");
    if (!root || !rootNone || !LoadPortalVer(inputs.path)) {
        std::fprintf(stderr, "kxmorvver_parts: no installation of %zu rows\n", rows);
        return false;
    }
    // The load and the lookups in process, and the whole export, each round
    // in another order. Putting the module library's path takes Wine's
    // runtime some 0.25 ms, so the export without sub-applications is timed
    // after, alone.
    const std::array<std::function<void()>, 3> runs = {[&] { LoadPortalVer(inputs.path); },
                                                       [&] {
                                                           LoadPortalVer(inputs.path);
                                                           for (const std::string& fileName : inputs.fileNames) {
                                                               AnsiString ver;
                                                               FindSubAppVer(fileName, ver);
                                                           }
                                                       },
                                                       [&] { library.query(root->c_str(), 0); }};
    std::array<std::vector<double>, 3> times;
    for (int i = 0; i < rounds; ++i) {
        for (std::size_t k = 0; k < runs.size(); ++k) {
            const std::size_t which = (static_cast<std::size_t>(i) + k) % runs.size();
            times[which].push_back(MicrosecondsOnce(runs[which]));
        }
    }
    const double load = Median(times[0]), query = Median(times[1]), exported = Median(times[2]);
    UseInstallation(*rootNone);
    std::vector<double> withNone, loads;
    for (int i = 0; i < rounds; ++i) {
        withNone.push_back(MicrosecondsOnce([&] { library.query(rootNone->c_str(), 0); }));
        loads.push_back(MicrosecondsOnce([&] { LoadPortalVer(inputs.path); }));
    }
    const double exportedNone = Median(withNone), loadBeside = Median(loads);
    UseInstallation(*root);
    const double putPath = MicrosecondsPerCall(rounds, 1, [&] { UseInstallation(*root); });

    // The module library's calls, as the export makes them.
    const double appPath = MicrosecondsPerCall(rounds, 100, [] { static_cast<void>(GetAppPath()); });
    const double codes = MicrosecondsPerCall(rounds, 10, [] {
        TStringList list;
        GetALLSubAppCodeList(&list);
    });
    TStringList list;
    GetALLSubAppCodeList(&list);
    const double records = MicrosecondsPerCall(rounds, 10, [&] {
        for (int i = 0; i < list.Count(); ++i) static_cast<void>(GetpSubAppInfo(list[i]));
    });
    // The export's own beside the load: the settings file looked for twice,
    // and the file name of each module path.
    const AnsiString settings = GetAppPath() + "AppComs\\Main\\KXStatic.cfg";
    const double settingsLookedFor = MicrosecondsPerCall(rounds, 100, [&] { static_cast<void>(FileExists(settings)); });
    std::vector<std::string> modulePaths;
    for (int i = 0; i < list.Count(); ++i) {
        const TSubAppInfo* info = GetpSubAppInfo(list[i]);
        if (info != nullptr) modulePaths.emplace_back(info->ModulePath.Chars, info->ModulePath.Length);
    }
    std::size_t named = 0;
    const double fileNames = MicrosecondsPerCall(rounds, 10, [&] {
        for (const std::string& modulePath : modulePaths) named += ExtractFileName(modulePath).size();
    });

    // What each load starts with: the parser's start-up, and the allocation
    // watch's allocators put in and put back.
    const double initParser = MicrosecondsPerCall(rounds, 1000, [] { xmlInitParser(); });
    const double memSetup = MicrosecondsPerCall(rounds, 1000, [] {
        xmlFreeFunc f = nullptr;
        xmlMallocFunc m = nullptr, ma = nullptr;
        xmlReallocFunc r = nullptr;
        xmlStrdupFunc s = nullptr;
        xmlGcMemGet(&f, &m, &ma, &r, &s);
        xmlGcMemSetup(f, m, ma, r, s);
        xmlGcMemSetup(f, m, ma, r, s);
    });
    // A key draw from the system, as at the first key.
    const double draw = MicrosecondsPerCall(rounds, 10, [] { DrawNameKeys(); });

    std::printf("set=%s N=%zu M=%zu rounds=%d load=%.1fus query=%.1fus export=%.1fus export(M=0)=%.1fus"
                " export-query=%.1fus export(M=0)-load=%.1fus putenv=%.1fus"
                " modulelib: apppath=%.2fus x2 codes=%.1fus records=%.1fus;"
                " export's own: settings-looked-for=%.2fus x2 file-names=%.2fus;"
                " each load: xmlInitParser=%.3fus xmlGcMem-get-and-2-setups=%.3fus; key-draw=%.2fus (%zu)\n",
                SetName(set), rows, kSubApps, rounds, load, query, exported, exportedNone, exported - query,
                exportedNone - loadBeside, putPath, appPath, codes, records, settingsLookedFor, fileNames, initParser, memSetup,
                draw, named);
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 101;
    NameSet set = NameSet::Installation;
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--set") == 0 && i + 1 < argc) {
            const std::optional<NameSet> named = NameSetNamed(argv[++i]);
            if (!named) return 2;
            set = *named;
        } else {
            sizes.push_back(std::strtoul(argv[i], nullptr, 10));
        }
    }
    if (sizes.empty()) sizes = {1000};

    // The first of each, in a process of its own: the key draw, the
    // single-byte decoding table made, the parser started.
    const double firstDraw = MicrosecondsOnce([] { DrawNameKeys(); });
    const double firstInit = MicrosecondsOnce([] { xmlInitParser(); });
    const xml::Encoding* const latin = xml::FindEncoding("windows-1252");
    std::string bytes(40000, 'a');
    for (std::size_t i = 0; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(0xE9);
    std::string utf8;
    const double firstTable = latin != nullptr ? MicrosecondsOnce([&] { xml::DecodeBytes(bytes, *latin, utf8); }) : -1;
    const double warmTable =
        latin != nullptr ? MicrosecondsPerCall(rounds, 1, [&] { xml::DecodeBytes(bytes, *latin, utf8); }) : -1;
    const Library library = LoadExport();
    if (library.query == nullptr) return 1;
    std::printf("first key draw=%.1fus first xmlInitParser=%.1fus windows-1252 40000 bytes: first (table made)=%.1fus"
                " then=%.1fus\n",
                firstDraw, firstInit, firstTable, warmTable);
    // The export's first call: the DLL's own first key draw and parser start.
    {
        const Inputs inputs = MakeInputs(1000, kSubApps, set);
        const std::optional<std::string> root = Install(inputs, std::string("kxmorvver-parts-first-") + SetName(set));
        if (!root) return 1;
        UseInstallation(*root);
        const double first = MicrosecondsOnce([&] { library.query(root->c_str(), 0); });
        const double second = MicrosecondsOnce([&] { library.query(root->c_str(), 0); });
        std::printf("export N=1000: first call=%.1fus second=%.1fus\n", first, second);
    }
    bool ok = true;
    for (const std::size_t rows : sizes) ok = Measure(library, set, rows, rounds) && ok;
    FreeLibrary(library.module);
    return ok ? 0 : 1;
}
