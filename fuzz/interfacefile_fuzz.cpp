// Fuzz target: the interface definition file (commands, menus, the menu
// bar, controls, groups and toolbars) of any bytes. A refused file leaves
// the menus read before; a read one must never make a menu hold itself.
#include "fuzz/fuzzfile.h"
#include "ui/menus/jmenu.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static void fuzz_warmup()
{
    const char *builtin = jmenu_builtin_interface();
    LLVMFuzzerTestOneInput((const uint8_t *)builtin, std::strlen(builtin));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 18))
        return 0;
    const short folder = fuzz_file("fuzz.json", data, size);
    jmenu_interface_fromfile("fuzz.json", folder);
    return 0;
}
