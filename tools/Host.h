// What the host command needs of its platform.
#pragma once

#include "../platform/Platform.h"

#include <cstdint>
#include <string>

using PortalInVersionFn = std::int32_t(KX_STDCALL*)(const char* RootPath, std::int32_t Reserved);

// The library's file name, as the host loads it.
extern const char* const kLibraryName;

// Loads the library and looks its query up by name. Throws
// std::runtime_error with the loader's reason.
PortalInVersionFn LoadPortalInVersion();

// Sets up the calling thread as the host's threads are set up.
void InitHostThread();

void SetEnvironment(const char* name, const std::string& value);

bool IsFolder(const std::string& path);
