// Collects what the code under test writes to standard error (the file
// descriptor, so that C stdio and C++ streams are both caught).
#pragma once

#include <cstdio>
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

class CaptureStderr {
public:
    CaptureStderr() : file_(std::tmpfile()), saved_(KX_DUP(2))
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
