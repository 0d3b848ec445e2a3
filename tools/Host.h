// What the host command needs of its platform.
#pragma once

#include "KxMorvVer.h"

#include <cstdint>
#include <string>

// The library's file name, as the host loads it.
extern const char* const kLibraryName;

// Loads the library and looks its query up by name. Throws
// std::runtime_error with the loader's reason.
getPortalInVersion_t LoadPortalInVersion();

// Loads the host's own module library from path, before anything has called
// the module library, so that the library and the diagnostics use it in the
// stand-in's place. Throws std::runtime_error with the loader's reason, or
// where the platform cannot put another module library in the stand-in's.
void LoadModuleLibrary(const std::string& path);

// Sets up the program as a host sets itself up before it queries: where the
// code page is the locale's, the locale.
void InitHost();

void SetEnvironment(const char* name, const std::string& value);

bool IsFolder(const std::string& path);

// Text in the host's code page as UTF-8, as JSON is written.
std::string HostTextToUtf8(const std::string& text);
