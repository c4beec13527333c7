// The patcher's side of snapshots: payloads built from and applied to its
// parameter hub, child snapshots by box path, the after-restore calls and
// "snapshotvalid", and the snapshot list kept for a top-level patcher.
// The parameter layer and the snapshot list are stand-ins defined here:
// a hub exists only for patchers a test gives one.
#include "kernel/appinterfaces.h"
#include "patcher/jpatcher_files.h"
#include "patcher/tests/docfixtures.h"

#include <map>

using namespace dtest;

namespace {

// A parameter hub: answers "hasparameters", fills value dictionaries and
// logs what it is sent.
struct Hub {
    // The header has to stay the first member, because the hub is allocated, passed around and
    // freed as a plain object pointer.
    object ob;
    long hasparameters;
    // Made in give_hub and deleted in take_hub; the class has no free method, so freeing the hub
    // alone would leave the log behind.
    std::vector<std::string> *log;
};
vekclass *s_hub;
// Keyed by the patcher's address. A patcher with no entry has no hub, which is what most of the
// "no hub" checks rest on.
std::map<void *, Hub *> s_hubs;

// The number is returned in the pointer itself, as a method's result is pointer-sized.
void *hub_hasparameters(Hub *h) { return (void *)(t_ptr_int)h->hasparameters; }
void hub_getvalues(Hub *h, _dictionary *d)
{
    dictionary_appendlong(d, gensym("volume"), 64);
    h->log->push_back("getvaluedictionary");
}
void hub_setvalues(Hub *h, _dictionary *d)
{
    // Starting at 0 gives the log a fixed text even if the dictionary has no "volume"; with 5 in
    // it the entry reads "setvaluedictionary 5".
    t_atom_long v = 0;
    dictionary_getlong(d, gensym("volume"), &v);
    h->log->push_back("setvaluedictionary " + std::to_string(v));
}
void hub_backtodefault(Hub *h) { h->log->push_back("backtodefault"); }

// An object that logs snapshot calls; "psnapobj NAME ID" deletes box ID
// in its aftersnapshotrestore.
struct Snap {
    object ob;
    // victim stays null when the box text has no second argument, and then nothing is deleted.
    symbol *name, *victim;
    _jpatcher *patcher;
};
// A snapshot list: records its set-up and the origin it is given.
struct List {
    object ob;
    // Allocated in snapshotlist_setup and owned by the list; list_free deletes it when the object
    // goes.
    std::string *origin;
    long types;
};
vekclass *s_list;
void list_free(List *l) { delete l->origin; }

vekclass *s_snap;
std::vector<std::string> s_snaplog;
// The box text supplies both symbols: "psnapobj c obj-2" gives name c and victim obj-2, and a box
// without arguments is logged as "?".
void *snap_new(symbol *, long argc, atom *argv)
{
    Snap *s = (Snap *)object_alloc(s_snap);
    s->name = argc > 0 ? atom_getsym(argv) : gensym("?");
    s->victim = argc > 1 ? atom_getsym(argv + 1) : nullptr;
    // Read at creation and kept, because snap_after runs much later and needs the patcher to look
    // up its victim.
    s->patcher = (_jpatcher *)gensym("#P")->thing;
    return s;
}
void snap_apply(Snap *s, _dictionary *d)
{
    t_atom_long v = 0;
    dictionary_getlong(d, gensym("value"), &v);
    s_snaplog.push_back(std::string(s->name->name) + " applysnapshot " + std::to_string(v));
}
// Logs first and deletes second, so the log shows this box even though the patcher's box list
// changes during the call.
void snap_after(Snap *s)
{
    s_snaplog.push_back(std::string(s->name->name) + " aftersnapshotrestore");
    if (_jbox *b = s->victim ? jpatcher_getboxfromid(s->patcher, s->victim) : nullptr)
        jpatcher_deleteobj(s->patcher, b);
}

// "psnapkid" answers through its superclass "psnapobj".
vekclass *s_kid;
// Lets snap_new parse the arguments, then copies the three fields into an object of class psnapkid
// and frees the helper. Plain copies are enough because a Snap owns no memory. Returning the
// helper itself would give a psnapobj, and the inherited lookup would go untested.
void *kid_new(symbol *sel, long argc, atom *argv)
{
    Snap *s = (Snap *)snap_new(sel, argc, argv);
    Snap *k = (Snap *)object_alloc(s_kid);
    k->name = s->name;
    k->victim = s->victim;
    k->patcher = s->patcher;
    object_free(s);
    return k;
}

void classes()
{
    if (s_hub)
        return;
    s_hub = class_new("psnaphub", nullptr, nullptr, sizeof(Hub), nullptr, ATOM_NOTHING, 0);
    class_addmethod(s_hub, (method)hub_hasparameters, "hasparameters", 0);
    // ATOM_CANT marks methods that take a raw dictionary pointer and so cannot be sent as typed
    // messages.
    class_addmethod(s_hub, (method)hub_getvalues, "getvaluedictionary", ATOM_CANT, 0);
    class_addmethod(s_hub, (method)hub_setvalues, "setvaluedictionary", ATOM_CANT, 0);
    class_addmethod(s_hub, (method)hub_backtodefault, "backtodefault", 0);
    s_list = class_new("psnaplist", nullptr, (method)list_free, sizeof(List), nullptr, ATOM_NOTHING, 0);
    s_snap = class_new("psnapobj", (method)snap_new, nullptr, sizeof(Snap), nullptr, ATOM_GIMME, 0);
    class_addmethod(s_snap, (method)snap_apply, "applysnapshot", ATOM_CANT, 0);
    class_addmethod(s_snap, (method)snap_after, "aftersnapshotrestore", 0);
    // Registering in the "box" name space lets box text create these objects. The hub and list
    // classes are not registered, as they are made here directly with object_alloc.
    class_register(gensym("box"), s_snap);
    s_kid = class_new("psnapkid", (method)kid_new, nullptr, sizeof(Snap), nullptr, ATOM_GIMME, 0);
    // psnapkid has no methods of its own, so any snapshot call it logs was found through this
    // link.
    class_setsuperclass(s_kid, s_snap);
    class_register(gensym("box"), s_kid);
}

// Pair each call with take_hub before giving the same patcher another hub; the map holds one per
// patcher, and a second call would replace the entry without freeing the first.
Hub *give_hub(_jpatcher *p, long hasparameters)
{
    classes();
    Hub *h = (Hub *)object_alloc(s_hub);
    h->hasparameters = hasparameters;
    h->log = new std::vector<std::string>;
    s_hubs[p] = h;
    return h;
}

// The patcher must have a hub, since h is used unchecked. Look at the log before calling this,
// because it goes with the hub.
void take_hub(_jpatcher *p)
{
    Hub *h = s_hubs[p];
    s_hubs.erase(p);
    delete h->log;
    object_free(h);
}

// The path is a chain of box ids joined by "::", so "obj-2::obj-1" means obj-1 inside the patcher
// held by obj-2. The caller owns the result until it is appended to another dictionary.
_dictionary *child(const char *path, long value)
{
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("boxpath"), gensym(path));
    dictionary_appendlong(d, gensym("value"), value);
    return d;
}

} // namespace

namespace {

// The parameter and snapshot layers' stand-ins, linked for the whole program.
class HubInterface : public interface_parameters {
public:
    object *parameter_get_hub_for_patcher(object *patcher, long) override
    {
        // count comes first because indexing the map with an unknown patcher would insert a null
        // entry.
        return s_hubs.count(patcher) ? (object *)s_hubs[patcher] : nullptr;
    }
    long class_parameter_init(vekclass *) override { return 0; }
    long object_parameter_alloc(object *) override { return 0; }
    object *snapshotlist_setup(object *, symbol *, symbol *, long typecount, symbol **, _dictionary *, char) override
    {
        // A test may reach this without having called classes, and the list class must exist
        // before an object of it is allocated.
        classes();
        List *l = (List *)object_alloc(s_list);
        l->origin = new std::string;
        l->types = typecount;
        return (object *)l;
    }
    long snapshotlist_appendtodictionary(object *, _dictionary *) override { return 0; }
    // Keeps the text it was given, so a test can tell whether the patcher sent its name or its
    // title.
    void snapshotlist_rewriteorigin(object *list, symbol *name) override { *((List *)list)->origin = name->name; }
    long snapshotlist_initial_restore(object *) override { return 0; }
    void snapshotlist_deleteallsnapshots(object *) override {}
    long snapshotlist_devalidate_snapshot(object *) override { return 0; }
};
// Googletest runs SetUp before the first test and deletes the environment itself, so the interface
// is in place for the whole program.
struct Link : ::testing::Environment {
    void SetUp() override
    {
        // Static, because the address passed on below must stay valid after SetUp returns.
        static HubInterface hubs;
        set_parameters_interface(&hubs);
    }
};
::testing::Environment *const s_linked = ::testing::AddGlobalTestEnvironment(new Link);

} // namespace

TEST(PatcherSnapshots, PayloadComesFromTheHub)
{
    _jpatcher *p = load(document({}, {}));
    EXPECT_EQ(jpatcher_cansnapshot(p), 0); // no hub
    // Starts as a non-null dummy, so the null check below proves that the call wrote the pointer.
    // The call returns 0 with or without a payload, which leaves the pointer as the way to tell
    // the two apart.
    _dictionary *payload = (_dictionary *)1;
    EXPECT_EQ(jpatcher_createsnapshotpayload(p, nullptr, nullptr, nullptr, &payload), 0);
    EXPECT_EQ(payload, nullptr);

    Hub *h = give_hub(p, 0);
    EXPECT_EQ(jpatcher_cansnapshot(p), 0); // a hub without parameters
    h->hasparameters = 1;
    EXPECT_EQ(jpatcher_cansnapshot(p), 1);
    object_method(p, gensym("setname"), gensym("synthpatch"));
    symbol *type = nullptr, *subtype = nullptr, *name = nullptr;
    EXPECT_EQ(jpatcher_createsnapshotpayload(p, &type, &subtype, &name, &payload), 0);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(type, gensym("patcher"));
    EXPECT_EQ(subtype, gensym("Undefined"));
    EXPECT_EQ(name, jpatcher_get_name(p));
    t_atom_long volume = 0;
    EXPECT_EQ(dictionary_getlong(sub(payload, "valuedictionary"), gensym("volume"), &volume), VEK_ERR_NONE);
    EXPECT_EQ(volume, 64);
    // The payload belongs to the caller, also when the hub has filled part of it.
    object_free(payload);
    // One entry for the whole test: the earlier call had no hub to ask, and "hasparameters" is not
    // logged.
    EXPECT_EQ(*h->log, std::vector<std::string>{"getvaluedictionary"});
    take_hub(p);
    object_free(p);
}

TEST(PatcherSnapshots, ApplyingReachesHubChildrenAndAfterRestore)
{
    classes();
    std::string inner = body({newobj("obj-1", "psnapobj deep", 0, 0)}, {});
    _jpatcher *p = load(document({newobj("obj-1", "psnapobj top", 0, 0), subpatcher("obj-2", "p inner", 0, 50, inner)}, {}));
    ASSERT_NE(p, nullptr);
    struct applycase {
        bool hub, values;
        std::vector<std::string> hublog;
        std::vector<std::string> objects;
    } cases[] = {
        // only child snapshots: the hub is not asked, the children are, and the boxes are told after
        {true, false, {}, {"top applysnapshot 1", "deep applysnapshot 2", "top aftersnapshotrestore"}},
        {true, true, {"setvaluedictionary 5"}, {"top applysnapshot 1", "deep applysnapshot 2", "top aftersnapshotrestore"}},
        {false, true, {}, {"top applysnapshot 1", "deep applysnapshot 2", "top aftersnapshotrestore"}},
    };
    // The same patcher serves all cases, so the hub, the log and "snapshotvalid" are set afresh in
    // each round.
    for (const applycase &c : cases) {
        Hub *h = c.hub ? give_hub(p, 1) : nullptr;
        _dictionary *payload = dictionary_new(), *children = dictionary_new();
        // Without this entry the hub must not be sent anything, which is why the first case
        // expects an empty hub log.
        if (c.values) {
            _dictionary *values = dictionary_new();
            dictionary_appendlong(values, gensym("volume"), 5);
            dictionary_appenddictionary(payload, gensym("valuedictionary"), (object *)values);
        }
        // The keys a to d play no part in the expected result; the box is found by "boxpath".
        // Entries c and d must be passed over without a log line.
        dictionary_appenddictionary(children, gensym("a"), (object *)child("obj-1", 1));
        dictionary_appenddictionary(children, gensym("b"), (object *)child("obj-2::obj-1", 2));
        dictionary_appenddictionary(children, gensym("c"), (object *)child("obj-9", 3)); // resolves to nothing
        dictionary_appendlong(children, gensym("d"), 4);                                  // not a dictionary
        dictionary_appenddictionary(payload, gensym("childsnapshots"), (object *)children);
        s_snaplog.clear();
        // Cleared first, so that the 1 seen after the main loop has run can only come from this
        // restore.
        object_attr_setlong(p, gensym("snapshotvalid"), 0);
        jpatcher_applysnapshotpayload(p, payload);
        // "deep" gets its values but no after-restore call, because that step covers the patcher's
        // own boxes and not those of its subpatchers.
        EXPECT_EQ(s_snaplog, c.objects);
        if (h) {
            EXPECT_EQ(*h->log, c.hublog);
        }
        EXPECT_EQ(object_attr_getlong(p, gensym("snapshotvalid")), 0); // one main-thread pass later
        vek_mainloop_run_until_idle(100);
        EXPECT_EQ(object_attr_getlong(p, gensym("snapshotvalid")), 1);
        // Applying leaves the payload with the caller.
        object_free(payload);
        if (h)
            take_hub(p);
    }
    s_snaplog.clear();
    jpatcher_applysnapshotpayload(p, nullptr); // no payload: still told
    EXPECT_EQ(s_snaplog, std::vector<std::string>{"top aftersnapshotrestore"});
    // Lets the pending "snapshotvalid" step run while the patcher still exists.
    vek_mainloop_run_until_idle(100);
    object_free(p);
}

// The step after a restore reaches every box whose class answers, its own
// or inherited, in the patcher's box order, however the classes alternate.
TEST(PatcherSnapshots, AfterRestoreReachesEveryAnsweringClassInBoxOrder)
{
    classes();
    _jpatcher *p = load(document({newobj("obj-1", "psnapobj a", 0, 0), subpatcher("obj-2", "p quiet", 0, 30, body({}, {})),
                                  newobj("obj-3", "psnapkid b", 0, 60), newobj("obj-4", "psnapobj c", 0, 90),
                                  subpatcher("obj-5", "p quiet", 0, 120, body({}, {})), newobj("obj-6", "psnapkid d", 0, 150)},
                                 {}));
    ASSERT_NE(p, nullptr);
    s_snaplog.clear();
    jpatcher_applysnapshotpayload(p, nullptr);
    // Box order is the reverse of the order in the document, hence d first and a last. The two
    // plain subpatchers in between add no lines.
    EXPECT_EQ(s_snaplog, (std::vector<std::string>{"d aftersnapshotrestore", "c aftersnapshotrestore",
                                                   "b aftersnapshotrestore", "a aftersnapshotrestore"}));
    vek_mainloop_run_until_idle(100);
    object_free(p);
}

// Without the snapshot machinery a top-level patcher keeps no list, yet
// answers the list's calls back.
TEST(PatcherSnapshots, TopLevelPatcherKeepsAList)
{
    _jpatcher *p = load(document({}, {}));
    jpatcher_init_snapshotlist(p, nullptr);
    List *l = (List *)jpatcher_get_snapshotlist(p);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->types, 2);
    EXPECT_EQ(object_method(p, gensym("getsnapshotlist")), l);
    symbol *name = nullptr, *type = nullptr;
    object_method(p, gensym("getsearchdata"), nullptr, &name, &type);
    EXPECT_EQ(type, gensym("patcher"));
    object_method(p, gensym("settitle"), gensym("Untitled Mix"));
    jpatcher_snapshot_rewriteorigin(p); // no name: the title
    EXPECT_EQ(*l->origin, "Untitled Mix");
    // Once a name is set it wins over the title, which is still "Untitled Mix".
    object_method(p, gensym("setname"), gensym("mix"));
    jpatcher_snapshot_rewriteorigin(p);
    EXPECT_EQ(*l->origin, "mix");
    object_method(p, gensym("setname"), gensym(""));
    Hub *h = give_hub(p, 1);
    // Sent to the patcher, which has to pass it on; the hub's log shows that it arrived.
    object_method(p, gensym("backtodefault"));
    EXPECT_EQ(*h->log, std::vector<std::string>{"backtodefault"});
    take_hub(p);
    jpatcher_free_snapshotlist(p);
    EXPECT_EQ(jpatcher_get_snapshotlist(p), nullptr);
    object_free(p);
}

TEST(PatcherSnapshots, AfterRestoreSkipsBoxesDeletedOnTheWay)
{
    classes();
    // the walk runs front to back: c first, which deletes b
    _jpatcher *p = load(document({newobj("obj-1", "psnapobj a", 0, 0), newobj("obj-2", "psnapobj b", 0, 40),
                                  newobj("obj-3", "psnapobj c obj-2", 0, 80)},
                                 {}));
    ASSERT_NE(p, nullptr);
    s_snaplog.clear();
    // Called directly, so the test covers the walk alone, with no payload.
    jpatcher_aftersnapshotrestorefun(p);
    // c deletes obj-2, which is b, before the walk gets there. b must not be called, and the walk
    // must still go on to a.
    EXPECT_EQ(s_snaplog, (std::vector<std::string>{"c aftersnapshotrestore", "a aftersnapshotrestore"}));
    EXPECT_EQ(jpatcher_get_count(p), 2);
    s_snaplog.clear();
    object_free(p);
}
