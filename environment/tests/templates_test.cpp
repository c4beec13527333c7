// Templates: applying a template's patcher settings (renamed colours, the
// grid switches, skipped content), finding templates through the folders
// in order, saving into the user's template folder with the default of the
// patcher's kind, and the names of the default-template preference's menu.
#include <gtest/gtest.h>
#include "environment/templates.h"
#include "environment/tests/fixture.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/path.h"
#include "patcher/jpatcher.h"
#include "tests/support/home.h"
#include "tests/support/logcapture.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"

#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Covers each way a key can be treated: "bgcolor" lands in locked_bgcolor, "default_bgcolor" in
// bgcolor, "default_fontsize" in fontsize, and "gridsize" keeps its name. "notasetting" is no
// known setting, and the one box is content that must not reach the patcher.
const char *const kDoc = "{\"patcher\": {\"fileversion\": 1, \"bgcolor\": [0.1, 0.2, 0.3, 1.0],"
                         " \"default_bgcolor\": [0.4, 0.5, 0.6, 1.0], \"default_fontsize\": 18.0,"
                         " \"gridsize\": [8.0, 9.0], \"notasetting\": 5,"
                         " \"boxes\": [{\"box\": {\"id\": \"obj-1\", \"vekclass\": \"newobj\", \"text\": \"t b\","
                         " \"patching_rect\": [10, 10, 40, 22]}}], \"lines\": []}}";

// Owns one patcher object and frees it in the destructor, so a failed ASSERT that leaves the test
// early still releases it.
struct Patcher {
    Patcher() : p((object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr)) {}
    ~Patcher() { object_free(p); }
    // Returns as many values as the attribute reports, up to four, so comparing vectors checks the
    // length too: a colour gives four values, gridsize two, fontsize one. A zero or negative count
    // gives an empty vector.
    std::vector<double> get(const char *attr) const
    {
        double v[4] = {0, 0, 0, 0};
        long n = object_attr_getdouble_array(p, gensym(attr), 4, v);
        return std::vector<double>(v, v + (n > 0 ? n : 0));
    }
    object *p;
};

// Registers two folders for searching, "first" before "second", and the tests rely on that order.
// TearDown empties the list while the folders member still exists, so later tests do not search
// these folders.
class Templates : public ::testing::Test {
protected:
    void SetUp() override
    {
        first = path_new_from_folder(folders.folder("first").c_str());
        second = path_new_from_folder(folders.folder("second").c_str());
        templates_setfolders({first, second}, nullptr, nullptr);
    }
    void TearDown() override { templates_setfolders({}, nullptr, nullptr); }

    vektest::TempFolder folders{"vek-templates"};
    short first = 0, second = 0;
};

TEST(TemplateSettings, ApplyRenamedSettingsAndSkipContent)
{
    Patcher t;
    _dictionary *d = dictionary_fromjson(kDoc);
    ASSERT_NE(d, nullptr);
    templates_applyattributesfrompatcherdictionary(t.p, d);
    EXPECT_EQ(t.get("locked_bgcolor"), (std::vector<double>{0.1, 0.2, 0.3, 1.0})) << "\"bgcolor\" is the locked one";
    // The unlocked colour is compared only if the patcher has such an attribute.
    if (object_attr_get(t.p, VEK_SYM("bgcolor"))) {
        EXPECT_EQ(t.get("bgcolor"), (std::vector<double>{0.4, 0.5, 0.6, 1.0}));
    }
    EXPECT_EQ(t.get("fontsize"), (std::vector<double>{18.0}));
    EXPECT_EQ(t.get("gridsize"), (std::vector<double>{8.0, 9.0}));
    EXPECT_EQ(jpatcher_get_count((_jpatcher *)t.p), 0) << "a template's boxes are not the patcher's";
    object_free(d);

    // the grid switches: 2 is on, anything else off
    for (long value : {2L, 1L, 0L}) {
        // A new patcher for each value keeps a switch set by one round from showing up in the
        // next.
        Patcher g;
        std::string v = std::to_string(value);
        _dictionary *grid =
            dictionary_fromjson(("{\"patcher\": {\"gridonopen\": " + v + ", \"gridsnaponopen\": " + v + "}}").c_str());
        templates_applyattributesfrompatcherdictionary(g.p, grid);
        // The comparison becomes 1 or 0: value 2 expects the attribute to read 1, while 1 and 0
        // both expect 0.
        EXPECT_EQ(object_attr_getlong(g.p, VEK_SYM("gridonopen")), value == 2) << value;
        EXPECT_EQ(object_attr_getlong(g.p, VEK_SYM("gridsnaponopen")), value == 2) << value;
        object_free(grid);
    }

    // a document that is not a patcher document applies nothing
    Patcher u;
    std::vector<double> before = u.get("locked_bgcolor");
    // Red stands both at the top level and under the wrong key, so picking it up from either place
    // would change the colour noted before.
    _dictionary *other = dictionary_fromjson("{\"notapatcher\": {\"bgcolor\": [1, 0, 0, 1]}, \"bgcolor\": [1, 0, 0, 1]}");
    templates_applyattributesfrompatcherdictionary(u.p, other);
    EXPECT_EQ(u.get("locked_bgcolor"), before);
    object_free(other);
}

TEST_F(Templates, FindLooksThroughTheFoldersInOrder)
{
    // "only" exists just in the second folder, so finding it proves the search goes on past the
    // first. "both" exists in each, so the first folder must win, whether or not the name carries
    // its extension.
    folders.file("second/only.vekpat", kDoc);
    folders.file("first/both.vekpat", kDoc);
    folders.file("second/both.vekpat", kDoc);
    char file[TEMPLATES_FILENAME_MAX];
    short where = 0;
    struct find {
        const char *name, *file;
        short folder;
    } cases[] = {{"only", "only.vekpat", second}, {"both", "both.vekpat", first}, {"both.vekpat", "both.vekpat", first}};
    for (const find &c : cases) {
        ASSERT_EQ(templates_find(c.name, file, &where), 0) << c.name;
        EXPECT_STREQ(file, c.file);
        EXPECT_EQ(where, c.folder) << c.name;
    }
    EXPECT_EQ(templates_find("missing", file, &where), -1);
    // A name of TEMPLATES_FILENAME_MAX characters would need one more byte for its terminating
    // zero than file has, so it must count as not found.
    EXPECT_EQ(templates_find(std::string(TEMPLATES_FILENAME_MAX, 'n').c_str(), file, &where), -1);

    // applying by name reads the file; a file that is no patcher changes nothing
    Patcher p;
    templates_applyattributes(p.p, VEK_SYM("only"));
    EXPECT_EQ(p.get("locked_bgcolor"), (std::vector<double>{0.1, 0.2, 0.3, 1.0}));
    // This file is found and is valid JSON, but its "patcher" is a number and not a dictionary.
    // "missing" below covers the case where no file is found at all.
    folders.file("first/plain.vekpat", "{\"patcher\": 3}");
    Patcher q;
    std::vector<double> before = q.get("locked_bgcolor");
    templates_applyattributes(q.p, VEK_SYM("plain"));
    templates_applyattributes(q.p, VEK_SYM("missing"));
    EXPECT_EQ(q.get("locked_bgcolor"), before);
}

TEST_F(Templates, TheMenuListsNoneThenEveryFoldersNames)
{
    long count = -1;
    symbol **names = nullptr;
    templates_getfilenames(&count, &names);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, nullptr);
    folders.file("first/zeta.vekpat", kDoc);
    folders.file("first/alpha.vekpat", kDoc);
    folders.file("second/alpha.vekpat", kDoc);
    folders.file("second/picture.png", "not a patcher");
    LogCapture log;
    templates_getfilenames(&count, &names);
    ASSERT_EQ(count, 4);
    std::vector<std::string> got;
    for (long i = 0; i < count; i++)
        got.push_back(names[i]->name);
    // The caller frees the array but not the symbols in it.
    sysmem_freeptr(names);
    EXPECT_EQ(got, (std::vector<std::string>{"<none>", "alpha", "alpha", "zeta"}));
    EXPECT_TRUE(log.contains("appending file ")) << log.text();

    // the preference's menu reads the same list through the vek object
    object *vek = (object *)VEK_SYM("vek")->thing;
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_attr_getvalueof(vek, VEK_SYM("default_template"), VEK_SYM("enumvals"), &ac, &av), 0);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(atom_getsym(av), VEK_SYM("<none>"));
    EXPECT_EQ(atom_getsym(av + 3), VEK_SYM("zeta"));
    sysmem_freeptr(av);
}

TEST(TemplateSaving, WritesIntoTheUserTemplateFolderAndSetsTheDefault)
{
    object *vek = (object *)VEK_SYM("vek")->thing;
    std::string folder = vektest::test_home().documents + "/Vek 8/Templates";
    Patcher p;
    // The temporary vector lives until the end of the full statement, so its data stays valid
    // during the call.
    object_attr_setdouble_array(p.p, VEK_SYM("gridsize"), 2, std::vector<double>{12.0, 13.0}.data());
    // The last argument, 1, also makes the saved template the default, which is read back below
    // under "box" and through the preference.
    ASSERT_EQ(templates_savepatcher(p.p, VEK_SYM("mine"), 1), 0);
    _dictionary *saved = dictionary_fromjson(vektest::read_file(folder + "/mine.vekpat").c_str());
    ASSERT_NE(saved, nullptr) << "the template is a patcher document";
    EXPECT_TRUE(dictionary_hasentry(saved, VEK_SYM("patcher")));
    object_free(saved);
    EXPECT_EQ(templates_getdefault(VEK_SYM("box")), VEK_SYM("mine"));
    EXPECT_EQ(object_attr_getsym(vek, VEK_SYM("default_template")), VEK_SYM("mine")) << "the preference reads it";

    ASSERT_EQ(templates_savepatcher(p.p, VEK_SYM("<none>"), 1), 0);
    EXPECT_EQ(templates_getdefault(VEK_SYM("box")), VEK_SYM(""));
    ASSERT_EQ(templates_savepatcher(p.p, VEK_SYM("other"), 0), 0);
    EXPECT_EQ(templates_getdefault(VEK_SYM("box")), VEK_SYM("")) << "without setdefault the default stays";
    object_attr_setsym(vek, VEK_SYM("default_template"), VEK_SYM("other"));
    EXPECT_EQ(templates_getdefault(VEK_SYM("box")), VEK_SYM("other")) << "the preference writes it";

    // A name of nothing but spaces, tabs or line feeds counts as blank, and one with a folder part
    // or ".." is refused with the name in front of the message.
    struct refusal {
        const char *name, *error;
    } refusals[] = {
        {"", "can't create template with a blank name"},
        {"   ", "can't create template with a blank name"},
        {" \t\n", "can't create template with a blank name"},
        {"../escape", "../escape: a template name cannot name a folder"},
        {"sub/name", "sub/name: a template name cannot name a folder"},
        {"..", "..: a template name cannot name a folder"},
    };
    for (const refusal &r : refusals) {
        // A fresh capture for each name means a message from an earlier refusal cannot satisfy
        // this check.
        PostCapture posts;
        EXPECT_EQ(templates_savepatcher(p.p, gensym(r.name), 1), -1) << r.name;
        EXPECT_TRUE(posts.contains(r.error)) << r.name;
    }
    EXPECT_EQ(templates_getdefault(VEK_SYM("box")), VEK_SYM("other")) << "a refused save sets no default";
    // From the Templates folder, "../escape" would land one level up, so that is where a stray
    // file is looked for. The next check looks for the file a name of three spaces would have
    // made.
    EXPECT_FALSE(vektest::read_file(vektest::test_home().documents + "/Vek 8/escape.vekpat").size());
    EXPECT_NE(::access((vektest::test_home().documents + "/Vek 8/Templates/   .vekpat").c_str(), F_OK), 0);
}

} // namespace
