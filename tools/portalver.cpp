// portalver: asks the library, as the host does, which inner version of the
// portal applies on an installation, and prints the answer; explains that
// answer, and checks portal version files.
#include "Commands.h"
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
    "       portalver explain [--json] [--root ROOT] [APP_DIR]\n"
    "       portalver lint [--json] [--strict] FILE\n"
    "       portalver --help | --version\n"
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
    "  --help       print this text\n"
    "  --version    print the version of the library and its tools\n"
    "\n"
    "explain prints the settings read, whether the portal version file loaded,\n"
    "each sub-application with the version found for it, and the answer with\n"
    "its reason. lint checks a portal version file and prints what will not do\n"
    "what its author meant, as FILE:LINE:COLUMN: warning|error: ...; it exits 0\n"
    "when clean, 1 for warnings with --strict, 2 for errors. --json prints one\n"
    "JSON object instead.\n";

int Query(const std::vector<std::string>& args)
{
    const QueryArgs options = ParseQueryArgs(args, true, false);
    getPortalInVersion_t query = nullptr;
    std::string rootPath;
    if (const int status = PrepareQuery(options.appDir, options.root, options.trace, query, rootPath); status != 0) {
        return status;
    }

    std::int32_t answer = 0;
    try {
        answer = query(rootPath.c_str(), 0);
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

QueryArgs ParseQueryArgs(const std::vector<std::string>& args, bool allowTrace, bool allowJson)
{
    QueryArgs options;
    bool appDirSeen = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (allowTrace && arg == "--trace") {
            options.trace = true;
        } else if (allowJson && arg == "--json") {
            options.json = true;
        } else if (arg == "--root") {
            if (++i == args.size()) throw std::invalid_argument("--root needs a value");
            options.root = args[i];
        } else if (arg.starts_with("-") && arg != "-") {
            throw std::invalid_argument("unknown option " + arg);
        } else if (appDirSeen) {
            throw std::invalid_argument("more than one APP_DIR: " + arg);
        } else {
            options.appDir = arg;
            appDirSeen = true;
        }
    }
    return options;
}

int PrepareQuery(const std::string& appDir, const std::optional<std::string>& root, bool trace,
                 getPortalInVersion_t& query, std::string& rootPath)
{
    if (!IsFolder(appDir)) {
        std::fprintf(stderr, "portalver: %s: no such folder\n", appDir.c_str());
        return 1;
    }
    const std::string appPath = WithSeparator(appDir);
    rootPath = root.value_or(appPath);
    SetEnvironment("MODULELIB_APP_PATH", appPath);
    if (trace) SetEnvironment("MODULELIB_TRACE", "1");
    try {
        query = LoadPortalInVersion();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "portalver: cannot load %s: %s\n", kLibraryName, e.what());
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    InitHostThread();
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& arg : args) {
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::puts("portalver " KX_VERSION);
            return 0;
        }
    }
    try {
        if (!args.empty() && args[0] == "explain") return Explain({args.begin() + 1, args.end()});
        if (!args.empty() && args[0] == "lint") return Lint({args.begin() + 1, args.end()});
        return Query(args);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "portalver: %s (see portalver --help)\n", e.what());
        return 2;
    }
}
