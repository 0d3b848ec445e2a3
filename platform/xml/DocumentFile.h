// What both XML backends do before they parse: read the file themselves,
// with the same checks, and report a failure the same way.
#pragma once

#include "xml/Encodings.h"
#include "xml/XmlReader.h"
#include "runtime/NativeFile.h"

#include <optional>
#include <string>

namespace xml {

// The bytes of the regular file at path, of at most kMaxFileBytes; nullopt,
// with the reason in status when given, otherwise. Resets status first.
std::optional<FileBytes> ReadDocumentFile(const AnsiString& path, LoadStatus* status);

// The backend's parse of a file's text, decoded at the door, with status
// reset; ParseRows is this behind the decoding and the scan. The parser
// reads the text as the UTF-8 it is, whatever its declaration names. values
// and reading as ParseRows's; rows, the scan's count of the document
// element's rows, a hint of the room they need. Where discardRead, the text
// is the load's own and nothing reads it once the parser has copied it: its
// pages go back to the system as the parse passes them, unless positions
// are kept (they are read from the text). May throw what reading's handlers
// throw, std::bad_alloc, ConverterFailure, and std::invalid_argument for a
// reading that asks too many names or has no row handler.
bool ParseScanned(const DecodedText& decoded, AnsiString& values, const RowReading& reading, LoadStatus* status,
                  Positions positions, std::size_t rows = 0, bool discardRead = false);

// Records where a parse failed and the parser's message, without its line
// end.
void DescribeParseError(LoadStatus& status, int line, int column, std::string message);

// Records error in status, when given.
inline void Fail(LoadStatus* status, LoadError error)
{
    if (status != nullptr) status->error = error;
}

// As Fail, with what failed as the message; where memory runs out for its
// words, without them.
inline void FailWithMessage(LoadStatus* status, LoadError error, const char* message) noexcept
{
    if (status == nullptr) return;
    status->error = error;
    try {
        status->message = message;
    } catch (...) {
        status->message.clear();
    }
}

}  // namespace xml
