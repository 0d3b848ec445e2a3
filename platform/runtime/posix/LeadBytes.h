// Windows' lead bytes, for a host in a double-byte locale.
#pragma once

#include "runtime/HostText.h"

// The lead bytes of the Windows code page (932, 936, 949 or 950) that a host
// whose code set is codeSet (the C library's name, "SHIFT_JIS", "GBK",
// "EUC-KR", "BIG5" and the like, in any letter case) would run in on
// Windows; null for any other code set.
const LeadByteRanges* WindowsLeadBytes(const char* codeSet);
