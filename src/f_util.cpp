#include "f_util.h"

#include "ModuleLib.h"
#include "xml/XmlReader.h"

#include <algorithm>
#include <optional>

TPortalVerTable PortalVerTable;

namespace {

const char* const kMainFolder = "AppComs\\Main\\";

// A missing attribute reads as empty text, so that a comment or other
// non-element row does no harm. The reader gives it in the host's code page.
AnsiString AttributeText(const xml::Document& document, const xml::Node& node, std::string_view name)
{
    return xml::Attribute(document, node, name).value_or(AnsiString());
}

// a equals upper, an ASCII upper-cased text of the same length, once a is
// upper-cased too; without making the upper-cased copy.
bool EqualsUpperCased(std::string_view a, const AnsiString& upper)
{
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperCaseAscii(a[i]) != upper[i]) return false;
    }
    return true;
}

// Appends text to the table's text, and gives where it starts there. The
// text never reaches 4 GiB: it holds the texts of two files of at most 4 MiB.
std::uint32_t Store(const AnsiString& text)
{
    const auto at = static_cast<std::uint32_t>(PortalVerTable.Text.size());
    PortalVerTable.Text += text;
    return at;
}

}  // namespace

TStaticSetting ReadStaticSetting(const char* Key)
{
    TStaticSetting setting{GetAppPath() + kMainFolder + "KXStatic.cfg", false, false, 0};
    setting.FileFound = FileExists(setting.FileName);
    if (!setting.FileFound) return setting;
    setting.Read = ReadIniValueInt(setting.FileName, "StaticInfo", Key, 0, &setting.Value);
    if (!setting.Read) setting.Value = 0;
    return setting;
}

std::int32_t GetUserType() { return ReadStaticSetting("UserType").Value; }

std::int32_t GetInnerVerType() { return ReadStaticSetting("InnerVerType").Value; }

bool UserTypeSettles(std::int32_t UserType) { return UserType == 1; }

bool InnerVerTypeSettles(std::int32_t InnerVerType) { return InnerVerType >= 1 && InnerVerType <= 2; }

extern "C" std::int32_t KXMORVVER_CALL getPortalInVersion(const char* RootPath, std::int32_t /*Reserved*/)
{
    if (UserTypeSettles(GetUserType())) return 3;
    const std::int32_t innerVerType = GetInnerVerType();
    if (InnerVerTypeSettles(innerVerType)) return innerVerType;
    // Without a root there is no portal version file to read.
    if (RootPath == nullptr) return 1;
    return DetectInnerVerBySubApps(StrPas(RootPath));
}

AnsiString PortalVerFileName(const AnsiString& RootPath) { return RootPath + kMainFolder + "PortalVer.cfg"; }

std::int32_t CountsFor(const AnsiString& Ver) { return Ver == "1" ? 1 : Ver == "2" ? 2 : 0; }

std::int32_t ScanAnswer(bool Ver1Seen, bool Ver2Seen) { return Ver2Seen && !Ver1Seen ? 2 : 1; }

std::int32_t DetectInnerVerBySubApps(const AnsiString& RootPath)
{
    if (!LoadPortalVer(PortalVerFileName(RootPath))) return 1;

    bool ver1Seen = false;
    bool ver2Seen = false;
    TStringList subApps;
    GetALLSubAppCodeList(&subApps);
    const int count = subApps.Count();
    for (int i = 0; i < count; ++i) {
        const TSubAppInfo* info = GetpSubAppInfo(subApps[i]);
        // A code without a record counts for neither version.
        if (info == nullptr) continue;
        AnsiString ver;
        FindSubAppVer(ExtractFileName(FromShortString(info->ModulePath)), ver);
        const std::int32_t counts = CountsFor(ver);
        ver1Seen = ver1Seen || counts == 1;
        ver2Seen = ver2Seen || counts == 2;
    }
    return ScanAnswer(ver1Seen, ver2Seen);
}

bool LoadPortalVer(const AnsiString& FileName)
{
    try {
        const xml::DocumentPtr document = xml::LoadDocument(FileName);
        if (!document) return false;
        const xml::Node* root = xml::DocumentElement(*document);
        if (root == nullptr) return false;
        const std::vector<const xml::Node*> rows = xml::ChildNodes(*document, *root);
        PortalVerTable.Rows.resize(rows.size());
        PortalVerTable.NameLength.resize(rows.size());
        // The new texts follow the old ones, which the rows not yet read
        // still stand on.
        const std::size_t start = PortalVerTable.Text.size();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            TInfo& row = PortalVerTable.Rows[i];
            const AnsiString name = AttributeText(*document, *rows[i], "name");
            row.NameAt = Store(name);
            PortalVerTable.NameLength[i] = static_cast<std::uint32_t>(name.size());
            const AnsiString ver = NormaliseVer(AttributeText(*document, *rows[i], "ver"));
            row.VerAt = Store(ver);
            row.VerLength = static_cast<std::uint32_t>(ver.size());
        }
        // Every row is the new file's now: the old texts go.
        PortalVerTable.Text.erase(0, start);
        for (TInfo& row : PortalVerTable.Rows) {
            row.NameAt -= static_cast<std::uint32_t>(start);
            row.VerAt -= static_cast<std::uint32_t>(start);
        }
        return true;
    } catch (...) {
        return false;
    }
}

AnsiString NormaliseVer(const AnsiString& Ver)
{
    const std::int32_t value = StrToIntDef(Ver, 1);
    return value == 1 || value == 2 ? Ver : AnsiString("1");
}

void FindSubAppVer(const AnsiString& FileName, AnsiString& Ver)
{
    Ver = "unKnow";
    const AnsiString name = UpperCase(FileName);
    // Only rows whose name has the length of this one are compared.
    const std::vector<std::uint32_t>& lengths = PortalVerTable.NameLength;
    for (auto at = lengths.begin(); (at = std::find(at, lengths.end(), name.size())) != lengths.end(); ++at) {
        const auto i = static_cast<std::size_t>(at - lengths.begin());
        if (EqualsUpperCased(RowName(i), name)) {
            Ver = RowVer(i);
            return;
        }
    }
}

std::string_view RowName(std::size_t i)
{
    return std::string_view(PortalVerTable.Text).substr(PortalVerTable.Rows[i].NameAt, PortalVerTable.NameLength[i]);
}

std::string_view RowVer(std::size_t i)
{
    const TInfo& row = PortalVerTable.Rows[i];
    return std::string_view(PortalVerTable.Text).substr(row.VerAt, row.VerLength);
}
