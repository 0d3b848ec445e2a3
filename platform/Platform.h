// The one place that names the platform: how a function leaves or enters a
// module. The export's calling convention is in the public header.
#pragma once

#if defined(_WIN32)
// The .def file names the export.
#define KX_EXPORT_BEGIN
#define KX_EXPORT_END
// Callers import through the import library, without dllimport, so that
// the same objects also link against a stand-in with no DLL behind it.
#if defined(MODULELIB_BUILDING)
#define MODULELIB_API __declspec(dllexport)
#else
#define MODULELIB_API
#endif
#else
#define KX_EXPORT_BEGIN _Pragma("GCC visibility push(default)")
#define KX_EXPORT_END _Pragma("GCC visibility pop")
#define MODULELIB_API __attribute__((visibility("default")))
#endif
