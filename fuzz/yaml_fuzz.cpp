// Fuzz target: the YAML dictionary reader on any file. A document it takes
// and writes back as YAML must read again.
#include "fuzz/fuzzfile.h"
#include "kernel/data/dicttext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static void fuzz_warmup()
{
    static const char kDocument[] = "a: [1, two, {b: 3.5}]\n";
    LLVMFuzzerTestOneInput((const uint8_t *)kDocument, sizeof kDocument - 1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const short folder = fuzz_file("fuzz.yaml", data, size);
    _dictionary *d = nullptr;
    if (dictionary_read_yaml("fuzz.yaml", folder, &d) != 0 || !d)
        return 0;
    if (dictionary_write_yaml(d, "back.yaml", folder) != 0) {
        object_free(d);
        return 0;
    }
    _dictionary *back = nullptr;
    if (dictionary_read_yaml("back.yaml", folder, &back) != 0 || !back)
        std::abort();
    object_free(back);
    object_free(d);
    return 0;
}
