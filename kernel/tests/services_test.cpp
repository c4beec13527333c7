/* Small services: semantic-version parsing and ordering, device types, the
 * host program's version symbol and font substitution. */
#include "kernel/services.h"
#include "kernel/symbol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs tables of inputs through the service functions and compares each result with the expected
// one. Version strings pass through semver_parse into a _semver, which semver_compare reads and
// semver_free clears, while versioncmp takes the raw strings. The version-symbol and font cases
// work on symbols from gensym; the former overwrites a symbol shared across the process and puts
// its value back at the end.
TEST(ServicesTest, SemverParseAcceptsOnlySemanticVersions)
{
    // A null pre or build means the part is absent, which EXPECT_STREQ tells apart from an empty
    // string. Only the first hyphen separates: "1.0.0-rc-1.x+sha.abc" keeps "rc-1.x" whole.
    // 2147483647 is the largest t_int32; one more is refused below, not wrapped.
    struct { const char *text; t_int32 maj, min, pat; const char *pre, *build; } valid[] = {
        {"1.2.3", 1, 2, 3, nullptr, nullptr},
        {"0.0.0", 0, 0, 0, nullptr, nullptr},
        {"10.20.30-beta.1", 10, 20, 30, "beta.1", nullptr},
        {"1.0.0+build.5", 1, 0, 0, nullptr, "build.5"},
        {"1.0.0-rc-1.x+sha.abc", 1, 0, 0, "rc-1.x", "sha.abc"},
        {"2147483647.0.1", 2147483647, 0, 1, nullptr, nullptr},
    };
    for (auto &c : valid) {
        _semver v;
        ASSERT_EQ(semver_parse(c.text, &v), 0) << c.text;
        EXPECT_EQ(v.major, c.maj);
        EXPECT_EQ(v.minor, c.min);
        EXPECT_EQ(v.patch, c.pat);
        EXPECT_STREQ(v.prerelease, c.pre) << c.text;
        EXPECT_STREQ(v.build, c.build) << c.text;
        semver_free(&v);
        EXPECT_EQ(v.prerelease, nullptr);
        EXPECT_EQ(v.build, nullptr);
    }
    const char *invalid[] = {"", "1.2", "1.2.3.4", "a.b.c", "1.2.3-", "1.2.3+", "1.2.3-be..ta", "1.2.3-beta.",
                             "1.2.3-be$ta", " 1.2.3", "1.2.3 ", "-1.2.3", "2147483648.0.0", "1.2.3+b+c"};
    for (const char *text : invalid) {
        // The -7 values are markers: a parse that wrote major before finding the error would show
        // up here.
        _semver v{-7, -7, -7, nullptr, nullptr};
        EXPECT_EQ(semver_parse(text, &v), -1) << text;
        EXPECT_EQ(v.major, -7) << text;  /* untouched */
        EXPECT_EQ(v.prerelease, nullptr);
    }

    // Six characters plus 249 make 255, the longest text accepted; one more fails. A single number
    // has its own limit of 50 digits, leading zeros included, so 49 zeros and a 7 still parse as
    // 7.
    std::string limit = "1.2.3-" + std::string(249, 'a');
    std::string toolong = limit + "a";
    std::string number50 = std::string(49, '0') + "7.0.0", number51 = std::string(50, '0') + "7.0.0";
    _semver v;
    ASSERT_EQ(semver_parse(limit.c_str(), &v), 0);
    semver_free(&v);
    EXPECT_EQ(semver_parse(toolong.c_str(), &v), -1);
    ASSERT_EQ(semver_parse(number50.c_str(), &v), 0);
    EXPECT_EQ(v.major, 7);
    semver_free(&v);
    EXPECT_EQ(semver_parse(number51.c_str(), &v), -1);
    EXPECT_EQ(semver_parse(nullptr, &v), -1);
}

TEST(ServicesTest, SemverCompareAndVersioncmp)
{
    // cmp is the sign of a against b; vcmp mostly runs the other way, 1 meaning that b is the
    // later one. It is not a mirror image: alpha.1 and beta.1 give -1 in both orders, so swapping
    // the arguments does not simply flip the sign.
    struct { const char *a, *b; long cmp; long vcmp; } cases[] = {
        {"1.0.0", "1.0.0", 0, 0},
        {"2.0.0", "1.9.9", 1, -1},
        {"1.2.0", "1.10.0", -1, 1},
        {"1.0.1", "1.0.0", 1, -1},
        {"1.0.0", "1.0.0-rc.1", 1, -1},            /* no pre-release is later */
        {"1.0.0-rc.1", "1.0.0", -1, 1},
        {"1.0.0-beta.2", "1.0.0-beta.11", -1, 1},  /* numeric identifiers compare as numbers */
        {"1.0.0-beta.2", "1.0.0-beta.1", 1, -1},
        {"1.0.0-alpha.1", "1.0.0-beta.1", -1, -1}, /* different lines: never later */
        {"1.0.0-beta.1", "1.0.0-alpha.1", 1, -1},
        {"1.0.0-alpha", "1.0.0-alpha.1", -1, -1},
        {"1.0.0-1", "1.0.0-alpha", -1, 1},         /* numbers below words */
        {"1.0.0+b1", "1.0.0+b2", 0, 0},            /* build metadata is ignored */
        {"2.0.0-alpha.1", "1.0.0-beta.1", 1, -1},
    };
    for (auto &c : cases) {
        _semver a, b;
        ASSERT_EQ(semver_parse(c.a, &a), 0);
        ASSERT_EQ(semver_parse(c.b, &b), 0);
        EXPECT_EQ(semver_compare(&a, &b), c.cmp) << c.a << " vs " << c.b;
        EXPECT_EQ(versioncmp(c.a, c.b), c.vcmp) << c.a << " vs " << c.b;
        semver_free(&a);
        semver_free(&b);
    }
    // Text that does not parse, on either side, gives 0, the same answer as equal versions.
    EXPECT_EQ(versioncmp("1.0", "2.0.0"), 0);
    EXPECT_EQ(versioncmp("2.0.0", "junk"), 0);
    EXPECT_EQ(versioncmp(nullptr, "1.0.0"), 0);
}

TEST(ServicesTest, DeviceTypes)
{
    // The index is the device type. Type 0 and numbers outside the table both give code 0.
    const t_fourcc codes[] = {0, VEK_FOURCC('a', 'a', 'a', 'a'), VEK_FOURCC('m', 'm', 'm', 'm'),
                              VEK_FOURCC('i', 'i', 'i', 'i'), VEK_FOURCC('n', 'a', 'g', 'g'),
                              VEK_FOURCC('n', 'a', 't', 't')};
    for (long i = 0; i <= 5; ++i)
        EXPECT_EQ(tvkdtype_to_fourcharcode(i), codes[i]) << i;
    EXPECT_EQ(tvkdtype_to_fourcharcode(6), 0u);
    EXPECT_EQ(tvkdtype_to_fourcharcode(-1), 0u);
    // Four bytes of 0x61 make 0x61616161, which is 1633771873; the literal checks the value
    // without relying on the macro.
    EXPECT_EQ(tvkdtype_to_fourcharcode(1), 1633771873u);
    for (long i = 1; i <= 5; ++i)
        EXPECT_EQ(is_processing_tvkd_type(codes[i]), i <= 3 ? 1 : 0) << i;
    EXPECT_EQ(is_processing_tvkd_type(0), 0);
}

TEST(ServicesTest, TarnMajorVersionFromTheReservedSymbol)
{
    symbol *s = gensym("##tarn_version##");
    // The checks below are EXPECTs, which carry on after a failure, so the restore at the end is
    // still reached.
    void *saved = s->thing;
    long version = -99;
    s->thing = nullptr;
    EXPECT_EQ(tarn_major_version(&version), -1);
    EXPECT_EQ(version, -99);
    // At most two leading digits count: "123.4" gives 12, while "9.7.1" stops at the dot. Text
    // without a leading digit fails and leaves the marker -99 in place.
    struct { const char *text; long r, v; } cases[] = {
        {"12.0.4", 0, 12}, {"11", 0, 11}, {"9.7.1", 0, 9}, {"123.4", 0, 12}, {"beta", -1, -99}, {"", -1, -99}};
    for (auto &c : cases) {
        version = -99;
        s->thing = (void *)c.text;
        EXPECT_EQ(tarn_major_version(&version), c.r) << c.text;
        EXPECT_EQ(version, c.v) << c.text;
    }
    s->thing = saved;
}

TEST(ServicesTest, FontmapSubstitutesMacFamilies)
{
    fontmap_init();
    fontmap_init();  /* idempotent */
    struct { const char *from, *to; } cases[] = {
        {"Arial", "Liberation Sans"},   {"Helvetica", "Liberation Sans"}, {"Lato", "Liberation Sans"},
        {"Courier", "DejaVu Sans Mono"}, {"monaco", "DejaVu Sans Mono"},  {"Menlo", "DejaVu Sans Mono"},
        {"Times", "Liberation Serif"},  {"Noto Sans", "Noto Sans"},
    };
    // Symbols are compared by pointer, which works because gensym returns the same symbol for the
    // same name. A family with no substitute, such as "Noto Sans", comes back as itself.
    for (auto &c : cases)
        EXPECT_EQ(fontmap_substitute(gensym(c.from)), gensym(c.to)) << c.from;
    EXPECT_EQ(fontmap_substitute(nullptr), nullptr);
}

} // namespace
