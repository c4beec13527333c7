// The settings few boxes give (presentation rectangle, colours, hint,
// annotation, scripting and prototype names) live apart from the box
// record: a box that gives none keeps none, one that gives them reads and
// saves them back as given, and their defaults read the same either way.
#include "patcher/tests/docfixtures.h"
#include "patcher/patcher_private.h"
#include "tests/support/atoms.h"

using namespace dtest;

namespace {

std::string text_of(void *o, const char *name)
{
    long n = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(o, gensym(name), &n, &av) != VEK_ERR_NONE)
        return "<none>";
    std::string s = vektest::text_of(n, av);
    sysmem_freeptr(av);
    return s;
}

const char *const kGiven =
    "{\"box\": {\"id\": \"obj-2\", \"vekclass\": \"newobj\", \"text\": \"precord b\", \"patching_rect\": [20, 60, 60, 22], "
    "\"presentation\": 1, \"presentation_rect\": [5, 6, 70, 22], \"hint\": \"a hint\", \"annotation\": \"a note\", "
    "\"varname\": \"named\", \"prototypename\": \"proto\", \"color\": [1, 0, 0, 1], \"bgcolor\": [0, 0, 1, 1]}}";

struct Setting {
    const char *name, *plain, *given;
};
const Setting kSettings[] = {
    {"presentation_rect", "20. 20. 60. 22.", "5. 6. 70. 22."}, {"presentation_position", "0. 0.", "5. 6."},
    {"presentation_size", "0. 0.", "70. 22."},                {"hint", "", "\"a hint\""},
    {"annotation", "", "\"a note\""},                          {"varname", "", "named"},
    {"prototypename", "", "proto"},                            {"color", "1. 1. 1. 1.", "1. 0. 0. 1."},
    {"bgcolor", "1. 1. 1. 1.", "0. 0. 1. 1."},
};

TEST(BoxRecord, RareSettingsAreKeptApartOnlyWhenGivenAndSaveBackAsGiven)
{
    setup();
    const std::string doc = document({newobj("obj-1", "precord a", 20, 20), kGiven}, {});
    _jpatcher *p = load(doc);
    ASSERT_NE(p, nullptr);
    _jbox *plain = box(p, "obj-1"), *given = box(p, "obj-2");
    ASSERT_TRUE(plain && given);
    EXPECT_EQ(plain->b_rare, nullptr);
    EXPECT_NE(given->b_rare, nullptr);
    for (const Setting &s : kSettings) {
        EXPECT_EQ(text_of(plain, s.name), s.plain) << s.name;
        EXPECT_EQ(text_of(given, s.name), s.given) << s.name;
    }
    EXPECT_EQ(jpatcher_getnamedbox(p, gensym("named")), given);
    EXPECT_STREQ(jbox_get_hintstring(given), "a hint");
    EXPECT_STREQ(jbox_get_annotation(plain), "");

    /* setting a default stores nothing; the saved document reads back the same */
    object_attr_setsym(plain, gensym("prototypename"), gensym(""));
    double white[4] = {1, 1, 1, 1};
    object_attr_setdouble_array(plain, gensym("color"), 4, white);
    object_attr_setdouble_array(plain, gensym("bgcolor"), 4, white);
    EXPECT_EQ(plain->b_rare, nullptr);
    const std::string saved = save(p);
    _jpatcher *again = load(saved);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(save(again), saved);
    for (const Setting &s : kSettings)
        EXPECT_EQ(text_of(box(again, "obj-2"), s.name), s.given) << "after saving: " << s.name;
    EXPECT_EQ(box(again, "obj-1")->b_rare, nullptr);

    /* out of the presentation the rectangle reads as none again */
    object_attr_setlong(given, gensym("presentation"), 0);
    EXPECT_EQ(text_of(given, "presentation_size"), "0. 0.");
    object_free(again);
    object_free(p);
}

} // namespace
