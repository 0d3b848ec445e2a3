// What must hold after any portal version file has been loaded, whatever it
// held: used by the fuzz target and by the ordinary tests that replay the
// files it found.
#pragma once

#include "xml/XmlReader.h"
#include "f_util.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Aborts, naming the broken rule, so that the fuzzer keeps the input.
inline void Require(bool holds, const char* rule)
{
    if (holds) return;
    std::fprintf(stderr, "broken: %s\n", rule);
    std::abort();
}

// Loads path, then checks the table against the file and the lookup against
// the table.
inline void CheckPortalVerLoad(const std::string& path)
{
    const bool loaded = LoadPortalVer(path);
    if (loaded) {
        const xml::DocumentPtr document = xml::LoadDocument(path);
        Require(document != nullptr, "a loaded file loads again");
        const xml::Node* root = xml::DocumentElement(*document);
        Require(root != nullptr, "a loaded file has a document element");
        Require(PortalVerTable.Rows.size() == xml::ChildNodes(*document, *root).size(),
                "one row per child of the document element");
    }
    const std::size_t rows = PortalVerTable.Rows.size();
    Require(PortalVerTable.NameKeys.size() == rows, "a name's key for every row");
    for (std::size_t i = 0; i < rows; ++i) {
        Require(PortalVerTable.NameKeys[i] == NameKey(RowName(i)), "a row's key as its name's");
    }
    for (std::size_t i = 0; i < rows; ++i) {
        const std::int32_t value = StrToIntDef(AnsiString(RowVer(i)), 1);
        Require(value == 1 || value == 2, "every Ver reads as 1 or 2, or is no integer");
    }
    for (std::size_t i = 0; i < rows; ++i) {
        AnsiString ver;
        FindSubAppVer(AnsiString(RowName(i)), ver);
        const AnsiString name = UpperCase(AnsiString(RowName(i)));
        std::size_t first = 0;
        while (UpperCase(AnsiString(RowName(first))) != name) ++first;
        Require(first <= i && ver == RowVer(first), "a row's own name finds the first row of that name");
    }
}
