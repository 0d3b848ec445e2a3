/*
 * Runs a program to its end and returns its output, error output, exit code and peak memory. The
 * arguments and environment changes are first flattened into the strings that CreateProcessA
 * takes, and two pipes carry what the child writes. While it runs, the calling thread drains one
 * pipe, a second thread drains the other and a third samples memory; all of them finish before the
 * process handle is closed.
 */
#include "support/Run.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

// Quotes one argument as the runtime's command-line parser reads it back.
std::string Quote(const std::string& arg)
{
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote, so they are held back until the next
        // character is known. In a\"b the one backslash becomes three before the quote; in a\b it
        // stays one.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

// The environment block for the child: this process's, with the changes.
std::string Environment(const std::vector<std::string>& changes)
{
    std::vector<std::string> env;
    char* block = GetEnvironmentStringsA();
    for (const char* e = block; *e != '\0'; e += std::strlen(e) + 1) env.emplace_back(e);
    FreeEnvironmentStringsA(block);
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('=')) + "=";
        // The name is compared together with its '=' and without regard to case, so PATH= replaces
        // Path= but leaves PATHEXT= alone. A change without '=' only removes.
        std::erase_if(env, [&](const std::string& e) { return _strnicmp(e.c_str(), name.c_str(), name.size()) == 0; });
        if (change.find('=') != std::string::npos) env.push_back(change);
    }
    std::string joined;
    for (const std::string& e : env) joined += e + '\0';
    return joined + '\0';
}

// Reads until ReadFile fails, as it does once every write end is closed. It closes the read end
// itself, so the caller must not.
void Drain(HANDLE pipe, std::string& sink)
{
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) sink.append(buffer, n);
    CloseHandle(pipe);
}

std::size_t PeakMemory(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    return K32GetProcessMemoryInfo(process, &memory, sizeof memory) ? memory.PeakWorkingSetSize : 0;
}

}  // namespace

RunResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0) || !CreatePipe(&errRead, &errWrite, &inherit, 0)) {
        throw std::runtime_error("CreatePipe failed");
    }
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

    std::string commandLine;
    for (const std::string& arg : argv) {
        if (!commandLine.empty()) commandLine += ' ';
        commandLine += Quote(arg);
    }
    std::string environment = Environment(env);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessA(argv[0].c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                        environment.data(), nullptr, &startup, &process);
    // The child holds its own copies by now. While these stayed open, Drain would wait forever for
    // the end of the pipe.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    RunResult result;
    if (!started) {
        CloseHandle(outRead);
        CloseHandle(errRead);
        return result;
    }
    // Both pipes have to be read at once: a child blocked on a full error pipe would never finish
    // its output.
    std::thread errReader(Drain, errRead, std::ref(result.err));
    // Wine tells a process's memory only while it runs, Windows also once it
    // has ended: asked every few milliseconds, and once more at the end.
    std::thread watcher([&] {
        do result.peakBytes = std::max(result.peakBytes, PeakMemory(process.hProcess));
        while (WaitForSingleObject(process.hProcess, 5) == WAIT_TIMEOUT);
        result.peakBytes = std::max(result.peakBytes, PeakMemory(process.hProcess));
    });
    Drain(outRead, result.out);
    errReader.join();
    watcher.join();
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    result.exitCode = static_cast<int>(code);
    // Text mode turns the child's line ends into CRLF.
    for (std::string* text : {&result.out, &result.err}) std::erase(*text, '\r');
    return result;
}
