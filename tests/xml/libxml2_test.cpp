// What the libxml2 reader relies on in libxml2 itself, one test for each,
// called as the reader calls it: a release that behaves otherwise fails
// here by name rather than loading values or names wrongly.
#include "ParseOptions.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The options the reader parses with: entity substitution off.
constexpr int kReaderOptions = xml::kParseOptions;

struct Seen {
    std::vector<std::string> values;                 // each attribute's value, as handed over
    std::vector<const xmlChar*> names;               // each element's and attribute's local name and prefix
    std::vector<std::string> namesWhenGiven;         // what those pointed at when they were given
    std::map<std::string, const xmlChar*> pointers;  // the first pointer given for each name
    bool samePointers = true;                        // a name seen again came at its first pointer
    std::vector<std::string> namesAtTheEnd;          // what names points at once the parse has ended
};

Seen& SeenOf(void* ctxt) { return *static_cast<Seen*>(static_cast<xmlParserCtxtPtr>(ctxt)->_private); }

void Note(Seen& seen, const xmlChar* name)
{
    if (name == nullptr) return;
    seen.names.push_back(name);
    seen.namesWhenGiven.emplace_back(reinterpret_cast<const char*>(name));
    const auto [at, added] = seen.pointers.emplace(reinterpret_cast<const char*>(name), name);
    if (!added && at->second != name) seen.samePointers = false;
}

void StartElement(void* ctxt, const xmlChar* localName, const xmlChar* prefix, const xmlChar*, int, const xmlChar**,
                  int attributeCount, int, const xmlChar** attributes)
{
    Seen& seen = SeenOf(ctxt);
    Note(seen, localName);
    Note(seen, prefix);
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar** attribute = attributes + 5 * i;  // local name, prefix, URI, value, end
        Note(seen, attribute[0]);
        Note(seen, attribute[1]);
        seen.values.emplace_back(reinterpret_cast<const char*>(attribute[3]),
                                 static_cast<std::size_t>(attribute[4] - attribute[3]));
    }
}

void EndDocument(void* ctxt)
{
    // The parser is done with its input, but the context and its
    // dictionary are still alive, as they are while the reader keeps names.
    Seen& seen = SeenOf(ctxt);
    for (const xmlChar* name : seen.names) seen.namesAtTheEnd.emplace_back(reinterpret_cast<const char*>(name));
}

struct ContextDeleter {
    void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};

Seen Parse(const std::string& text)
{
    xmlInitParser();
    Seen seen;
    const std::unique_ptr<xmlParserCtxt, ContextDeleter> ctxt(
        xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size())));
    EXPECT_TRUE(ctxt);
    if (!ctxt) return seen;
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = StartElement;
    sax.endDocument = EndDocument;
    *ctxt->sax = sax;
    ctxt->_private = &seen;
    xmlCtxtUseOptions(ctxt.get(), kReaderOptions);
    xmlParseDocument(ctxt.get());
    EXPECT_TRUE(ctxt->wellFormed) << text;
    return seen;
}

TEST(Libxml2, HandsAnAmpersandInAnAttributeValueAsCharacterReference38WithEntitySubstitutionOff)
{
    // Every other reference arrives resolved; '&', however written, as
    // "&#38;", which the reader decodes. A literal "&#38;" in the value
    // (written "&amp;#38;") is "&#38;#38;", so decoding stays exact.
    const Seen seen = Parse("<r a=\"x&amp;y\" b=\"&#38;&#x26;\" c=\"&lt;&gt;&quot;&apos;&#65;&#x42;\" "
                            "d=\"&amp;#38;\" e=\"\xE4\xB8\xAD&amp;\"/>");
    EXPECT_EQ(seen.values,
              (std::vector<std::string>{"x&#38;y", "&#38;&#38;", "<>\"'AB", "&#38;#38;", "\xE4\xB8\xAD&#38;"}));
}

TEST(Libxml2, GivesEachNameAsOneDictionaryPointerThatLastsTheWholeParse)
{
    // Far more rows than the parser reads at once, so that what it has read
    // is let go of while names given earlier are still kept.
    std::string text = "<r xmlns:k=\"urn:k\">";
    for (int i = 0; i < 20000; ++i) {
        text += "<m name=\"a" + std::to_string(i % 7) + "\" ver=\"2\" k:x=\"\"/><k:n k:y=\"1\"/>";
    }
    text += "</r>";
    const Seen seen = Parse(text);
    EXPECT_TRUE(seen.samePointers);
    EXPECT_EQ(seen.pointers.size(), 8u);  // r m name ver k x n y
    EXPECT_EQ(seen.namesWhenGiven.size(), 20000u * 9 + 1);
    EXPECT_TRUE(seen.namesAtTheEnd == seen.namesWhenGiven);
}

}  // namespace
