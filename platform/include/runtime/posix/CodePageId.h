// How the POSIX platform layer names a code page: by iconv's name for it
// ("UTF-8", "GBK", "ISO-8859-1", ...).
#pragma once

using CodePageId = const char*;
