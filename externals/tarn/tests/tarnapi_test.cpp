// The device helpers as a bundle exports them: bound by name from the
// loaded tarn.modulate~, as the host's side would find them.
#include "externals/tarn/tarnapi.h"
#include "audio/audiolib.h"
#include "tests/support/kernel.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace {

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR);

// The audio library first: the bundle binds its signal calls on loading.
struct Exports {
    // Members are initialised in the order they are declared, so this one must stay above lib.
    long audio = audiolib_load();
    void *lib = dlopen(VEK_TEST_BINARY_DIR "/externals/tarn/tarn.modulate~.vkl_x86_64", RTLD_NOW | RTLD_LOCAL);
    // Null stands both for a bundle that failed to load and for a name it does not export, so the
    // tests assert their pointers before calling them.
    template <typename F> F get(const char *name) { return lib ? (F)dlsym(lib, name) : nullptr; }
    ~Exports()
    {
        if (lib)
            dlclose(lib);
    }
};

// Takes ownership of the block: the text is copied first, then the block is freed. A null result
// becomes "<null>", so the comparison fails instead of crashing.
std::string taken(char *block)
{
    std::string s = block ? block : "<null>";
    sysmem_freeptr(block);
    return s;
}

// A heap copy with room for the terminating zero, as the callee takes a writable pointer; the test
// frees only what that callee returns.
char *block(const char *text)
{
    char *b = (char *)sysmem_newptr((long)std::strlen(text) + 1);
    std::strcpy(b, text);
    return b;
}

TEST(TarnApi, TextFormsBothWays)
{
    Exports e;
    ASSERT_TRUE(e.lib) << dlerror();
    auto from = e.get<char *(*)(const char *)>("tarn_api_restring_fromtarn");
    auto to = e.get<char *(*)(char *)>("tarn_api_restring_totarn");
    auto unquote = e.get<char *(*)(const char *)>("tarn_api_unquote");
    auto enquote = e.get<long (*)(const char *, char **)>("tarn_api_enquote_string");
    ASSERT_TRUE(from && to && unquote && enquote);
    // Commas and semicolons gain a backslash and &quot; becomes an escaped quote, while entities
    // cut short, such as &quo, pass through unchanged.
    const struct {
        const char *in, *out;
    } fromtarn[] = {{"a,b;c", "a\\,b\\;c"}, {"say &quot;hi&quot;", "say \\\"hi\\\""}, {"&amp &quo", "&amp &quo"},
                    {"", ""}};
    for (const auto &c : fromtarn)
        EXPECT_EQ(taken(from(c.in)), c.out) << c.in;
    EXPECT_EQ(from(nullptr), nullptr);
    EXPECT_EQ(taken(to(block("a\\,b\\;c\\d"))), "a,b;c\\d");
    // The last row has an opening quote but no closing one, and its lone trailing backslash is
    // dropped.
    const struct {
        const char *in, *out;
    } unquoted[] = {{"\"say \\\"hi\\\"\"", "say \"hi\""}, {"", ""}, {"plain", "plain"}, {"\"end\\", "end"}};
    for (const auto &c : unquoted)
        EXPECT_EQ(taken(unquote(c.in)), c.out) << c.in;
    // Starts as a non-null value, so the null check below proves that the failing call cleared it.
    char *out = (char *)1;
    EXPECT_EQ(enquote("no quotes", &out), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(enquote("\"", &out), 0);
    EXPECT_EQ(taken(out), "&quot;");
}

TEST(TarnApi, DictionariesAndFirstTokens)
{
    Exports e;
    auto fromstring = e.get<long (*)(const char *, _dictionary **, symbol **)>("tarn_api_dictionary_fromstring");
    auto first = e.get<const char *(*)(const char *, char *, size_t)>("tarn_api_firsttoken");
    ASSERT_TRUE(fromstring && first);
    _dictionary *d = nullptr;
    symbol *name = nullptr;
    EXPECT_EQ(fromstring("{\"a\": 1}", &d, &name), -1) << "without the leading quote";
    EXPECT_EQ(d, nullptr);
    ASSERT_EQ(fromstring("\"{\\\"a\\\": 1}\"", &d, &name), 0);
    ASSERT_TRUE(d && name);
    t_atom_long a = 0;
    EXPECT_EQ(dictionary_getlong(d, gensym("a"), &a), VEK_ERR_NONE);
    EXPECT_EQ(a, 1);
    dictobj_release(d);

    // The long token below has 19 characters against a buffer of 8; "keep" shows that a failed
    // call leaves the buffer as it was.
    char out[8] = "keep";
    EXPECT_EQ(first("nospace", out, sizeof out), nullptr);
    EXPECT_STREQ(out, "keep");
    EXPECT_EQ(first("\"a much longer token\" x", out, sizeof out), nullptr) << "past the buffer";
    EXPECT_STREQ(out, "keep");
    EXPECT_STREQ(first("ab   cd", out, sizeof out), "cd");
    EXPECT_STREQ(out, "ab");
    EXPECT_STREQ(first("\"a b\" c", out, sizeof out), "c");
    EXPECT_STREQ(out, "a b");
}

} // namespace
