// portalver: asks the library, as the host does, which inner version of the
// portal applies on an installation, and prints the answer.
#include "Host.h"

#include "../platform/runtime/NativeFile.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

const char* const kUsage =
    "usage: portalver [--trace] [--root ROOT] [APP_DIR]\n"
    "\n"
    "Loads the library as the host does, asks it which inner version of the\n"
    "portal applies on the installation in APP_DIR, and prints the answer:\n"
    "  3  the installation's user type is 1 (AppComs/Main/KXStatic.cfg)\n"
    "  1  its configured inner version is 1, or its sub-applications do not all\n"
    "     come out as version 2 in AppComs/Main/PortalVer.cfg, or that file is\n"
    "     missing or broken\n"
    "  2  its configured inner version is 2, or some sub-application is listed\n"
    "     with version 2 and none with version 1\n"
    "\n"
    "  APP_DIR      the application path: where KXStatic.cfg and SubApps.ini are\n"
    "               read (default: the current folder)\n"
    "  --root ROOT  the root path handed to the library, exactly as typed: where\n"
    "               PortalVer.cfg is read (default: APP_DIR with a trailing\n"
    "               separator)\n"
    "  --trace      print each call the library makes of the module library to\n"
    "               standard error\n"
    "  --help       print this text\n";

struct Options {
    bool trace = false;
    std::optional<std::string> root;
    std::string appDir = ".";
};

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Options ParseOptions(int argc, char** argv)
{
    Options options;
    bool appDirSeen = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--trace") {
            options.trace = true;
        } else if (arg == "--root") {
            if (++i == argc) throw UsageError("--root needs a value");
            options.root = argv[i];
        } else if (arg.starts_with("-") && arg != "-") {
            throw UsageError("unknown option " + arg);
        } else if (appDirSeen) {
            throw UsageError("more than one APP_DIR: " + arg);
        } else {
            options.appDir = arg;
            appDirSeen = true;
        }
    }
    return options;
}

std::string WithSeparator(std::string path)
{
    if (path.empty() || (path.back() != '/' && path.back() != '\\')) path += kPathSeparator;
    return path;
}

int Run(const Options& options)
{
    if (!IsFolder(options.appDir)) {
        std::fprintf(stderr, "portalver: %s: no such folder\n", options.appDir.c_str());
        return 1;
    }
    const std::string appPath = WithSeparator(options.appDir);
    const std::string root = options.root.value_or(appPath);
    SetEnvironment("MODULELIB_APP_PATH", appPath);
    if (options.trace) SetEnvironment("MODULELIB_TRACE", "1");

    PortalInVersionFn getPortalInVersion = nullptr;
    try {
        getPortalInVersion = LoadPortalInVersion();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "portalver: cannot load %s: %s\n", kLibraryName, e.what());
        return 1;
    }

    std::int32_t answer = 0;
    try {
        answer = getPortalInVersion(root.c_str(), 0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "portalver: the query failed: %s\n", e.what());
        return 1;
    } catch (...) {
        std::fprintf(stderr, "portalver: the query failed with an unknown error\n");
        return 1;
    }
    std::printf("%d\n", static_cast<int>(answer));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    InitHostThread();
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    try {
        return Run(ParseOptions(argc, argv));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "portalver: %s (see portalver --help)\n", e.what());
        return 2;
    }
}
