// The ways of the routines that read many bytes at a time: which one a
// processor takes, and that each way that this machine runs finds the marks
// of a block as a byte at a time does (FindUInt16's ways are checked in
// runtime_test.cpp).
#include "runtime/Kernels.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <string_view>

// A way is shown by its name in the tests' messages.
void PrintTo(const KernelWay& way, std::ostream* out) { *out << way.name; }

namespace {

using namespace std::string_view_literals;

bool IsMark(char c) { return c == '<' || c == '>' || c == '"' || c == '\''; }

MarkBits MarksOneByOne(const char* at, std::ptrdiff_t size)
{
    MarkBits marks = 0;
    for (std::ptrdiff_t i = 0; i < size; ++i) marks |= MarkBits{IsMark(at[i])} << i;
    return marks;
}

// The marks and the bytes beside them that a comparison of ranges, signed
// or not, could take for one: their neighbours, the same bytes with the
// high bit set, and the ends of the range of bytes.
constexpr std::string_view kBytes = "<>\"'=;?!#&(\xBC\xBD\xBE\xA2\xA7\x3A\x1C\x7C\x7F\x80\xFF\x00 a"sv;
const std::string_view kNotMarks = kBytes.substr(4);

// Memory of exactly size bytes, so that a read past its end is a fault that
// the sanitised build reports.
std::unique_ptr<char[]> Exactly(std::ptrdiff_t size) { return std::make_unique<char[]>(static_cast<std::size_t>(size)); }

class FindMarksTest : public ::testing::TestWithParam<KernelWay> {
protected:
    void SetUp() override
    {
        if (!GetParam().runs) GTEST_SKIP() << "the processor lacks " << GetParam().name;
    }
};

TEST_P(FindMarksTest, FindsEachMarkAsAByteAtATimeDoes)
{
    // Each byte of kBytes at each place of a block among bytes that are no
    // marks, alone or with a mark further on; each block at every offset
    // within 32 bytes, and the last bytes of its memory.
    for (std::ptrdiff_t start = 0; start <= 32; ++start) {
        const auto memory = Exactly(start + kMarkBlock);
        char* const block = memory.get() + start;
        for (std::ptrdiff_t i = 0; i < kMarkBlock; ++i) block[i] = kNotMarks[static_cast<std::size_t>(i) % kNotMarks.size()];
        for (std::ptrdiff_t place = 0; place < kMarkBlock; ++place) {
            for (const char c : kBytes) {
                for (const std::ptrdiff_t later : {std::ptrdiff_t{0}, std::ptrdiff_t{1}, std::ptrdiff_t{17}}) {
                    const char kept = block[place];
                    const std::ptrdiff_t second = place + later;
                    const char keptSecond = second < kMarkBlock ? block[second] : '\0';
                    block[place] = c;
                    if (later > 0 && second < kMarkBlock) block[second] = '\'';
                    ASSERT_EQ(GetParam().findMarks(block), MarksOneByOne(block, kMarkBlock))
                        << "start " << start << ", byte " << static_cast<int>(static_cast<unsigned char>(c))
                        << " at " << place << ", then " << later;
                    if (later > 0 && second < kMarkBlock) block[second] = keptSecond;
                    block[place] = kept;
                }
            }
        }
    }
}

TEST_P(FindMarksTest, FindsTheMarksOfBlocksOfMixedBytes)
{
    // Marks at many places at once, as a document has them, in every mix.
    std::minstd_rand random(7);
    std::uniform_int_distribution<std::size_t> pick(0, kBytes.size() - 1);
    for (std::ptrdiff_t start = 0; start <= 32; ++start) {
        const auto memory = Exactly(start + kMarkBlock);
        char* const block = memory.get() + start;
        for (int round = 0; round < 300; ++round) {
            for (std::ptrdiff_t i = 0; i < kMarkBlock; ++i) block[i] = kBytes[pick(random)];
            ASSERT_EQ(GetParam().findMarks(block), MarksOneByOne(block, kMarkBlock))
                << "start " << start << ": " << std::string(block, static_cast<std::size_t>(kMarkBlock));
        }
    }
}

// The first byte from 0x80, of every kind of such byte, at every place of
// texts of every length around the blocks that the ways test at once, and
// none, from every offset within 32 bytes, in memory that ends where the
// text does.
TEST_P(FindMarksTest, FindsTheFirstByteFrom0x80)
{
    const auto firstByByte = [](const char* at, const char* end) {
        while (at != end && static_cast<unsigned char>(*at) < 0x80) ++at;
        return at;
    };
    for (std::ptrdiff_t start = 0; start <= 32; start += 3) {
        for (std::ptrdiff_t size = 0; size <= 200; ++size) {
            const auto memory = Exactly(start + size);
            char* const text = memory.get() + start;
            for (std::ptrdiff_t i = 0; i < size; ++i) text[i] = static_cast<char>(0x20 + i % 0x5F);
            ASSERT_EQ(GetParam().findNonAscii(text, text + size), text + size) << "size " << size;
            for (std::ptrdiff_t place = 0; place < size; ++place) {
                for (const int high : {0x80, 0xC3, 0xFF}) {
                    const char kept = text[place];
                    text[place] = static_cast<char>(high);
                    if (place + 7 < size) text[place + 7] = static_cast<char>(0x80);
                    ASSERT_EQ(GetParam().findNonAscii(text, text + size), firstByByte(text, text + size))
                        << "start " << start << ", size " << size << ", byte " << high << " at " << place;
                    if (place + 7 < size) text[place + 7] = static_cast<char>(0x20 + (place + 7) % 0x5F);
                    text[place] = kept;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, FindMarksTest, ::testing::ValuesIn(KernelWays().begin(), KernelWays().end()),
                         [](const ::testing::TestParamInfo<KernelWay>& way) { return std::string(way.param.name); });

TEST(Kernels, MarksByBytesReadsOnlyTheBytesGiven)
{
    // The end of a text, inside a block: a mark just past the end is
    // memory that is not there.
    for (std::ptrdiff_t size = 0; size <= kMarkBlock; ++size) {
        const auto memory = Exactly(size);
        char* const text = memory.get();
        for (std::ptrdiff_t i = 0; i < size; ++i) text[i] = i % 3 == 0 ? '<' : kNotMarks[static_cast<std::size_t>(i) % kNotMarks.size()];
        EXPECT_EQ(MarksByBytes(text, size), MarksOneByOne(text, size)) << "size " << size;
        if (size > 0) {
            text[size - 1] = '>';
            EXPECT_EQ(MarksByBytes(text, size) >> (size - 1), MarkBits{1}) << "size " << size;
        }
    }
}

struct ChoiceCase {
    const char* name;
    ProcessorFeatures features;
    const char* taken;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

class KernelChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(KernelChoiceTest, TakesTheFastestWayThatTheProcessorRuns)
{
    const auto ways = KernelWaysFor(GetParam().features);
    EXPECT_STREQ(FirstThatRuns(ways).name, GetParam().taken);
    EXPECT_TRUE(ways.back().runs) << "the last way runs on any processor";
    for (const KernelWay& way : ways) {
        EXPECT_NE(way.findUInt16, nullptr) << way.name;
        EXPECT_NE(way.findMarks, nullptr) << way.name;
        EXPECT_NE(way.findNonAscii, nullptr) << way.name;
    }
}

const ChoiceCase kChoices[] = {
#if defined(KX_X86_KERNELS)
    {"Sse2", {true, false}, "sse2"},
    {"Avx2", {true, true}, "avx2"},
    // The AVX2 ways give short spans to the SSE2 ones.
    {"Avx2WithoutSse2", {false, true}, "portable"},
#endif
    {"Neither", {false, false}, "portable"},
};

INSTANTIATE_TEST_SUITE_P(Kernels, KernelChoiceTest, ::testing::ValuesIn(kChoices), CaseName());

TEST(Kernels, TheProcessTakesTheFirstOfItsWaysThatRuns)
{
    const auto here = KernelWaysFor(ProcessorFeaturesHere());
    ASSERT_EQ(KernelWays().size(), here.size());
    for (std::size_t i = 0; i < here.size(); ++i) {
        EXPECT_STREQ(KernelWays()[i].name, here[i].name);
        EXPECT_EQ(KernelWays()[i].runs, here[i].runs) << here[i].name;
    }
    EXPECT_EQ(&Kernels(), &FirstThatRuns(KernelWays()));
    EXPECT_STREQ(Kernels().name, FirstThatRuns(here).name);
}

#if defined(_WIN32) && defined(KX_X86_KERNELS)
// What Windows answers against the processor's own answer, which libgcc
// reads, the system's saving of the AVX registers included. A system that
// has them but does not say so (one older than Windows 10) keeps SSE2.
TEST(Kernels, WindowsReportsTheFeaturesThatTheProcessorHas)
{
    __builtin_cpu_init();
    const ProcessorFeatures reported = ProcessorFeaturesHere();
    EXPECT_EQ(reported.sse2, __builtin_cpu_supports("sse2") != 0);
    const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    EXPECT_TRUE(avx2 || !reported.avx2) << "AVX2 reported where the processor or the system lacks it";
    if (avx2 && !reported.avx2) GTEST_SKIP() << "the system does not report AVX2: the AVX2 ways go unchecked";
}
#endif

}  // namespace
