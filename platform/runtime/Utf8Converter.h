// What each platform's layer supplies to Utf8ToCodePage: its converter from
// UTF-8 into one code page. What the two platforms share is in
// utf8_to_code_page.cpp.
#pragma once

#include "runtime/Runtime.h"
#include "runtime/Utf8ToCodePage.h"

#include <memory>
#include <string_view>

class Utf8Converter {
public:
    virtual ~Utf8Converter() = default;

    // Appends utf8 in the code page to out: each character that the code
    // page cannot hold, and each byte that begins no UTF-8 character, as
    // one '?'.
    virtual void Append(AnsiString& out, std::string_view utf8) = 0;
};

// The converter into codePage; none where that is UTF-8, which text passes
// through unchanged. Where the code page is unknown, throws ConverterFailure
// here or at the converter's first Append, as the platform finds out:
// Utf8ToCodePage converts once as it is made, so that it throws either way.
std::unique_ptr<Utf8Converter> OpenUtf8Converter(CodePageId codePage);
