/* Under the address sanitizer: the allocations that fontconfig and the
 * script engine keep for the life of the process are not this program's
 * leaks (with the sanitizer's short stacks they are told by the library
 * that made them). Included once by each program that runs the engine. */
#pragma once

#include "kernel/asan.h"

#ifdef VEK_ASAN
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libjavascriptcoregtk-4.0.so\n";
}
#endif
