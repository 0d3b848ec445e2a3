#include "f_util.h"

#include "ModuleLib.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <iterator>
#include <new>
#include <optional>
#include <utility>

TPortalVerTable PortalVerTable;

namespace {

const char* const kMainFolder = "AppComs\\Main\\";

// Records why the rows could not be read, where the caller asks; gives the
// failed load's false. Nothing escapes, running out of memory included.
bool ReadFailed(xml::LoadStatus* status, const char* why) noexcept
{
    if (status == nullptr) return false;
    status->error = xml::LoadError::ReadFailed;
    try {
        status->message = why;
    } catch (...) {
        status->message.clear();
    }
    return false;
}

// Records that memory ran out while the rows were read: no fault of the
// file's. Gives the failed load's false.
bool OutOfMemory(xml::LoadStatus* status) noexcept
{
    if (status != nullptr) {
        status->error = xml::LoadError::OutOfMemory;
        status->message.clear();
    }
    return false;
}

// Whether a ver value is an integer that NormaliseVer keeps, 1 or 2,
// read without a copy.
bool CountsAsItself(std::string_view ver)
{
    const std::int32_t value = StrToIntDef(ver, 1);
    return value == 1 || value == 2;
}

// Where the table's text has reached. It never reaches 4 GiB: it holds the
// texts of two files of at most 4 MiB.
std::uint32_t Offset(std::size_t at) { return static_cast<std::uint32_t>(at); }

TStaticSetting ReadStaticSetting(const char* Key)
{
    TStaticSetting setting;
    setting.Asked = true;
    setting.FileName = GetAppPath() + kMainFolder + "KXStatic.cfg";
    setting.FileFound = FileExists(setting.FileName);
    if (!setting.FileFound) return setting;
    setting.Read = ReadIniValueInt(setting.FileName, "StaticInfo", Key, 0, &setting.Value);
    if (!setting.Read) setting.Value = 0;
    return setting;
}

// What FindSubAppVer gives for FileName, as it stands in the table (valid
// until the next load), or "unKnow". The first row of the name in the
// document is the first in its group.
std::string_view SubAppVer(std::string_view FileName)
{
    const TPortalVerTable& table = PortalVerTable;
    if (table.KeyGroups.empty()) return "unKnow";
    const std::uint16_t key = NameKey(FileName);
    const std::size_t group = std::size_t{key} >> table.KeyGroupShift;
    const std::uint16_t* const keys = table.GroupKeys.data();
    const std::uint16_t* const end = keys + table.KeyGroups[group + 1];
    for (const std::uint16_t* at = FindUInt16(keys + table.KeyGroups[group], end, key); at != end;
         at = FindUInt16(at + 1, end, key)) {
        const std::size_t i = table.KeyOrder[static_cast<std::size_t>(at - keys)];
        // One row in 65,536 has the key of a name that it is not.
        if (SameTextAscii(RowName(i), FileName)) return RowVer(i);
    }
    return "unKnow";
}

// How many bits of a key choose its group among count rows: some eight rows
// a group, at most one key a group.
unsigned KeyGroupBits(std::size_t count)
{
    unsigned bits = 0;
    while (bits < 16 && (std::size_t{8} << bits) < count) ++bits;
    return bits;
}

void TakeRowGrowing(std::vector<TInfo>& rows, const xml::RowRead& row);

// Takes a row as the reader hands it over, into the rows of context. A name
// that the row lacks stands as empty text.
void TakeRow(void* context, const xml::RowRead& row)
{
    std::vector<TInfo>& rows = *static_cast<std::vector<TInfo>*>(context);
    if (rows.size() == rows.capacity()) [[unlikely]] return TakeRowGrowing(rows, row);
    const xml::TextSpan name = row.found[0];
    const xml::TextSpan ver = row.found[1];
    rows.push_back({Offset(name.at), Offset(name.length), Offset(ver.at), Offset(ver.length)});
}

// Where the rows outgrow the room that the scan's count made for them.
// Out of line: the growth would crowd the registers of the row that goes
// in.
[[gnu::noinline]] void TakeRowGrowing(std::vector<TInfo>& rows, const xml::RowRead& row)
{
    rows.reserve(std::max<std::size_t>(16, 2 * rows.size()));
    TakeRow(&rows, row);
}

// Room for the rows of a document whose scan counted rows: those, and the
// text rows that it does not count. Each of those is followed by a row
// that it counts or by the document's end, so there are at most as many
// and one more. Room made at once is never copied as the rows come, and
// what no row fills is never touched.
void MakeRowRoom(void* context, std::size_t rows, std::size_t)
{
    static_cast<std::vector<TInfo>*>(context)->reserve(2 * rows + 1);
}

// Each of the table's rows' Ver normalised where it stands, and the rows'
// keys, and the rows grouped by them, made; the room for them all is there
// already, so nothing here can fail. Gives how many bytes of the text the
// rows stand on.
std::size_t SettleRows(TPortalVerTable& table, unsigned groupBits) noexcept
{
    const std::size_t count = table.Rows.size();
    const std::size_t groups = std::size_t{1} << groupBits;
    const unsigned shift = 16 - groupBits;
    char* const text = table.Text.data();
    const name_key::HashKeys& keys = name_key::Keys();
    std::size_t kept = 0;
    // Each group's rows counted two places on, so that the sums below leave
    // group g's start one place on, where the rows placed move it to its end.
    table.KeyGroups.assign(groups + 2, 0);
    table.NameKeys.assign(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        TInfo& row = table.Rows[i];
        // Nearly every row says "1" or "2", which stays as it is; any other
        // integer becomes "1", written over its first byte.
        const std::string_view written(text + row.VerAt, row.VerLength);
        if (written != "1" && written != "2" && !CountsAsItself(written)) {
            text[row.VerAt] = '1';
            row.VerLength = 1;
        }
        kept += row.NameLength + row.VerLength;
        const std::uint16_t key = NameKeyWith(keys, std::string_view(text + row.NameAt, row.NameLength));
        table.NameKeys[i] = key;
        ++table.KeyGroups[(std::size_t{key} >> shift) + 2];
    }
    for (std::size_t g = 2; g < groups + 2; ++g) table.KeyGroups[g] += table.KeyGroups[g - 1];
    table.KeyOrder.assign(count, 0);
    table.GroupKeys.assign(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t key = table.NameKeys[i];
        const std::uint32_t at = table.KeyGroups[(std::size_t{key} >> shift) + 1]++;
        table.KeyOrder[at] = static_cast<std::uint32_t>(i);
        table.GroupKeys[at] = key;
    }
    table.KeyGroupShift = shift;
    return kept;
}

// Keeps of the table's text only what its rows stand on, back to back in
// their order. Each row's texts stand after the last row's, so each moves
// back, or stays: nothing here can fail.
void KeepRowTexts(TPortalVerTable& table) noexcept
{
    char* const text = table.Text.data();
    std::uint32_t kept = 0;
    const auto keep = [&](std::uint32_t& at, std::uint32_t length) {
        if (length != 0) std::memmove(text + kept, text + at, length);
        at = kept;
        kept += length;
    };
    for (TInfo& row : table.Rows) {
        if (row.NameAt <= row.VerAt) {
            keep(row.NameAt, row.NameLength);
            keep(row.VerAt, row.VerLength);
        } else {
            keep(row.VerAt, row.VerLength);
            keep(row.NameAt, row.NameLength);
        }
    }
    table.Text.resize(kept);
}

}  // namespace

std::int32_t GetUserType() { return ReadStaticSetting("UserType").Value; }

std::int32_t GetInnerVerType() { return ReadStaticSetting("InnerVerType").Value; }

std::int32_t DecideInnerVer(const char* RootPath, TInnerVerReading* Reading)
{
    TInnerVerReading unrecorded;
    TInnerVerReading& r = Reading != nullptr ? *Reading : unrecorded;
    r.UserType = ReadStaticSetting("UserType");
    if (r.UserType.Value == 1) return r.Answer = 3;
    r.InnerVerType = ReadStaticSetting("InnerVerType");
    if (r.InnerVerType.Value >= 1 && r.InnerVerType.Value <= 2) return r.Answer = r.InnerVerType.Value;
    // Without a root there is no portal version file to read.
    if (RootPath == nullptr) return r.Answer = 1;
    return r.Answer = DetectInnerVerBySubApps(StrPas(RootPath), Reading);
}

extern "C" std::int32_t KXMORVVER_CALL getPortalInVersion(const char* RootPath, std::int32_t /*Reserved*/)
{
    return DecideInnerVer(RootPath, nullptr);
}

std::int32_t CountsFor(std::string_view Ver) { return Ver == "1" ? 1 : Ver == "2" ? 2 : 0; }

std::int32_t DetectInnerVerBySubApps(const AnsiString& RootPath, TInnerVerReading* Reading)
{
    const AnsiString fileName = RootPath + kMainFolder + "PortalVer.cfg";
    const bool loaded = LoadPortalVer(fileName, Reading != nullptr ? &Reading->LoadStatus : nullptr);
    if (Reading != nullptr) {
        Reading->Scanned = true;
        Reading->PortalVerFile = fileName;
        Reading->Loaded = loaded;
        Reading->Rows = loaded ? PortalVerTable.Rows.size() : 0;
    }
    if (!loaded) return 1;

    bool ver1Seen = false;
    bool ver2Seen = false;
    TStringList subApps;
    GetALLSubAppCodeList(&subApps);
    const int count = subApps.Count();
    for (int i = 0; i < count; ++i) {
        const TSubAppInfo* info = GetpSubAppInfo(subApps[i]);
        std::string_view modulePath, moduleName, ver;
        std::int32_t countsFor = 0;
        // A code without a record counts for neither version.
        if (info != nullptr) {
            modulePath = std::string_view(info->ModulePath.Chars, info->ModulePath.Length);
            moduleName = ExtractFileName(modulePath);
            ver = SubAppVer(moduleName);
            countsFor = CountsFor(ver);
            ver1Seen = ver1Seen || countsFor == 1;
            ver2Seen = ver2Seen || countsFor == 2;
        }
        // The texts are copied only for the record, before the record they
        // stand in goes back to the module library at its next call.
        if (Reading != nullptr) {
            Reading->SubApps.push_back({subApps[i], info != nullptr, AnsiString(modulePath), AnsiString(moduleName),
                                        AnsiString(ver), countsFor});
        }
    }
    return ver2Seen && !ver1Seen ? 2 : 1;
}

bool LoadPortalVer(const AnsiString& FileName, xml::LoadStatus* Status)
{
    // The new texts follow the old ones, which the rows not yet replaced
    // still stand on; the reader puts its values there as it parses, and
    // takes them out again where the file fails to load. Where the load
    // fails after it, before any row has changed, they go here.
    AnsiString& text = PortalVerTable.Text;
    const std::size_t start = text.size();
    const auto failed = [&](bool result) noexcept {
        text.resize(std::min(text.size(), start));
        return result;
    };
    try {
        // The new rows, as the reader hands them over; the table's own stay
        // as they are until the whole file is read.
        std::vector<TInfo> rows;
        // A missing attribute reads as empty text, so that a comment or
        // other non-element row does no harm; the reader gives the values in
        // the host's code page.
        static constexpr std::string_view kRead[] = {"name", "ver"};
        const xml::RowReading reading{.names = kRead, .context = &rows, .row = TakeRow, .room = MakeRowRoom};
        if (!xml::ReadRows(FileName, text, reading, Status, xml::Positions::Skip)) return false;
        // Room for the keys first, so that the rows and their keys stay as
        // many; growing into it cannot fail, and nothing from here on may.
        const std::size_t count = rows.size();
        const unsigned groupBits = KeyGroupBits(count);
        PortalVerTable.NameKeys.reserve(count);
        PortalVerTable.KeyOrder.reserve(count);
        PortalVerTable.GroupKeys.reserve(count);
        PortalVerTable.KeyGroups.reserve((std::size_t{1} << groupBits) + 2);
        // Every row is the new file's now: the old texts go, and so do the
        // values that no row reads.
        PortalVerTable.Rows.swap(rows);
        const std::size_t kept = SettleRows(PortalVerTable, groupBits);
        if (kept != text.size()) KeepRowTexts(PortalVerTable);
        return true;
    } catch (const std::bad_alloc&) {
        return failed(OutOfMemory(Status));
    } catch (const std::exception& e) {
        return failed(ReadFailed(Status, e.what()));
    } catch (...) {
        return failed(ReadFailed(Status, "an unknown failure"));
    }
}

AnsiString NormaliseVer(const AnsiString& Ver)
{
    const std::int32_t value = StrToIntDef(Ver, 1);
    return value == 1 || value == 2 ? Ver : AnsiString("1");
}

void FindSubAppVer(const AnsiString& FileName, AnsiString& Ver) { Ver.assign(SubAppVer(FileName)); }

std::string_view RowName(std::size_t i)
{
    const TInfo& row = PortalVerTable.Rows[i];
    return std::string_view(PortalVerTable.Text).substr(row.NameAt, row.NameLength);
}

std::string_view RowVer(std::size_t i)
{
    const TInfo& row = PortalVerTable.Rows[i];
    return std::string_view(PortalVerTable.Text).substr(row.VerAt, row.VerLength);
}
