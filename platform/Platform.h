// The one place that names the platform: how a function leaves or enters a
// module, and the calling convention of the library's export.
#pragma once

#if defined(_WIN32)
#define KX_EXPORT
#define KX_STDCALL __stdcall
// Callers import through the import library, without dllimport, so that
// the same objects also link against a stand-in with no DLL behind it.
#if defined(MODULELIB_BUILDING)
#define MODULELIB_API __declspec(dllexport)
#else
#define MODULELIB_API
#endif
#else
#define KX_EXPORT __attribute__((visibility("default")))
#define KX_STDCALL
#define MODULELIB_API __attribute__((visibility("default")))
#endif
