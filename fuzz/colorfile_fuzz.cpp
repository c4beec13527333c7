// Fuzz target: the colour and theme reader and the style library reader on
// any file. The first byte says which reader reads the rest, and for a
// colour file whether it makes colours (as the interface colour file does)
// or changes them (as a theme does). Whatever is read must leave the
// present colours writable as a theme.
#include "fuzz/fuzzfile.h"
#include "style/jcolortheme.h"
#include "style/style.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static void fuzz_warmup()
{
    static const char kTheme[] = "\x02{\"colors\": [{\"id\": \"fuzz\", \"oncolor\": [1, 0, 0]}], "
                                 "\"styledefaults\": {\"bgcolor\": [0.5, 0.5, 0.5, 1.0]}}";
    static const char kStyle[] = "\x01{\"name\": \"fuzz\", \"default\": {\"fontsize\": [10.0]}}";
    static const char kUnnamed[] = "\x07{\"default\": {\"fontsize\": [10.0]}}";
    for (const char *input : {kTheme, kStyle, kUnnamed})
        LLVMFuzzerTestOneInput((const uint8_t *)input, std::strlen(input));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    if (mode & 1) {
        const short folder = fuzz_file("fuzz.vekstyle", data + 1, size - 1);
        style_loadstylesfromfolder(folder, (mode >> 1) & 1, (mode >> 2) & 1);
        return 0;
    }
    const short folder = fuzz_file("fuzz.vektheme", data + 1, size - 1);
    jcolor_loadtheme_impl("fuzz.vektheme", folder, JCOLOR_THEME_STYLEDEFAULTS, (mode >> 1) & 1);
    if (_dictionary *d = jcolor_create_current_theme_dictionary(JCOLOR_THEME_STYLEDEFAULTS))
        object_free(d);
    return 0;
}
