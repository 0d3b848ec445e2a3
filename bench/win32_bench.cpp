// The query in process and the whole export, each beside a bare MSXML 6 load
// of the same file, the platform's own parser and the anchor of the figures,
// in one process on Windows (or under Wine), where Google Benchmark is not at
// hand: the three run in turn, once each a round, and the medians of the
// rounds are given. The library reads with its own libxml2; only this driver
// uses COM.
//   kxmorvver_bench [--rounds R] [--path] [--set installation|random|numbered] [N ...]
// M = 200 sub-applications; N = 0 stands for the largest file of generated
// rows within 4 MiB.
#include "f_util.h"
#include "Inputs.h"
#include "ModuleLib.h"

#include <windows.h>

#include <msxml2.h>
#include <objbase.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

constexpr std::size_t kSubApps = 200;
constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

// IXMLDOMDocument2, which carries the parser's properties.
constexpr IID kIIDDocument2 = {0x2933bf95, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};

// The library's scan in process, without the module library: the load, then
// a lookup for each sub-application.
int Query(const Inputs& inputs)
{
    if (!LoadPortalVer(inputs.path)) return -1;
    int counted = 0;
    for (const std::string& fileName : inputs.fileNames) {
        AnsiString ver;
        FindSubAppVer(fileName, ver);
        counted += CountsFor(ver);
    }
    return counted;
}

// What the export asks of the module library, in the same order: the
// application path for each of the two settings, the codes, and each code's
// record. Here that is the stand-in, which the measured export calls too:
// what it costs belongs to the host's module library, not to the library.
std::size_t ModuleLibraryCalls()
{
    std::size_t found = GetAppPath().size() + GetAppPath().size();
    TStringList codes;
    GetALLSubAppCodeList(&codes);
    for (int i = 0; i < codes.Count(); ++i) found += GetpSubAppInfo(codes[i]) != nullptr ? 1U : 0U;
    return found;
}

// How a bare load hands the file to MSXML 6.
enum class Source {
    Stream,  // the file's bytes in a memory stream
    Path,    // the path, which MSXML opens itself
};

// A bare MSXML 6 load: make the document by its name, give it the settings
// of a careful reader (synchronous, no validation, no external entities, no
// DTD), and load the file from source; then let it go.
bool BareLoad(const std::string& path, Source from)
{
    ComPtr<IXMLDOMDocument2> dom;
    CLSID clsid{};
    ComPtr<IXMLDOMDocument> created;
    if (FAILED(CLSIDFromProgID(L"Msxml2.DOMDocument.6.0", &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument, &created)) ||
        FAILED(created->QueryInterface(kIIDDocument2, reinterpret_cast<void**>(dom.GetAddressOf())))) {
        return false;
    }
    VARIANT prohibit;
    VariantInit(&prohibit);
    prohibit.vt = VT_BOOL;
    prohibit.boolVal = VARIANT_TRUE;
    BSTR prohibitDtd = SysAllocString(L"ProhibitDTD");
    dom->put_async(VARIANT_FALSE);
    dom->put_validateOnParse(VARIANT_FALSE);
    dom->put_resolveExternals(VARIANT_FALSE);
    dom->put_preserveWhiteSpace(VARIANT_FALSE);
    dom->setProperty(prohibitDtd, prohibit);
    SysFreeString(prohibitDtd);
    VARIANT source;
    VariantInit(&source);
    ComPtr<IStream> stream;
    std::string bytes;
    if (from == Source::Path) {
        const std::wstring wide(path.begin(), path.end());  // a temporary folder's ASCII path
        source.vt = VT_BSTR;
        source.bstrVal = SysAllocString(wide.c_str());
    } else {
        // In one read, as the reader reads it.
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        bytes.assign(static_cast<std::size_t>(in.tellg()), '\0');
        in.seekg(0);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    if (from == Source::Stream) {
        ULONG written = 0;
        const LARGE_INTEGER start{};
        if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) ||
            FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)) ||
            FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) {
            return false;
        }
        source.vt = VT_UNKNOWN;
        source.punkVal = stream.Get();
        source.punkVal->AddRef();
    }
    VARIANT_BOOL loaded = VARIANT_FALSE;
    const HRESULT hr = dom->load(source, &loaded);
    VariantClear(&source);
    return SUCCEEDED(hr) && loaded == VARIANT_TRUE;
}

// The whole export as the host calls it: the library loaded from the
// program's folder, asked about an installation of the same file and
// sub-applications, through the module library.
class Export {
public:
    Export()
    {
        char path[MAX_PATH];
        const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string folder(path, length);
        folder.erase(folder.find_last_of('\\') + 1);
        library_ = LoadLibraryA((folder + "KxMorvVer.dll").c_str());
        if (library_ != nullptr) {
            query_ = reinterpret_cast<getPortalInVersion_t>(
                reinterpret_cast<void*>(GetProcAddress(library_, "getPortalInVersion")));
        }
    }
    ~Export()
    {
        if (library_ != nullptr) FreeLibrary(library_);
    }
    Export(const Export&) = delete;
    Export& operator=(const Export&) = delete;

    // Writes the installation, which the module library finds by its
    // application path, and gives its root path; none when it cannot.
    std::optional<std::string> Install(const Inputs& inputs, NameSet set, std::size_t rows) const
    {
        if (query_ == nullptr) return std::nullopt;
        std::string name = "kxmorvver-bench-";
        name.append(SetName(set)).append("-").append(std::to_string(rows));
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
        std::string error;
        if (!WriteInstallation(folder, inputs, error)) return std::nullopt;
        std::string root = folder.string();
        root.append("\\");
        _putenv_s("MODULELIB_APP_PATH", root.c_str());
        return root;
    }
    std::int32_t Query(const std::string& root) const { return query_(root.c_str(), 0); }

private:
    HMODULE library_ = nullptr;
    getPortalInVersion_t query_ = nullptr;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <class Run>
double Seconds(Run run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Spread {
    double median, min, max;
};

Spread SpreadOf(const std::vector<double>& values)
{
    return {Median(values), *std::min_element(values.begin(), values.end()),
            *std::max_element(values.begin(), values.end())};
}

bool Measure(const Export& exported, NameSet set, std::size_t rows, int rounds, bool byPath)
{
    if (rows == 0) rows = RowsWithin(kMaxFileBytes, set);
    const Inputs inputs = MakeInputs(rows, kSubApps, set);
    const std::string& path = inputs.path;
    const Source bare = byPath ? Source::Path : Source::Stream;
    const std::optional<std::string> root = exported.Install(inputs, set, rows);
    if (Query(inputs) < 0 || !BareLoad(path, bare) || !root || ModuleLibraryCalls() == 0) {
        std::fprintf(stderr, "kxmorvver_bench: %s does not load\n", inputs.path.c_str());
        return false;
    }
    if (rounds <= 0) rounds = static_cast<int>(std::clamp<std::size_t>(400000 / rows, 15, 201));
    // The query, the bare load, the export and the module library's part of
    // it, each round in another order, so that none always finds the heap
    // as one of the others left it.
    const std::array<std::function<void()>, 4> runs = {[&] { Query(inputs); }, [&] { BareLoad(path, bare); },
                                                       [&] { exported.Query(*root); },
                                                       [&] { ModuleLibraryCalls(); }};
    std::array<std::vector<double>, 4> seconds;
    std::array<std::vector<double>, 3> ratios;  // query/bare, export/bare, (export - module library)/bare
    for (int i = 0; i < rounds; ++i) {
        std::array<double, 4> round{};
        for (std::size_t k = 0; k < runs.size(); ++k) {
            const std::size_t which = (static_cast<std::size_t>(i) + k) % runs.size();
            round[which] = Seconds(runs[which]);
        }
        for (std::size_t k = 0; k < runs.size(); ++k) seconds[k].push_back(round[k]);
        ratios[0].push_back(round[0] / round[1]);
        ratios[1].push_back(round[2] / round[1]);
        ratios[2].push_back((round[2] - round[3]) / round[1]);
    }
    // The lookups alone, on the table the last query left.
    std::vector<double> lookups;
    for (int i = 0; i < rounds; ++i) {
        lookups.push_back(Seconds([&] {
            for (const std::string& fileName : inputs.fileNames) {
                AnsiString ver;
                FindSubAppVer(fileName, ver);
            }
        }));
    }
    const Spread query = SpreadOf(ratios[0]);
    const Spread whole = SpreadOf(ratios[1]);
    const Spread own = SpreadOf(ratios[2]);
    std::printf("set=%s N=%zu M=%zu bytes=%zu rounds=%d query=%.1fus bare%s=%.1fus export=%.1fus modulelib=%.1fus"
                " query/bare=%.3f (min %.3f, max %.3f) export/bare=%.3f (min %.3f, max %.3f)"
                " export-modulelib/bare=%.3f (min %.3f, max %.3f) lookup=%.2fus/sub-application\n",
                SetName(set), rows, kSubApps, inputs.xml.size(), rounds, Median(seconds[0]) * 1e6,
                byPath ? " by path" : "", Median(seconds[1]) * 1e6, Median(seconds[2]) * 1e6, Median(seconds[3]) * 1e6,
                query.median, query.min, query.max, whole.median, whole.min, whole.max, own.median, own.min, own.max,
                Median(lookups) * 1e6 / static_cast<double>(kSubApps));
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 0;
    bool byPath = false;
    NameSet set = NameSet::Installation;
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--path") == 0) {
            byPath = true;
        } else if (std::strcmp(argv[i], "--set") == 0 && i + 1 < argc) {
            const std::optional<NameSet> named = NameSetNamed(argv[++i]);
            if (!named) {
                std::fprintf(stderr, "kxmorvver_bench: no set of names %s (installation, random, numbered)\n", argv[i]);
                return 2;
            }
            set = *named;
        } else {
            sizes.push_back(std::strtoul(argv[i], nullptr, 10));
        }
    }
    if (sizes.empty()) sizes = {100, 1000, 50000, 0};
    // As the host does: COM on the calling thread.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        std::fprintf(stderr, "kxmorvver_bench: COM cannot be initialised\n");
        return 1;
    }
    bool ok = true;
    {
        const Export exported;
        for (const std::size_t rows : sizes) ok = Measure(exported, set, rows, rounds, byPath) && ok;
    }
    CoUninitialize();
    return ok ? 0 : 1;
}
