// UTF-8 text to one code page, the same on every platform but for the
// converter that each platform's layer supplies.
#pragma once

#include "runtime/Runtime.h"

#include "CodePageId.h"  // the platform's, from its own include folder

#include <memory>
#include <string_view>

class Utf8Converter;

// UTF-8 text to one code page, through one converter for every text it is
// given. A character that the code page cannot hold becomes one '?', and so
// does a byte that does not begin a UTF-8 character. Text passes unchanged
// where the code page is UTF-8, and ASCII text unconverted where the code
// page holds ASCII as itself.
class Utf8ToCodePage {
public:
    // Throws ConverterFailure when the code page is unknown.
    explicit Utf8ToCodePage(CodePageId codePage);
    ~Utf8ToCodePage();
    Utf8ToCodePage(const Utf8ToCodePage&) = delete;
    Utf8ToCodePage& operator=(const Utf8ToCodePage&) = delete;

    AnsiString operator()(std::string_view utf8);
    // Appends the converted text to out. Inline where nothing converts: a
    // reader appends every value of a file through it.
    void AppendTo(AnsiString& out, std::string_view utf8)
    {
        if (converter_) return AppendConverted(out, utf8);
        out.append(utf8);
    }

    // Whether utf8 may be taken as it is, unconverted, as AppendTo takes it:
    // the code page is UTF-8, or the text is ASCII and the code page holds
    // ASCII as itself. Inline where nothing converts, as AppendTo is.
    bool PassesUnchanged(std::string_view utf8) const { return !converter_ || PassesAsItself(utf8); }

private:
    bool PassesAsItself(std::string_view utf8) const;
    void AppendConverted(AnsiString& out, std::string_view utf8);

    std::unique_ptr<Utf8Converter> converter_;  // none for UTF-8
    bool asciiIsItself_ = true;
};
