// The order of load, close and free bangs: phases within one patcher,
// subpatchers before the patchers holding them, one load bang per pass,
// free bangs children first and once, close bangs for the patcher's own
// objects only.
#include "patcher/tests/docfixtures.h"

using namespace dtest;

namespace {

vekclass *s_log, *s_preset, *s_listener, *s_after;

struct Log {
    object ob;
    symbol *name;
    void *patcher;
};

void *log_make(vekclass *c, long argc, atom *argv)
{
    Log *x = (Log *)object_alloc(c);
    x->name = argc > 0 ? atom_getsym(argv) : object_classname(x);
    object_obex_lookup(x, gensym("#P"), &x->patcher);
    return x;
}

void *log_new(symbol *, long argc, atom *argv) { return log_make(s_log, argc, argv); }
void *preset_new(symbol *, long argc, atom *argv) { return log_make(s_preset, argc, argv); }

void log_loadbang(Log *x)
{
    // the load pass runs inside the top-level patcher's loading context
    bool loading = jpatcher_in_toplevel_load((_jpatcher *)x->patcher) != 0;
    records().push_back(std::string(x->name->name) + " loadbang" + (loading ? " loading" : ""));
}

void log_freebang(Log *x) { records().push_back(std::string(x->name->name) + " freebang"); }

void log_savebang(Log *x) { records().push_back(std::string(x->name->name) + " savebang"); }

void log_closebang(Log *x, symbol *s) { records().push_back(std::string(x->name->name) + " " + s->name); }

void *after_new(symbol *, long argc, atom *argv) { return log_make(s_after, argc, argv); }

void log_after(Log *x) { records().push_back(std::string(x->name->name) + " aftersnapshotrestore"); }

void listener_notify(object *, symbol *, symbol *msg, void *, void *)
{
    if (std::string(msg->name).compare(0, 8, "loadbang") == 0 || msg == gensym("aftersnapshotrestore"))
        records().push_back(std::string("note ") + msg->name);
}

void setup_classes()
{
    setup();
    if (s_log)
        return;
    s_log = class_new("plog", (method)log_new, nullptr, sizeof(Log), nullptr, ATOM_GIMME, 0);
    s_preset = class_new("preset", (method)preset_new, nullptr, sizeof(Log), nullptr, ATOM_GIMME, 0);
    for (vekclass *c : {s_log, s_preset}) {
        class_addmethod(c, (method)log_loadbang, "loadbang", 0);
        class_addmethod(c, (method)log_freebang, "freebang", 0);
        class_addmethod(c, (method)log_savebang, "savebang", 0);
        class_addmethod(c, (method)log_closebang, "closebang", ATOM_CANT, 0);
        class_register(gensym("box"), c);
    }
    // answers the pass's last step and no other bang
    s_after = class_new("pafter", (method)after_new, nullptr, sizeof(Log), nullptr, ATOM_GIMME, 0);
    class_addmethod(s_after, (method)log_after, "aftersnapshotrestore", 0);
    class_register(gensym("box"), s_after);
    s_listener = class_new("plisten", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
    class_addmethod(s_listener, (method)listener_notify, "notify", ATOM_CANT, 0);
    class_register(gensym("nobox"), s_listener);
}

_jpatcher *fileload_text(TempFolder &dir, const std::string &text)
{
    setup_classes();
    dir.write("order.vekpat", text);
    records().clear();
    return (_jpatcher *)fileload("order.vekpat", dir.path);
}

/* Three levels, with a sibling subpatcher beside the outer one. */
std::string nested_document()
{
    std::string inner = body({newobj("obj-1", "plog inner", 10, 10)}, {});
    std::string outer = body({subpatcher("obj-1", "p inner", 10, 10, inner), newobj("obj-2", "plog outer", 10, 60)}, {});
    std::string side = body({newobj("obj-1", "plog side", 10, 10)}, {});
    return document({subpatcher("obj-1", "p outer", 10, 10, outer), newobj("obj-2", "plog top", 10, 60),
                     subpatcher("obj-3", "p side", 200, 10, side)},
                    {});
}

TEST(LoadOrder, PhasesWithinOnePatcherAndOncePerPass)
{
    TempFolder dir;
    _jpatcher *p = fileload_text(dir, document({newobj("obj-1", "loadbang", 10, 10), newobj("obj-2", "precord lb", 10, 60),
                                                newobj("obj-3", "plog ordinary", 100, 10), newobj("obj-4", "preset", 200, 10)},
                                               {cord("obj-1", 0, "obj-2", 0)}));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(records(), (std::vector<std::string>{"preset loadbang loading", "ordinary loadbang loading", "lb 0 bang"}));

    object *listener = (object *)object_alloc(s_listener);
    object_attach_byptr(listener, p);
    eventcontext_bumpserial(); // a later main-thread pass
    records().clear();
    jpatcher_loadbang(p);
    jpatcher_loadbang(p); // the same pass: nothing
    EXPECT_EQ(records(), (std::vector<std::string>{"note loadbang_start", "note loadbang_pattr", "preset loadbang",
                                                   "note loadbang_internal", "ordinary loadbang",
                                                   "note loadbang_loadbang", "lb 0 bang", "note loadbang_end",
                                                   "note aftersnapshotrestore"}));
    eventcontext_bumpserial();
    records().clear();
    typedmess(p, gensym("loadbang"), 0, nullptr);
    EXPECT_EQ(records().size(), 9u);
    // the per-box step acts in its own phase only
    records().clear();
    for (long phase : {1, 2, 0})
        jpatcher_loadbangfun(box(p, "obj-4"), phase);
    EXPECT_EQ(records(), std::vector<std::string>{"preset loadbang"});
    object_detach_byptr(listener, p);
    object_free(listener);
    object_free(p);
}

// The pass reaches an object answering any one of its steps, among boxes
// that answer none, and only once.
TEST(LoadOrder, ThePassReachesObjectsAnsweringAnyOfItsStepsAmongOthers)
{
    TempFolder dir;
    _jpatcher *p = fileload_text(dir, document({newobj("obj-1", "pemit x", 10, 10), newobj("obj-2", "pafter late", 10, 60),
                                                newobj("obj-3", "plog early", 100, 10), newobj("obj-4", "pemit y", 200, 10)},
                                               {}));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(records(), (std::vector<std::string>{"early loadbang loading", "late aftersnapshotrestore"}));
    object_free(p);
}

TEST(LoadOrder, SubpatchersAreLoadBangedFirstInsideTheTopLevelLoad)
{
    TempFolder dir;
    _jpatcher *p = fileload_text(dir, nested_document());
    ASSERT_NE(p, nullptr);
    // deepest first, siblings in box-list order (the last made box first:
    // side, then outer), the top-level patcher last
    EXPECT_EQ(jpatcher_get_firstobject(p), (void *)box(p, "obj-3"));
    EXPECT_EQ(records(), (std::vector<std::string>{"side loadbang loading", "inner loadbang loading",
                                                   "outer loadbang loading", "top loadbang loading"}));
    _jbox *outer = box(p, "obj-1");
    _jpatcher *inner = (_jpatcher *)jbox_get_object(box((_jpatcher *)jbox_get_object(outer), "obj-1"));
    EXPECT_EQ(jpatcher_in_toplevel_load(inner), 0);
    EXPECT_EQ(jpatcher_loading_eventcontext(), 0);
    eventcontext *ec = eventcontext_begin(EVENTCONTEXT_LOADING, 0, 0, p);
    EXPECT_EQ(jpatcher_in_toplevel_load(inner), 1);
    EXPECT_EQ(jpatcher_loading_eventcontext(), 1);
    eventcontext_end(ec);
    object_free(p);
}

TEST(LoadOrder, FreeBangsGoChildrenFirstAndOnce)
{
    TempFolder dir;
    _jpatcher *p = fileload_text(dir, nested_document());
    ASSERT_NE(p, nullptr);
    // every object once, children first, though each subpatcher is freed after
    records().clear();
    object_free(p);
    EXPECT_EQ(records(),
              (std::vector<std::string>{"side freebang", "inner freebang", "outer freebang", "top freebang"}));

    // a patcher freed while it waits for its load bang never gets one
    records().clear();
    loadbang_suspend();
    p = load(document({newobj("obj-1", "plog waiting", 0, 0)}, {}));
    ASSERT_NE(p, nullptr);
    object_free(p);
    loadbang_resume();
    EXPECT_EQ(records(), std::vector<std::string>{"waiting freebang"});

    p = fileload_text(dir, nested_document());
    ASSERT_NE(p, nullptr);
    // a subpatcher removed from a running patcher: its tree, deepest first
    records().clear();
    atom a;
    atom_setsym(&a, gensym("obj-1"));
    jpatcher_remove(p, gensym("remove"), 1, &a);
    EXPECT_EQ(records(), (std::vector<std::string>{"inner freebang", "outer freebang"}));
    records().clear();
    object_free(p);
    EXPECT_EQ(records(), (std::vector<std::string>{"side freebang", "top freebang"}));
}

TEST(LoadOrder, CloseBangsReachOnlyThePatchersOwnObjectsSaveBangsAll)
{
    TempFolder dir;
    _jpatcher *p = fileload_text(dir, nested_document());
    ASSERT_NE(p, nullptr);
    records().clear();
    typedmess(p, gensym("closebang"), 0, nullptr);
    EXPECT_EQ(records(), std::vector<std::string>{"top closebang"});
    // saving: children first, in box-list order (the side patcher is first there)
    records().clear();
    save(p);
    EXPECT_EQ(records(),
              (std::vector<std::string>{"side savebang", "inner savebang", "outer savebang", "top savebang"}));
    object_free(p);
}

} // namespace
