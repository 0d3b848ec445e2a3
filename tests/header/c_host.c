/* The public header from C: a host that links the export and one that looks
 * it up at run time hold the same function type. */
#include "KxMorvVer.h"

getPortalInVersion_t kx_header_c_export = &getPortalInVersion;
