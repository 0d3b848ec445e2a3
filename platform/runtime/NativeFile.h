// File access for the platform layer (the XML reader, the stand-in module
// library): paths as the host writes them, opened safely.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

enum class FileError { None, Missing, NotRegular, TooLarge, Unreadable };

// A path as the host writes it ('\' between folders) in the form the
// operating system opens.
std::string NativePath(const std::string& path);

// The whole content of the regular file at nativePath, if it holds at most
// maxBytes. Never blocks on a FIFO or a device: those are NotRegular. On
// failure gives nullopt and, when error is given, the reason.
std::optional<std::string> ReadRegularFile(const std::string& nativePath, std::size_t maxBytes,
                                           FileError* error = nullptr);

// The folder of the running program, ending in a separator.
std::string ProgramFolder();
