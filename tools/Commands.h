// The host command's diagnostic commands. Each takes the arguments after
// its name and gives the exit status.
#pragma once

#include "Host.h"

#include "xml/XmlReader.h"

// What lint shows of one file unless told otherwise, as compilers stop
// after so many errors.
constexpr std::size_t kDefaultMaxDiagnostics = 100;

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The options that a command takes besides -h, --help and --version.
struct AllowedArgs {
    bool trace = false;
    bool json = false;
    bool root = false;
    bool strict = false;
    bool maxDiagnostics = false;
    bool moduleLibrary = false;
};

// A command line of the options allowed and at most one operand (APP_DIR or
// FILE), in the usual conventions: "--" ends the options, "-" alone is an
// operand, and the argument after an option that takes a value is that
// value, whatever it looks like. Raises std::invalid_argument for anything
// else.
struct CommandArgs {
    bool trace = false;
    bool json = false;
    bool strict = false;
    bool help = false;     // -h, --help
    bool version = false;  // --version
    std::optional<std::string> root;
    std::optional<std::string> moduleLibrary;  // --module-library PATH
    std::size_t maxDiagnostics = kDefaultMaxDiagnostics;  // 0: no limit
    std::optional<std::string> operand;
};
CommandArgs ParseCommandArgs(const std::vector<std::string>& args, const AllowedArgs& allowed, bool fileOperand);

// Checks that appDir is a folder, points the module library at it, loads the
// host's own module library first where moduleLibrary names one, and loads
// the library's query; rootPath is root, or appDir with a separator. Prints
// what went wrong and gives non-zero where something did. Usage errors are
// raised as std::invalid_argument.
int PrepareQuery(const std::string& appDir, const std::optional<std::string>& root, bool trace,
                 const std::optional<std::string>& moduleLibrary, getPortalInVersion_t& query, std::string& rootPath);

// Why a portal version file did not load, in a few words.
std::string LoadErrorText(const xml::LoadStatus& status);

// Print the usage or the version; give the exit status 0.
int PrintUsage();
int PrintVersion();

int Explain(const std::vector<std::string>& args);
int Lint(const std::vector<std::string>& args);
