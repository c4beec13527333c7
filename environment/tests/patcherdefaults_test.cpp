// Patcher defaults along the chain of parent patchers, and the settings
// files of the object-defaults object.
#include <gtest/gtest.h>
#include "environment/dialogs.h"
#include "environment/questions.h"
#include "environment/patcherdefaults.h"
#include "tests/support/symbols.h"
#include "tests/support/tempfolder.h"

#include <cstddef>
#include <string>

namespace {

using vektest::S;

// A stand-in patcher: only its "parentpatcher" is read.
struct fakepatcher {
    object ob;
    void *parent;
};

// The getter behind "parentpatcher". atom_alloc has to come first, as it readies *argv for the
// atom written next. A null parent ends the chain.
t_vek_err get_parent(fakepatcher *x, void *, long *argc, atom **argv)
{
    char alloc = 0;
    atom_alloc(argc, argv, &alloc);
    atom_setobj(*argv, x->parent);
    return VEK_ERR_NONE;
}

fakepatcher *make_patcher(void *parent)
{
    // Built on the first call only, since the class is registered for the whole process.
    static vekclass *c = [] {
        vekclass *k = class_new("envtest_patcher", nullptr, nullptr, sizeof(fakepatcher), nullptr, ATOM_NOTHING, 0);
        class_addattr(k, attribute_new("parentpatcher", S("object"), 0, (method)get_parent, nullptr));
        class_register(S("nobox"), k);
        return k;
    }();
    auto *p = (fakepatcher *)object_alloc(c);
    p->parent = parent;
    return p;
}

// Gives -1 when no value is found anywhere on the chain and -2 when the value isn't a single atom,
// so the tests store only positive numbers.
t_atom_long lookup(void *patcher, const char *key)
{
    long ac = 0;
    atom av[4];
    if (patcher_getdefault(patcher, S(key), &ac, av) != VEK_ERR_NONE)
        return -1;
    return ac == 1 ? atom_getlong(av) : -2;
}

void store(void *patcher, const char *key, t_atom_long v)
{
    atom a;
    atom_setlong(&a, v);
    patcher_setdefault(patcher, S(key), 1, &a);
}

TEST(PatcherDefaults, ValuesFallBackAlongTheParentsToAllPatchers)
{
    fakepatcher *top = make_patcher(nullptr), *sub = make_patcher(top);
    EXPECT_EQ(lookup(sub, "envtest_grid"), -1);
    store(PATCHERDEFAULT_ALL, "envtest_grid", 8);
    EXPECT_EQ(lookup(sub, "envtest_grid"), 8);
    // Without a patcher there is no chain to walk, and the value for all patchers answers
    // directly.
    EXPECT_EQ(lookup(nullptr, "envtest_grid"), 8);
    store(top, "envtest_grid", 16);
    EXPECT_EQ(lookup(sub, "envtest_grid"), 16);
    store(sub, "envtest_grid", 32);
    store(sub, "envtest_grid", 33); // replaces
    EXPECT_EQ(lookup(sub, "envtest_grid"), 33);
    // A value set on a child never shows in its parent.
    EXPECT_EQ(lookup(top, "envtest_grid"), 16);
    EXPECT_EQ(patcher_removedefault(sub, S("envtest_grid")), VEK_ERR_NONE);
    // Removal looks at the given patcher alone: the second call fails although top still holds a
    // value that lookup would find.
    EXPECT_EQ(patcher_removedefault(sub, S("envtest_grid")), VEK_ERR_GENERIC);
    EXPECT_EQ(patcher_removedefault(top, S("envtest_never")), VEK_ERR_GENERIC);
    EXPECT_EQ(lookup(sub, "envtest_grid"), 16);
    // The value for all patchers outlives the test, and a repeated run expects to find none at its
    // start.
    patcher_removedefault(top, S("envtest_grid"));
    patcher_removedefault(PATCHERDEFAULT_ALL, S("envtest_grid"));
    // The child goes first because it holds a plain pointer to its parent.
    object_free(sub);
    object_free(top);
}

// The object-defaults object: a class of that name gets the two messages.
struct defaultsobj {
    object ob;
    t_atom_long gridsize;
};

vekclass *defaults_class()
{
    static vekclass *c = [] {
        vekclass *k = class_new("defaults", nullptr, nullptr, sizeof(defaultsobj), nullptr, ATOM_NOTHING, 0);
        class_addattr(k, attr_offset_new("gridsize", S("long"), 0, nullptr, nullptr, offsetof(defaultsobj, gridsize)));
        // Runs after the attribute is added and gives the class its settings messages; the test
        // checks for "saveskin" before using it.
        run_class_registration(k);
        return k;
    }();
    return c;
}

TEST(PatcherDefaults, SettingsFilesSaveAndLoadEveryAttribute)
{
    auto *d = (defaultsobj *)object_alloc(defaults_class());
    ASSERT_NE(zgetfn(&d->ob, S("saveskin")), nullptr);
    // without a "default-settings" folder on the search path nothing is asked
    vek_question_clear_answers();
    // Queues one answer: button 1 and the name "mine", which becomes the file mine.vekdefaults.
    vek_question_answer_in_advance([](const VekQuestion &) {
        VekAnswer named;
        named.button = 1;
        named.text = "mine";
        return named;
    });
    // Must leave the queued answer unused. If it asked here, the second "saveskin" would have no
    // answer and write no file.
    object_method(d, S("saveskin"));

    vektest::TempFolder tmp;
    std::string folder = tmp.folder("default-settings");
    short id = path_new_from_folder(folder.c_str());
    path_addpath(id, 0, 0);
    d->gridsize = 12;
    object_method(d, S("saveskin")); // takes the answer queued above
    std::string text = tmp.read("default-settings/mine.vekdefaults");
    EXPECT_NE(text.find("\"defaults\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"gridsize\" : 12"), std::string::npos) << text;

    // Changed after saving, so the 12 seen below can only have come from the file.
    d->gridsize = 0;
    atom a;
    // The name is given as it was typed, without folder or extension.
    atom_setsym(&a, S("mine"));
    object_method_typed(d, S("loadskin"), 1, &a, nullptr);
    EXPECT_EQ(d->gridsize, 12);
    atom_setsym(&a, S("../escape"));
    object_method_typed(d, S("loadskin"), 1, &a, nullptr); // refused, nothing read
    EXPECT_EQ(d->gridsize, 12);
    // Taken off the search path while the temporary folder still exists, so later tests don't
    // search a folder that is gone.
    path_removepath(id);
    vek_question_clear_answers();
    object_free(d);
}

} // namespace
