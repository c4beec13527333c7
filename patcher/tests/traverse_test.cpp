// Walks over patchers and boxes, box queries (connection counts, connected
// sets, neighbours, containment), monikers and position sorting.
#include "patcher/tests/docfixtures.h"
#include "patcher/patcher_private.h"

#include <algorithm>
#include <map>

using namespace dtest;

namespace {

// top (obj-1 precord a, obj-2 p sub (obj-1 precord b, obj-2 p deeper (obj-1 precord c)), obj-3 pemit 1)
struct Tree {
    _jpatcher *top, *sub, *deeper;
    Tree()
    {
        std::string deep = body({newobj("obj-1", "precord c", 0, 0)}, {});
        std::string inner = body({newobj("obj-1", "precord b", 0, 0), subpatcher("obj-2", "p deeper", 0, 0, deep)}, {});
        top = load(document({newobj("obj-1", "precord a", 0, 0), subpatcher("obj-2", "p sub", 0, 0, inner),
                             newobj("obj-3", "pemit 1", 0, 0)},
                            {}));
        sub = (_jpatcher *)jbox_get_object(box(top, "obj-2"));
        deeper = (_jpatcher *)jbox_get_object(box(sub, "obj-2"));
    }
    ~Tree() { object_free(top); }
};

// What a walk saw, and the item at which it answers non-zero.
struct Seen {
    std::vector<void *> order;
    void *stop_at = nullptr;
    long note(void *item)
    {
        order.push_back(item);
        return item == stop_at ? 1 : 0;
    }
};

// The names walked, without the subpatcher's ("sub ...") unless descending.
std::vector<std::string> walked(const std::vector<const char *> &names, long flags)
{
    std::vector<std::string> out;
    for (const char *n : names)
        if ((flags & 1) || std::string(n).rfind("sub ", 0) != 0)
            out.push_back(n);
    return out;
}

long note_patcher(_jpatcher *p, void *arg) { return ((Seen *)arg)->note(p); }
long note_item(void *arg, void *item) { return ((Seen *)arg)->note(item); }

// A per-item callback taking the runs of flag 32 as their contract asks.
struct RunCall {
    jpatcher_iterate_fn fn;
    void *arg;
};
long each_of_run(void *arg, void *item)
{
    RunCall &k = *(RunCall *)arg;
    const vek_iterate_run *r = (const vek_iterate_run *)item;
    while (!*r->held && *r->at < r->end && r->items[*r->at])
        if (k.fn(k.arg, r->items[(*r->at)++]))
            return 1;
    return 0;
}
// jpatcher_iterate with fn on each item, through runs under flag 32.
void iterate(_jpatcher *p, jpatcher_iterate_fn fn, void *arg, long flags, _jbox **stopped)
{
    RunCall k = {fn, arg};
    if (flags & 32)
        jpatcher_iterate(p, each_of_run, &k, flags, stopped);
    else
        jpatcher_iterate(p, fn, arg, flags, stopped);
}

TEST(Traverse, OrdersFlagsAndStops)
{
    Tree t;
    using V = std::vector<void *>;
    struct walk {
        long flags;
        void *stop_at;
        V order;
        long stopped;
    };
    const walk walks[] = {
        {0, nullptr, {t.top, t.sub, t.deeper}, 0},
        {2, nullptr, {t.deeper, t.sub, t.top}, 0},
        {0, t.sub, {t.top, t.sub}, 1},
        {4, t.sub, {t.top, t.sub}, 0}, // only the children of sub are skipped
        {2, t.sub, {t.deeper, t.sub}, 1},
    };
    for (const walk &w : walks) {
        Seen s;
        s.stop_at = w.stop_at;
        long stopped = -1;
        jpatcher_traverse_flags(t.top, note_patcher, &s, &stopped, w.flags);
        EXPECT_EQ(s.order, w.order) << "flags " << w.flags;
        EXPECT_EQ(stopped, w.stopped) << "flags " << w.flags;
    }
    // flag 1 keeps out of subpatchers with a file of their own
    t.sub->p_path = -5;
    Seen s;
    jpatcher_traverse_flags(t.top, note_patcher, &s, nullptr, 1);
    EXPECT_EQ(s.order, V{t.top});
    t.sub->p_path = 0;
}

TEST(Traverse, UniqueWalksSkipWhatTheTableHolds)
{
    Tree t;
    _hashtab *visited = hashtab_new(0);
    hashtab_flags(visited, HASHTAB_FLAG_REFERENCE);
    hashtab_storeflags(visited, jpatcher_get_patcherid(t.sub), t.sub, HASHTAB_FLAG_REFERENCE);
    Seen s;
    jpatcher_traverseunique(t.top, note_patcher, &s, visited, nullptr);
    EXPECT_EQ(s.order, std::vector<void *>{t.top});
    EXPECT_EQ(hashtab_getsize(visited), 2);
    Seen again;
    jpatcher_traverseunique(t.top, note_patcher, &again, visited, nullptr);
    EXPECT_TRUE(again.order.empty());
    hashtab_chuck(visited);

    t.sub->p_visited = t.deeper->p_visited = t.top->p_visited = 1;
    jpatcher_traverseclear(t.top);
    EXPECT_EQ(t.top->p_visited + t.sub->p_visited + t.deeper->p_visited, 0);
}

TEST(Iterate, FlagsChooseWhatIsPassedAndWhereItGoes)
{
    Tree t;
    _jbox *a = box(t.top, "obj-1"), *holder = box(t.top, "obj-2"), *e = box(t.top, "obj-3");
    _jbox *b = box(t.sub, "obj-1"), *dholder = box(t.sub, "obj-2"), *c = box(t.deeper, "obj-1");
    auto obj = [](_jbox *x) { return jbox_getobject(x); };
    auto order = [](_jpatcher *p, std::vector<void *> items) {
        // boxes come in box-list order: sort the expectation the same way
        std::sort(items.begin(), items.end(), [p](void *l, void *r) {
            return jpatcher_boxindex(p, (_jbox *)l) < jpatcher_boxindex(p, (_jbox *)r);
        });
        return items;
    };
    std::vector<void *> top = order(t.top, {a, holder, e});
    Seen flat;
    jpatcher_iterate(t.top, note_item, &flat, 4, nullptr);
    EXPECT_EQ(flat.order, top);

    Seen objects;
    jpatcher_iterate(t.top, note_item, &objects, 0, nullptr);
    std::vector<void *> want;
    for (void *x : top)
        want.push_back(obj((_jbox *)x));
    EXPECT_EQ(objects.order, want);

    // descending with boxes: each holder's subpatcher is walked right after the holder
    Seen deep;
    jpatcher_iterate(t.top, note_item, &deep, 1 | 4 | 16, nullptr);
    EXPECT_EQ(deep.order.front(), t.top);
    EXPECT_EQ(std::count(deep.order.begin(), deep.order.end(), (void *)t.sub), 1);
    EXPECT_EQ(std::count(deep.order.begin(), deep.order.end(), (void *)c), 1);
    EXPECT_EQ(deep.order.size(), 3u + 1 + 2 + 1 + 1 + 1); // top boxes, sub, its boxes, deeper, c, and top itself
    auto at = [&](void *x) { return std::find(deep.order.begin(), deep.order.end(), x) - deep.order.begin(); };
    EXPECT_LT(at(holder), at(t.sub));
    EXPECT_LT(at(t.sub), at(b));
    EXPECT_LT(at(dholder), at(c));

    // a code-generation subpatcher of another name space is not entered under flag 8
    symbol *saved = t.sub->p_classnamespace;
    t.sub->p_classnamespace = gensym("dsp.gen");
    Seen boxspace;
    jpatcher_iterate(t.top, note_item, &boxspace, 1 | 4 | 8, nullptr);
    EXPECT_EQ(boxspace.order, top);
    t.sub->p_classnamespace = saved;

    Seen stopping;
    stopping.stop_at = b;
    _jbox *where = nullptr;
    jpatcher_iterate(t.top, note_item, &stopping, 1 | 4, &where);
    EXPECT_EQ(where, b);
    EXPECT_EQ(stopping.order.back(), (void *)b);
}

// Runs pass the items a plain walk passes, in its order, and stop where it
// stops, whatever else the flags ask.
TEST(Iterate, RunsPassWhatThePlainWalkPasses)
{
    Tree t;
    const struct {
        long flags;
        const char *stop; // the box, or its object (flags without 4), that stops the walk; null: none
        bool inner;       // that box is in the subpatcher
    } cases[] = {
        {0, nullptr, false},         {4, nullptr, false},         {1 | 4, nullptr, false},
        {1 | 4 | 16, nullptr, false}, {1 | 4 | 8, nullptr, false}, {1, nullptr, false},
        {0, "obj-3", false},         {4, "obj-2", false},         {1 | 4, "obj-1", true},
        {1, "obj-1", true},          {2, nullptr, false},         {4, "obj-1", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + (c.stop ? std::string(", stop at ") + c.stop : ""));
        void *stop = nullptr;
        if (c.stop) {
            _jbox *b = box(c.inner ? t.sub : t.top, c.stop);
            stop = (c.flags & 4) ? (void *)b : jbox_getobject(b);
        }
        Seen plain, runs;
        plain.stop_at = runs.stop_at = stop;
        _jbox *plain_at = nullptr, *runs_at = nullptr;
        jpatcher_iterate(t.top, note_item, &plain, c.flags, &plain_at);
        iterate(t.top, note_item, &runs, c.flags | 32, &runs_at);
        EXPECT_FALSE(plain.order.empty());
        EXPECT_EQ(runs.order, plain.order);
        EXPECT_EQ(runs_at, plain_at);
        EXPECT_EQ(plain_at != nullptr, stop != nullptr);
    }
}

// obj-5 p sub (obj-1 precord inner) and obj-1 .. obj-4 precord a .. d: a
// walk from the front reaches obj-4 first and the subpatcher last.
_jpatcher *load_four_and_sub()
{
    std::string inner = body({newobj("obj-1", "precord inner", 0, 0)}, {});
    return load(document({subpatcher("obj-5", "p sub", 0, 160, inner), newobj("obj-1", "precord a", 0, 0),
                          newobj("obj-2", "precord b", 0, 40), newobj("obj-3", "precord c", 0, 80),
                          newobj("obj-4", "precord d", 0, 120)},
                         {}));
}

// A walk's callback that frees boxes (and may make new ones, which can take
// a freed box's memory) or reorders them: what was freed is never passed
// on, what is left is, each once, in the order the walk began with; boxes
// made on the way are not reached.
TEST(Iterate, BoxesFreedOnTheWayAreNotReached)
{
    struct Case {
        const char *name;
        const char *at;                  // the box whose object frees
        std::vector<const char *> freed; // the boxes it frees
        bool remake;                     // then makes as many new boxes (of ids of their own)
        std::vector<const char *> want;  // the boxes reached
        int made = 0;                    // new boxes made besides
        long (*move)(_jbox *) = nullptr; // a change of order, to the box named by moved
        const char *moved = nullptr;
    };
    // the walk goes front to back: obj-4 to obj-1, then the subpatcher's holder obj-5 and its box
    const Case cases[] = {
        {"a later box", "obj-4", {"obj-2"}, false, {"obj-4", "obj-3", "obj-1", "obj-5", "sub obj-1"}},
        {"itself", "obj-3", {"obj-3"}, false, {"obj-4", "obj-3", "obj-2", "obj-1", "obj-5", "sub obj-1"}},
        {"itself and the rest", "obj-3", {"obj-3", "obj-2", "obj-1", "obj-5"}, false, {"obj-4", "obj-3"}},
        {"later boxes, remade", "obj-4", {"obj-3", "obj-1"}, true, {"obj-4", "obj-2", "obj-5", "sub obj-1"}},
        {"a subpatcher's holder", "obj-2", {"obj-5"}, false, {"obj-4", "obj-3", "obj-2", "obj-1"}},
        {"a subpatcher's holder, itself", "obj-5", {"obj-5"}, false, {"obj-4", "obj-3", "obj-2", "obj-1", "obj-5"}},
        {"a box reached before", "obj-3", {"obj-4"}, false, {"obj-4", "obj-3", "obj-2", "obj-1", "obj-5", "sub obj-1"}},
        {"new boxes only", "obj-4", {}, false, {"obj-4", "obj-3", "obj-2", "obj-1", "obj-5", "sub obj-1"}, 2},
        {"a box ahead, then new boxes", "obj-3", {"obj-1"}, false, {"obj-4", "obj-3", "obj-2", "obj-5", "sub obj-1"}, 3},
        {"a box ahead sent to the back", "obj-4", {}, false, {"obj-4", "obj-3", "obj-2", "obj-1", "obj-5", "sub obj-1"}, 0,
         jbox_sendtoback, "obj-1"},
        {"a box ahead brought to the front", "obj-3", {}, false, {"obj-4", "obj-3", "obj-2", "obj-1", "obj-5", "sub obj-1"},
         0, jbox_bringtofront, "obj-2"},
        {"a box behind brought forward", "obj-2", {}, false, {"obj-4", "obj-3", "obj-2", "obj-1", "obj-5", "sub obj-1"}, 0,
         jbox_bringforward, "obj-4"},
    };
    for (long flags : {1 | 4, 4, 4 | 32, 1 | 4 | 32}) // descending, and not (the walk in place), by items and by runs
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (flags & 1 ? ", descending" : "") + (flags & 32 ? ", by runs" : ""));
        _jpatcher *p = load_four_and_sub();
        ASSERT_TRUE(p);
        struct Walk {
            _jpatcher *p;
            const Case *c;
            std::vector<std::string> reached;
        } w{p, &c, {}};
        auto visit = [](void *arg, void *item) -> long {
            Walk &w = *(Walk *)arg;
            _jbox *b = (_jbox *)item;
            w.reached.push_back((b->b_patcher == w.p ? "" : "sub ") + std::string(jbox_get_id(b)->name));
            if (w.reached.back() != w.c->at)
                return 0;
            for (const char *id : w.c->freed)
                object_free(box(w.p, id));
            size_t made = (w.c->remake ? w.c->freed.size() : 0) + (size_t)w.c->made;
            for (size_t i = 0; i < made; i++)
                newobject_sprintf(w.p, "@vekclass newobj @id new-%zu @text \"precord new\" @patching_rect 0 200 50 22", i);
            if (w.c->move)
                w.c->move(box(w.p, w.c->moved));
            return 0;
        };
        iterate(p, visit, &w, flags, nullptr);
        EXPECT_EQ(w.reached, walked(c.want, flags));
        object_free(p);
    }
}

// A walk passing objects while its callback changes the patcher: a box
// whose object is replaced before its turn passes its new object; boxes
// freed are not reached; a walk begun inside the callback sees the patcher
// as it is then and leaves the outer walk's order as it began. After each
// walk a fresh one passes the objects the box list holds now.
TEST(Iterate, ObjectsReachedFollowChangesDuringTheWalk)
{
    enum Change { NONE, REPLACE, FREE, NESTED_AFTER_FREE, NESTED };
    struct Case {
        const char *name;
        const char *at;     // the box whose object acts
        Change change;
        const char *target; // the box it changes (NESTED_AFTER_FREE: frees, then walks)
        std::vector<const char *> want;
        std::vector<const char *> nested = {}; // what the walk begun inside reached
        const char *then = nullptr;            // a box freed later by obj-1, the outer walk's last top box
    };
    // the walk goes front to back: obj-4 to obj-1, then the subpatcher obj-5 and its box
    const Case cases[] = {
        {"nothing", "obj-4", NONE, nullptr, {"obj-4", "obj-3", "obj-2", "obj-1", "obj-5", "sub obj-1"}},
        {"a box ahead given a new object", "obj-4", REPLACE, "obj-2",
         {"obj-4", "obj-3", "fresh", "obj-1", "obj-5", "sub obj-1"}},
        {"a box behind given a new object", "obj-2", REPLACE, "obj-3",
         {"obj-4", "obj-3", "obj-2", "obj-1", "obj-5", "sub obj-1"}},
        {"the box in hand given a new object", "obj-3", REPLACE, "obj-3",
         {"obj-4", "obj-3", "obj-2", "obj-1", "obj-5", "sub obj-1"}},
        {"a box ahead freed", "obj-4", FREE, "obj-2", {"obj-4", "obj-3", "obj-1", "obj-5", "sub obj-1"}},
        {"the subpatcher freed", "obj-1", FREE, "obj-5", {"obj-4", "obj-3", "obj-2", "obj-1"}},
        {"a walk inside, nothing changed", "obj-3", NESTED, nullptr,
         {"obj-4", "obj-3", "obj-2", "obj-1", "obj-5", "sub obj-1"},
         {"obj-4", "obj-3", "obj-2", "obj-1", "obj-5", "sub obj-1"}},
        {"a walk inside after a box ahead is freed, then another", "obj-4", NESTED_AFTER_FREE, "obj-2",
         {"obj-4", "obj-3", "obj-1"}, {"obj-4", "obj-3", "obj-1", "obj-5", "sub obj-1"}, "obj-5"},
        {"a walk inside after a box behind is freed", "obj-3", NESTED_AFTER_FREE, "obj-4",
         {"obj-4", "obj-3", "obj-2", "obj-1", "obj-5", "sub obj-1"}, {"obj-3", "obj-2", "obj-1", "obj-5", "sub obj-1"}},
    };
    for (long flags : {1L, 0L, 32L, 1L | 32}) // descending, and not (the walk in place), by items and by runs
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (flags & 1 ? ", descending" : "") + (flags & 32 ? ", by runs" : ""));
        _jpatcher *p = load_four_and_sub();
        ASSERT_TRUE(p);
        _jpatcher *sub = (_jpatcher *)jbox_get_object(box(p, "obj-5"));
        struct Walk {
            _jpatcher *p;
            const Case *c;
            std::map<void *, std::string> names;
            std::vector<std::string> reached, nested;
            void *fresh = nullptr, *replaced = nullptr;
            bool inside = false;
            long flags = 0;
        } w{p, &c, {}, {}, {}};
        w.flags = flags;
        for (const char *id : {"obj-1", "obj-2", "obj-3", "obj-4", "obj-5"})
            w.names[jbox_get_object(box(p, id))] = id;
        w.names[jbox_get_object(box(sub, "obj-1"))] = "sub obj-1";
        w.fresh = object_new_typed(gensym("box"), gensym("precord"), 0, nullptr);
        w.names[w.fresh] = "fresh";
        auto name_of = [](Walk &w, void *item) { return w.names.count(item) ? w.names[item] : std::string("?"); };
        static long (*visit)(void *, void *) = nullptr;
        visit = [](void *arg, void *item) -> long {
            Walk &w = *(Walk *)arg;
            std::string name = w.names.count(item) ? w.names[item] : std::string("?");
            if (w.inside) {
                w.nested.push_back(name);
                return 0;
            }
            w.reached.push_back(name);
            if (w.c->then && name == "obj-1")
                object_free(box(w.p, w.c->then));
            if (name != w.c->at)
                return 0;
            switch (w.c->change) {
            case NONE:
                break;
            case REPLACE:
                w.replaced = jbox_get_object(box(w.p, w.c->target));
                jbox_setinlet(box(w.p, w.c->target), w.fresh);
                w.fresh = nullptr;
                break;
            case FREE:
                object_free(box(w.p, w.c->target));
                break;
            case NESTED_AFTER_FREE:
                object_free(box(w.p, w.c->target));
                [[fallthrough]];
            case NESTED:
                w.inside = true;
                iterate(w.p, visit, &w, w.flags, nullptr);
                w.inside = false;
                break;
            }
            return 0;
        };
        iterate(p, visit, &w, flags, nullptr);
        EXPECT_EQ(w.reached, walked(c.want, flags));
        EXPECT_EQ(w.nested, walked(c.nested, flags));

        std::vector<std::string> listed;
        w.nested.clear();
        w.inside = true; /* only records */
        jpatcher_iterate(p, visit, &w, 0, nullptr);
        for (long i = 0, n = (long)linklist_getsize(p->p_boxes); i < n; i++)
            listed.push_back(name_of(w, jbox_get_object((_jbox *)linklist_getindex(p->p_boxes, i))));
        EXPECT_EQ(w.nested, listed) << "a walk after the change";
        if (w.fresh)
            object_free(w.fresh);
        if (w.replaced)
            object_free(w.replaced);
        object_free(p);
    }
}

TEST(BoxQueries, CountsConnectedSetsAndContainment)
{
    _jpatcher *p = load(document({newobj("obj-1", "pemit a", 0, 0), newobj("obj-2", "pemit b", 0, 0),
                                  newobj("obj-3", "precord c", 0, 0), newobj("obj-4", "pemit d", 0, 0)},
                                 {cord("obj-1", 0, "obj-2", 0), cord("obj-2", 0, "obj-1", 0), cord("obj-2", 0, "obj-3", 0),
                                  cord("obj-4", 0, "obj-2", 0)}));
    _jbox *a = box(p, "obj-1"), *b = box(p, "obj-2"), *c = box(p, "obj-3"), *d = box(p, "obj-4");
    long in = -1, out = -1;
    EXPECT_EQ(jpatcher_getboxconnectioncounts(p, b, &in, &out), 0);
    EXPECT_EQ(std::make_pair(in, out), std::make_pair(2L, 2L));
    jpatcher_getboxconnectioncounts(p, c, &in, nullptr);
    EXPECT_EQ(in, 1);

    // a feedback loop ends; the result is in box-list order
    atom given[2];
    atom_setobj(given, a);
    _dictionary *m = jpatcher_monikerforobject(p, jbox_getobject(a)); // an object moniker names the box too
    atom_setobj(given + 1, m);
    long n = 0;
    atom *found = nullptr;
    ASSERT_EQ(jpatcher_findconnected(p, 2, given, &n, &found), 0);
    std::vector<void *> got, want;
    for (long i = 0; i < n; i++)
        got.push_back(atom_getobj(found + i));
    for (long i = 0; _jbox *x = jpatcher_getnthobject(p, i); i++)
        if (x != d)
            want.push_back(x);
    EXPECT_EQ(got, want);
    sysmem_freeptr(found);
    object_free(m);

    long count = 0;
    atom *all = nullptr;
    EXPECT_EQ(jpatcher_getboxes(p, &count, &all), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ((void *)atom_getobj(all + 2), (void *)jpatcher_getnthobject(p, 2));
    sysmem_freeptr(all);
    EXPECT_EQ(jpatcher_getboxes(p, &count, nullptr), -1);
    EXPECT_EQ(jpatcher_getnthobject(p, 4), nullptr);
    object_free(p);

    Tree t;
    EXPECT_EQ(jpatcher_containedwithin(t.deeper, gensym("newobj"), 1), 1);
    EXPECT_EQ(jpatcher_containedwithin(t.deeper, gensym("bpatcher"), 0), 0);
    EXPECT_EQ(jpatcher_containedwithin(t.top, gensym("newobj"), 0), 0);
    EXPECT_EQ(jpatcher_gettoppatcher(t.deeper), t.top);
    EXPECT_EQ(jpatcher_getparentpatcher(t.deeper), t.sub);
}

// A class whose objects have no inlet at all.
vekclass *s_noinlet;
void *noinlet_new() { return object_alloc(s_noinlet); }

TEST(BoxQueries, NeighboursAreTheNearestBelow)
{
    _jpatcher *p = ptest::new_patcher();
    _jbox *from = ptest::make_box(p, 100, 100, 40, 20);
    _jbox *near = ptest::make_box(p, 100, 130, 40, 20);
    _jbox *far = ptest::make_box(p, 400, 400, 40, 20);
    _jbox *mid = ptest::make_box(p, 140, 150, 40, 20);
    if (!s_noinlet) {
        s_noinlet = class_new("ptraversenoinlet", (method)noinlet_new, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
        class_setflags(s_noinlet, CLASS_FLAG_NOINLET);
        class_register(gensym("box"), s_noinlet);
    }
    _jbox *noinlet = newobject_fromboxtext(p, "ptraversenoinlet");
    ASSERT_NE(noinlet, nullptr);
    ASSERT_EQ(jbox_numinlets(noinlet), 0);
    _rect nr = {100, 121, 40, 20};
    jbox_set_patching_rect(noinlet, &nr);
    long n = 0;
    atom *out = nullptr;
    ASSERT_EQ(jpatcher_getneighbors(p, from, 0, 2, nullptr, &n, &out), 0);
    std::vector<void *> got;
    for (long i = 0; i < n; i++)
        got.push_back(atom_getobj(out + i));
    sysmem_freeptr(out);
    std::sort(got.begin(), got.end());
    std::vector<void *> want = {near, mid};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    (void)far;
    // any box with flag 1; excluded classes are skipped
    ASSERT_EQ(jpatcher_getneighbors(p, from, 1, 1, nullptr, &n, &out), 0);
    EXPECT_EQ((void *)atom_getobj(out), (void *)noinlet);
    sysmem_freeptr(out);
    symbol *excluded[] = {gensym("ptestbox"), gensym("ptraversenoinlet"), gensym("")};
    ASSERT_EQ(jpatcher_getneighbors(p, from, 1, 1, excluded, &n, &out), 0);
    EXPECT_EQ(n, 0);
    object_free(p);
}

TEST(Monikers, NameBoxesObjectsCordsAndPatchersByIds)
{
    _jpatcher *p = load(document({newobj("obj-1", "pemit a", 0, 0), newobj("obj-2", "precord b", 0, 0)},
                                 {cord("obj-1", 0, "obj-2", 0)}));
    _jbox *a = box(p, "obj-1");
    _jpatchline *l = jpatcher_getpatchline(p, a, 0, box(p, "obj-2"), 0);
    ASSERT_NE(l, nullptr);
    _dictionary *line1 = jpatcher_monikerforobject(p, l), *line2 = jpatcher_monikerforobject(p, l);
    _dictionary *boxm = jpatcher_monikerforobject(p, a), *objm = jpatcher_monikerforobject(p, jbox_getobject(a));
    _dictionary *patm = jpatcher_monikerforobject(p, p), *patm2 = jpatcher_monikerforobject(p, p);
    EXPECT_EQ(jpatcher_comparemonikers(nullptr, line1, line2), 1);
    EXPECT_EQ(jpatcher_comparemonikers(nullptr, boxm, objm), 1);
    EXPECT_EQ(jpatcher_comparemonikers(nullptr, boxm, line1), 0);
    EXPECT_EQ(jpatcher_comparemonikers(nullptr, patm, patm2), 0); // patchers: only the same pointer
    EXPECT_EQ(jpatcher_comparemonikers(nullptr, patm, patm), 1);
    EXPECT_EQ(jpatcher_objectformoniker(p, line1), (void *)l);
    EXPECT_EQ(jpatcher_objectformoniker(p, boxm), (void *)a);
    EXPECT_EQ(jpatcher_objectformoniker(p, objm), jbox_getobject(a));
    EXPECT_EQ(jpatcher_objectformoniker(p, patm), (void *)p);
    EXPECT_EQ(jpatcher_objectformoniker(p, a), (void *)a); // not a dictionary: itself
    EXPECT_EQ(jpatcher_monikerforobject(p, nullptr), nullptr);
    _dictionary *other = dictionary_new();
    dictionary_appendsym(other, gensym("type"), gensym("jsomething"));
    EXPECT_EQ(jpatcher_objectformoniker(p, other), nullptr);

    atom x, y;
    atom_setsym(&x, gensym("obj-1"));
    atom_setsym(&y, gensym("obj-1"));
    EXPECT_EQ(jpatcher_compareboxatoms(nullptr, &x, &y), 1);
    atom_setobj(&x, boxm);
    atom_setobj(&y, objm);
    EXPECT_EQ(jpatcher_compareboxatoms(nullptr, &x, &y), 1);
    atom_setobj(&y, line1);
    EXPECT_EQ(jpatcher_compareboxatoms(nullptr, &x, &y), 0);
    EXPECT_EQ(jpatcher_frompatcherid(jpatcher_get_patcherid(p)), p);

    // a cord made again between the same boxes is the one the old moniker names
    atom which[4];
    atom_setobj(which, a), atom_setlong(which + 1, 0), atom_setobj(which + 2, box(p, "obj-2")), atom_setlong(which + 3, 0);
    jpatcher_disconnect(p, gensym("disconnect"), 4, which);
    EXPECT_EQ(jpatcher_objectformoniker(p, line1), nullptr);
    jpatcher_connect(p, gensym("connect"), 4, which);
    EXPECT_NE(jpatcher_objectformoniker(p, line1), nullptr);
    for (_dictionary *d : {line1, line2, boxm, objm, patm, patm2, other})
        object_free(d);
    object_free(p);
}

TEST(Sorting, StableAscendingReversedTiesDescending)
{
    _jpatcher *p = ptest::new_patcher();
    _jbox *a = ptest::make_box(p, 10, 30, 20, 20), *b = ptest::make_box(p, 10, 20, 20, 20);
    _jbox *c = ptest::make_box(p, 5, 10, 20, 20);
    auto sorted = [&](long (*fn)(_jpatcher *, symbol *, long, long, atom *), long ascending) {
        atom av[4];
        atom_setobj(av, a), atom_setobj(av + 1, b), atom_setobj(av + 2, c);
        av[3].a_type = ATOM_NOTHING;
        atom_setobj(av + 3, nullptr);
        EXPECT_EQ(fn(p, gensym("patching_rect"), ascending, 4, av), 0);
        EXPECT_EQ(av[3].a_type, ATOM_NOTHING);
        return std::vector<void *>{atom_getobj(av), atom_getobj(av + 1), atom_getobj(av + 2)};
    };
    using V = std::vector<void *>;
    EXPECT_EQ(sorted(jpatcher_sortboxes_byxpos_sym, 1), (V{c, a, b}));
    EXPECT_EQ(sorted(jpatcher_sortboxes_byxpos_sym, 0), (V{b, a, c}));
    EXPECT_EQ(sorted(jpatcher_sortboxes_byypos_sym, 1), (V{c, b, a}));
    EXPECT_EQ(sorted(jpatcher_sortboxes_byypos_sym, 0), (V{a, b, c}));
    EXPECT_EQ(jpatcher_sortboxes(p, 0, nullptr, jbox_cmpfn_patching_rect_leftright), -1);
    EXPECT_EQ(jpatcher_sortboxes(nullptr, 0, nullptr, jbox_cmpfn_patching_rect_leftright), -1);

    // cords by the smaller x of their ends
    _jbox *d = ptest::make_box(p, 200, 100, 20, 20);
    jpatcher_doconnectobj(p, d, 0, a, 0);
    jpatcher_doconnectobj(p, c, 0, d, 0);
    atom cords[2];
    atom_setobj(cords, jpatcher_getpatchline(p, d, 0, a, 0));
    atom_setobj(cords + 1, jpatcher_getpatchline(p, c, 0, d, 0));
    void *from_d = atom_getobj(cords), *from_c = atom_getobj(cords + 1);
    ASSERT_NE(from_d, nullptr);
    ASSERT_NE(from_c, nullptr);
    EXPECT_EQ(jpatcher_sortlines(p, 2, cords), 0);
    EXPECT_EQ((void *)atom_getobj(cords), from_c);
    EXPECT_EQ((void *)atom_getobj(cords + 1), from_d);
    object_free(p);
}

} // namespace
