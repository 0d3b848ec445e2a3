// A module library that the tests script: what each operation answers, and
// a record of every call the library makes, in order.
#pragma once

#include "ModuleLib.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct IniAnswer {
    bool result;
    std::int32_t stored;  // written through the fifth argument, also on false
};

// Raised where a test asks a call to fail.
struct HostFailure {
    std::string operation;
    int call;
};

struct FakeModuleLib {
    std::string appPath;
    std::map<std::string, IniAnswer> ini;  // by key; a key not here gives false and stores nothing
    std::vector<std::string> codes;
    std::map<std::string, std::optional<std::string>> modulePaths;  // by code; nullopt gives a null record

    // Each call as "Operation(arguments)", while recording is on, and how
    // many calls each operation has had.
    bool recording = true;
    std::vector<std::string> calls;
    std::map<std::string, int> counts;

    // Makes call number failCall of failOperation (as counts counts it, from 1)
    // raise HostFailure.
    std::string failOperation;
    int failCall = 0;
};

// A call that a test makes fail: the call-th call of operation within one
// query that reaches the scan and walks three sub-applications.
struct ModuleLibFailure {
    const char* name;
    const char* operation;
    int call;
};
inline constexpr ModuleLibFailure kModuleLibFailures[] = {
    {"FirstGetAppPath", "GetAppPath", 1},
    {"SecondGetAppPath", "GetAppPath", 2},
    {"FirstReadIniValueInt", "ReadIniValueInt", 1},
    {"SecondReadIniValueInt", "ReadIniValueInt", 2},
    {"GetALLSubAppCodeList", "GetALLSubAppCodeList", 1},
    {"FirstGetpSubAppInfo", "GetpSubAppInfo", 1},
    {"SecondGetpSubAppInfo", "GetpSubAppInfo", 2},
    {"LastGetpSubAppInfo", "GetpSubAppInfo", 3},
};

// The fake that the operations answer from; reset by each test.
FakeModuleLib& Fake();
void ResetFake();

// How many times operation has been called.
int CallCount(const std::string& operation);
