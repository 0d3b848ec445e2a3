// The one place that names the platform: how the library's export leaves
// it. Its calling convention is in the public header, the module library's
// export macro in ModuleLib.h.
#pragma once

#if defined(_WIN32)
// The .def file names the export.
#define KX_EXPORT_BEGIN
#define KX_EXPORT_END
#else
#define KX_EXPORT_BEGIN _Pragma("GCC visibility push(default)")
#define KX_EXPORT_END _Pragma("GCC visibility pop")
#endif
