// Failures injected where the library meets the outside: each call of the
// module library in turn, and each allocation of a query.
#include "support/CaseName.h"
#include "unit/Installation.h"
#include "Allocations.h"

#include <libxml/xmlerror.h>

#include <cerrno>
#include <new>
#include <utility>
#include <vector>

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

Rows Table()
{
    Rows rows;
    for (std::size_t i = 0; i < PortalVerTable.Rows.size(); ++i) rows.emplace_back(RowName(i), RowVer(i));
    return rows;
}

std::string Xml(const Rows& rows)
{
    // xml:space makes the blank text between rows rows of their own; a
    // prefixed name is no name, unless the parser loses the prefix.
    std::string xml =
        "<?xml version=\"1.0\"?>\n<Portal xml:space=\"preserve\">\n  <!-- rows -->\n  <?pi data?>\n"
        "  <![CDATA[raw]]>\n  text\n  <m xmlns:x=\"urn:x\" x:name=\"a.dll\" ver=\"1\"/>\n";
    for (const auto& [name, ver] : rows) xml += "  <m name=\"" + name + "\" ver=\"" + ver + "\"/>\n";
    return xml + "</Portal>\n";
}

class FaultTest : public InstallationTest {
protected:
    void SetUp() override
    {
        InstallationTest::SetUp();
        Fake().recording = false;
        WriteSettingsThatSettleNothing();
        WritePortalVer(Xml({{"a.dll", "2"}, {"b.dll", "2"}}));
        AddSubApp("QUOTE", "C:\\Kx\\a.dll");
        AddSubApp("TRADE", "C:\\Kx\\b.dll");
        AddSubApp("NEWS", "C:\\Kx\\c.dll");
        // Whatever is allocated once and kept (the fake's counters, the
        // parser's own state) is allocated here.
        ASSERT_EQ(Query(), 2);
        ASSERT_EQ(Query(), 2);
    }
    void TearDown() override { FailAllocation(0); }
};

class ModuleLibFaultTest : public FaultTest, public ::testing::WithParamInterface<ModuleLibFailure> {};

TEST_P(ModuleLibFaultTest, PassesOutUnchangedAndLeaksNothing)
{
    const ModuleLibFailure& c = GetParam();
    Fake().failOperation = c.operation;
    const int failCall = CallCount(c.operation) + c.call;
    const long before = LiveBlocks();
    Fake().failCall = failCall;
    bool raised = false;
    int raisedCall = 0;
    try {
        Query();
    } catch (const HostFailure& failure) {
        raised = failure.operation == c.operation;
        raisedCall = failure.call;
    }
    const long after = LiveBlocks();
    Fake().failOperation.clear();

    EXPECT_TRUE(raised);
    EXPECT_EQ(raisedCall, Fake().failCall);
    EXPECT_EQ(after, before) << "blocks left behind by the failed query";
    EXPECT_EQ(Query(), 2);
}

INSTANTIATE_TEST_SUITE_P(Fault, ModuleLibFaultTest, ::testing::ValuesIn(kModuleLibFailures), CaseName());

// The rows a failed load may leave: the old table whole (it stopped before
// the resize), or the new count of rows where the rows before some row i are
// the new ones, row i has at most its new name, and the rest are as before
// (empty where they are new).
bool AllowedAfterFailure(const Rows& table, const Rows& before, const Rows& loaded)
{
    if (table == before) return true;
    if (table.size() != loaded.size()) return false;
    const auto previous = [&](std::size_t j) {
        return j < before.size() ? before[j] : std::pair<std::string, std::string>{};
    };
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        bool holds = true;
        for (std::size_t j = 0; j < i && holds; ++j) holds = table[j] == loaded[j];
        const bool rowI = table[i] == previous(i) || table[i] == std::pair{loaded[i].first, previous(i).second};
        for (std::size_t j = i + 1; j < table.size() && holds; ++j) holds = table[j] == previous(j);
        if (holds && rowI) return true;
    }
    return false;
}

class OutOfMemoryTest : public FaultTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(OutOfMemoryTest, ALoadThatRunsOutFailsAndLeavesWhatTheFailureTableSays)
{
    Rows oldRows;
    for (std::size_t i = 0; i < GetParam(); ++i) oldRows.emplace_back("old" + std::to_string(i) + ".dll", "1");
    const std::string oldFile = Xml(oldRows);
    const std::string newFile = Xml({{"new0.dll", "2"}, {"new1.dll", "01"}, {"NEW2.dll", "2"}});
    const std::string path = root() + "AppComs\\Main\\PortalVer.cfg";
    const auto load = [&](const std::string& file) {
        WritePortalVer(file);
        EXPECT_TRUE(LoadPortalVer(path));
        return Table();
    };
    const Rows loaded = load(newFile);

    long failing = 0;
    for (long n = 1;; ++n) {
        const Rows before = load(oldFile);
        const AnsiString textBefore = PortalVerTable.Text;
        WritePortalVer(newFile);
        xmlResetLastError();
        const long live = LiveBlocks();
        FailAllocation(n);
        // Only the reason is kept, so that its words count as no leak.
        xml::LoadError error = xml::LoadError::None;
        const bool result = [&] {
            xml::LoadStatus status;
            const bool loadedWhole = LoadPortalVer(path, &status);
            error = status.error;
            return loadedWhole;
        }();
        const long made = AllocationsSinceArmed();
        FailAllocation(0);
        // libxml2 keeps a copy of the calling thread's last error until the next one.
        xmlResetLastError();
        if (made < n) break;  // nothing failed any more

        ++failing;
        EXPECT_EQ(LiveBlocks(), live) << "allocation " << n;
        // Where the parser gets past a failed allocation, the load must be whole.
        if (result) {
            EXPECT_EQ(Table(), loaded) << "allocation " << n;
        } else {
            EXPECT_TRUE(AllowedAfterFailure(Table(), before, loaded)) << "allocation " << n << ": " << ::testing::PrintToString(Table());
            // Rows that stayed as they were stand on the text as it was.
            if (Table() == before) {
                EXPECT_EQ(PortalVerTable.Text, textBefore) << "allocation " << n;
            }
            // A load that failed says why: memory, never the file.
            EXPECT_EQ(error, xml::LoadError::OutOfMemory) << "allocation " << n;
        }
    }
    EXPECT_GT(failing, 10);
}

INSTANTIATE_TEST_SUITE_P(Fault, OutOfMemoryTest, ::testing::Values(std::size_t{1}, std::size_t{5}));

// A load that fails for another reason than memory, at each allocation in
// turn: it says so, in the words of what failed, and the table keeps its
// earlier rows and their text, the failed load's values taken out again.
TEST_F(FaultTest, ALoadThatFailsOtherwiseKeepsTheEarlierRows)
{
    const std::string path = root() + "AppComs\\Main\\PortalVer.cfg";
    const Rows oldRows = {{"old0.dll", "1"}, {"old1.dll", "2"}, {"old2.dll", "1"}};
    const Rows newRows = {{"new0.dll", "2"}, {"new1.dll", "01"}, {"NEW2.dll", "2"}, {"new3.dll", "1"}};
    long failing = 0;
    for (long n = 1;; ++n) {
        WritePortalVer(Xml(oldRows));
        ASSERT_TRUE(LoadPortalVer(path));
        const Rows before = Table();
        const AnsiString textBefore = PortalVerTable.Text;
        WritePortalVer(Xml(newRows));
        xmlResetLastError();
        const long live = LiveBlocks();
        FailAllocationWithOther(n);
        xml::LoadError error = xml::LoadError::None;
        bool named = false;
        const bool result = [&] {
            xml::LoadStatus status;
            const bool loadedWhole = LoadPortalVer(path, &status);
            error = status.error;
            named = status.message == kOtherFailure;
            return loadedWhole;
        }();
        const long made = AllocationsSinceArmed();
        FailAllocation(0);
        xmlResetLastError();
        if (made < n) {
            EXPECT_TRUE(result);
            break;  // nothing failed any more
        }

        ++failing;
        EXPECT_EQ(LiveBlocks(), live) << "allocation " << n;
        ASSERT_FALSE(result) << "allocation " << n;
        EXPECT_EQ(error, xml::LoadError::ReadFailed) << "allocation " << n;
        EXPECT_TRUE(named) << "allocation " << n;
        EXPECT_EQ(Table(), before) << "allocation " << n;
        EXPECT_EQ(PortalVerTable.Text, textBefore) << "allocation " << n;
        AnsiString ver;
        FindSubAppVer("OLD1.dll", ver);
        EXPECT_EQ(ver, "2") << "allocation " << n;
    }
    // The reader's allocations and the table's both failed.
    EXPECT_GT(failing, 5);
}

// A converter that cannot be opened for want of memory is out of memory,
// not bytes that are no text; one that the system lacks is the converter's
// failure. Either way the table keeps its earlier rows.
TEST_F(FaultTest, AConverterThatCannotBeOpenedFailsTheLoadForWhatItIs)
{
    const std::string path = root() + "AppComs\\Main\\PortalVer.cfg";
    const Rows oldRows = {{"old0.dll", "1"}, {"old1.dll", "2"}};
    // GBK goes through the converter at every load, U+4E2D in a value.
    const std::string gbk = "<?xml version=\"1.0\" encoding=\"GBK\"?><r><m name=\"\xD6\xD0.dll\" ver=\"2\"/></r>";
    for (const auto& [errorNumber, expected] :
         {std::pair{ENOMEM, xml::LoadError::OutOfMemory}, std::pair{EINVAL, xml::LoadError::ConverterFailed}}) {
        WritePortalVer(Xml(oldRows));
        ASSERT_TRUE(LoadPortalVer(path));
        const Rows before = Table();
        const AnsiString textBefore = PortalVerTable.Text;
        WritePortalVer(gbk);
        FailConverterOpen(errorNumber);
        xml::LoadStatus status;
        const bool loaded = LoadPortalVer(path, &status);
        FailConverterOpen(0);
        EXPECT_FALSE(loaded) << errorNumber;
        EXPECT_EQ(status.error, expected) << errorNumber << ": " << status.message;
        EXPECT_EQ(Table(), before) << errorNumber;
        EXPECT_EQ(PortalVerTable.Text, textBefore) << errorNumber;
        // And the file loads once the converter opens.
        EXPECT_TRUE(LoadPortalVer(path)) << errorNumber;
    }
}

// The reader gives null where memory runs out, whether it reads the file
// or is given its text, and raises nothing.
TEST_F(FaultTest, TheReaderGivesNullAndSaysMemoryRanOut)
{
    const std::string path = root() + "AppComs\\Main\\PortalVer.cfg";
    const std::string text = Xml({{"a.dll", "2"}, {"b.dll", "2"}});
    for (const bool fromFile : {true, false}) {
        long failing = 0;
        for (long n = 1;; ++n) {
            xml::LoadStatus status;
            xml::DocumentPtr document;
            xmlResetLastError();
            FailAllocation(n);
            EXPECT_NO_THROW(document = fromFile ? xml::LoadDocument(path, &status) : xml::ParseDocument(text, &status))
                << "allocation " << n;
            const long made = AllocationsSinceArmed();
            FailAllocation(0);
            xmlResetLastError();
            if (made < n) {
                EXPECT_NE(document, nullptr);
                break;
            }
            if (document == nullptr) {
                ++failing;
                EXPECT_EQ(status.error, xml::LoadError::OutOfMemory)
                    << "allocation " << n << ": " << status.message << " at line " << status.line;
            }
        }
        EXPECT_GT(failing, 10) << (fromFile ? "from the file" : "from its text");
    }
}

TEST_F(FaultTest, AQueryThatRunsOutAnswersOrPassesTheFailureOn)
{
    int answered1 = 0;
    int raised = 0;
    const std::string rootPath = root();
    for (long n = 1;; ++n) {
        xmlResetLastError();
        const long live = LiveBlocks();
        FailAllocation(n);
        std::int32_t answer = 0;
        bool outOfMemory = false;
        try {
            answer = getPortalInVersion(rootPath.c_str(), 0);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
        const long made = AllocationsSinceArmed();
        FailAllocation(0);
        xmlResetLastError();
        EXPECT_EQ(LiveBlocks(), live) << "allocation " << n;
        if (made < n) {
            EXPECT_EQ(answer, 2);
            break;
        }
        // Inside the load the failure is caught and the answer is 1, or 2
        // where the parser got past it whole; anywhere else it reaches the host.
        EXPECT_TRUE(outOfMemory || answer == 1 || answer == 2) << "allocation " << n << " gave " << answer;
        answered1 += !outOfMemory;
        raised += outOfMemory;
    }
    EXPECT_GT(answered1, 10);
    EXPECT_GT(raised, 0);
}


TEST_F(FaultTest, ALoadThatRunsOutWhileTheTableGrowsLeavesAKeyForEachRow)
{
    // From a table of one row, freshly made each time, so that its rows and
    // keys must grow for the larger file.
    Rows many;
    for (int i = 0; i < 40; ++i) many.emplace_back("grown" + std::to_string(i) + ".dll", "2");
    const std::string path = root() + "AppComs\\Main\\PortalVer.cfg";
    long failing = 0;
    for (long n = 1;; ++n) {
        PortalVerTable = TPortalVerTable{};
        WritePortalVer(Xml({{"old.dll", "1"}}));
        ASSERT_TRUE(LoadPortalVer(path));
        WritePortalVer(Xml(many));
        xmlResetLastError();
        FailAllocation(n);
        LoadPortalVer(path);
        const long made = AllocationsSinceArmed();
        FailAllocation(0);
        xmlResetLastError();
        if (made < n) break;  // nothing failed any more

        ++failing;
        ASSERT_EQ(PortalVerTable.NameKeys.size(), PortalVerTable.Rows.size()) << "allocation " << n;
        AnsiString ver;
        FindSubAppVer("grown39.dll", ver);
        EXPECT_TRUE(ver == "2" || ver == "unKnow") << "allocation " << n << ": " << ver;
    }
    EXPECT_GT(failing, 10);
}

}  // namespace
