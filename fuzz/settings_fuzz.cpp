// Fuzz target: a settings file read, changed by another program, and saved
// again. The input is three texts split at the first two zero bytes: the
// file as read, the file as the other program left it, and the text this
// process saves. The read must refuse or give a dictionary, and the save,
// merging the other program's changes, must leave a file that reads back.
#include "fuzz/fuzzfile.h"
#include "environment/settingsfile.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static void fuzz_warmup()
{
    static const char kInput[] = "{\"p\": {\"a\": 1}}\0{\"p\": {\"a\": 1, \"b\": 2}}\0{\"p\": {\"a\": 3}}";
    LLVMFuzzerTestOneInput((const uint8_t *)kInput, sizeof kInput - 1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 18))
        return 0;
    std::string all((const char *)data, size), parts[3];
    for (int i = 0, at = 0; i < 3; i++) {
        size_t zero = i < 2 ? all.find('\0', (size_t)at) : std::string::npos;
        parts[i] = all.substr((size_t)at, zero == std::string::npos ? std::string::npos : zero - (size_t)at);
        if (zero == std::string::npos)
            break;
        at = (int)zero + 1;
    }
    const short folder = fuzz_file("fuzz.json", (const uint8_t *)parts[0].data(), parts[0].size());
    _dictionary *d = nullptr;
    settingsfile_read("fuzz.json", folder, &d);
    if (d)
        object_free(d);
    fuzz_file("fuzz.json", (const uint8_t *)parts[1].data(), parts[1].size());
    _dictionary *mine = dictionary_fromjson(parts[2].c_str());
    if (!mine)
        return 0;
    if (settingsfile_writedictionary(mine, "fuzz.json", folder, 0) == 0) {
        _dictionary *back = nullptr;
        if (settingsfile_read("fuzz.json", folder, &back) != 0 || !back)
            std::abort();
        object_free(back);
    }
    object_free(mine);
    return 0;
}
