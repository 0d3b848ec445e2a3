// What the portal version table needs of the XML reader, on every platform.
#include "ReaderTest.h"
#include "../support/CaseName.h"

#include <fstream>

namespace {

Loaded LoadText(const TempDir& dir, const std::string& xmlText)
{
    return LoadQuietly(dir.Write("PortalVer.cfg", xmlText).string());
}

std::optional<WideString> Attr(const xml::Node* node, std::u16string_view name) { return xml::Attribute(*node, name); }

TEST(XmlReader, GivesEveryKindOfChildButBlankText)
{
    const TempDir dir;
    const Loaded loaded = LoadText(dir,
                                   "<?xml version=\"1.0\"?>\n<r a=\"1\">\n"
                                   "  <m name=\"a.dll\" ver=\"2\" other=\"x\"/>\n"
                                   "  <!-- comment -->\n  <?pi x?>\n  <![CDATA[ ]]>\n"
                                   "  <m><inner name=\"deep\"/></m>\n  tail text\n</r>\n");
    ASSERT_TRUE(loaded.document);
    const auto rows = Rows(loaded);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(Attr(rows[0], u"name"), WideString(u"a.dll"));
    EXPECT_EQ(Attr(rows[0], u"ver"), WideString(u"2"));
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(Attr(rows[i], u"name"), std::nullopt) << i;
    }
    // Nested elements are the row's own children, not rows.
    EXPECT_EQ(xml::ChildNodes(*rows[4]).size(), 1u);
}

TEST(XmlReader, LoadsLongTextAndCData)
{
    const TempDir dir;
    const std::string longText(100000, 'x');
    const Loaded loaded = LoadText(dir, "<r><![CDATA[" + longText + "]]><!--" + longText + "--><?pi " + longText +
                                            "?>" + longText + "<m name=\"a\"/></r>");
    ASSERT_TRUE(loaded.document) << loaded.status.message;
    EXPECT_GE(Rows(loaded).size(), 5u);
}

TEST(XmlReader, MatchesAttributeNamesExactly)
{
    const TempDir dir;
    const Loaded loaded =
        LoadText(dir, "<r xmlns:x=\"urn:x\"><m x:name=\"prefixed\" NAME=\"upper\" ver=\"\"/><m name=\"plain\"/></r>");
    ASSERT_TRUE(loaded.document);
    const auto rows = Rows(loaded);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Attr(rows[0], u"name"), std::nullopt);
    EXPECT_EQ(Attr(rows[0], u"x:name"), WideString(u"prefixed"));
    EXPECT_EQ(Attr(rows[0], u"NAME"), WideString(u"upper"));
    EXPECT_EQ(Attr(rows[0], u"ver"), WideString(u""));
    EXPECT_EQ(Attr(rows[1], u"name"), WideString(u"plain"));
    EXPECT_EQ(Attr(rows[1], u"ver"), std::nullopt);
}

TEST(XmlReader, ExpandsCharacterReferencesAndKeepsBlanksInValues)
{
    const TempDir dir;
    const Loaded loaded = LoadText(dir, "<r><m name=\"a&amp;b&#x4E2D;.dll\" ver=\" 2\"/></r>");
    ASSERT_TRUE(loaded.document);
    const auto rows = Rows(loaded);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Attr(rows[0], u"name"), WideString(u"a&b\u4E2D.dll"));
    EXPECT_EQ(Attr(rows[0], u"ver"), WideString(u" 2"));
}

TEST(XmlReader, KeepsBlankTextWhereTheDocumentAsksToPreserveIt)
{
    const TempDir dir;
    const Loaded loaded = LoadText(dir, "<r xml:space=\"preserve\">\n  <m/>\n</r>");
    ASSERT_TRUE(loaded.document);
    EXPECT_EQ(Rows(loaded).size(), 3u);

    // The nearest xml:space decides.
    const Loaded inner = LoadText(dir, "<o xml:space=\"preserve\"><r xml:space=\"default\">\n  <m/>\n</r></o>");
    ASSERT_TRUE(inner.document);
    const auto outer = Rows(inner);
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_EQ(xml::ChildNodes(*outer[0]).size(), 1u);
    const Loaded inherited = LoadText(dir, "<o xml:space=\"preserve\"><r>\n  <m/>\n</r></o>");
    ASSERT_TRUE(inherited.document);
    EXPECT_EQ(xml::ChildNodes(*Rows(inherited)[0]).size(), 3u);
}

struct EncodedCase {
    const char* name;
    const char* file;
    const char16_t* firstName;
    std::size_t rows;
};

class EncodingTest : public ::testing::TestWithParam<EncodedCase> {};

TEST_P(EncodingTest, ReadsValuesAsUnicode)
{
    const Loaded loaded = LoadQuietly(Fixture(GetParam().file));
    ASSERT_TRUE(loaded.document) << loaded.status.message;
    const auto rows = Rows(loaded);
    ASSERT_EQ(rows.size(), GetParam().rows);
    EXPECT_EQ(Attr(rows[0], u"name"), WideString(GetParam().firstName));
}

INSTANTIATE_TEST_SUITE_P(XmlReader, EncodingTest,
                         ::testing::Values(EncodedCase{"Utf16WithByteOrderMark", "utf16le_bom.xml", u"\u4E2D.dll", 2},
                                           EncodedCase{"Utf8WithByteOrderMarkAndCrlf", "utf8_bom_crlf.xml",
                                                       u"caf\u00E9.dll", 1},
                                           EncodedCase{"GbkDeclared", "gbk.xml", u"\u4E2D\u6587.dll", 1}),
                         CaseName());

struct HostileCase {
    const char* name;
    const char* file;
    xml::LoadError error;
};

class HostileFileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFileTest, FailsQuietlyAndQuickly)
{
    const Loaded loaded = LoadQuietly(Fixture(GetParam().file));
    EXPECT_FALSE(loaded.document);
    EXPECT_EQ(loaded.status.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    XmlReader, HostileFileTest,
    ::testing::Values(HostileCase{"DocumentType", "doctype_plain.xml", xml::LoadError::DocumentType},
                      HostileCase{"ExternalEntity", "doctype_external_entity.xml", xml::LoadError::DocumentType},
                      HostileCase{"ExternalSubset", "doctype_external_subset.xml", xml::LoadError::DocumentType},
                      HostileCase{"EntityExpansion", "doctype_internal_entity.xml", xml::LoadError::DocumentType},
                      HostileCase{"DocumentTypeInUtf16", "doctype_utf16.xml", xml::LoadError::DocumentType},
                      HostileCase{"Gzip", "gzip.xml", xml::LoadError::NotWellFormed},
                      HostileCase{"Missing", "no-such-file.xml", xml::LoadError::Missing}),
    CaseName());

TEST(XmlReader, TheWordDoctypeInACommentIsNoDeclaration)
{
    const Loaded loaded = LoadQuietly(Fixture("doctype_word_in_comment.xml"));
    ASSERT_TRUE(loaded.document);
    EXPECT_EQ(Rows(loaded).size(), 1u);
}

TEST(XmlReader, RefusesAFolder)
{
    const TempDir dir;
    const Loaded loaded = LoadQuietly(dir.path().string());
    EXPECT_FALSE(loaded.document);
    EXPECT_EQ(loaded.status.error, xml::LoadError::NotRegular);
}

TEST(XmlReader, RefusesDeepNesting)
{
    const TempDir dir;
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    const Loaded loaded = LoadText(dir, deep);
    EXPECT_FALSE(loaded.document);
    EXPECT_EQ(loaded.status.error, xml::LoadError::NotWellFormed);
}

TEST(XmlReader, LoadsUpToTheSizeLimitAndNoFurther)
{
    const TempDir dir;
    // One row, padded with blanks to the given size.
    const auto fileOfSize = [](std::size_t size) {
        const std::string head = "<r><m name=\"a.dll\" ver=\"2\"/>";
        const std::string tail = "</r>";
        return head + std::string(size - head.size() - tail.size(), ' ') + tail;
    };
    {
        const Loaded loaded = LoadText(dir, fileOfSize(xml::kMaxFileBytes));
        ASSERT_TRUE(loaded.document);
        EXPECT_EQ(Rows(loaded).size(), 1u);
    }
    const Loaded loaded = LoadText(dir, fileOfSize(xml::kMaxFileBytes + 1));
    EXPECT_FALSE(loaded.document);
    EXPECT_EQ(loaded.status.error, xml::LoadError::TooLarge);
}

class MalformedTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedTest, FailsWithTheParsersReason)
{
    const TempDir dir;
    const Loaded loaded = LoadText(dir, GetParam().text);
    EXPECT_FALSE(loaded.document);
    EXPECT_EQ(loaded.status.error, xml::LoadError::NotWellFormed);
    EXPECT_FALSE(loaded.status.message.empty());
}

INSTANTIATE_TEST_SUITE_P(XmlReader, MalformedTest, ::testing::ValuesIn(kMalformed), CaseName());

}  // namespace
