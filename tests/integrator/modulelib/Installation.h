// What the host tells its own module library beyond ModuleLib.h: the
// installation it answers for.
#pragma once

#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32) && defined(MODULELIB_BUILDING)
#define INSTALLATION_API __declspec(dllexport)
#elif defined(_WIN32)
#define INSTALLATION_API
#else
#define INSTALLATION_API __attribute__((visibility("default")))
#endif

struct SubApp {
    std::string code;
    std::string modulePath;
};

// The application path (ending in the platform's separator), the
// sub-applications, and whether listing them fails.
INSTALLATION_API void SetInstallation(const std::string& appPath, const std::vector<SubApp>& subApps,
                                      bool listingFails);
