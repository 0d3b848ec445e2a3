#include "f_util.h"

#include "../include/ModuleLib.h"
#include "../platform/xml/XmlReader.h"

#include <optional>

std::vector<TInfo> PortalVerTable;

namespace {

const char* const kMainFolder = "AppComs\\Main\\";

std::int32_t ReadStaticInfo(const char* key)
{
    std::int32_t value = 0;
    const AnsiString fileName = GetAppPath() + kMainFolder + "KXStatic.cfg";
    if (!FileExists(fileName)) return 0;
    if (!ReadIniValueInt(fileName, "StaticInfo", key, 0, &value)) value = 0;
    return value;
}

// A missing attribute reads as empty text, so that a comment or other
// non-element row does no harm.
AnsiString AttributeText(const xml::Node& node, std::u16string_view name)
{
    return WideToAnsi(xml::Attribute(node, name).value_or(WideString()));
}

// "1" for an integer other than 1 and 2; anything else stays as written.
AnsiString NormaliseVer(const AnsiString& ver)
{
    const std::int32_t value = StrToIntDef(ver, 1);
    return value == 1 || value == 2 ? ver : AnsiString("1");
}

// a equals upper, an ASCII upper-cased text, once a is upper-cased too;
// without making the upper-cased copy.
bool EqualsUpperCased(const AnsiString& a, const AnsiString& upper)
{
    if (a.size() != upper.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char c = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
        if (c != upper[i]) return false;
    }
    return true;
}

}  // namespace

std::int32_t GetUserType() { return ReadStaticInfo("UserType"); }

std::int32_t GetInnerVerType() { return ReadStaticInfo("InnerVerType"); }

extern "C" std::int32_t KX_STDCALL getPortalInVersion(const char* RootPath, std::int32_t /*Reserved*/)
{
    if (GetUserType() == 1) return 3;
    const std::int32_t innerVerType = GetInnerVerType();
    if (innerVerType >= 1 && innerVerType <= 2) return innerVerType;
    // Without a root there is no portal version file to read.
    if (RootPath == nullptr) return 1;
    return DetectInnerVerBySubApps(StrPas(RootPath));
}

std::int32_t DetectInnerVerBySubApps(const AnsiString& RootPath)
{
    if (!LoadPortalVer(RootPath + kMainFolder + "PortalVer.cfg")) return 1;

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
        if (ver == "1") ver1Seen = true;
        else if (ver == "2") ver2Seen = true;
    }
    return ver2Seen && !ver1Seen ? 2 : 1;
}

bool LoadPortalVer(const AnsiString& FileName)
{
    try {
        const xml::DocumentPtr document = xml::LoadDocument(AnsiToWide(FileName));
        if (!document) return false;
        const xml::Node* root = xml::DocumentElement(*document);
        if (root == nullptr) return false;
        const std::vector<const xml::Node*> rows = xml::ChildNodes(*root);
        PortalVerTable.resize(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            PortalVerTable[i].Name = AttributeText(*rows[i], u"name");
            PortalVerTable[i].Ver = NormaliseVer(AttributeText(*rows[i], u"ver"));
        }
        return true;
    } catch (...) {
        return false;
    }
}

void FindSubAppVer(const AnsiString& FileName, AnsiString& Ver)
{
    Ver = "unKnow";
    const AnsiString name = UpperCase(FileName);
    for (const TInfo& row : PortalVerTable) {
        if (EqualsUpperCased(row.Name, name)) {
            Ver = row.Ver;
            return;
        }
    }
}
