// Replays a fuzz target's corpus without libFuzzer: every file named, and
// every file of every folder named (in name order), is given to the
// target once. The target aborts on a broken invariant and the sanitizers
// of the build stop on a fault, so the program ends 0 only when every
// input was read.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
#ifdef VEK_FUZZ_INITIALIZE
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
#endif

int main(int argc, char **argv)
{
#ifdef VEK_FUZZ_INITIALIZE
    LLVMFuzzerInitialize(&argc, &argv);
#endif
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; i++) {
        if (!fs::is_directory(argv[i])) {
            inputs.emplace_back(argv[i]);
            continue;
        }
        std::vector<fs::path> files;
        for (const auto &e : fs::directory_iterator(argv[i]))
            if (e.is_regular_file())
                files.push_back(e.path());
        std::sort(files.begin(), files.end());
        inputs.insert(inputs.end(), files.begin(), files.end());
    }
    for (const fs::path &file : inputs) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "can't read %s\n", file.c_str());
            return 1;
        }
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::printf("%s\n", file.filename().c_str());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput((const uint8_t *)bytes.data(), bytes.size());
    }
    std::printf("%zu inputs read\n", inputs.size());
    return inputs.empty() ? 1 : 0;
}
