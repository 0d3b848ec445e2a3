/* A minimal host in C: asks the library which inner version of the portal
 * applies on the installation under ROOT, and prints the answer.
 *   host ROOT        ROOT ends in a separator, e.g. "C:\Kx\" or "/opt/kx/"
 * Its module library (modulelib.cpp) must lie beside it, and on Windows
 * KxMorvVer.dll and the package's runtime DLLs too. */
#include "KxMorvVer.h"

#include <stdio.h>

#if defined(_WIN32)
#include <objbase.h>
#endif

int main(int argc, char** argv)
{
    int answer;
    if (argc != 2) {
        fprintf(stderr, "usage: host ROOT\n");
        return 2;
    }
#if defined(_WIN32)
    /* The library reads the portal version file through COM on the calling
     * thread and leaves it to the host to start COM there. */
    if (FAILED(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED))) {
        fprintf(stderr, "host: COM would not start on this thread\n");
        return 1;
    }
#endif
    /* A C host cannot catch a C++ exception: its module library must not
     * raise one. */
    answer = (int)getPortalInVersion(argv[1], 0);
    printf("%d\n", answer);
#if defined(_WIN32)
    CoUninitialize();
#endif
    return 0;
}
