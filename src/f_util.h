// Which inner version of the portal applies on an installation: 3 for the
// configured user type, else the configured inner version, else 2 or 1 from
// the sub-applications listed in the portal version file.
#pragma once

#include "NameKey.h"
#include "Platform.h"
#include "runtime/Runtime.h"
#include "xml/XmlReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// One row of the portal version table: where its Name, a module file name as
// the file writes it, and its Ver, the version text normalised, stand in the
// table's text.
struct TInfo {
    std::uint32_t NameAt;
    std::uint32_t NameLength;
    std::uint32_t VerAt;
    std::uint32_t VerLength;
};

// The rows of the last portal version file loaded, in document order. Every
// Name and Ver is in one text, not a string each: a file of many rows then
// costs a few allocations and 16 bytes a row, and a load can append the new
// texts before it drops the old ones that unread rows still stand on. The
// reader writes the rows' values there as it parses; once the rows are
// read, it holds their Names and Vers alone, back to back in row order (of
// a Ver normalised to "1", its first byte). Each name's key, 16 bits, is kept in NameKeys in
// the rows' order; the rows are also grouped by the top bits of their keys
// (KeyOrder, each group in document order, with the keys beside them in
// GroupKeys, and KeyGroups where each group starts), some eight rows a
// group. A lookup passes only its own group's keys, many at a time, and
// reads a name only where the key agrees: one row in 65,536 that is not the
// name sought. A file cannot crowd a group, the keys being drawn; one full
// of the same name fills one group, and a lookup of another name that falls
// in it passes no more keys than the whole table's. Empty while no file has
// loaded; a failed load leaves it as the load left it.
struct TPortalVerTable {
    std::vector<TInfo> Rows;
    std::vector<std::uint16_t> NameKeys;
    std::vector<std::uint32_t> KeyOrder;
    std::vector<std::uint16_t> GroupKeys;
    // Group g is KeyOrder[KeyGroups[g]] up to KeyOrder[KeyGroups[g + 1]].
    std::vector<std::uint32_t> KeyGroups;
    // A key's group: the key shifted right by this many bits.
    unsigned KeyGroupShift = 16;
    AnsiString Text;
};

extern TPortalVerTable PortalVerTable;

// Row i's Name and Ver, valid until the next load.
std::string_view RowName(std::size_t i);
std::string_view RowVer(std::size_t i);

// The query that the host calls, declared as integrators see it; the one
// symbol the library exports.
KX_EXPORT_BEGIN
#include "KxMorvVer.h"
KX_EXPORT_END

// The UserType and InnerVerType settings of the installation's KXStatic.cfg;
// 0 when the file is missing or the setting cannot be read.
std::int32_t GetUserType();
std::int32_t GetInnerVerType();

// What one read of a static setting found.
struct TStaticSetting {
    bool Asked = false;      // false where an earlier setting settled the answer
    AnsiString FileName;     // the settings file's path
    bool FileFound = false;  // false: the module library was not asked
    bool Read = false;       // the module library gave a value
    std::int32_t Value = 0;  // the setting, or 0
};

// One sub-application as the scan looked it up.
struct TSubAppLookup {
    AnsiString Code;
    bool HasRecord = false;  // the module library gave a record for the code
    AnsiString ModulePath;   // the record's module path
    AnsiString FileName;     // the name looked up
    AnsiString Ver;          // what FindSubAppVer gave
    std::int32_t CountsFor = 0;
};

// Everything one query read, in the order it read it, and its answer.
struct TInnerVerReading {
    TStaticSetting UserType;
    TStaticSetting InnerVerType;
    bool Scanned = false;  // neither setting settled the answer
    AnsiString PortalVerFile;
    bool Loaded = false;
    xml::LoadStatus LoadStatus;  // why the file did not load
    std::size_t Rows = 0;        // of the table, once loaded
    std::vector<TSubAppLookup> SubApps;
    std::int32_t Answer = 0;
};

// The query's decision: 3, 1 or 2 for the root path RootPath, as
// getPortalInVersion answers. Where Reading is given, it is filled with what
// was read on the way; getPortalInVersion gives none.
std::int32_t DecideInnerVer(const char* RootPath, TInnerVerReading* Reading);

// 2 when some sub-application of the host is listed with version "2" in the
// portal version file under RootPath and none with version "1"; 1 otherwise,
// also when that file cannot be loaded. Records what it read in Reading
// when given.
std::int32_t DetectInnerVerBySubApps(const AnsiString& RootPath, TInnerVerReading* Reading = nullptr);

// The version a sub-application counts for with the version text Ver: 1 or
// 2 for exactly "1" or "2", 0 for any other text.
std::int32_t CountsFor(std::string_view Ver);

// A row's version text as the table stores it: "1" for an integer other
// than 1 and 2, anything else as written.
AnsiString NormaliseVer(const AnsiString& Ver);

// Loads the portal version file at the full path FileName into
// PortalVerTable. False on any failure, with the reason in Status when
// given; nothing escapes and nothing is said.
bool LoadPortalVer(const AnsiString& FileName, xml::LoadStatus* Status = nullptr);

// Sets Ver to the version text of the first row whose name equals FileName
// when ASCII letter case is ignored, or to "unKnow" when no row does.
void FindSubAppVer(const AnsiString& FileName, AnsiString& Ver);
