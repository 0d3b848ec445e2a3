// Environment variables for the length of one test.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets name to value, or removes it for nullopt.
void SetEnv(const char* name, const std::optional<std::string>& value);

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        SetEnv(name_, value);
    }
    ~ScopedEnv() { SetEnv(name_, old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};
