// pcontrol's loading messages: which file is loaded with which arguments,
// whether it is shown, that nothing happens within the sender's call, and
// help handed to the help service. Patcher files here are in the
// old text form, built by a stand-in builder that records what it was
// given and answers a stand-in patcher.
#include "kernel/appinterfaces.h"
#include "tests/support/posts.h"
#include "objects/tests/standins.h"
#include "tests/support/tempfolder.h"

#include <cstdlib>
#include <fstream>

namespace {

using objtest::send;
using standin::make_patcher;
using standin::pump;

// What the builder made: the arguments after the instance number, and
// how often it was shown.
struct Built {
    object ob;
    std::string *args;
    long shown;
};
vekclass *s_builtclass;
std::vector<Built *> s_built;

void built_vis(Built *b) { b->shown++; }

void *builder(binbuf *, long argc, const atom *argv)
{
    if (!s_builtclass) {
        s_builtclass = class_new("pcbuilt", nullptr, nullptr, sizeof(Built), nullptr, ATOM_NOTHING, 0);
        class_addmethod(s_builtclass, (method)built_vis, "vis", 0);
    }
    Built *b = (Built *)object_alloc(s_builtclass);
    long size = 0;
    char *text = nullptr;
    b->args = new std::string;
    if (argc > 1 && atom_gettext(argc - 1, argv + 1, &size, &text, 0) == VEK_ERR_NONE && text) {
        *b->args = text;
        sysmem_freeptr(text);
    }
    b->shown = 0;
    s_built.push_back(b);
    return b;
}

void free_built(Built *b)
{
    delete b->args;
    object_free(b);
}

struct Folder : vektest::TempFolder {
    Folder() : TempFolder("vekpcontrol"), dir(root())
    {
        file("pcabs.txt", "#N vpatcher 10 10 200 200;\n#P pop;\n");
        char name[VEK_FILENAME_MAX];
        path_frompathname((dir + "/pcabs.txt").c_str(), &path, name);
        path_setdefault(path, 0);
    }
    std::string dir;
    short path = 0;
};

} // namespace

TEST(ObjectsPcontrol, LoadsPatcherFilesByNameLater)
{
    Folder folder;
    binbuf_set_patcherbuilder(builder);
    standin::Patcher *home = make_patcher();
    void *pc = standin::make_in(home, "pcontrol");
    ASSERT_TRUE(pc);
    struct loadcase {
        const char *message;
        const char *args;   // what the loaded patcher got
        bool shown;         // sent "vis"
    } cases[] = {
        {"load pcabs.txt 1 two", "1 two 0 0 0 0 0 0 0", true}, // padded to nine arguments
        {"loadunique pcabs.txt", "0 0 0 0 0 0 0 0 0", true},
        {"shroud pcabs.txt 3.5", "3.5 0 0 0 0 0 0 0 0", false},
    };
    for (const loadcase &c : cases) {
        SCOPED_TRACE(c.message);
        s_built.clear();
        send(pc, 0, c.message);
        EXPECT_TRUE(s_built.empty()); // not within the sender's call
        pump();
        ASSERT_EQ(s_built.size(), 1u);
        EXPECT_EQ(*s_built[0]->args, c.args);
        EXPECT_EQ(s_built[0]->shown, c.shown ? 1 : 0);
        free_built(s_built[0]);
    }
    s_built.clear();
    for (const char *nothing : {"load", "load 5", "shroud pcnosuchfile", "loadunique"})
        send(pc, 0, nothing);
    pump();
    EXPECT_TRUE(s_built.empty());
    binbuf_set_patcherbuilder(nullptr);
    object_free(pc);
    standin::free_patcher(home);
}

// The help service as pcontrol reaches it: the class names it was asked for.
struct HelpService : interface_refpage {
    std::vector<std::string> asked;
    void object_openhelp(object *) override {}
    long classname_openhelp_ex(symbol *name_space, const char *classname) override
    {
        asked.push_back(std::string(name_space ? name_space->name : "-") + " " + classname);
        return -1;
    }
    long openrefpage(const char *) override { return -1; }
};

TEST(ObjectsPcontrol, HelpAsksTheHelpServiceLaterByClassName)
{
    HelpService service;
    set_refpage_interface(&service);
    void *pc = objtest::make("pcontrol");
    ASSERT_TRUE(pc);
    send(pc, 0, "help pcwithhelp");
    send(pc, 0, "help pcnothing extra");
    send(pc, 0, "help 3");
    send(pc, 0, "help");
    EXPECT_TRUE(service.asked.empty()) << "not within the sender's call";
    pump();
    EXPECT_EQ(service.asked, (std::vector<std::string>{"- pcwithhelp", "- pcnothing"}));
    set_refpage_interface(nullptr);
    PostCapture posts;
    send(pc, 0, "help pcwithhelp");
    pump();
    EXPECT_TRUE(posts.lines().empty()) << "without the service nothing is said";
    object_free(pc);
}
