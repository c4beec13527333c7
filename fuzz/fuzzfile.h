// Shared by the fuzz targets whose readers take files: the kernel started
// once, quietly, and the input written whole to a file of a fresh folder of
// the temporary folder, which the reader is then given by name and folder.
// Each target defines fuzz_warmup(), run once at the start: it makes what
// its reader makes once for the whole process, so that this is not taken
// for memory an input leaked.
#ifndef VEK_FUZZ_FUZZFILE_H
#define VEK_FUZZ_FUZZFILE_H
#include "tests/support/startup.h"
#include "kernel/files/path.h"
#include "kernel/vek.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

static void fuzz_warmup();

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("VEK_LOGGING", "disabled", 1);
    vektest::start(VEK_TARGET_EDITOR);
    post_setlistener([](void *, object *, long, const char *) {}, nullptr); /* refusals are expected */
    fuzz_warmup();
    return 0;
}

// The folder the input files are written to, made once for the process
// and removed at its exit (kept apart from the static strings, which are
// gone by then).
static const std::string &fuzz_folder()
{
    static const std::string *folder = [] {
        const char *tmp = std::getenv("TMPDIR");
        auto *made = new std::string(std::string(tmp && *tmp ? tmp : "/tmp") + "/vekfuzz.XXXXXX");
        if (!mkdtemp(made->data()))
            std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(fuzz_folder(), ec);
        });
        return made;
    }();
    return *folder;
}

// Writes the input to name in the fuzz folder; the folder's path id.
static short fuzz_file(const char *name, const uint8_t *data, size_t size)
{
    const std::string file = fuzz_folder() + "/" + name;
    if (FILE *f = std::fopen(file.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    static const short id = path_new_from_folder(fuzz_folder().c_str());
    return id;
}
#endif
