// Symbols in tests: S("name") is the symbol of a text, for tests that name
// many symbols (delivery code uses VEK_SYM or the common table instead).
#pragma once
#include "kernel/vek.h"

namespace vektest {

inline symbol *S(const char *name)
{
    return gensym(name);
}

} // namespace vektest
