// The three bundles that carry the device helpers, loaded by the loader
// side by side in one process: each exports its own copy under the same
// names, none reaches the global scope, and each binds its own calls to
// its own copy.
#include "externals/tarn/tests/devicepatcher.h"
#include "audio/audiolib.h"
#include "tests/support/kernel.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <set>

namespace {

using namespace tarntest;

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR);

// Calls within the library bind to its own definitions first.
bool binds_own_calls(void *lib)
{
    link_map *map = nullptr;
    if (dlinfo(lib, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return false;
    for (const ElfW(Dyn) *d = map->l_ld; d->d_tag != DT_NULL; d++)
        if (d->d_tag == DT_SYMBOLIC || (d->d_tag == DT_FLAGS && (d->d_un.d_val & DF_SYMBOLIC)))
            return true;
    return false;
}

using Bundles = DevicePatcher;

TEST_F(Bundles, TheHelperExportsOfEachBundleNeverMeet)
{
    ASSERT_EQ(audiolib_load(), 0);
    const char *names[] = {"tarn.routing", "tarn.modulate~", "tarn.map"};
    std::vector<std::string> boxes;
    for (int i = 0; i < 3; i++)
        boxes.push_back(box("b" + std::to_string(i), names[i], i + 1));
    _jpatcher *p = load(boxes);
    ASSERT_TRUE(p);
    for (int i = 0; i < 3; i++)
        ASSERT_TRUE(object_of(p, ("b" + std::to_string(i)).c_str())) << names[i] << " was not loaded";

    const char *helpers[] = {"tarn_api_restring_fromtarn", "tarn_api_restring_totarn", "tarn_api_enquote_string",
                             "tarn_api_enquote_atoms",     "tarn_api_unquote",         "tarn_api_dictionary_fromstring",
                             "tarn_api_firsttoken",        "is_host_tarn",             "is_host_vektilde",
                             "set_persistent_mapping_availability"};
    std::vector<void *> libs;
    for (const char *name : names) {
        const std::string file = std::string(VEK_TEST_BINARY_DIR "/externals/tarn/") + name + ".vkl_x86_64";
        void *lib = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_TRUE(lib) << name << " is not the loader's: " << dlerror();
        libs.push_back(lib);
        EXPECT_TRUE(binds_own_calls(lib)) << name;
        for (const char *helper : helpers) {
            void *fn = dlsym(lib, helper);
            ASSERT_TRUE(fn) << name << " " << helper;
            Dl_info info;
            ASSERT_TRUE(dladdr(fn, &info));
            EXPECT_EQ(std::string(info.dli_fname), file) << helper << " of " << name << " lies elsewhere";
        }
    }
    for (const char *helper : helpers) {
        std::set<void *> copies;
        for (void *lib : libs)
            copies.insert(dlsym(lib, helper));
        EXPECT_EQ(copies.size(), 3u) << helper;
        EXPECT_EQ(dlsym(RTLD_DEFAULT, helper), nullptr) << helper << " reached the global scope";
    }
    // every copy works on its own
    for (void *lib : libs) {
        auto from = (char *(*)(const char *))dlsym(lib, "tarn_api_restring_fromtarn");
        char *out = from("a,&quot;");
        EXPECT_STREQ(out, "a\\,\\\"");
        sysmem_freeptr(out);
    }
    for (void *lib : libs)
        dlclose(lib);
}

} // namespace
