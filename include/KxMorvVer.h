/* KxMorvVer: which inner version of the portal applies on an installation.
 *
 * The library exports one function. On 32-bit Windows it is exported from
 * KxMorvVer.dll by name (undecorated) and as ordinal 1, with the __stdcall
 * convention: the callee removes its 8 bytes of arguments. On Linux it is the
 * only dynamic symbol of libKxMorvVer.so, with the platform's C convention.
 */
#ifndef KXMORVVER_H
#define KXMORVVER_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define KXMORVVER_CALL __stdcall
#else
#define KXMORVVER_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* RootPath: a zero-terminated folder path in the host's ANSI code page,
 * ending in a backslash, under which "AppComs\Main\PortalVer.cfg" lies. The
 * library joins the file name to it as written, inserting no separator.
 * Reserved: never read; pass 0.
 *
 * Gives 3 when the installation's user type is 1, else its configured inner
 * version 1 or 2, else 2 when some sub-application is listed with version 2
 * in the portal version file and none with version 1, and 1 otherwise. No
 * other value is ever returned.
 *
 * A failure of the host's module library, or of the language runtime outside
 * the reading of the portal version file, passes out as a C++ exception of
 * the runtime the library shares with the host. Calls must not overlap. */
int32_t KXMORVVER_CALL getPortalInVersion(const char* RootPath, int32_t Reserved);

/* The export's type, for a host that looks it up at run time. */
typedef int32_t(KXMORVVER_CALL* getPortalInVersion_t)(const char* RootPath, int32_t Reserved);

#ifdef __cplusplus
}
#endif

#endif /* KXMORVVER_H */
