// The XML reader on Windows: devices, pipes, and threads without COM.
#include "xml/ReaderTest.h"

#include <windows.h>

#include <thread>

namespace {

TEST(XmlReaderWin32, RefusesADevice)
{
    const Loaded loaded = LoadQuietly("NUL");
    EXPECT_FALSE(loaded.document);
    EXPECT_EQ(loaded.status.error, xml::LoadError::NotRegular);
}

TEST(XmlReaderWin32, RefusesANamedPipeWithoutWaitingForData)
{
    const char* const name = "\\\\.\\pipe\\kxmorvver-reader-test";
    HANDLE pipe = CreateNamedPipeA(name, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    const Loaded loaded = LoadQuietly(name);
    EXPECT_FALSE(loaded.document);
    EXPECT_EQ(loaded.status.error, xml::LoadError::NotRegular);
    CloseHandle(pipe);
}

TEST(XmlReaderWin32, NeedsCOMOnTheCallingThread)
{
    const std::string file = Fixture("gbk.xml");
    xml::LoadError error = xml::LoadError::None;
    // A new thread has no COM until it initialises it.
    std::thread([&] {
        xml::LoadStatus status;
        const auto document = xml::LoadDocument(AnsiToWide(file), &status);
        error = document ? xml::LoadError::None : status.error;
    }).join();
    EXPECT_EQ(error, xml::LoadError::Unavailable);
    EXPECT_TRUE(LoadQuietly(file).document);
}

std::string Utf16(const std::string& ascii, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : ascii) bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return bytes;
}

// The refusal of a document type declaration must not rest on the parser:
// MSXML's own refuses some of these with a parse error of its own, and
// Wine's happens to give the declaration. On a thread without COM no parser
// can be started, so what is refused there was refused before any was.
TEST(XmlReaderWin32, RefusesADocumentTypeBeforeAnyParserSeesIt)
{
    const TempDir dir;
    const std::string doctype = "<!DOCTYPE r [<!ENTITY e \"x\">]><r><m name=\"&e;\" ver=\"2\"/></r>";
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"Plain", doctype},
        {"AfterAComment", "<!-- <!DOCTYPE in a comment is none -->\n" + doctype},
        {"AfterTheDeclarationAndAComment", "<?xml version=\"1.0\"?>\n<!-- c -->\n<?pi x?>" + doctype},
        {"Utf8WithByteOrderMark", "\xEF\xBB\xBF<!--c-->" + doctype},
        {"Utf16LittleEndian", Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><!--c-->" + doctype, false)},
        {"Utf16BigEndian", Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><!--c-->" + doctype, true)},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write("PortalVer.cfg", c.text).string();
        xml::LoadStatus status;
        bool loaded = true;
        std::thread([&] { loaded = xml::LoadDocument(AnsiToWide(path), &status) != nullptr; }).join();
        EXPECT_FALSE(loaded) << c.name;
        EXPECT_EQ(status.error, xml::LoadError::DocumentType) << c.name;
    }
    // The same files without the declaration get as far as the parser.
    const std::string path = dir.Write("PortalVer.cfg", Utf16("<!--c--><r/>", true)).string();
    xml::LoadStatus status;
    std::thread([&] { xml::LoadDocument(AnsiToWide(path), &status); }).join();
    EXPECT_EQ(status.error, xml::LoadError::Unavailable);
}

}  // namespace
