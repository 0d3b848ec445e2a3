// portalver: asks the library, as the host does, which inner version of the
// portal applies on an installation, and prints the answer; explains that
// answer, and checks portal version files.
#include "Commands.h"
#include "Host.h"
#include "KxBuildInfo.h"

#include "runtime/NativeFile.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

const char* const kUsage =
    "usage: portalver [--trace] [--root ROOT] [APP_DIR]\n"
    "       portalver explain [--json] [--root ROOT] [APP_DIR]\n"
    "       portalver lint [--json] [--strict] [--max-diagnostics N] FILE\n"
    "       portalver --help | --version\n"
    "\n"
    "Loads the library as the host does, asks it which inner version of the\n"
    "portal applies on the installation in APP_DIR, and prints the answer:\n"
    "  3  the installation's user type is 1 (AppComs/Main/KXStatic.cfg)\n"
    "  2  its configured inner version is 2, or else some sub-application is\n"
    "     listed with version 2 in AppComs/Main/PortalVer.cfg and none with\n"
    "     version 1\n"
    "  1  in every other case: its configured inner version is 1, a\n"
    "     sub-application is listed with version 1, none is listed with\n"
    "     version 2, or that file is missing or broken\n"
    "\n"
    "  APP_DIR      the application path: where KXStatic.cfg and SubApps.ini are\n"
    "               read (default: the current folder)\n"
    "  --root ROOT  the root path handed to the library, exactly as typed: where\n"
    "               PortalVer.cfg is read (default: APP_DIR with a trailing\n"
    "               separator)\n"
    "  --trace      print each call the library makes of the module library to\n"
    "               standard error\n"
    "  --module-library PATH\n"
    "               Windows: run against the host's own module library PATH\n"
    "               (a ModuleLib.dll) in place of the stand-in beside portalver,\n"
    "               so that explain lists the sub-applications the host has\n"
    "  -h, --help   print this text\n"
    "  --version    print the version of the library and its tools, and the\n"
    "               commit they were built from\n"
    "  --           ends the options: what follows is APP_DIR or FILE\n"
    "\n"
    "explain prints the settings read, whether the portal version file loaded,\n"
    "each sub-application with the version found for it, and the answer with\n"
    "its reason. lint checks a portal version file and prints what will not do\n"
    "what its author meant, as FILE:LINE:COLUMN: warning|error: ...; it exits 0\n"
    "when clean, 1 for warnings with --strict, 2 for errors. --json prints one\n"
    "JSON object instead. lint - reads the file from standard input. lint\n"
    "shows at most 100 diagnostics of a file, then how many more it found;\n"
    "--max-diagnostics N shows N (0: all).\n";

int Query(const std::vector<std::string>& args)
{
    const CommandArgs options = ParseCommandArgs(args, {.trace = true, .root = true, .moduleLibrary = true}, false);
    if (options.help) return PrintUsage();
    if (options.version) return PrintVersion();
    getPortalInVersion_t query = nullptr;
    std::string rootPath;
    if (const int status = PrepareQuery(options.operand.value_or("."), options.root, options.trace,
                                        options.moduleLibrary, query, rootPath);
        status != 0) {
        return status;
    }

    std::int32_t answer = 0;
    try {
        answer = query(rootPath.c_str(), 0);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "portalver: the query failed: out of memory\n");
        return 1;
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

// What was printed must have reached its reader: a full disk or a closed
// standard output is an error, not an empty success. A closed one that was
// given nothing to write is no error.
int Finish(int status)
{
    // The flush brings out errors still hidden in the buffer, and ferror recalls a write that
    // failed earlier, even if this flush succeeds.
    const bool writeFailed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    // Kept now because fclose may overwrite errno before the message is built.
    const int writeError = errno;
    // EBADF is let through only here: had there been text to write to a closed descriptor, the
    // flush above would already have failed. Nothing may be printed to standard output after this.
    const bool closeFailed = std::fclose(stdout) != 0 && errno != EBADF;
    if (writeFailed || closeFailed) {
        std::fprintf(stderr, "portalver: cannot write the output: %s\n", std::strerror(writeFailed ? writeError : errno));
        // A failure status already chosen is kept: 2 stays 2, while 0 becomes 1.
        return status != 0 ? status : 1;
    }
    return status;
}

}  // namespace

int PrintUsage()
{
    std::fputs(kUsage, stdout);
    return 0;
}

int PrintVersion()
{
    // The pieces are joined at compile time, so both macros must be string literals.
    std::puts("portalver " KX_VERSION " (commit " KX_COMMIT ")");
    return 0;
}

namespace {

// A count of diagnostics, written in decimal digits only.
std::size_t CountValue(const std::string& option, const std::string& text)
{
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars skips no blanks and takes no sign here, so " 5", "+5" and "-5" fail. For "12x" it
    // stops at the x, short of the end, and a number too large for size_t comes back as an error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw std::invalid_argument(option + " needs a number, not " + Quoted(text));
    }
    return value;
}

}  // namespace

CommandArgs ParseCommandArgs(const std::vector<std::string>& args, const AllowedArgs& allowed, bool fileOperand)
{
    CommandArgs options;
    bool operandsOnly = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The next argument is the value, whatever it looks like.
        const auto value = [&]() -> const std::string& {
            if (++i == args.size()) throw std::invalid_argument(arg + " needs a value");
            return args[i];
        };
        if (!operandsOnly && arg == "--") {
            operandsOnly = true;
        } else if (!operandsOnly && (arg == "-h" || arg == "--help")) {
            options.help = true;
        } else if (!operandsOnly && arg == "--version") {
            options.version = true;
        } else if (!operandsOnly && allowed.trace && arg == "--trace") {
            options.trace = true;
        } else if (!operandsOnly && allowed.json && arg == "--json") {
            options.json = true;
        } else if (!operandsOnly && allowed.strict && arg == "--strict") {
            options.strict = true;
        } else if (!operandsOnly && allowed.root && arg == "--root") {
            options.root = value();
        } else if (!operandsOnly && allowed.moduleLibrary && arg == "--module-library") {
            options.moduleLibrary = value();
        } else if (!operandsOnly && allowed.maxDiagnostics && arg == "--max-diagnostics") {
            options.maxDiagnostics = CountValue(arg, value());
        } else if (!operandsOnly && arg.starts_with("-") && arg != "-") {
            throw std::invalid_argument("unknown option " + arg);
        } else if (options.operand) {
            throw std::invalid_argument(std::string(fileOperand ? "more than one FILE: " : "more than one APP_DIR: ") +
                                        arg);
        } else {
            options.operand = arg;
        }
    }
    return options;
}

int PrepareQuery(const std::string& appDir, const std::optional<std::string>& root, bool trace,
                 const std::optional<std::string>& moduleLibrary, getPortalInVersion_t& query, std::string& rootPath)
{
    if (!IsFolder(appDir)) {
        const std::string why = WhyUnreachable(appDir);
        std::fprintf(stderr, "portalver: %s: %s\n", appDir.c_str(), why.empty() ? "not a folder" : why.c_str());
        return 1;
    }
    const std::string appPath = WithSeparator(appDir);
    rootPath = root.value_or(appPath);
    SetEnvironment("MODULELIB_APP_PATH", appPath);
    if (trace) SetEnvironment("MODULELIB_TRACE", "1");
    if (moduleLibrary) {
        try {
            LoadModuleLibrary(*moduleLibrary);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "portalver: cannot load the module library %s: %s\n", moduleLibrary->c_str(),
                         e.what());
            return 1;
        }
    }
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
    InitHost();
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (!args.empty() && args[0] == "explain") return Finish(Explain({args.begin() + 1, args.end()}));
        if (!args.empty() && args[0] == "lint") return Finish(Lint({args.begin() + 1, args.end()}));
        return Finish(Query(args));
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "portalver: %s (see portalver --help)\n", e.what());
        return 2;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "portalver: out of memory\n");
        return Finish(1);
    } catch (const std::exception& e) {
        // What the platform fails in where memory is short (a converter that
        // cannot be loaded, for one) is one line too, never an abort.
        std::fprintf(stderr, "portalver: %s\n", e.what());
        return Finish(1);
    }
}
