// Object prototypes: how the folders are collected into classes and names
// (first folder wins, "vek" folders, deep class folders, links that loop),
// the lookups' answers for dictionary and patcher files, and applying a
// prototype to a box as one undoable step. Each test runs in a process of
// its own, so each collects once.
#include "patcher/prototype.h"
#include "kernel/binbuf.h"
#include "kernel/files/path.h"
#include "patcher/controller/boxedits.h"
#include "patcher/controller/tests/controllertest.h"
#include "patcher/jpatchline.h"
#include "tests/support/tempfolder.h"

#include <string>
#include <vector>

using namespace ctest;

namespace {

// A dictionary prototype of one test box with a hint, 2 outlets, and a width.
std::string proto(const char *hint, int width)
{
    return std::string("{\"boxes\": [{\"box\": {\"vekclass\": \"ptestbox\", \"ins\": 1, \"outs\": 2, \"hint\": \"") +
           hint + "\", \"patching_rect\": [0, 0, " + std::to_string(width) + ", 20]}}]}";
}

short folder_of(const std::string &native)
{
    short id = 0;
    char file[VEK_FILENAME_MAX];
    return path_frompathname((native + "/").c_str(), &id, file) == 0 ? id : 0;
}

// The application's folder and two packages' (see the layout in Collect).
struct Folders {
    vektest::TempFolder tmp{"vek-proto"};
    std::vector<short> ids;
    Folders()
    {
        tmp.file("app/ptestbox/wide.vekproto", proto("app wide", 111));
        tmp.file("app/ptestbox/deep/er/inner.vekproto", proto("inner", 40));
        tmp.file("app/vek/ptestobj/seven.vekproto", proto("seven", 70));
        tmp.file("app/loose.vekproto", proto("loose", 10));
        // two links back to the class folder: without a guard the scan doubles at every level
        tmp.link("app/ptestbox/again", tmp.path("app/ptestbox"));
        tmp.link("app/ptestbox/twice", tmp.path("app/ptestbox"));
        tmp.file("pkg1/ptestbox/wide.vekproto", proto("pkg1 wide", 112));
        tmp.file("pkg1/ptestbox/shared.vekproto", proto("pkg1 shared", 222));
        tmp.file("pkg1/ptestbox/old.vekpat", "{\"patcher\": {\"boxes\": []}}");
        tmp.file("pkg2/ptestbox/shared.vekproto", proto("pkg2 shared", 223));
        tmp.link("pkg2/ptestbox/other", tmp.path("pkg1/ptestbox"));
        for (const char *f : {"app", "pkg1", "pkg2"})
            ids.push_back(folder_of(tmp.path(f)));
    }
};

// The hint of a prototype's first box; "" when it is not read as a dictionary.
std::string hint_of(symbol *cls, const char *name)
{
    _dictionary *d = nullptr;
    const long err = prototype_getdictionary(cls, gensym(name), &d);
    std::string hint;
    if (err == 0 && d) {
        long n = 0;
        atom *boxes = nullptr;
        object *box = nullptr;
        symbol *h = nullptr;
        if (dictionary_getatoms(d, gensym("boxes"), &n, &boxes) == 0 && n > 0 &&
            dictionary_getdictionary((_dictionary *)atom_getobj(boxes), gensym("box"), &box) == 0 &&
            dictionary_getsym((_dictionary *)box, gensym("hint"), &h) == 0)
            hint = h->name;
    }
    if (d)
        object_free(d);
    return hint;
}

} // namespace

TEST_F(Edit, PrototypesAreCollectedByClassFolderAndTheFirstFolderWins)
{
    Folders f;
    ASSERT_EQ(f.ids.size(), 3u);
    for (short id : f.ids)
        ASSERT_NE(id, 0);
    prototype_collect(f.ids.data(), (long)f.ids.size(), 1);
    EXPECT_NE(gensym("#XXX")->thing, nullptr) << "messages to #XXX while files are read go to the holder";
    struct Case {
        const char *cls, *name;
        const char *hint; // nullptr: no such prototype
    } cases[] = {
        {"ptestbox", "wide", "app wide"},      // the application's folder before the packages'
        {"ptestbox", "shared", "pkg1 shared"}, // the first package before the second
        {"ptestbox", "inner", "inner"},        // any depth inside a class folder
        {"ptestobj", "seven", "seven"},        // class folders inside "vek"
        {"vek", "seven", nullptr},
        {"ptestbox", "seven", nullptr},
        {"loose", "loose", nullptr},           // files beside the class folders are no class's
        {"ptestbox", "wide.vekproto", nullptr},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.cls) + " " + k.name);
        t_prototype *p = prototype_getnamed(gensym(k.cls), gensym(k.name));
        EXPECT_EQ(p != nullptr, k.hint != nullptr);
        EXPECT_EQ(hint_of(gensym(k.cls), k.name), k.hint ? k.hint : "");
    }
    EXPECT_EQ(hint_of(nullptr, "seven"), "seven") << "no class: the first class holding the name";
    EXPECT_STREQ(prototype_getnamed(gensym("ptestbox"), gensym("wide"))->filename->name, "wide.vekproto");

    // a patcher file is a prototype too, but no dictionary one
    ASSERT_NE(prototype_getnamed(gensym("ptestbox"), gensym("old")), nullptr);
    _dictionary *d = (_dictionary *)1;
    EXPECT_EQ(prototype_getdictionary(gensym("ptestbox"), gensym("old"), &d), -1);
    EXPECT_EQ(d, nullptr);
    binbuf *b = nullptr;
    prototype_getbinbuf(gensym("ptestbox"), gensym("old"), &b);
    EXPECT_NE(b, nullptr);
    if (b)
        object_free(b);
    EXPECT_EQ(prototype_getbinbuf(gensym("ptestbox"), gensym("none"), &b), -1);
    EXPECT_EQ(b, nullptr);

    // collected once: a later call adds nothing
    vektest::TempFolder more{"vek-proto-more"};
    more.file("ptestbox/later.vekproto", proto("later", 10));
    short later = folder_of(more.root());
    prototype_collect(&later, 1, 0);
    EXPECT_EQ(prototype_getnamed(gensym("ptestbox"), gensym("later")), nullptr);
}

TEST_F(Edit, WithoutPrototypeFoldersNothingIsFoundAndTheNextCallCollects)
{
    prototype_collect(nullptr, 0, 0);
    EXPECT_EQ(gensym("#XXX")->thing, nullptr);
    EXPECT_EQ(prototype_getnamed(gensym("ptestbox"), gensym("wide")), nullptr);
    _dictionary *d = nullptr;
    EXPECT_EQ(prototype_getdictionary(nullptr, gensym("wide"), &d), -1);
    Folders f;
    prototype_collect(f.ids.data(), 1, 1);
    EXPECT_NE(prototype_getnamed(gensym("ptestbox"), gensym("wide")), nullptr);
}

TEST_F(Edit, ApplyingAPrototypeReplacesTheBoxInOneStepThatUndoes)
{
    Folders f;
    prototype_collect(f.ids.data(), (long)f.ids.size(), 1);
    _jbox *src = box(20, 20, "src");
    _jbox *target = box(20, 100, "target");
    ASSERT_EQ(drag_cord(src, 0, target, 1), 0);
    _undomanager *u = jpatchercontroller_getundomanager(c);
    const long steps = (long)undomanager_getsize(u, 0);

    EXPECT_EQ(jpatchercontroller_applyboxprototype(c, target, gensym("nosuch"), 0), -1);
    EXPECT_EQ((long)undomanager_getsize(u, 0), steps) << "an unknown name makes no step";

    jpatchercontroller_applyboxprototype(c, target, gensym("wide"), 0);
    _jbox *now = jpatcher_getboxfromid(p, gensym("target"));
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(object_attr_getsym(now, gensym("hint")), gensym("app wide"));
    EXPECT_NE(cord(src, 0, now, 1), nullptr) << "the replacement keeps the cords";
    EXPECT_EQ((long)undomanager_getsize(u, 0), steps + 1);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "Apply Prototype (wide)");

    jpatchercontroller_undo(c);
    _jbox *back = jpatcher_getboxfromid(p, gensym("target"));
    ASSERT_NE(back, nullptr);
    EXPECT_NE(object_attr_getsym(back, gensym("hint")), gensym("app wide"));
    EXPECT_NE(cord(src, 0, back, 1), nullptr);
}
