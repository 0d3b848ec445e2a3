/*
 * Answers the module library's operations from one scripted object and logs them. Each operation
 * first passes through Record, which may throw, and only then looks up its answer, so a failed
 * call stores and returns nothing. The object is shared by the whole process, so a test has to
 * start from ResetFake.
 */
#include "FakeModuleLib.h"

#include <algorithm>
#include <cstring>

namespace {

FakeModuleLib fake;

void Record(const std::string& operation, const std::string& arguments)
{
    // Logged and counted before the throw, so a failed call is the last entry. Counts start at 1,
    // so a failCall of 0 never matches.
    if (fake.recording) fake.calls.push_back(operation + "(" + arguments + ")");
    const int call = ++fake.counts[operation];
    if (operation == fake.failOperation && call == fake.failCall) {
        throw HostFailure{operation, fake.failCall};
    }
}

}  // namespace

FakeModuleLib& Fake() { return fake; }

void ResetFake() { fake = FakeModuleLib{}; }

int CallCount(const std::string& operation)
{
    const auto count = fake.counts.find(operation);
    return count == fake.counts.end() ? 0 : count->second;
}

AnsiString GetAppPath()
{
    Record("GetAppPath", "");
    return fake.appPath;
}

bool ReadIniValueInt(const AnsiString& FileName, const AnsiString& Section, const AnsiString& Key,
                     std::int32_t Default, std::int32_t* Value)
{
    Record("ReadIniValueInt", FileName + ", " + Section + ", " + Key + ", " + std::to_string(Default) +
                                  ", *" + std::to_string(*Value));
    const auto answer = fake.ini.find(Key);
    if (answer == fake.ini.end()) return false;
    *Value = answer->second.stored;
    return answer->second.result;
}

void GetALLSubAppCodeList(TStringList* List)
{
    Record("GetALLSubAppCodeList", "Count " + std::to_string(List->Count()));
    for (const std::string& code : fake.codes) List->Add(code);
}

const TSubAppInfo* GetpSubAppInfo(const AnsiString& Code)
{
    Record("GetpSubAppInfo", Code);
    // One record serves every call: a later call overwrites what an earlier pointer shows.
    static TSubAppInfo record;
    const auto path = fake.modulePaths.find(Code);
    if (path == fake.modulePaths.end() || !path->second) return nullptr;
    const std::string& text = *path->second;
    // The length is kept in one byte, so a path of 300 characters is cut to 255.
    record.ModulePath.Length = static_cast<std::uint8_t>(std::min<std::size_t>(text.size(), 255));
    std::memcpy(record.ModulePath.Chars, text.data(), record.ModulePath.Length);
    return &record;
}
