// Fuzz target: a package archive's listing and its check, as the package
// installer reads them before anything is written. Both must answer
// (true, or false with a reason) within the limits, whatever the bytes.
#include "fuzz/fuzzfile.h"
#include "environment/packages/vekzlib.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static void fuzz_warmup()
{
    std::string why;
    std::vector<std::string> names;
    fuzz_file("warm.vekpack", (const uint8_t *)"", 0);
    vekzlib_list(fuzz_folder() + "/warm.vekpack", names, why);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    fuzz_file("fuzz.vekpack", data, size);
    const std::string archive = fuzz_folder() + "/fuzz.vekpack";
    std::string why;
    std::vector<std::string> names;
    if (!vekzlib_list(archive, names, why) && why.empty())
        std::abort();
    why.clear();
    if (!vekzlib_check(archive, why) && why.empty())
        std::abort();
    for (const std::string &n : names)
        if (n.find("package-info.json") != std::string::npos) {
            std::string info;
            vekzlib_read(archive, n, info, why);
            break;
        }
    return 0;
}
