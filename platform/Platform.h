// The one place that names the platform: how a function leaves or enters a
// module, and the calling convention of the library's export.
#pragma once

#if defined(_WIN32)
#define KX_EXPORT
#define KX_STDCALL __stdcall
#if defined(MODULELIB_BUILDING)
#define MODULELIB_API __declspec(dllexport)
#elif defined(MODULELIB_STATIC)
#define MODULELIB_API
#else
#define MODULELIB_API __declspec(dllimport)
#endif
#else
#define KX_EXPORT __attribute__((visibility("default")))
#define KX_STDCALL
#define MODULELIB_API __attribute__((visibility("default")))
#endif
