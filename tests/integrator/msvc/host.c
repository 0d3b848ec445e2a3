/* A host built for Microsoft's ABI, linked by Microsoft's rules against
 * KxMorvVer.lib and without any C runtime, MinGW's or Microsoft's, nor COM:
 * asks the library about the installation under the folder its command line
 * names, and prints the answer. With no C runtime to call main, the program
 * is linked with main as its entry, which the loader calls with no arguments.
 *   host ROOT */
#include "KxMorvVer.h"

#define WINAPI __stdcall
__declspec(dllimport) void* WINAPI GetStdHandle(unsigned long which);
__declspec(dllimport) int WINAPI WriteFile(void* file, const void* bytes, unsigned long count, unsigned long* written,
                                           void* overlapped);
__declspec(dllimport) char* WINAPI GetCommandLineA(void);
__declspec(dllimport) void WINAPI ExitProcess(unsigned int code);

#define STD_OUTPUT_HANDLE ((unsigned long)-11)

/* The command line after the program's name. */
static const char* Argument(const char* line)
{
    if (*line == '"') {
        ++line;
        while (*line && *line != '"') ++line;
        if (*line) ++line;
    } else {
        while (*line && *line != ' ' && *line != '\t') ++line;
    }
    while (*line == ' ' || *line == '\t') ++line;
    return line;
}

int main(void)
{
    char text[4];
    unsigned long written = 0;
    const int32_t answer = getPortalInVersion(Argument(GetCommandLineA()), 0);
    text[0] = (char)('0' + (answer >= 0 && answer <= 9 ? answer : 0));
    text[1] = '\r';
    text[2] = '\n';
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, 3, &written, 0);
    ExitProcess(0);
}
