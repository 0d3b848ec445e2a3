#include "f_util.h"

#include "ModuleLib.h"

#include <exception>
#include <new>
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

std::int32_t CountsFor(const AnsiString& Ver) { return Ver == "1" ? 1 : Ver == "2" ? 2 : 0; }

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
        TSubAppLookup lookup;
        const TSubAppInfo* info = GetpSubAppInfo(subApps[i]);
        // A code without a record counts for neither version.
        if (info != nullptr) {
            lookup.HasRecord = true;
            lookup.ModulePath = FromShortString(info->ModulePath);
            lookup.FileName = ExtractFileName(lookup.ModulePath);
            FindSubAppVer(lookup.FileName, lookup.Ver);
            lookup.CountsFor = CountsFor(lookup.Ver);
            ver1Seen = ver1Seen || lookup.CountsFor == 1;
            ver2Seen = ver2Seen || lookup.CountsFor == 2;
        }
        if (Reading != nullptr) {
            lookup.Code = subApps[i];
            Reading->SubApps.push_back(std::move(lookup));
        }
    }
    return ver2Seen && !ver1Seen ? 2 : 1;
}

bool LoadPortalVer(const AnsiString& FileName, xml::LoadStatus* Status)
{
    try {
        const xml::DocumentPtr document = xml::LoadDocument(FileName, Status, xml::Positions::Skip);
        if (!document) return false;
        const xml::Node* root = xml::DocumentElement(*document);
        if (root == nullptr) return ReadFailed(Status, "the document has no document element");
        const std::vector<const xml::Node*> rows = xml::ChildNodes(*document, *root);
        // Room first, so that the rows and their keys stay as many.
        PortalVerTable.Rows.reserve(rows.size());
        PortalVerTable.NameKeys.reserve(rows.size());
        PortalVerTable.Rows.resize(rows.size());
        PortalVerTable.NameKeys.resize(rows.size());
        // The new texts follow the old ones, which the rows not yet read
        // still stand on. A missing attribute reads as empty text, so that
        // a comment or other non-element row does no harm; the reader gives
        // the values in the host's code page.
        AnsiString& text = PortalVerTable.Text;
        const std::size_t start = text.size();
        text.reserve(start + xml::AttributeBytes(*document));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            TInfo row{};
            row.NameAt = Offset(text.size());
            xml::AppendAttribute(*document, *rows[i], "name", text);
            row.NameLength = Offset(text.size()) - row.NameAt;
            row.VerAt = Offset(text.size());
            xml::AppendAttribute(*document, *rows[i], "ver", text);
            // Nearly every row says "1" or "2", which stays as it is.
            const std::string_view ver = std::string_view(text).substr(row.VerAt);
            if (ver != "1" && ver != "2" && NormaliseVer(AnsiString(ver)) != ver) {
                text.resize(row.VerAt);
                text.push_back('1');
            }
            row.VerLength = Offset(text.size()) - row.VerAt;
            // A row changes only once its texts are all there.
            PortalVerTable.Rows[i] = row;
            PortalVerTable.NameKeys[i] = NameKey(RowName(i));
        }
        // Every row is the new file's now: the old texts go.
        PortalVerTable.Text.erase(0, start);
        for (TInfo& row : PortalVerTable.Rows) {
            row.NameAt -= static_cast<std::uint32_t>(start);
            row.VerAt -= static_cast<std::uint32_t>(start);
        }
        return true;
    } catch (const std::bad_alloc&) {
        return OutOfMemory(Status);
    } catch (const std::exception& e) {
        return ReadFailed(Status, e.what());
    } catch (...) {
        return ReadFailed(Status, "an unknown failure");
    }
}

AnsiString NormaliseVer(const AnsiString& Ver)
{
    const std::int32_t value = StrToIntDef(Ver, 1);
    return value == 1 || value == 2 ? Ver : AnsiString("1");
}

unsigned char NameKey(std::string_view Name)
{
    // A letter's upper-case code differs from the others' in its low five
    // bits; the length's low three bits go above them.
    const auto first = static_cast<unsigned char>(Name.empty() ? '\0' : UpperCaseAscii(Name.front()));
    return static_cast<unsigned char>((Name.size() << 5) ^ first);
}

void FindSubAppVer(const AnsiString& FileName, AnsiString& Ver)
{
    Ver = "unKnow";
    const std::vector<unsigned char>& keys = PortalVerTable.NameKeys;
    if (keys.empty()) return;
    const unsigned char key = NameKey(FileName);
    const unsigned char* const end = keys.data() + keys.size();
    for (const unsigned char* at = keys.data(); at != end; ++at) {
        at = FindByte(at, end, key);
        if (at == end) return;
        const auto i = static_cast<std::size_t>(at - keys.data());
        if (SameTextAscii(RowName(i), FileName)) {
            Ver = RowVer(i);
            return;
        }
    }
}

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
