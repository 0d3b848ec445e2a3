// UTF-8 text to one code page: all but the platform's converter.
#include "runtime/Utf8ToCodePage.h"

#include "HostText.h"
#include "Utf8Converter.h"

#include <string>

// Converts UTF-8 text through converter_, but copies ASCII text straight across where the code
// page leaves it unchanged. The constructor finds that out once, by converting the bytes 1 to 0x7F
// and comparing. AppendConverted then relies on the answer for each text.
Utf8ToCodePage::Utf8ToCodePage(CodePageId codePage) : converter_(OpenUtf8Converter(codePage))
{
    if (!converter_) return;
    std::string ascii(0x7F, '\0');
    for (std::size_t i = 0; i < ascii.size(); ++i) ascii[i] = static_cast<char>(i + 1);
    AnsiString converted;
    converter_->Append(converted, ascii);
    // One byte that comes out different sends all ASCII text through the converter.
    asciiIsItself_ = converted == ascii;
}

Utf8ToCodePage::~Utf8ToCodePage() = default;

AnsiString Utf8ToCodePage::operator()(std::string_view utf8)
{
    AnsiString out;
    AppendTo(out, utf8);
    return out;
}

bool Utf8ToCodePage::PassesAsItself(std::string_view utf8) const { return asciiIsItself_ && IsAscii(utf8); }

void Utf8ToCodePage::AppendConverted(AnsiString& out, std::string_view utf8)
{
    if (PassesAsItself(utf8)) {
        out.append(utf8);
        return;
    }
    converter_->Append(out, utf8);
}
