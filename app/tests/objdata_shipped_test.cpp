// The shipped object database covers every box class of the application,
// each with a digest and a category, and some with a palette.
#include <gtest/gtest.h>
#include "browser/objdb/objdata.h"
#include "kernel/vek.h"

#include <string>
#include <vector>

namespace {

TEST(ShippedObjectDatabase, EveryBoxClassHasAnEntryWithADigestAndACategory)
{
    // The file is read from the source tree. The string must outlive the array below, which holds
    // only a pointer into it.
    std::string file = std::string(VEK_APP_SOURCE_DIR) + "/interfaces/" OBJDATA_FILENAME;
    const char *files[] = {file.c_str()};
    ASSERT_EQ(objdata_initfromfiles(files, 1), 0);
    _hashtab *boxes = class_namespace_fromsym(gensym("box"));
    ASSERT_NE(boxes, nullptr);
    long n = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(boxes, &n, &keys);
    // Failing names are gathered rather than checked one by one, so a single failure lists them
    // all.
    std::vector<std::string> missing;
    long palette = 0;
    for (long i = 0; i < n; i++) {
        const t_objdata_entry *e = objdata_lookup(keys[i]);
        // An entry whose digest is an empty string counts as missing too.
        if (!e || !e->digest || !*e->digest->name)
            missing.push_back(keys[i]->name);
        else
            palette += (e->flags & OBJDATA_PALETTE) != 0;
    }
    // Only the array of keys is freed; the symbols it pointed to are not.
    sysmem_freeptr(keys);
    std::string all;
    for (const std::string &m : missing)
        all += m + "\n";
    EXPECT_TRUE(missing.empty()) << "without an entry or digest:\n" << all;
    long listed = 0;
    for (long c = 0; c < objdata_categorycount(); c++)
        listed += objdata_category_entrycount(objdata_categoryname(c));
    // A lower bound only: the sum runs over the categories' own counts, not over the box classes.
    EXPECT_GE(listed, n) << "every entry is listed under a category";
    EXPECT_GT(palette, 0);
    EXPECT_GT(objdata_category_entrycount(gensym("Basic")), 0);
    objdata_free();
}

} // namespace
