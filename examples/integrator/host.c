/* A minimal host in C: asks the library which inner version of the portal
 * applies on the installation under ROOT, and prints the answer.
 *   host ROOT        ROOT ends in a separator, e.g. "C:\Kx\" or "/opt/kx/"
 * Its module library (modulelib.cpp) must lie beside it, and on Windows
 * KxMorvVer.dll and the package's runtime DLLs too. The library needs no
 * COM: a thread with or without it, in either apartment, gets the same
 * answer. */
#include "KxMorvVer.h"

#include <stdio.h>

int main(int argc, char** argv)
{
    int answer;
    if (argc != 2) {
        fprintf(stderr, "usage: host ROOT\n");
        return 2;
    }
    /* A C host cannot catch a C++ exception: its module library must not
     * raise one. */
    answer = (int)getPortalInVersion(argv[1], 0);
    printf("%d\n", answer);
    return 0;
}
