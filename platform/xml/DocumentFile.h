// What both XML backends do before they parse: read the file themselves,
// with the same checks, and report a failure the same way.
#pragma once

#include "XmlReader.h"

#include <optional>
#include <string>
#include <string_view>

namespace xml {

// The bytes of the regular file at path, of at most kMaxFileBytes; nullopt,
// with the reason in status when given, otherwise. Resets status first.
std::optional<std::string> ReadDocumentFile(const WideString& path, LoadStatus* status);

// Whether the file must not be parsed: it holds a NUL character, an element
// with more than kMaxAttributes attributes, or elements nested deeper than
// kMaxDepth. Says why in status, when given.
bool RefusedBeforeParsing(std::string_view file, LoadStatus* status);

// Records where a parse failed and the parser's message, without its line
// end.
void DescribeParseError(LoadStatus& status, int line, int column, std::string message);

// Records error in status, when given, and gives no document.
inline DocumentPtr Fail(LoadStatus* status, LoadError error)
{
    if (status != nullptr) status->error = error;
    return nullptr;
}

}  // namespace xml
