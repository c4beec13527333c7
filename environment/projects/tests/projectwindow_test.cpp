// The project's answers to its window: category headers, item flags and
// tooltips, the item menu by the item's state and what its entries do,
// and which dropped files a category takes.
#include "environment/projects/tests/projectfixture.h"
#include "kernel/files/fileformat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace projtest;

namespace {

// Sends a project the messages that a window would send and checks the answers without any window.
// The fixture builds the project Win afresh for each test, with files that are present, missing or
// found elsewhere. category() gives the reference that the other messages take, and menu() and
// flags() read an item through it. A menu choice is sent back as the entry's index, and the flags
// and files are then looked at again.
void *category(object *p, long index)
{
    return object_method(p, gensym("getcategoryreference"), (void *)(t_ptr_int)index);
}

// The project allocates the array and the caller frees it; the symbols in it are shared and are
// left alone. An item the category does not have leaves n at 0 and gives an empty list.
std::vector<std::string> menu(object *p, void *cat, const char *name)
{
    long n = 0;
    symbol **entries = nullptr;
    object_method(p, gensym("getcontextualmenu"), cat, gensym(name), &n, &entries);
    std::vector<std::string> out;
    for (long i = 0; i < n; i++)
        out.push_back(entries[i]->name);
    sysmem_freeptr(entries);
    return out;
}

// f starts at -1 and keeps that value when the category has no such item, so -1 means absent,
// while 0 would be an item with no flag set.
long flags(object *p, void *cat, const char *name)
{
    symbol *n = nullptr, *k = nullptr;
    long f = -1;
    object_method(p, gensym("getitemincategory"), cat, gensym(name), &n, &k, &f);
    return f;
}

// Who heard "modified", with the item's name.
struct Listener {
    object ob;
};
std::vector<std::string> s_modified;

object *listener()
{
    static vekclass *c = [] {
        vekclass *k = class_new("projwin_listener", nullptr, nullptr, sizeof(Listener), nullptr, ATOM_CANT, 0);
        // Ignores other notifications and those without data. For modified, data points to a C
        // string pointer, whose text is copied at once, so nothing depends on it after the call.
        class_addmethod(k, (method) + [](Listener *, symbol *, symbol *msg, object *, void *data) {
            if (msg == gensym("modified") && data)
                s_modified.push_back(*(const char **)data);
        }, "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return (object *)object_alloc(c);
}

class ProjectWindowModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        fileformat_add(gensym(".wav"), gensym("WAVE"), 0, nullptr, gensym("audiofile"));
        tmp_.file("Win/patchers/main.vekpat", "{\"patcher\": {\"boxes\": [], \"lines\": []}}");
        tmp_.file("Win/media/beat.wav", "x");
        tmp_.file("Shared/elsewhere.txt", "shared");
        // gone.wav is listed but has no file, and elsewhere.txt is listed as local though it lies
        // in Shared, which only the searchpath entry reaches. The menu and flag tests depend on
        // both.
        write_project(tmp_, "Win", "Win",
                      R"({"name": "Win", "contents": {
                            "patchers": {"main.vekpat": {"kind": "patcher", "local": 1, "toplevel": 1}},
                            "media": {"beat.wav": {"kind": "audiofile", "local": 1},
                                      "gone.wav": {"kind": "audiofile", "local": 1}},
                            "data": {"elsewhere.txt": {"kind": "textfile", "local": 1}}},
                          "searchpath": {"1": {"bootpath": ")" +
                              tmp_.path("Shared") + R"(", "recursive": 1, "enabled": 1}}})");
        project_ = project_new(gensym("Win"), folder_id(tmp_.path("Win")), PROJECT_QUIETLOAD);
        ASSERT_TRUE(project_);
    }
    void TearDown() override { object_free(project_); }
    vektest::TempFolder tmp_;
    object *project_ = nullptr;
};

TEST_F(ProjectWindowModel, HeadersAndItems)
{
    ASSERT_EQ((long)(t_ptr_int)object_method(project_, gensym("getnumcategories")), 6);
    const char *headers[] = {"Patchers", "Media", "Code", "Data", "Externals", "Other"};
    for (long i = 0; i < 6; i++) {
        symbol *name = nullptr;
        object_method(project_, gensym("getcategoryheadername"), category(project_, i), &name);
        EXPECT_STREQ(name ? name->name : "", headers[i]);
    }
    EXPECT_EQ(category(project_, 6), nullptr);
    // flags: 1 toplevel, 2 explicit, 4 local, 8 missing
    EXPECT_EQ(flags(project_, category(project_, 0), "main.vekpat"), 1 | 2 | 4);
    EXPECT_EQ(flags(project_, category(project_, 1), "gone.wav") & 8, 8);
    EXPECT_EQ(flags(project_, category(project_, 0), "beat.wav"), -1) << "an item answers only in its category";
    const char *tip = nullptr;
    // With no file to point at, the tooltip falls back to the bare item name; a found item gives
    // the full path.
    object_method(project_, gensym("getitempathname"), category(project_, 1), gensym("gone.wav"), &tip);
    EXPECT_STREQ(tip, "gone.wav");
    object_method(project_, gensym("getitempathname"), category(project_, 1), gensym("beat.wav"), &tip);
    EXPECT_EQ(std::string(tip), tmp_.path("Win/media/beat.wav"));
}

TEST_F(ProjectWindowModel, MenuFollowsTheItem)
{
    // A leading "(" marks an entry as disabled. main.vekpat already lies in the project, so its
    // copy entry is disabled, while elsewhere.txt comes from Shared and can be copied. The missing
    // gone.wav has just four entries, and an unlisted name has none.
    const struct {
        long cat;
        const char *name;
        std::vector<std::string> entries;
    } cases[] = {
        {0, "main.vekpat", {"Open", "Show in File Manager", "-", "Remove From Project", "Don't Open on Project Load",
                            "(Use Global Version", "(Copy to Project Folder, Overwriting Existing", "Update Dependencies"}},
        {3, "elsewhere.txt", {"Open", "Show in File Manager", "-", "Remove From Project", "(Open on Project Load",
                              "(Use Global Version", "Copy to Project Folder", "(Update Dependencies"}},
        {1, "gone.wav", {"(Open", "(Show in File Manager", "-", "Remove From Project"}},
        {1, "nosuch.wav", {}},
    };
    for (const auto &k : cases)
        EXPECT_EQ(menu(project_, category(project_, k.cat), k.name), k.entries) << k.name;
}

TEST_F(ProjectWindowModel, MenuEntriesActOnTheItem)
{
    void *patchers = category(project_, 0), *data = category(project_, 3), *media = category(project_, 1);
    // Entries count from 0 with the separator included: Open 0, Show 1, separator 2, Remove 3, so
    // 4 is Don't Open on Project Load. Choosing it clears the toplevel flag.
    object_method(project_, gensym("contextualmenuresult"), patchers, gensym("main.vekpat"), (void *)4);
    EXPECT_EQ(flags(project_, patchers, "main.vekpat") & 1, 0) << "entry 4 toggles opening on load";

    // copying a local item found elsewhere into its category folder keeps it local
    object *l = listener();
    object_attach_byptr_register(l, project_, gensym("nobox"));
    s_modified.clear();
    object_method(project_, gensym("contextualmenuresult"), data, gensym("elsewhere.txt"), (void *)6);
    EXPECT_EQ(tmp_.read("Win/data/elsewhere.txt"), "shared");
    EXPECT_EQ(s_modified, std::vector<std::string>{"elsewhere.txt"});
    EXPECT_EQ(flags(project_, data, "elsewhere.txt") & 4, 4);
    // a second copy overwrites nothing
    tmp_.file("Win/data/elsewhere.txt", "mine");
    // Source and target now differ, so an overwrite would turn mine into shared.
    tmp_.file("Shared/elsewhere.txt", "shared");
    object_method(project_, gensym("contextualmenuresult"), data, gensym("elsewhere.txt"), (void *)6);
    EXPECT_EQ(tmp_.read("Win/data/elsewhere.txt"), "mine");
    // Detached before it is freed, because the project lives on until TearDown and could otherwise
    // notify a freed object.
    object_detach_byptr(l, project_);
    object_free(l);

    object_method(project_, gensym("contextualmenuresult"), media, gensym("beat.wav"), (void *)3);
    EXPECT_EQ(flags(project_, media, "beat.wav"), -1) << "entry 3 removes an explicit item";
    // Removing takes the item off the list; the file stays on disk.
    EXPECT_TRUE(tmp_.exists("Win/media/beat.wav"));
}

TEST_F(ProjectWindowModel, DroppedFilesMustSuitTheCategory)
{
    tmp_.file("Outside/loop.wav", "x");
    tmp_.file("Outside/song.vekpat", "{\"patcher\": {\"boxes\": [], \"lines\": []}}");
    auto ask = [&](void *cat, std::vector<std::string> files) {
        std::vector<atom> av(files.size());
        for (size_t i = 0; i < files.size(); i++)
            atom_setsym(&av[i], gensym(tmp_.path(files[i]).c_str()));
        return (long)(t_ptr_int)object_method(project_, gensym("candropfiles"), cat, nullptr,
                                              (void *)(t_ptr_int)av.size(), av.data());
    };
    // The last row mixes a suitable file with an unsuitable one: category 1 takes loop.wav alone
    // but refuses the pair, so all dropped files must suit.
    const struct {
        long cat;
        std::vector<std::string> files;
        long accepted;
    } cases[] = {
        {0, {"Outside/loop.wav"}, 0},
        {1, {"Outside/loop.wav"}, 1},
        {0, {"Outside/song.vekpat"}, 1},
        {1, {"Outside/loop.wav", "Outside/song.vekpat"}, 0},
    };
    for (const auto &k : cases)
        EXPECT_EQ(ask(category(project_, k.cat), k.files), k.accepted) << k.cat << " " << k.files[0];
}

} // namespace
