// Helpers for the XML reader's tests: loads that must be quiet and quick.
#pragma once

#include "xml/XmlReader.h"
#include "support/CaptureStderr.h"
#include "support/TempDir.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

inline std::string Fixture(const std::string& name) { return std::string(KX_FIXTURES) + "/xml/" + name; }

struct Loaded {
    xml::DocumentPtr document;
    xml::LoadStatus status;
};

// Loads path, and checks that the load printed nothing and took under ten
// seconds, hostile files included; under the sanitizers, and under Wine (an
// emulated platform, its tests side by side on few cores), under thirty. A
// cost that grows with the square of a file's size takes minutes on these
// files; the bounds leave room for a machine busy with other builds, which
// can hold a small load for seconds. Tighter bounds are the timebound
// tests', run with nothing beside them.
inline Loaded LoadQuietly(const std::string& path)
{
    Loaded loaded;
    CaptureStderr stderrText;
    const auto start = std::chrono::steady_clock::now();
    loaded.document = xml::LoadDocument(path, &loaded.status);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(stderrText.Text(), "") << path;
    EXPECT_LT(took, std::chrono::seconds(Sanitized() || UnderWine() ? 30 : 10)) << path;
    return loaded;
}

// The children of the document element.
inline std::vector<const xml::Node*> Rows(const Loaded& loaded)
{
    const xml::Node* root = xml::DocumentElement(*loaded.document);
    return root == nullptr ? std::vector<const xml::Node*>{} : xml::ChildNodes(*loaded.document, *root);
}

// The value of the attribute name of node, as the reader gives it.
inline std::optional<AnsiString> Attr(const Loaded& loaded, const xml::Node* node, std::string_view name)
{
    return xml::Attribute(*loaded.document, *node, name);
}

// Unicode text in the host's code page, as the reader gives values.
inline std::optional<AnsiString> Ansi(const char16_t* text) { return WideToAnsi(text); }

struct MalformedCase {
    const char* name;
    const char* text;
    int line;  // where parsing stops
};

inline const MalformedCase kMalformed[] = {
    {"Empty", "", 1},
    {"Unclosed", "<r>\n<m>\n", 3},
    {"Mismatched", "<r>\n\n<m></n>\n</r>", 3},
    {"BadAttribute", "<r>\n<m name=a.dll/>\n</r>", 2},
    {"TwoDocumentElements", "<r/>\n<s/>", 2},
};
