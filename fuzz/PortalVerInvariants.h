// What must hold after any portal version file has been loaded, whatever it
// held: used by the fuzz target and by the ordinary tests that replay the
// files it found.
#pragma once

#include "xml/XmlReader.h"
#include "f_util.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Aborts, naming the broken rule, so that the fuzzer keeps the input.
inline void Require(bool holds, const char* rule)
{
    // Checks by a plain call and not by assert, so the rules still hold in a build that defines
    // NDEBUG.
    if (holds) return;
    std::fprintf(stderr, "broken: %s\n", rule);
    std::abort();
}

// Loads path, then checks the table against the file and the lookup against
// the table.
inline void CheckPortalVerLoad(const std::string& path)
{
    // The result only decides whether the table is compared with the file. The checks after this
    // block run either way, so a failed load too must leave a table whose rows, keys and lookups
    // agree.
    const bool loaded = LoadPortalVer(path);
    if (loaded) {
        // This second reading, with default positions, is the reference for the rest of the block:
        // the table and the three later readings are all compared with it.
        const xml::DocumentPtr document = xml::LoadDocument(path);
        Require(document != nullptr, "a loaded file loads again");
        const xml::Node* root = xml::DocumentElement(*document);
        Require(root != nullptr, "a loaded file has a document element");
        const std::vector<const xml::Node*> children = xml::ChildNodes(*document, *root);
        // The counts must agree before the loop below uses one index for both the table's rows and
        // the children.
        Require(PortalVerTable.Rows.size() == children.size(), "one row per child of the document element");
        // The table's load skips the nodes' positions; a load that keeps
        // them must read the same rows.
        for (std::size_t i = 0; i < children.size(); ++i) {
            // A child without the attribute counts as having an empty one, so it still takes up a
            // row, with an empty Name.
            Require(xml::Attribute(*document, *children[i], "name").value_or("") == RowName(i),
                    "a row's Name is its name attribute");
            Require(NormaliseVer(xml::Attribute(*document, *children[i], "ver").value_or("")) == RowVer(i),
                    "a row's Ver is its ver attribute, normalised");
        }
        // Read as rows into a text of the caller's, as the table reads them,
        // every value asked stands where the row says, as the document gives
        // it; and loaded into such a text, the document reads the same.
        AnsiString values = "before";
        static constexpr std::string_view kStored[] = {"ver", "name", "x:name"};
        std::vector<std::vector<std::optional<xml::TextSpan>>> handed;
        // The callback captures nothing and reaches handed only through the untyped context, so
        // the cast inside must name exactly the type of handed.
        const xml::RowReading reading{
            .names = kStored,
            .context = &handed,
            .row = [](void* context, const xml::RowRead& row) {
                // Found(k) answers for the k-th name asked, so each inner vector keeps the order
                // of kStored, and the loop below can use j for both.
                std::vector<std::optional<xml::TextSpan>> found;
                for (std::size_t k = 0; k < row.found.size(); ++k) found.push_back(row.Found(k));
                static_cast<std::vector<std::vector<std::optional<xml::TextSpan>>>*>(context)->push_back(
                    std::move(found));
            }};
        Require(xml::ReadRows(path, values, reading, nullptr, xml::Positions::Skip), "a loaded file reads as rows");
        Require(handed.size() == children.size(), "as many rows read as rows");
        for (std::size_t i = 0; i < handed.size(); ++i) {
            for (std::size_t j = 0; j < std::size(kStored); ++j) {
                const std::optional<xml::TextSpan>& span = handed[i][j];
                const std::optional<AnsiString> value = xml::Attribute(*document, *children[i], kStored[j]);
                // An absent attribute must have no span, and an empty one must still have a span.
                // The prefix "before" fills offsets 0 to 5, so no value may start below 6: with
                // the text "before2", a span at 6 of length 1 gives "2". The bounds are tested
                // before substr, which throws when the start lies past the end.
                Require(span.has_value() == value.has_value() &&
                            (!value || (span->at >= 6 && span->at + span->length <= values.size() &&
                                        values.substr(span->at, span->length) == *value)),
                        "every value stands in the caller's text where the row says");
            }
        }
        Require(values.starts_with("before"), "the reading appends to its text");
        // From here the spans in handed no longer describe this text; they must not be used again.
        values = "before";
        const xml::DocumentPtr stored = xml::LoadDocument(path, nullptr, xml::Positions::Skip, &values);
        Require(stored != nullptr, "a loaded file loads into a text");
        const std::vector<const xml::Node*> storedRows = xml::ChildNodes(*stored, *xml::DocumentElement(*stored));
        Require(storedRows.size() == children.size(), "as many rows loaded into a text");
        for (std::size_t i = 0; i < storedRows.size(); ++i) {
            for (const std::string_view name : kStored) {
                // Both sides are optionals, so an attribute that is missing on one side and empty
                // on the other breaks the rule.
                Require(xml::Attribute(*stored, *storedRows[i], name) == xml::Attribute(*document, *children[i], name),
                        "a value read from the caller's text as from the document's own");
            }
            Require(xml::AttributeNames(*stored, *storedRows[i]) == xml::AttributeNames(*document, *children[i]),
                    "a row's attributes loaded into a text");
        }
        Require(values.starts_with("before"), "the load appends to its text");
        const xml::DocumentPtr unplaced = xml::LoadDocument(path, nullptr, xml::Positions::Skip);
        Require(unplaced != nullptr, "a loaded file loads without positions");
        const std::vector<const xml::Node*> same = xml::ChildNodes(*unplaced, *xml::DocumentElement(*unplaced));
        Require(same.size() == children.size(), "as many rows without positions");
        for (std::size_t i = 0; i < same.size(); ++i) {
            Require(xml::KindOf(*same[i]) == xml::KindOf(*children[i]), "a row's kind without positions");
            Require(xml::AttributeNames(*unplaced, *same[i]) == xml::AttributeNames(*document, *children[i]),
                    "a row's attributes without positions");
            Require(xml::LineOf(*unplaced, *same[i]) == 0 && xml::ColumnOf(*unplaced, *same[i]) == 0,
                    "no position where skipped");
        }
    }
    const std::size_t rows = PortalVerTable.Rows.size();
    // Comes before the loop that indexes NameKeys by row, which would otherwise read past a
    // shorter vector.
    Require(PortalVerTable.NameKeys.size() == rows, "a name's key for every row");
    for (std::size_t i = 0; i < rows; ++i) {
        Require(PortalVerTable.NameKeys[i] == NameKey(RowName(i)), "a row's key as its name's");
    }
    for (std::size_t i = 0; i < rows; ++i) {
        // The default of 1 lets text that is no integer pass, while a Ver of "3" aborts.
        const std::int32_t value = StrToIntDef(AnsiString(RowVer(i)), 1);
        Require(value == 1 || value == 2, "every Ver reads as 1 or 2, or is no integer");
    }
    for (std::size_t i = 0; i < rows; ++i) {
        AnsiString ver;
        FindSubAppVer(AnsiString(RowName(i)), ver);
        const AnsiString name = UpperCase(AnsiString(RowName(i)));
        // The search needs no bound, since row i matches its own name at the latest. Names are
        // compared in upper case and the first match wins: with rows "Abc", "x", "ABC", looking up
        // the third must give the Ver of row 0.
        std::size_t first = 0;
        while (UpperCase(AnsiString(RowName(first))) != name) ++first;
        Require(first <= i && ver == RowVer(first), "a row's own name finds the first row of that name");
    }
}
