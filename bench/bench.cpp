// What a query spends its time on, beside the least that parsing its file
// can cost, and the library's lookup beside the lookup written word for word.
#include "f_util.h"
#include "Inputs.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <chrono>
#include <clocale>
#include <string>
#include <map>

namespace {

const Inputs& InputsFor(std::size_t rows, std::size_t subApps)
{
    static std::map<std::pair<std::size_t, std::size_t>, Inputs> cache;
    auto found = cache.find({rows, subApps});
    if (found == cache.end()) found = cache.emplace(std::pair{rows, subApps}, MakeInputs(rows, subApps)).first;
    return found->second;
}

// The library's scan without the module library: the load, then a lookup
// for each sub-application.
int Query(const Inputs& inputs)
{
    int counted = 0;
    if (!LoadPortalVer(inputs.path)) return -1;
    for (const std::string& fileName : inputs.fileNames) {
        AnsiString ver;
        FindSubAppVer(fileName, ver);
        counted += CountsFor(ver);
    }
    return counted;
}

// The least a libxml2-based reader can do: parse from memory, walk the
// document element's children and read both attributes of each.
std::size_t ParseFloor(const Inputs& inputs)
{
    xmlDocPtr doc = xmlReadMemory(inputs.xml.data(), static_cast<int>(inputs.xml.size()), nullptr, nullptr,
                                  XML_PARSE_NONET);
    std::size_t bytes = 0;
    for (xmlNodePtr child = xmlDocGetRootElement(doc)->children; child != nullptr; child = child->next) {
        for (const char* name : {"name", "ver"}) {
            const xmlAttr* attribute = xmlHasProp(child, reinterpret_cast<const xmlChar*>(name));
            if (attribute != nullptr && attribute->children != nullptr) {
                bytes += static_cast<std::size_t>(xmlStrlen(attribute->children->content));
            }
        }
    }
    xmlFreeDoc(doc);
    return bytes;
}

// The lookup as described: upper-case the name, and each row's name anew for
// every comparison.
void LiteralLookup(const AnsiString& fileName, AnsiString& ver)
{
    ver = "unKnow";
    const AnsiString upper = UpperCase(fileName);
    for (std::size_t i = 0; i < PortalVerTable.Rows.size(); ++i) {
        if (UpperCase(AnsiString(RowName(i))) == upper) {
            ver = RowVer(i);
            return;
        }
    }
}

template <class Lookup>
int Lookups(const Inputs& inputs, Lookup lookup)
{
    int counted = 0;
    for (const std::string& fileName : inputs.fileNames) {
        AnsiString ver;
        lookup(fileName, ver);
        counted += CountsFor(ver);
    }
    return counted;
}

std::size_t Rows(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }
std::size_t SubApps(const benchmark::State& state) { return static_cast<std::size_t>(state.range(1)); }

void BM_Query(benchmark::State& state)
{
    const Inputs& inputs = InputsFor(Rows(state), SubApps(state));
    for (auto _ : state) benchmark::DoNotOptimize(Query(inputs));
    state.counters["per_row_ns"] = benchmark::Counter(static_cast<double>(Rows(state)),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

void BM_ParseFloor(benchmark::State& state)
{
    const Inputs& inputs = InputsFor(Rows(state), SubApps(state));
    for (auto _ : state) benchmark::DoNotOptimize(ParseFloor(inputs));
}

void BM_Lookup(benchmark::State& state)
{
    const Inputs& inputs = InputsFor(Rows(state), SubApps(state));
    LoadPortalVer(inputs.path);
    for (auto _ : state) benchmark::DoNotOptimize(Lookups(inputs, FindSubAppVer));
}

void BM_LiteralLookup(benchmark::State& state)
{
    const Inputs& inputs = InputsFor(Rows(state), SubApps(state));
    LoadPortalVer(inputs.path);
    for (auto _ : state) benchmark::DoNotOptimize(Lookups(inputs, LiteralLookup));
}

using Clock = std::chrono::steady_clock;

double Ratio(Clock::duration a, Clock::duration b) { return static_cast<double>(a.count()) / static_cast<double>(b.count()); }

// Runs a and b in turn, once each an iteration, so that both see the same
// machine; gives the ratio of their times.
template <class A, class B>
double Alternating(benchmark::State& state, A a, B b)
{
    Clock::duration first{}, second{};
    const auto timed = [](Clock::duration& total, auto& run) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(run());
        total += Clock::now() - start;
    };
    for (auto _ : state) {
        timed(first, a);
        timed(second, b);
    }
    return Ratio(first, second);
}

// The host's code page for one benchmark: its locale's, or UTF-8 in "C".
class HostLocale {
public:
    explicit HostLocale(std::int64_t gbk) : previous_(std::setlocale(LC_CTYPE, nullptr))
    {
        ok_ = std::setlocale(LC_CTYPE, gbk != 0 ? "zh_CN.GBK" : "C") != nullptr;
    }
    ~HostLocale() { std::setlocale(LC_CTYPE, previous_.c_str()); }
    HostLocale(const HostLocale&) = delete;
    HostLocale& operator=(const HostLocale&) = delete;
    bool ok() const { return ok_; }

private:
    std::string previous_;
    bool ok_ = false;
};

// The query beside the parse floor (the third argument 1: in a GBK locale).
void BM_Ratios(benchmark::State& state)
{
    const Inputs& inputs = InputsFor(Rows(state), SubApps(state));
    const HostLocale locale(state.range(2));
    if (!locale.ok()) return state.SkipWithError("no zh_CN.GBK locale here (see bench/README.md)");
    state.counters["query/floor"] =
        Alternating(state, [&] { return Query(inputs); }, [&] { return ParseFloor(inputs); });
}

// The literal lookup beside the library's, apart from the query so that the
// literal one's allocations do not weigh on it.
void BM_LookupRatios(benchmark::State& state)
{
    const Inputs& inputs = InputsFor(Rows(state), SubApps(state));
    LoadPortalVer(inputs.path);
    state.counters["literal/lookup"] = Alternating(
        state, [&] { return Lookups(inputs, LiteralLookup); }, [&] { return Lookups(inputs, FindSubAppVer); });
}

const std::vector<std::int64_t> kRows = {100, 1000, 10000, 50000};
const std::vector<std::int64_t> kSubApps = {10, 200, 1000};

BENCHMARK(BM_Query)->ArgsProduct({kRows, kSubApps})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseFloor)->ArgsProduct({kRows, {200}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Lookup)->ArgsProduct({kRows, kSubApps})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiteralLookup)->ArgsProduct({kRows, kSubApps})->Unit(benchmark::kMicrosecond);
// And the largest file of generated rows within the reader's 4 MiB.
BENCHMARK(BM_Ratios)
    ->ArgsProduct({{100, 1000, 10000, 50000, static_cast<std::int64_t>(RowsWithin(4 * 1024 * 1024))}, {200}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupRatios)->ArgsProduct({kRows, {200}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
