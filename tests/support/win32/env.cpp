#include "support/Env.h"

#include <cstdlib>

// The runtime's copy of the environment, which the module library reads too.
void SetEnv(const char* name, const std::optional<std::string>& value) { _putenv_s(name, value ? value->c_str() : ""); }
