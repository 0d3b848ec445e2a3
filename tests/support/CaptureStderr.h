// Collects what the code under test writes to standard error (the file
// descriptor, so that C stdio and C++ streams are both caught).
#pragma once

#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#if defined(_WIN32)
#include <io.h>
#define KX_DUP _dup
#define KX_DUP2 _dup2
#define KX_CLOSE _close
#define KX_FILENO _fileno
#else
#include <unistd.h>
#define KX_DUP dup
#define KX_DUP2 dup2
#define KX_CLOSE close
#define KX_FILENO fileno
#endif

// A file of the test's own, removed once closed. Windows' tmpfile makes its
// file in the root of the drive, which a user may not write to, and under
// Wine it failed now and then with many tests side by side: there the file
// goes where the system keeps temporary files, by a name drawn for it, and
// 'D' removes it when it is closed.
inline std::FILE* OpenScratchFile()
{
#if defined(_WIN32)
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("kxmorvver-stderr-" + std::to_string(random()));
        if (std::FILE* file = _wfopen(path.c_str(), L"w+bD")) return file;
    }
#else
    if (std::FILE* file = std::tmpfile()) return file;
#endif
    throw std::runtime_error("cannot make a file to capture standard error in");
}

class CaptureStderr {
public:
    CaptureStderr() : file_(OpenScratchFile()), saved_(KX_DUP(2))
    {
        std::fflush(stderr);
        KX_DUP2(KX_FILENO(file_), 2);
    }
    ~CaptureStderr()
    {
        Restore();
        std::fclose(file_);
    }
    CaptureStderr(const CaptureStderr&) = delete;
    CaptureStderr& operator=(const CaptureStderr&) = delete;

    // Stops capturing and gives what was written.
    std::string Text()
    {
        Restore();
        std::string text;
        std::rewind(file_);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) text.append(buffer, n);
        return text;
    }

private:
    void Restore()
    {
        if (saved_ < 0) return;
        std::fflush(stderr);
        KX_DUP2(saved_, 2);
        KX_CLOSE(saved_);
        saved_ = -1;
    }

    std::FILE* file_;
    int saved_;
};
