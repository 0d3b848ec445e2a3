// The options of the reader's parse, on their own so that a measure of
// libxml2's bare parse can take the very same.
#pragma once

#include <libxml/parser.h>

namespace xml {

// Entity substitution, DTD loading, DTD attributes, validation and
// recovery all stay off. The text is UTF-8 whatever its declaration says:
// the parser never switches to the encoding it names. "Huge" mode lifts the
// parser's own limits (10,000,000 bytes of a text, comment, CDATA section or
// value, its depth and its dictionary), which a file of 4 MiB whose text
// grows as it is decoded reaches; the scan's limits and the callbacks' stay.
inline constexpr int kParseOptions =
    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES | XML_PARSE_IGNORE_ENC |
    XML_PARSE_HUGE;

}  // namespace xml
