// The host command's diagnostic commands. Each takes the arguments after
// its name and gives the exit status.
#pragma once

#include "Host.h"

#include "xml/XmlReader.h"

#include <optional>
#include <string>
#include <vector>

// [--trace] [--json] [--root ROOT] [-h|--help] [--version] [--] [APP_DIR],
// with only the flags allowed; the argument after --root is its value,
// whatever it looks like. Raises std::invalid_argument for anything else.
struct QueryArgs {
    bool trace = false;
    bool json = false;
    bool help = false;     // -h, --help
    bool version = false;  // --version
    std::optional<std::string> root;
    std::string appDir = ".";
};
QueryArgs ParseQueryArgs(const std::vector<std::string>& args, bool allowTrace, bool allowJson);

// Checks that appDir is a folder, points the module library at it, and loads
// the library's query; rootPath is root, or appDir with a separator. Prints
// what went wrong and gives non-zero where something did. Usage errors are
// raised as std::invalid_argument.
int PrepareQuery(const std::string& appDir, const std::optional<std::string>& root, bool trace,
                 getPortalInVersion_t& query, std::string& rootPath);

// Why a portal version file did not load, in a few words.
std::string LoadErrorText(const xml::LoadStatus& status);

// Print the usage or the version; give the exit status 0.
int PrintUsage();
int PrintVersion();

int Explain(const std::vector<std::string>& args);
int Lint(const std::vector<std::string>& args);
