// The project dictionary and relative path names: the order of a new
// project's keys, reading a file back byte for byte, items filed by kind,
// and relative names made and resolved against a base folder.
#include "environment/projects/project_internal.h"
#include "environment/projects/tests/projectfixture.h"
#include "kernel/data/dicttext.h"
#include "patcher/jpatcher.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace projtest;

namespace {

// The two tests use the fields in opposite ways. In the first, target is a path below the root and
// expected the relative name; in the second, target is the relative name and expected the path.
struct RelativeCase {
    const char *target; // below the temporary root
    const char *expected;
};

TEST(RelativePaths, MadeAgainstABaseFolder)
{
    vektest::TempFolder tmp;
    for (const char *f : {"a/b/c", "a/x/y", "a/bc", "a/bd/e"})
        tmp.folder(f);
    tmp.file("a/b/c/f.txt");
    short base = folder_id(tmp.path("a/b"));
    // "a/bc" and "a/bd/e" begin with the same letters as the base "a/b" but lie beside it. They
    // must come out with "..", so the comparison has to go by whole path parts and not by
    // characters.
    const RelativeCase cases[] = {{"a/b", "."},         {"a/b/c", "./c"},   {"a/b/c/f.txt", "./c/f.txt"},
                                  {"a/x/y", "../x/y"}, {"a/bc", "../bc"}, {"a/bd/e", "../bd/e"}};
    for (const RelativeCase &c : cases) {
        char out[VEK_PATH_MAX];
        ASSERT_EQ(path_torelativepath(base, tmp.path(c.target).c_str(), out), 0) << c.target;
        EXPECT_STREQ(out, c.expected) << c.target;
    }
}

TEST(RelativePaths, ResolvedWithNormalPathRules)
{
    vektest::TempFolder tmp;
    for (const char *f : {"a/b/y", "a/x"})
        tmp.folder(f);
    tmp.file("a/b/y/f.txt");
    short base = folder_id(tmp.path("a/b"));
    // There is no a/b/x, yet "x/../y" must resolve to a/b/y: the ".." cancels the part before it
    // in the text, without a visit to that folder.
    const RelativeCase cases[] = {{".", "a/b"}, {"..", "a"}, {"x/../y", "a/b/y"}, {"../x", "a/x"},
                                  {"./y/f.txt", "a/b/y/f.txt"}, {"y/./f.txt", "a/b/y/f.txt"}};
    for (const RelativeCase &c : cases) {
        char name[VEK_PATH_MAX], full[VEK_PATH_MAX], expected[VEK_PATH_MAX];
        short path = 0;
        ASSERT_EQ(path_fromrelativepath(base, c.target, name, &path, 0), 0) << c.target;
        ASSERT_EQ(path_topathname(path, name, full), 0);
        short e = 0;
        char en[VEK_PATH_MAX];
        // The expected path makes the same trip through a path id and back as the result does, so
        // both are spelled the same way and can be compared as strings.
        path_frompathname(tmp.path(c.expected).c_str(), &e, en);
        path_topathname(e, en, expected);
        EXPECT_STREQ(full, expected) << c.target;
    }
    char name[VEK_PATH_MAX];
    short path = 0;
    EXPECT_EQ(path_fromrelativepath(base, "", name, &path, 0), -1);
    // With 0 as the last argument a missing folder is an error and nothing is created. With 1, as
    // below, the missing levels are made, here both "made" and "deeper".
    EXPECT_EQ(path_fromrelativepath(base, "./missing", name, &path, 0), -1);
    EXPECT_FALSE(tmp.exists("a/b/missing"));
    EXPECT_EQ(path_fromrelativepath(base, "./made/deeper", name, &path, 1), 0);
    EXPECT_TRUE(tmp.exists("a/b/made/deeper"));
}

TEST(ProjectFile, NewEmptyProjectSerializesInOrder)
{
    vektest::TempFolder tmp;
    char name[VEK_PATH_MAX] = "Empty";
    object *p = project_newatpath(name, folder_id(tmp.root()), PROJECT_QUIETLOAD, 0);
    ASSERT_TRUE(p);
    _dictionary *d = project_serialize(p);
    // Compared as a list, so a missing key, an extra one or a changed order each fail.
    const std::vector<std::string> order = {
        "name",       "version",        "creationdate",   "modificationdate", "viewrect",         "autoorganize",
        "hideprojectwindow", "showdependencies", "autolocalize", "contents", "layout",   "searchpath",
        "detailsvisible", "tvkdtype",   "readonly",       "devpathtype",      "devpath",          "sortmode",
        "viewmode",   "includepackages"};
    EXPECT_EQ(keys(d), order);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("viewrect"), &ac, &av), 0);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(std::vector<double>({atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                                   atom_getfloat(av + 3)}),
              std::vector<double>({0, 0, 300, 500}));
    const std::pair<const char *, t_atom_long> numbers[] = {
        {"version", 1},        {"autoorganize", 1}, {"hideprojectwindow", 0}, {"showdependencies", 1},
        {"autolocalize", 0},   {"detailsvisible", 0}, {"tvkdtype", 0},       {"readonly", 0},
        {"devpathtype", 0},    {"sortmode", 0},     {"viewmode", 0},         {"includepackages", 0}};
    for (const auto &n : numbers) {
        // No expected value is -7, so a key that is missing shows up instead of passing for one of
        // the many zeros.
        t_atom_long v = -7;
        dictionary_getlong(d, gensym(n.first), &v);
        EXPECT_EQ(v, n.second) << n.first;
    }
    // These three must be present as empty dictionaries; leaving the keys out would not do.
    for (const char *empty : {"contents", "layout", "searchpath"}) {
        object *sub = nullptr;
        ASSERT_EQ(dictionary_getdictionary(d, gensym(empty), &sub), 0) << empty;
        EXPECT_EQ(dictionary_getentrycount((_dictionary *)sub), 0) << empty;
    }
    symbol *devpath = nullptr;
    dictionary_getsym(d, gensym("devpath"), &devpath);
    EXPECT_STREQ(devpath->name, ".");
    object_free(d);
    object_free(p);
}

// Some keys differ from what the serializer writes: "Patchers" has a capital, "stuff" is no known
// category and the search path is numbered "7". The test below expects loading to turn these into
// "patchers", filing by kind, and "0".
const char *kFullProject = R"({
  "name": "Full",
  "version": 1,
  "creationdate": 3700000000,
  "modificationdate": 3700000100,
  "viewrect": [10.0, 20.0, 300.0, 500.0],
  "autoorganize": 0,
  "hideprojectwindow": 1,
  "showdependencies": 1,
  "autolocalize": 0,
  "browsertext": "notes",
  "contents": {
    "Patchers": {"synth.vekpat": {"kind": "patcher", "local": 1}},
    "stuff": {"a.txt": {"kind": "textfile", "local": 1}, "x.zzz": {"kind": "file", "local": 1}}
  },
  "layout": {},
  "searchpath": {
    "7": {"bootpath": "/nowhere/lib", "projectrelativepath": "./lib", "label": "mine", "recursive": 1,
          "enabled": 1, "includeincollective": 0}
  },
  "detailsvisible": 0,
  "tvkdtype": 0,
  "readonly": 0,
  "devpathtype": 0,
  "devpath": ".",
  "sortmode": 2,
  "viewmode": 0,
  "includepackages": 0
})";

TEST(ProjectFile, LoadSaveLoadKeepsEveryByte)
{
    vektest::TempFolder tmp;
    // The files lie in the folders that match their kinds, not in one named after the "stuff" key
    // they are listed under.
    tmp.file("Full/patchers/synth.vekpat", "{\"patcher\": {\"boxes\": [], \"lines\": []}}");
    tmp.file("Full/data/a.txt", "text");
    tmp.file("Full/other/x.zzz", "data");
    tmp.folder("Full/lib");
    write_project(tmp, "Full", "Full", kFullProject);
    PostCapture posts;
    object *p = project_load("Full.vekproj", folder_id(tmp.path("Full")));
    ASSERT_TRUE(p);
    EXPECT_TRUE(posts.contains("invalid category stuff in project Full"));
    // items are filed by kind whatever category key they came under
    _dictionary *d = project_serialize(p);
    object *contents = nullptr;
    dictionary_getdictionary(d, gensym("contents"), &contents);
    // synth.vekpat goes to patchers, a.txt with kind textfile to data and x.zzz with kind file to
    // other, so "stuff" disappears.
    EXPECT_EQ(keys((_dictionary *)contents), (std::vector<std::string>{"patchers", "data", "other"}));
    object *sp = nullptr;
    dictionary_getdictionary(d, gensym("searchpath"), &sp);
    object *entry = nullptr;
    // The entry read under "7" is looked up under "0": search paths are numbered afresh when
    // written.
    dictionary_getdictionary((_dictionary *)sp, gensym("0"), &entry);
    ASSERT_TRUE(entry);
    symbol *rel = nullptr;
    dictionary_getsym((_dictionary *)entry, gensym("projectrelativepath"), &rel);
    // A missing name is compared as an empty string, so the check fails cleanly instead of passing
    // a null pointer on to the next use.
    EXPECT_STREQ(rel ? rel->name : "", "./lib");
    object_free(d);

    _dictionary *d1 = project_serialize(p);
    ASSERT_EQ(dictionary_write(d1, "Full.vekproj", folder_id(tmp.path("Full"))), 0);
    object_free(d1);
    object_free(p);
    // The first save is the reference, not kFullProject, because loading has already normalized
    // categories and numbering. It must be read here, before the second save overwrites the same
    // file.
    std::string saved = tmp.read("Full/Full.vekproj");
    object *again = project_load("Full.vekproj", folder_id(tmp.path("Full")));
    ASSERT_TRUE(again);
    _dictionary *d2 = project_serialize(again);
    ASSERT_EQ(dictionary_write(d2, "Full.vekproj", folder_id(tmp.path("Full"))), 0);
    object_free(d2);
    EXPECT_EQ(tmp.read("Full/Full.vekproj"), saved);
    object_free(again);
}

TEST(ProjectFile, ReadingRules)
{
    vektest::TempFolder tmp;
    // Each case gives a file's text, one key and the value that key must have when the project is
    // written again. A missing readonly becomes 1 while an explicit 0 is kept; devpathtype 3 and,
    // with no devpath beside it, 1 both become 0; version 2 is written back as 1.
    struct {
        const char *json;
        const char *key;
        t_atom_long expected;
    } cases[] = {
        {R"({"name": "R"})", "readonly", 1},
        {R"({"name": "R", "readonly": 0})", "readonly", 0},
        {R"({"name": "R", "devpathtype": 3})", "devpathtype", 0},
        {R"({"name": "R", "devpathtype": 1})", "devpathtype", 0},
        {R"({"name": "R", "version": 2})", "version", 1},
    };
    for (const auto &c : cases) {
        // Each round overwrites the same R.vekproj, and the project from the round before has been
        // freed by then.
        write_project(tmp, "R", "R", c.json);
        PostCapture posts;
        object *p = project_new(gensym("R"), folder_id(tmp.path("R")), PROJECT_QUIETLOAD);
        ASSERT_TRUE(p);
        _dictionary *d = project_serialize(p);
        t_atom_long v = -7;
        dictionary_getlong(d, gensym(c.key), &v);
        EXPECT_EQ(v, c.expected) << c.json;
        // Only the version case has this word in its text, so the message about a newer version is
        // expected there and not asked about elsewhere.
        if (std::string(c.json).find("version") != std::string::npos) {
            EXPECT_TRUE(posts.contains("project R created with a newer version of Vek"));
        }
        object_free(d);
        object_free(p);
    }
    // The file name wins over the name stored inside: R.vekproj holding "Other" opens as R, and
    // the post tells of the change.
    write_project(tmp, "R", "R", R"({"name": "Other"})");
    PostCapture posts;
    object *p = project_new(gensym("R"), folder_id(tmp.path("R")), PROJECT_QUIETLOAD);
    EXPECT_TRUE(posts.contains("project 'Other' has been renamed to 'R'"));
    object_free(p);
}

// A project file that is there but can't be read (cut short, not JSON, a
// named pipe) is said so by name; the project opens without its contents.
TEST(ProjectFile, AProjectFileThatCannotBeReadIsSaidSo)
{
    vektest::TempFolder tmp;
    // "cut" ends inside an open object and "garbage" never starts one. "pipe" has no text, and the
    // null pointer is what selects the branch that makes a named pipe.
    const struct {
        const char *what, *text;
    } cases[] = {{"cut", R"({"name": "D", "contents": {)"}, {"garbage", "\x01\x02 no json"}, {"pipe", nullptr}};
    for (const auto &c : cases) {
        // The pipe case comes after cases that left a regular file, which is unlinked first
        // because a pipe can't be made under a name in use. Opening a pipe that has no writer
        // normally blocks, so a loader that simply opened it would hang here.
        if (c.text)
            write_project(tmp, "D", "D", c.text);
        else
            ::unlink(tmp.path("D/D.vekproj").c_str()), tmp.fifo("D/D.vekproj");
        PostCapture posts;
        object *p = project_load("D.vekproj", folder_id(tmp.path("D")));
        ASSERT_TRUE(p) << c.what;
        EXPECT_TRUE(posts.contains("project file D.vekproj could not be read: the project opens without its contents"))
            << c.what;
        object_free(p);
    }
}

} // namespace

// A project embedded in a patcher (a device's) is written into the saved
// document under "project" and read back from it with its settings and
// items; a patcher that only uses a project writes none.
TEST(ProjectFile, EmbeddedProjectTravelsInItsPatcher)
{
    // Makes a patcher without a box and stores the device name on it under the key given here. The
    // caller frees it.
    auto patcher_of = [](const char *devicename) {
        object *p = (object *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
        object_obex_storesym(p, gensym("##devicename##"), gensym(devicename));
        return p;
    };
    // Saves the patcher into a temporary document and returns its "project" dictionary, or null if
    // there is none. The dictionary belongs to the document, so it is cloned before the document
    // is freed; the caller frees the clone.
    auto saved_project = [](object *patcher) -> _dictionary * {
        _dictionary *doc = dictionary_new();
        jpatcher_appendtodictionary((_jpatcher *)patcher, doc);
        object *pd = nullptr, *proj = nullptr;
        dictionary_getdictionary(doc, gensym("patcher"), &pd);
        if (pd && dictionary_getdictionary((_dictionary *)pd, gensym("project"), &proj) == 0 && proj)
            proj = (object *)object_clone(proj);
        else
            proj = nullptr;
        object_free(doc);
        return (_dictionary *)proj;
    };
    object *dev = patcher_of("Dev");
    object *p = project_newfromdevicepatcher(gensym("Dev"), dev);
    ASSERT_TRUE(p);
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("name"), gensym("Dev"));
    _dictionary *contents = dictionary_new(), *data = dictionary_new(), *item = dictionary_new();
    dictionary_appendsym(item, gensym("kind"), gensym("text"));
    dictionary_appendlong(item, gensym("local"), 1);
    // Appending hands each inner dictionary to the outer one, so freeing d later releases all
    // four.
    dictionary_appenddictionary(data, gensym("notes.txt"), (object *)item);
    dictionary_appenddictionary(contents, gensym("data"), (object *)data);
    dictionary_appenddictionary(d, gensym("contents"), (object *)contents);
    project_deserialize(p, d);
    object_free(d);
    // A new project has sortmode 0, so finding 2 after the round trip shows that settings travel
    // and not only items.
    object_attr_setlong(p, gensym("sortmode"), 2);

    _dictionary *written = saved_project(dev);
    ASSERT_TRUE(written) << "the embedded project is saved with its patcher";
    // A second patcher with the same device name receives the dictionary, so what is found in it
    // can only have come from the saved form.
    object *again = patcher_of("Dev");
    object *back = project_newfrompatcherdictionary(again, written);
    ASSERT_TRUE(back);
    EXPECT_EQ(object_attr_getlong(back, gensym("sortmode")), 2);
    _dictionary *reread = project_serialize(back);
    object *c = nullptr;
    dictionary_getdictionary(reread, gensym("contents"), &c);
    ASSERT_TRUE(c);
    std::vector<std::string> items;
    for (const std::string &category : keys((_dictionary *)c)) {
        object *cat = nullptr;
        dictionary_getdictionary((_dictionary *)c, gensym(category.c_str()), &cat);
        for (const std::string &name : keys((_dictionary *)cat))
            items.push_back(name);
    }
    // The holding patcher's own item is not written: "Dev" is found in the project below but is
    // missing from this list.
    EXPECT_EQ(items, std::vector<std::string>{"notes.txt"});
    object_free(reread);
    object_free(written);

    // The same message is sent for both items, and only notes.txt goes; the item of the patcher
    // that holds the project resists deletion.
    object_method(back, gensym("deleteitem"), nullptr, gensym("Dev"));
    EXPECT_TRUE(project_spec_find((t_project *)back, gensym("Dev"), nullptr)) << "the holding patcher's item stays";
    object_method(back, gensym("deleteitem"), nullptr, gensym("notes.txt"));
    EXPECT_FALSE(project_spec_find((t_project *)back, gensym("notes.txt"), nullptr));

    // This patcher refers to the project through its attribute without holding it, so its saved
    // document must have no "project" entry.
    object *user = (object *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    object_attr_setobj(user, gensym("project"), back);
    EXPECT_EQ(saved_project(user), nullptr) << "only the patcher holding the project saves it";
    object_free(user);
    object_free(again);
    object_free(dev);
}
