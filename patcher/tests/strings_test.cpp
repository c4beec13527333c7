// Localized labels: lookups by class and element id from an element file,
// with the id's own text whenever a class, element or label is missing.
#include "patcher/jpatcher_files.h"
#include "patcher/tests/docfixtures.h"

using namespace dtest;

namespace {

std::string lookup(const char *cls, const char *id, long *result)
{
    const char *text = nullptr;
    *result = localize_lookupstring(gensym(cls), gensym(id), &text);
    return text ? text : "<null>";
}

} // namespace

TEST(LocalizedStrings, LabelsOrTheIdsOwnText)
{
    localize_init();
    long r = 0;
    short folder = 0;
    if (path_sysnameinpath("interfaces", &folder) != 0) {
        EXPECT_EQ(lookup("jpatcher", "movebox", &r), "movebox"); // no table at all
        EXPECT_EQ(r, -1);
    }
    TempFolder dir;
    dir.write("elements.json", R"({"vekelements": [
        {"class": "jpatcher", "elements": [{"id": "movebox", "label": "Move Box"}, {"id": "nolabel"},
                                           {"label": "no id"}]},
        {"class": "empty"},
        {"class": "replaced", "elements": [{"id": "old", "label": "Old"}]},
        {"class": "replaced", "elements": [{"id": "new", "label": "New"}]}]})");
    ASSERT_EQ(localize_interface_fromjsonfile("elements.json", dir.path), VEK_ERR_NONE);
    struct lookupcase {
        const char *cls, *id, *want;
        long result;
    } cases[] = {
        {"jpatcher", "movebox", "Move Box", 0},
        {"jpatcher", "nolabel", "nolabel", -1},  // an element without a label
        {"jpatcher", "unknown", "unknown", -1},
        {"jbox", "movebox", "movebox", -1},      // a class not in the file
        {"empty", "anything", "anything", -1},
        {"replaced", "old", "old", -1},          // a later table of a class replaces the earlier one
        {"replaced", "new", "New", 0},
    };
    for (const lookupcase &c : cases) {
        EXPECT_EQ(lookup(c.cls, c.id, &r), c.want) << c.cls << " " << c.id;
        EXPECT_EQ(r, c.result) << c.cls << " " << c.id;
    }
    EXPECT_NE(localize_interface_fromjsonfile("missing.json", dir.path), VEK_ERR_NONE);
    localize_init(); // read again: the file's tables are gone with the folder missing
}
