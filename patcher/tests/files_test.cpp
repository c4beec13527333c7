// A patcher's files: the file identity it adopts (names, paths, watcher),
// help names, following a moved file, and listing and collecting the
// files of a patcher tree. Fixtures are small patcher files in a folder of
// their own; the folder a document was loaded from is the default path, so
// abstractions and help files next to it are found.
#include "kernel/appinterfaces.h"
#include "patcher/jpatcher_files.h"
#include "patcher/tests/docfixtures.h"

#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>

using namespace dtest;

namespace {

// A stand-in for the file watcher: remembers what it watches and whether
// it was started; the live ones are found by their patcher.
struct Watcher {
    object ob;
    // The patcher the watcher works for, used as its key in s_watchers.
    void *owner;
    long path;
    symbol *name;
    // Counts the starts instead of holding a flag, so a second start of a kept watcher can be told
    // from the first.
    long started;
};
vekclass *s_watcher;
// Holds the newest watcher of each owner and owns none of them; watcher_free takes the entry out.
std::map<void *, Watcher *> s_watchers;

void *watcher_new(void *owner, long path, symbol *name)
{
    Watcher *w = (Watcher *)object_alloc(s_watcher);
    w->owner = owner, w->path = path, w->name = name, w->started = 0;
    s_watchers[owner] = w;
    return w;
}
void watcher_free(Watcher *w)
{
    // An owner may already have a newer watcher when its old one is freed. Erasing without this
    // test would then remove the new one's entry.
    if (s_watchers[w->owner] == w)
        s_watchers.erase(w->owner);
}
void watcher_start(Watcher *w) { w->started++; }
// Symbols are unique for each text, so comparing pointers compares names. The result passes
// through a pointer-sized integer because the method returns a pointer.
void *watcher_match(Watcher *w, long path, symbol *name) { return (void *)(t_ptr_int)(w->path == path && w->name == name); }
// Asks count() first, since indexing the map with an unknown patcher would add an entry for it.
Watcher *watcher_of(void *p) { return s_watchers.count(p) ? s_watchers[p] : nullptr; }

// A stand-in for the text window: keeps its title and the text inserted.
struct Editor {
    object ob;
    symbol *title;
    char dirty;
};
vekclass *s_editor;
// Kept outside the struct because object_alloc runs no constructors. It holds the text of the
// latest editor only.
std::string s_editortext;
Editor *s_lasteditor;

void *editor_new(void *, void *)
{
    Editor *e = (Editor *)object_alloc(s_editor);
    e->title = gensym("");
    // Starts at 1, so a test that later reads 0 knows the code under test cleared it.
    e->dirty = 1;
    s_editortext.clear();
    s_lasteditor = e;
    return e;
}
// Appends, so text that arrives in several calls is compared as one string.
void editor_insert(Editor *, const char *text, symbol *) { s_editortext += text; }

// An object that reports the files it uses, given as its arguments.
struct User {
    object ob;
    long argc;
    // Room for four file names; user_new cuts off what goes beyond that.
    atom argv[4];
    short path;
};
vekclass *s_user;
void *user_new(symbol *, long argc, atom *argv)
{
    User *u = (User *)object_alloc(s_user);
    u->argc = argc < 4 ? argc : 4;
    // Read at creation, while the document's folder is still the default path, and kept so that
    // later reports name that folder even if the default has changed.
    u->path = path_getdefault();
    for (long i = 0; i < u->argc; i++)
        u->argv[i] = argv[i];
    return u;
}
void user_fileusage(User *u, binbuf *b)
{
    // One record per argument, made of the symbols "#CX" and "addfile", a 0, the file name and its
    // path id, in the order the format string gives.
    for (long i = 0; i < u->argc; i++)
        binbuf_vinsert(b, "sslsl", gensym("#CX"), gensym("addfile"), 0, atom_getsym(u->argv + i), (int)u->path);
}

void setup_fakes()
{
    // The classes stay registered for the whole run, so each test may call this first and only the
    // first call does anything.
    static bool done = false;
    if (done)
        return;
    done = true;
    // the stand-in takes the place of the kernel's own client class
    if (vekclass *real = class_findbyname(gensym("nobox"), gensym("filewatcherclient")))
        class_unregister(gensym("nobox"), real);
    // Registered under the name just given up, so code that creates a watcher by class name gets
    // this one without knowing it.
    s_watcher = class_new("filewatcherclient", (method)watcher_new, (method)watcher_free, sizeof(Watcher), nullptr, ATOM_CANT, 0);
    class_addmethod(s_watcher, (method)watcher_start, "start", 0);
    class_addmethod(s_watcher, (method)watcher_match, "matchkeyforpath", ATOM_CANT, 0);
    class_register(gensym("nobox"), s_watcher);
    s_editor = class_new("jed", (method)editor_new, nullptr, sizeof(Editor), nullptr, ATOM_CANT, 0);
    class_addmethod(s_editor, (method)editor_insert, "inserttext", ATOM_CANT, 0);
    // Title and dirty are attributes, so the code under test can set them by name without knowing
    // this struct.
    class_addattr(s_editor, attr_offset_new("title", gensym("symbol"), 0, nullptr, nullptr, offsetof(Editor, title)));
    class_addattr(s_editor, attr_offset_new("dirty", gensym("char"), 0, nullptr, nullptr, offsetof(Editor, dirty)));
    class_register(gensym("nobox"), s_editor);
    s_user = class_new("pfileuser", (method)user_new, nullptr, sizeof(User), nullptr, ATOM_GIMME, 0);
    class_addmethod(s_user, (method)user_fileusage, "fileusage", ATOM_CANT, 0);
    // Registered among the box classes, unlike the other two, because a document creates it from
    // the text of an object box.
    class_register(gensym("box"), s_user);
}

std::string helpname(_jpatcher *p)
{
    char text[512] = "";
    object_method(p, gensym("helpname"), text);
    return text;
}

// Also written out as help files, where the tests depend on the file's name and presence rather
// than its content.
std::string abstraction_file() { return document({newobj("obj-1", "pemit inner", 10, 10)}, {}); }

bool exists(const std::string &file)
{
    struct stat st;
    return stat(file.c_str(), &st) == 0;
}

// The cast is unchecked, so the result is a patcher only if that box holds one; the reload test
// asks jpatcher_is_patcher before relying on it.
_jpatcher *inner(_jpatcher *p, const char *id) { return (_jpatcher *)jbox_get_object(box(p, id)); }

std::string folder_text(short path)
{
    char full[VEK_PATH_MAX] = "";
    path_topathname(path, "", full);
    return full;
}

} // namespace

TEST(PatcherFiles, LoadedPatcherAdoptsItsFileAndWatchesIt)
{
    setup_fakes();
    TempFolder dir;
    dir.write("a.vekpat", document({newobj("obj-1", "pemit", 0, 0)}, {}));
    _jpatcher *p = (_jpatcher *)fileload("a.vekpat", dir.path);
    ASSERT_NE(p, nullptr);
    // The patcher's name drops the file extension; the file name checked next keeps it.
    EXPECT_EQ(jpatcher_get_name(p), gensym("a"));
    EXPECT_EQ(jpatcher_get_filename(p), gensym("a.vekpat"));
    char full[VEK_PATH_MAX];
    ASSERT_EQ(path_topathname(dir.path, "a.vekpat", full), 0);
    EXPECT_STREQ(jpatcher_getfilepath(p)->name, full);
    ASSERT_EQ(path_topathname(dir.path, "", full), 0);
    EXPECT_STREQ(jpatcher_getpathname(p)->name, full);
    Watcher *w = watcher_of(p);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->path, dir.path);
    EXPECT_EQ(w->name, gensym("a.vekpat"));
    // Exactly one start, so loading does not adopt the file twice.
    EXPECT_EQ(w->started, 1);
    object_free(p);
}

/* A device document: a sound device's kind chunk, then the patcher; the
 * load table's entries reach the patcher whole. */
TEST(PatcherFiles, DeviceDocumentOfASoundDeviceLoads)
{
    setup_fakes();
    TempFolder dir;
    // A chunk is its tag, the data length in four bytes with the lowest first, then the data. A
    // length of 300 is 0x12c and is written as 2c 01 00 00.
    auto chunk = [](const std::string &tag, const std::string &data) {
        std::string out = tag;
        for (int i = 0; i < 4; i++)
            out.push_back((char)((data.size() >> (8 * i)) & 0xff));
        return out + data;
    };
    // The first chunk takes 4 + 4 + 4 = 12 bytes, so the patcher's chunk starts at offset 12 and
    // is found only by stepping over the one before it.
    dir.write("dev.tvkd", chunk("ampf", "aaaa") + chunk("ptch", document({newobj("obj-1", "pemit", 0, 0)}, {})));
    _jpatcher *p = (_jpatcher *)fileload("dev.tvkd", dir.path);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(jpatcher_get_count(p), 1);
    object_free(p);
}

TEST(PatcherFiles, WatcherFollowsTheFileAndOnlyForFolders)
{
    setup_fakes();
    TempFolder dir;
    // Made empty and without a file, so each watcher seen below comes from the filename messages.
    _jpatcher *p = (_jpatcher *)object_new(gensym("nobox"), gensym("jpatcher"), 0L, nullptr);
    ASSERT_NE(p, nullptr);
    struct step {
        const char *name;
        long path;       // 0: the temp folder
        bool watched;    // a watcher on this name afterwards
        bool same;       // the watcher of the step before is kept
    } steps[] = {
        {"b.vekpat", 0, true, false},
        {"b.vekpat", 0, true, true},   // the same file: kept and started again
        {"c.vekpat", 0, true, false},  // another file: a new watcher
        {"d.vekpat", 5, false, false}, // inside a collective: none
    };
    Watcher *before = nullptr;
    for (const step &s : steps) {
        // The folder's path id is known only at run time, so the table writes 0 for it.
        long path = s.path ? s.path : dir.path;
        object_method(p, gensym("filename"), (void *)s.name, (void *)(t_ptr_int)path, (void *)0);
        Watcher *w = watcher_of(p);
        SCOPED_TRACE(s.name);
        EXPECT_EQ(w != nullptr, s.watched);
        if (w) {
            EXPECT_EQ(w->name, gensym(s.name));
            EXPECT_EQ(w->path, path);
            EXPECT_EQ(w->owner, p);
            // At least one, not exactly one: the repeated "b.vekpat" starts the kept watcher a
            // second time.
            EXPECT_GE(w->started, 1);
        }
        // Only sameness is checked. A new watcher may be given the memory of the freed one, so a
        // differing pointer could not be relied on.
        if (s.same) {
            EXPECT_EQ(w, before);
        }
        // May point to a freed watcher by the next turn, so it is compared there but must not be
        // read through.
        before = w;
    }
    // The name follows the last message even though that step leaves no watcher.
    EXPECT_EQ(jpatcher_get_name(p), gensym("d"));
    EXPECT_EQ(jpatcher_getpathname(p), gensym("")); // a collective's folder is not known here
    object_free(p);
}

TEST(PatcherFiles, HelpNameOfAnAbstraction)
{
    setup_fakes();
    // Maps the alias to another help name: for "pfsynthalias" the file looked for is
    // "pfsynthtopic.vekhelp", and the topic is also the name returned.
    nametab_add(gensym("pfsynthalias"), gensym("pfsynthalias"), gensym("pfsynthtopic"), 0);
    struct helpcase {
        const char *abstraction;
        const char *helpfile; // written beside it, or null
        const char *want;
    } cases[] = {
        {"pfsynth", "pfsynth.vekhelp", "pfsynth"},
        {"pfsynth", "pfsynth.help", "pfsynth"},
        {"pfsynth", nullptr, "patcher"},            // an object box holds it
        {"pfsynth", "other.vekhelp", "patcher"},
        {"pfsynthalias", "pfsynthtopic.vekhelp", "pfsynthtopic"}, // a registered help name
        {"pfsynthalias", nullptr, "patcher"},
    };
    for (const helpcase &c : cases) {
        SCOPED_TRACE(std::string(c.abstraction) + " " + (c.helpfile ? c.helpfile : "-"));
        // A new folder for each case; with a shared one, the help file of an earlier case would
        // still be found in a case that expects none.
        TempFolder dir;
        dir.write(std::string(c.abstraction) + ".vekpat", abstraction_file());
        if (c.helpfile)
            dir.write(c.helpfile, abstraction_file());
        dir.write("main.vekpat", document({newobj("obj-1", c.abstraction, 10, 10)}, {}));
        _jpatcher *p = (_jpatcher *)fileload("main.vekpat", dir.path);
        ASSERT_NE(p, nullptr);
        // The help name is used only if its file exists: "pfsynth" beside "pfsynth.help" gives
        // "pfsynth", while beside "other.vekhelp" it falls back to "patcher".
        EXPECT_EQ(helpname(inner(p, "obj-1")), c.want);
        EXPECT_EQ(helpname(p), "main"); // a top-level patcher goes by its own name
        object_free(p);
    }
}

TEST(PatcherFiles, ListsEachAbstractionOnceInNameOrder)
{
    setup_fakes();
    TempFolder dir;
    dir.write("zeta.vekpat", abstraction_file());
    // This abstraction uses zeta as well, so zeta occurs three times in the tree, once of them a
    // level down, and must still be listed once.
    dir.write("alpha.vekpat", document({newobj("obj-1", "zeta", 10, 10)}, {}));
    // Zeta comes before alpha among the boxes, so a list in box order would fail. The pemit box is
    // no abstraction and gets no line.
    dir.write("main.vekpat", document({newobj("obj-1", "zeta", 10, 10), newobj("obj-2", "alpha", 10, 60),
                                       newobj("obj-3", "zeta", 10, 110), newobj("obj-4", "pemit", 10, 160)},
                                      {}));
    _jpatcher *p = (_jpatcher *)fileload("main.vekpat", dir.path);
    ASSERT_NE(p, nullptr);
    object_method(p, gensym("listfiles"));
    // Set by editor_new, so a value here means that listfiles opened a text window.
    ASSERT_NE(s_lasteditor, nullptr);
    EXPECT_EQ(s_lasteditor->title, gensym("File List (main)"));
    EXPECT_EQ(s_lasteditor->dirty, 0);
    // the longest file name is "alpha.vekpat" (12): paths begin at column 12 + 19
    std::string folder = folder_text(dir.path);
    // Builds an expected line: the label with its spaces is 15 characters, so "alpha" ends at 20
    // and gets 11 spaces, and "zeta" ends at 19 and gets 12. Both paths then begin at column 31.
    auto line = [&](const std::string &name) {
        std::string text = "Abstraction    " + name;
        return text + std::string(31 - text.size(), ' ') + folder + "/" + name + ".vekpat\n";
    };
    EXPECT_EQ(s_editortext, "Externals and subpatcher files for main:\n" + line("alpha") + line("zeta"));
    object_free(s_lasteditor);
    // Cleared so that a later check for an open window cannot pass on the freed editor.
    s_lasteditor = nullptr;
    object_free(p);
}

TEST(PatcherFiles, CollectsTheTopPatcherEachAbstractionAndReportedFiles)
{
    setup_fakes();
    TempFolder dir, into;
    dir.write("zeta.vekpat", abstraction_file());
    dir.write("sample.txt", "hello");
    dir.write("main.vekpat",
              document({newobj("obj-1", "zeta", 10, 10), newobj("obj-2", "zeta", 10, 60),
                        newobj("obj-3", "pfileuser sample.txt <none> missing.txt", 10, 110)},
                       {}));
    _jpatcher *p = (_jpatcher *)fileload("main.vekpat", dir.path);
    ASSERT_NE(p, nullptr);
    PostCapture posts;
    // asked from inside an abstraction, the whole tree from the top is collected
    EXPECT_EQ(jpatcher_collectfiles_into(inner(p, "obj-1"), into.path), VEK_ERR_NONE);
    for (const char *f : {"main.vekpat", "zeta.vekpat", "sample.txt"})
        EXPECT_TRUE(exists(into.dir + "/" + f)) << f;
    EXPECT_FALSE(exists(into.dir + "/missing.txt"));
    EXPECT_TRUE(posts.contains("can't open missing.txt to include", POST_KIND_ERROR));
    EXPECT_EQ(posts.count("can't open <none> to include"), 0u);
    EXPECT_TRUE(posts.contains("Collect Externals and Subpatchers complete"));
    object_free(p);
}

TEST(PatcherFiles, UnsavedPatcherCannotBeCollected)
{
    TempFolder into;
    // Created directly instead of loaded, so it has no file on disk to copy.
    _jpatcher *p = (_jpatcher *)object_new(gensym("nobox"), gensym("jpatcher"), 0L, nullptr);
    PostCapture posts;
    jpatcher_collectfiles_into(p, into.path);
    EXPECT_TRUE(posts.contains("Could not collect a patcher (it might be unsaved)", POST_KIND_ERROR));
    object_free(p);
}

TEST(PatcherFiles, UpdatePathIdsAdoptsTheFolderAFileMovedTo)
{
    setup_fakes();
    TempFolder from, to;
    from.write("moving.vekpat", document({newobj("obj-1", "pemit", 0, 0)}, {}));
    _jpatcher *p = (_jpatcher *)fileload("moving.vekpat", from.path);
    ASSERT_NE(p, nullptr);
    // 0 means that nothing had to change; 1 below means that a new folder was adopted.
    EXPECT_EQ(jpatcher_updatepathids(p), 0); // still where it was
    ASSERT_EQ(std::rename((from.dir + "/moving.vekpat").c_str(), (to.dir + "/moving.vekpat").c_str()), 0);
    // The file is searched for by name, so its new folder has to be on the search path before the
    // patcher is asked to follow it.
    path_setdefault(to.path, 0);
    EXPECT_EQ(jpatcher_updatepathids(p), 1);
    EXPECT_EQ(object_attr_getlong(p, gensym("vol")), to.path);
    EXPECT_EQ(folder_text(to.path), jpatcher_getpathname(p)->name);
    // Following the file also moves the watch; a watcher left on the old folder would miss later
    // changes.
    ASSERT_NE(watcher_of(p), nullptr);
    EXPECT_EQ(watcher_of(p)->path, to.path);
    EXPECT_EQ(jpatcher_updatepathids(p), 0); // found where it now is: no second move
    // Lets work waiting for the main loop run while the patcher still exists.
    vek_mainloop_run_until_idle(100);
    object_free(p);
}

namespace {

// Sends a typed-out message to the patcher and returns the box it made, or null. The parsed atoms
// belong to this function and are freed once the message has been handled.
_jbox *create(_jpatcher *p, const char *message)
{
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, message);
    void *o = typedmess(p, atom_getsym(av), ac - 1, av + 1);
    sysmem_freeptr(av);
    return (_jbox *)o;
}

} // namespace

TEST(PatcherFiles, CreationMessagesMakeBoxes)
{
    setup();
    _jpatcher *p = (_jpatcher *)object_new(gensym("nobox"), gensym("jpatcher"), 0L, nullptr);
    // In the first two rows the numbers after the message name start with x, y and width. "user"
    // takes the class name first, so "user pnosuchclass 12 34 5 6" puts the box at 12, 34; its
    // width is 100, not the 5 that follows.
    struct createcase {
        const char *message;
        const char *cls;        // of the box made, null for none
        double x, y, width;
        long outlets;           // -1: not checked
    } cases[] = {
        {"newex 20 30 60 196617 pemit a b", "newobj", 20, 30, 60, 1},
        // takes the object made before it, unless a box holds that one already
        {"newobj 40 50 70 196617 precord r 2", "newobj", 40, 50, 70, -1},
        {"user pnosuchclass 12 34 5 6", "juibogus", 12, 34, 100, -1}, // a placeholder where it was asked
        {"user 5 6", nullptr, 0, 0, 0, -1},
        {"user", nullptr, 0, 0, 0, -1},
    };
    for (const createcase &c : cases) {
        SCOPED_TRACE(c.message);
        PostCapture quiet;
        _jbox *b = create(p, c.message);
        if (!c.cls) {
            // A "user" message without a class name makes nothing, whether it has numbers or no
            // arguments at all.
            EXPECT_EQ(b, nullptr);
            continue;
        }
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(object_classname(b), gensym(c.cls));
        EXPECT_EQ(b->b_patcher, p);
        _rect r = {};
        jbox_get_patching_rect(b, &r);
        EXPECT_EQ(r.x, c.x);
        EXPECT_EQ(r.y, c.y);
        EXPECT_EQ(r.width, c.width);
        if (c.outlets >= 0) {
            EXPECT_EQ(jbox_numoutlets(b), c.outlets);
        }
    }
    // Three of the five messages made a box, so the two that returned null left nothing behind in
    // the patcher.
    EXPECT_EQ(jpatcher_get_count(p), 3);
    // a preset box is refused while a preset collector gathers its slots
    static vekclass *collector = class_new("vpreset", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
    object *collecting = (object *)object_alloc(collector);
    void *saved = gensym("#X")->thing;
    // The symbol's binding is global state. It is set for the one message below and restored at
    // once, so that later box creation is not refused too.
    gensym("#X")->thing = collecting;
    EXPECT_EQ(create(p, "preset 10 10 50"), nullptr);
    gensym("#X")->thing = saved;
    object_free(collecting);
    object_free(p);
}

namespace {

// The second outlet of the box that forwards the current message, as the
// built-in objects provide it; null outside a test's own dispatch.
outlet *s_pathout;

struct Defaults {
    object ob;
    // Counts the prototypes asked for, which is how a test tells a cached answer from a new one.
    long asked;
};
vekclass *s_defaults;
void *defaults_create(Defaults *d, symbol *cls)
{
    d->asked++;
    // A new dictionary on each call, so two equal pointers can only come from a cache in the
    // caller.
    _dictionary *proto = dictionary_new();
    dictionary_appendsym(proto, gensym("for"), cls);
    return proto;
}

} // namespace

/* The forwarding box of the built-in objects, with its second outlet. */
class PathOut : public interface_thispatcher {
public:
    void thispatcher_initclass() override {}
    // Reads the global at each call, so a test can switch the outlet on and off without replacing
    // the interface.
    outlet *thispatcher_getoutlet2() override { return s_pathout; }
};

TEST(PatcherFiles, PathLeavesTheForwardingBoxsSecondOutlet)
{
    setup();
    // Static, because the kernel is given a pointer to it and the object must live as long as it
    // stays set.
    static PathOut forwarding;
    set_thispatcher_interface(&forwarding);
    TempFolder dir;
    dir.write("pathy.vekpat", document({newobj("obj-1", "pemit", 0, 0), newobj("obj-2", "precord got", 0, 50)}, {}));
    _jpatcher *p = (_jpatcher *)fileload("pathy.vekpat", dir.path);
    ASSERT_NE(p, nullptr);
    void *sender = jbox_get_object(box(p, "obj-1")), *receiver = jbox_get_object(box(p, "obj-2"));
    // Borrows the pemit object's outlet as the forwarding one and connects it to the recorder, so
    // whatever the patcher sends there is written down.
    s_pathout = outlet_nth(sender, 0);
    outlet_add(s_pathout, receiver);
    records().clear();
    object_method(p, gensym("path"));
    // The answer is the folder with a slash at the end, which folder_text does not supply.
    EXPECT_EQ(records(), std::vector<std::string>{"got 0 symbol " + folder_text(dir.path) + "/"});
    _jpatcher *unsaved = (_jpatcher *)object_new(gensym("nobox"), gensym("jpatcher"), 0L, nullptr);
    records().clear();
    object_method(unsaved, gensym("path"));
    // The outlet is still connected here, so the silence comes from the patcher having no file.
    EXPECT_TRUE(records().empty());
    s_pathout = nullptr;
    records().clear();
    object_method(p, gensym("path")); // not forwarded by a box: nowhere to answer
    EXPECT_TRUE(records().empty());
    object_free(unsaved);
    object_free(p);
    // Taken out again, so that later tests do not reach this test's outlet function.
    set_thispatcher_interface(nullptr);
}

TEST(PatcherFiles, OverriddenPrototypesAreMadeOnceAndCached)
{
    _jpatcher *p = (_jpatcher *)object_new(gensym("nobox"), gensym("jpatcher"), 0L, nullptr);
    EXPECT_EQ(jpatcher_getoverriddenprototype(p, gensym("toggle")), nullptr); // no defaults object
    if (!s_defaults) {
        s_defaults = class_new("pdefaults", nullptr, nullptr, sizeof(Defaults), nullptr, ATOM_NOTHING, 0);
        class_addmethod(s_defaults, (method)defaults_create, "createoverriddenprototype", ATOM_CANT, 0);
    }
    Defaults *d = (Defaults *)object_alloc(s_defaults);
    d->asked = 0;
    // The patcher finds the defaults object under this key. The request made before it was stored
    // returned null.
    object_obex_store(p, gensym("defaults"), d);
    _dictionary *proto = (_dictionary *)jpatcher_getoverriddenprototype(p, gensym("toggle"));
    ASSERT_NE(proto, nullptr);
    object *holder = nullptr;
    EXPECT_EQ(dictionary_getobject(proto, gensym("#P"), &holder), VEK_ERR_NONE);
    EXPECT_EQ(holder, (object *)p);
    EXPECT_EQ(jpatcher_getoverriddenprototype(p, gensym("toggle")), proto);
    EXPECT_NE(jpatcher_getoverriddenprototype(p, gensym("slider")), proto);
    // Three requests came after the defaults object was stored, but toggle's second one was
    // answered from the cache: one creation for toggle and one for slider.
    EXPECT_EQ(d->asked, 2);
    object_free(p);
}

TEST(PatcherFiles, FileContainsEmbeddedBpatcher)
{
    TempFolder dir;
    // Writes a bpatcher box as text. A null embed leaves the key out altogether, which is a
    // different case from embed 0.
    auto bpatcher = [](const char *id, const char *embed) {
        std::string extra = embed ? std::string(", \"embed\": ") + embed : "";
        return "{\"box\": {\"id\": \"" + std::string(id) + "\", \"vekclass\": \"bpatcher\"" + extra + "}}";
    };
    // The bpatcher is the second box, so the search must go past boxes of other classes.
    dir.write("pfembed.vekpat", document({newobj("obj-1", "pemit", 0, 0), bpatcher("obj-2", "1")}, {}));
    dir.write("pfnotembed.vekpat", document({bpatcher("obj-1", "0"), bpatcher("obj-2", "1")}, {})); // only the first counts
    dir.write("pfnoembedkey.vekpat", document({bpatcher("obj-1", nullptr)}, {}));
    dir.write("pfnobpatcher.vekpat", document({newobj("obj-1", "pemit", 0, 0)}, {}));
    // The function takes a bare file name, so the folder must be the default path for the files to
    // be found.
    path_setdefault(dir.path, 0);
    const struct {
        const char *name;
        long want;
    } cases[] = {{"pfembed.vekpat", 1}, {"pfembed", 1}, {"pfnotembed.vekpat", 0}, {"pfnoembedkey.vekpat", 0},
                 {"pfnobpatcher.vekpat", 0}, {"pfmissing.vekpat", 0}};
    // The name works with or without its extension, and a file that cannot be found answers 0,
    // like one without a bpatcher.
    for (const auto &c : cases)
        EXPECT_EQ(jpatcher_file_contains_bpatcher(c.name), c.want) << c.name;
}

TEST(PatcherFiles, MovedAbstractionIsReloadedOnce)
{
    setup_fakes();
    TempFolder from, to;
    from.write("pfmoved.vekpat", abstraction_file());
    from.write("main.vekpat", document({newobj("obj-1", "pfmoved", 10, 10)}, {}));
    _jpatcher *p = (_jpatcher *)fileload("main.vekpat", from.path);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(jpatcher_is_patcher(inner(p, "obj-1")));
    // Static, because the notify method below is a lambda without captures and can reach only
    // static or global data. It is cleared for this run in case the test is repeated.
    static std::vector<std::string> heard;
    heard.clear();
    static vekclass *listener = [] {
        vekclass *c = class_new("pflistener", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
        // The plus sign turns the lambda into an ordinary function pointer, which can then be cast
        // to method.
        class_addmethod(c, (method)+[](object *, symbol *, symbol *msg, void *, void *) { heard.push_back(msg->name); },
                        "notify", ATOM_CANT, 0);
        return c;
    }();
    object *client = (object *)object_alloc(listener);
    object_attach_byptr(client, p);
    // Only the abstraction's file moves; main.vekpat stays, so the 1 returned below comes from a
    // patcher inside the tree.
    ASSERT_EQ(std::rename((from.dir + "/pfmoved.vekpat").c_str(), (to.dir + "/pfmoved.vekpat").c_str()), 0);
    path_setdefault(to.path, 0);
    EXPECT_EQ(jpatcher_updatepathids(p), 1);
    // Asked again before the reload has run. The move is already noted, so no second reload is
    // queued.
    EXPECT_EQ(jpatcher_updatepathids(p), 0);
    EXPECT_TRUE(heard.empty()); // the reload waits for the main-thread queue
    vek_mainloop_run_until_idle(100);
    long pupdates = std::count(heard.begin(), heard.end(), std::string("pupdate"));
    // Two calls to update and one idle run give a single "pupdate", which shows that the
    // abstraction was reloaded once.
    EXPECT_EQ(pupdates, 1);
    // Looked up again, because the reload may put a new patcher in the box and a pointer taken
    // before it could be stale.
    _jpatcher *reloaded = inner(p, "obj-1");
    ASSERT_TRUE(jpatcher_is_patcher(reloaded));
    EXPECT_EQ(object_attr_getlong(reloaded, gensym("vol")), to.path);
    object_detach_byptr(client, p);
    object_free(client);
    object_free(p);
}
