// How Windows names a code page: by its number (CP_ACP, 936, ...).
#pragma once

using CodePageId = unsigned;
