// What a query spends its time on, beside the least that parsing its file
// can cost, and the library's lookup beside the lookup written word for word.
#include "f_util.h"
#include "Inputs.h"
#include "ParseOptions.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <chrono>
#include <clocale>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

const Inputs& InputsFor(NameSet set, std::size_t rows, std::size_t subApps)
{
    static std::map<std::tuple<NameSet, std::size_t, std::size_t>, Inputs> cache;
    if (rows == 0) rows = RowsWithin(4 * 1024 * 1024, set);
    const std::tuple key{set, rows, subApps};
    auto found = cache.find(key);
    if (found == cache.end()) found = cache.emplace(key, MakeInputs(rows, subApps, set)).first;
    return found->second;
}

// The library's scan without the module library: the load, then a lookup
// for each sub-application. Out of line, as are the floors, so that a
// profile counts its calls (bench/figures.sh).
[[gnu::noinline]] int Query(const Inputs& inputs)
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
[[gnu::noinline]] std::size_t ParseFloor(const Inputs& inputs)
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

void NoStartElement(void*, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
                    const xmlChar**)
{
}
void NoEndElement(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}
void NoText(void*, const xmlChar*, int) {}
void NoComment(void*, const xmlChar*) {}
void NoInstruction(void*, const xmlChar*, const xmlChar*) {}

// The least that the reader's parser can cost: the same text, from memory,
// through SAX2 with the options that the reader parses with, and either no
// callbacks at all or, where calls, empty ones in the places of the
// reader's. Gives whether the text was well formed.
[[gnu::noinline]] int Sax2Floor(const Inputs& inputs, bool calls)
{
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(inputs.xml.data(), static_cast<int>(inputs.xml.size()));
    if (ctxt == nullptr) return -1;
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    if (calls) {
        sax.startElementNs = NoStartElement;
        sax.endElementNs = NoEndElement;
        sax.characters = NoText;
        sax.ignorableWhitespace = NoText;
        sax.cdataBlock = NoText;
        sax.comment = NoComment;
        sax.processingInstruction = NoInstruction;
    }
    *ctxt->sax = sax;
    xmlCtxtUseOptions(ctxt, xml::kParseOptions);
    xmlParseDocument(ctxt);
    const int wellFormed = ctxt->wellFormed;
    xmlFreeParserCtxt(ctxt);
    return wellFormed;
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
const Inputs& InputsFor(NameSet set, const benchmark::State& state) { return InputsFor(set, Rows(state), SubApps(state)); }

void BM_Query(benchmark::State& state, NameSet set)
{
    const Inputs& inputs = InputsFor(set, state);
    for (auto _ : state) benchmark::DoNotOptimize(Query(inputs));
    state.counters["per_row_ns"] = benchmark::Counter(static_cast<double>(Rows(state)),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

void BM_ParseFloor(benchmark::State& state, NameSet set)
{
    const Inputs& inputs = InputsFor(set, state);
    for (auto _ : state) benchmark::DoNotOptimize(ParseFloor(inputs));
}

// Measured in a process of its own beside BM_Query's, so that neither finds
// the other's freed blocks with the allocator.
void BM_Sax2Floor(benchmark::State& state, NameSet set)
{
    const Inputs& inputs = InputsFor(set, state);
    for (auto _ : state) {
        if (Sax2Floor(inputs, false) != 1) return state.SkipWithError("the generated text is not well formed");
    }
}

// The same with empty callbacks: what libxml2 costs to hand a reader every
// event that the reader takes.
void BM_Sax2EmptyCalls(benchmark::State& state, NameSet set)
{
    const Inputs& inputs = InputsFor(set, state);
    for (auto _ : state) {
        if (Sax2Floor(inputs, true) != 1) return state.SkipWithError("the generated text is not well formed");
    }
}

void BM_Lookup(benchmark::State& state, NameSet set)
{
    const Inputs& inputs = InputsFor(set, state);
    LoadPortalVer(inputs.path);
    for (auto _ : state) benchmark::DoNotOptimize(Lookups(inputs, FindSubAppVer));
    state.counters["per_lookup_ns"] = benchmark::Counter(static_cast<double>(SubApps(state)),
                                                         benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
}

// What a lookup cannot go below: one pass over the table's keys for a key
// that none of them has; out of line, so that a profile counts its calls.
[[gnu::noinline]] const std::uint16_t* KeyScan(const std::vector<std::uint16_t>& keys, std::uint16_t key)
{
    return FindUInt16(keys.data(), keys.data() + keys.size(), key);
}

void BM_KeyScan(benchmark::State& state, NameSet set)
{
    const Inputs& inputs = InputsFor(set, state);
    LoadPortalVer(inputs.path);
    const std::vector<std::uint16_t>& keys = PortalVerTable.NameKeys;
    std::vector<bool> taken(0x10000);
    for (const std::uint16_t key : keys) taken[key] = true;
    std::uint16_t absent = 0;
    while (taken[absent]) ++absent;
    for (auto _ : state) benchmark::DoNotOptimize(KeyScan(keys, absent));
}

void BM_LiteralLookup(benchmark::State& state, NameSet set)
{
    const Inputs& inputs = InputsFor(set, state);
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
void BM_Ratios(benchmark::State& state, NameSet set)
{
    const Inputs& inputs = InputsFor(set, state);
    const HostLocale locale(state.range(2));
    if (!locale.ok()) return state.SkipWithError("no zh_CN.GBK locale here (see bench/README.md)");
    state.counters["query/floor"] =
        Alternating(state, [&] { return Query(inputs); }, [&] { return ParseFloor(inputs); });
}

// The literal lookup beside the library's, apart from the query so that the
// literal one's allocations do not weigh on it.
void BM_LookupRatios(benchmark::State& state, NameSet set)
{
    const Inputs& inputs = InputsFor(set, state);
    LoadPortalVer(inputs.path);
    state.counters["literal/lookup"] = Alternating(
        state, [&] { return Lookups(inputs, LiteralLookup); }, [&] { return Lookups(inputs, FindSubAppVer); });
}

const std::vector<std::int64_t> kRows = {100, 1000, 10000, 50000};
const std::vector<std::int64_t> kSubApps = {10, 200, 1000};

template <class Run>
benchmark::internal::Benchmark* Register(const char* name, Run run, NameSet set)
{
    std::string full = name;
    full.append("/").append(SetName(set));
    return benchmark::RegisterBenchmark(full.c_str(), run, set)->Unit(benchmark::kMicrosecond);
}

}  // namespace

// Each benchmark once for each set of names: BM_Query/installation/N/M.
int main(int argc, char** argv)
{
    for (const NameSet set : kNameSets) {
        Register("BM_Query", BM_Query, set)->ArgsProduct({kRows, kSubApps});
        Register("BM_ParseFloor", BM_ParseFloor, set)->ArgsProduct({kRows, {200}});
        Register("BM_Sax2Floor", BM_Sax2Floor, set)->ArgsProduct({kRows, {200}});
        Register("BM_Sax2EmptyCalls", BM_Sax2EmptyCalls, set)->ArgsProduct({kRows, {200}});
        // M = 5,000 beside 10: what one more sub-application costs.
        Register("BM_Lookup", BM_Lookup, set)->ArgsProduct({kRows, kSubApps})->Args({50000, 5000});
        Register("BM_KeyScan", BM_KeyScan, set)->ArgsProduct({kRows, {200}});
        Register("BM_LiteralLookup", BM_LiteralLookup, set)->ArgsProduct({kRows, kSubApps});
        // N = 0: the largest file of generated rows within the reader's 4 MiB.
        Register("BM_Ratios", BM_Ratios, set)->ArgsProduct({{100, 1000, 10000, 50000, 0}, {200}, {0, 1}});
        Register("BM_LookupRatios", BM_LookupRatios, set)->ArgsProduct({kRows, {200}});
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
