/*
 * Sets or removes a variable in this process's environment, overwriting any old value.
 */
#include "support/Env.h"

#include <cstdlib>

void SetEnv(const char* name, const std::optional<std::string>& value)
{
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
}
