// Runs a fuzz target's entry over every file of its corpus folders, for a
// test built with the ordinary compiler: each seed must be read without
// harm (the sanitizer build catches what harm is).
//   replay FOLDER...
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    long files = 0;
    for (int i = 1; i < argc; i++) {
        DIR *d = opendir(argv[i]);
        if (!d) {
            std::fprintf(stderr, "replay: no folder %s\n", argv[i]);
            return 1;
        }
        while (dirent *e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            std::ifstream in(std::string(argv[i]) + "/" + name, std::ios::binary);
            std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput((const uint8_t *)bytes.data(), bytes.size());
            files++;
        }
        closedir(d);
    }
    std::printf("replayed %ld files\n", files);
    return files > 0 ? 0 : 1;
}
