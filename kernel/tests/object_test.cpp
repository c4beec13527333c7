// The object model: classes, creation by name, typed dispatch, outlets,
// inlets and proxies, the stack guard, references and freeing.
#include "tests/support/posts.h"
#include "kernel/vek.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <cstdint>
#include <cstring>

#include <string>
#include <vector>

namespace {

// A probe records every message it receives, in order, as text.
struct probe {
    object ob;
    outlet *out;
    outlet *right;
    std::vector<std::string> *log;
    long feedback;              /* every int goes on, one more */
    long forwards;              /* as many ints as this go on */
    long *watch;                /* logged beside each int and anything when set */
};

vekclass *s_probe;
std::vector<std::string> *s_freelog;

void *probe_new(symbol *, long argc, atom *argv)
{
    probe *x = (probe *)object_alloc(s_probe);
    x->log = new std::vector<std::string>();
    x->right = outlet_new(x, nullptr);
    x->out = outlet_new(x, nullptr);
    if (argc > 0 && atom_gettype(argv) == ATOM_LONG)
        for (long i = atom_getlong(argv); i > 0; i--)
            proxy_new(x, i, nullptr);
    return x;
}

void probe_free(probe *x)
{
    if (s_freelog)
        s_freelog->push_back("destructor");
    delete x->log;
}

std::string watched(probe *x)
{
    return x->watch ? " slot " + std::to_string(*x->watch) : "";
}

void probe_int(probe *x, long n)
{
    x->log->push_back("int " + std::to_string(n) + " @" + std::to_string(proxy_getinlet(x)) + watched(x));
    bool forward = x->feedback || x->forwards > 0;
    if (x->forwards > 0)
        x->forwards--;
    if (forward)
        outlet_int(x->out, n + 1);
}

void probe_float(probe *x, double f)
{
    x->log->push_back("float " + std::to_string(f));
}

void probe_in1(probe *x, long n)
{
    x->log->push_back("in1 " + std::to_string(n));
}

void probe_ft2(probe *x, double f)
{
    x->log->push_back("ft2 " + std::to_string(f));
}

void probe_anything(probe *x, symbol *s, long argc, atom *argv)
{
    std::string line = std::string(s->name) + "/" + std::to_string(argc) + " @" + std::to_string(proxy_getinlet(x));
    for (long i = 0; i < argc; i++)
        if (atom_gettype(argv + i) == ATOM_SYM)
            line += " " + std::string(atom_getsym(argv + i)->name);
    x->log->push_back(line + watched(x));
}

void probe_mixed(probe *x, long a, double b, symbol *c, long d, double e)
{
    x->log->push_back("mixed " + std::to_string(a) + " " + std::to_string(b) + " " + c->name + " " +
                      std::to_string(d) + " " + std::to_string(e));
}

void *probe_direct(probe *x, void *a, void *b)
{
    x->log->push_back("direct");
    return (void *)((t_ptr_int)a + (t_ptr_int)b);
}

t_vek_err probe_back(probe *x, symbol *, long argc, atom *, atom *rv)
{
    x->log->push_back("back");
    atom_setlong(rv, argc * 10);
    return VEK_ERR_NONE;
}

void probe_notify(probe *x, symbol *, symbol *msg, void *, void *)
{
    if (s_freelog)
        s_freelog->push_back(msg->name);
    (void)x;
}

class ObjectModel : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (s_probe)
            return;
        s_probe = class_new("probe", (method)probe_new, (method)probe_free, sizeof(probe), nullptr, ATOM_GIMME, 0);
        class_addmethod(s_probe, (method)probe_int, "int", ATOM_LONG, 0);
        class_addmethod(s_probe, (method)probe_float, "float", ATOM_FLOAT, 0);
        class_addmethod(s_probe, (method)probe_in1, "in1", ATOM_LONG, 0);
        class_addmethod(s_probe, (method)probe_ft2, "ft2", ATOM_FLOAT, 0);
        class_addmethod(s_probe, (method)probe_anything, "anything", ATOM_GIMME, 0);
        class_addmethod(s_probe, (method)probe_mixed, "mixed", ATOM_LONG, ATOM_FLOAT, ATOM_SYM, ATOM_DEFLONG,
                        ATOM_DEFFLOAT, 0);
        class_addmethod(s_probe, (method)probe_direct, "direct", ATOM_CANT, 0);
        class_addmethod(s_probe, (method)probe_back, "back", ATOM_GIMMEBACK, 0);
        class_addmethod(s_probe, (method)probe_notify, "notify", ATOM_CANT, 0);
        ASSERT_EQ(class_register(gensym("box"), s_probe), VEK_ERR_NONE);
    }

    probe *make(long proxies = 0)
    {
        atom a;
        atom_setlong(&a, proxies);
        probe *p = (probe *)object_new_typed(gensym("box"), gensym("probe"), 1, &a);
        made.push_back(p);
        return p;
    }

    void TearDown() override
    {
        for (probe *p : made)
            object_free(p);
    }

    std::vector<probe *> made;
    PostCapture posts;
};

TEST_F(ObjectModel, RegistrationRefusesTakenNamesAndFindsByName)
{
    vekclass *other = class_new("probe", (method)probe_new, nullptr, sizeof(probe), nullptr, ATOM_GIMME, 0);
    EXPECT_EQ(class_register(gensym("box"), other), VEK_ERR_DUPLICATE);
    EXPECT_EQ(class_findbyname(gensym("box"), gensym("probe")), s_probe);
    EXPECT_EQ(class_findbyname(gensym("nobox"), gensym("probe")), nullptr);
    EXPECT_EQ(class_findbyname_casefree(gensym("box"), gensym("PROBE")), s_probe);
    class_free(other);
    EXPECT_EQ(object_new_typed(gensym("box"), gensym("no_such_class"), 0, nullptr), nullptr);
}

TEST_F(ObjectModel, TypedArgumentsAreConvertedAndOptionalOnesDefaulted)
{
    probe *p = make();
    atom av[5];
    atom_setlong(av, 3);
    atom_setlong(av + 1, 2); // int where a float is expected
    atom_setsym(av + 2, gensym("sym"));
    typedmess(p, gensym("mixed"), 3, av);
    atom_setfloat(av + 3, 7.9); // float where a long is expected: truncated
    atom_setfloat(av + 4, 0.5);
    typedmess(p, gensym("mixed"), 5, av);
    ASSERT_EQ(p->log->size(), 2u);
    EXPECT_EQ((*p->log)[0], "mixed 3 2.000000 sym 0 0.000000");
    EXPECT_EQ((*p->log)[1], "mixed 3 2.000000 sym 7 0.500000");

    atom_setsym(av, gensym("oops"));
    typedmess(p, gensym("mixed"), 3, av);
    EXPECT_EQ(p->log->size(), 2u);
    EXPECT_TRUE(posts.contains("bad arguments for message \"mixed\"", POST_KIND_ERROR));
}

TEST_F(ObjectModel, UnknownSelectorsReachAnythingElseTheyAreReported)
{
    probe *p = make();
    typedmess(p, gensym("foo"), 0, nullptr);
    EXPECT_EQ(p->log->back(), "foo/0 @0");

    vekclass *bare = class_new("bare", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
    object *b = (object *)object_alloc(bare);
    typedmess(b, gensym("foo"), 0, nullptr);
    auto lines = posts.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, "doesn't understand \"foo\"");
    EXPECT_EQ(lines.back().o, b);
    EXPECT_EQ(lines.back().kind, POST_KIND_ERROR);
    object_free(b);
    class_free(bare);
}

TEST_F(ObjectModel, ObjectMethodOnInvalidObjectWarnsAndAnswersNull)
{
    EXPECT_EQ(object_method(nullptr, gensym("foo")), nullptr);
    EXPECT_TRUE(posts.contains("method foo called on invalid object", POST_KIND_WARNING));

    probe *p = make();
    EXPECT_EQ((t_ptr_int)object_method(p, gensym("direct"), (void *)2, (void *)3), 5);
    atom rv;
    EXPECT_EQ(object_method_typed(p, gensym("back"), 2, nullptr, &rv), VEK_ERR_NONE);
    EXPECT_EQ(atom_getlong(&rv), 20);
    EXPECT_EQ(object_method_typed(p, gensym("nothing_here"), 0, nullptr, &rv), VEK_ERR_GENERIC);
    EXPECT_EQ(object_getmethod(p, gensym("nothing_here")), (method)method_false);
    EXPECT_EQ(zgetfn(p, gensym("nothing_here")), nullptr);
    EXPECT_EQ(zgetfn(p, gensym("direct")), (method)probe_direct);
}

TEST_F(ObjectModel, OutletsDeliverDepthFirstFromTheNewestConnection)
{
    probe *src = make(), *a = make(), *b = make(), *c = make();
    ASSERT_EQ(outlet_add(src->out, a), VEK_ERR_NONE);
    ASSERT_EQ(outlet_add(src->out, b), VEK_ERR_NONE);
    ASSERT_EQ(outlet_add(b->out, c), VEK_ERR_NONE);
    // b forwards into c before a hears anything
    b->feedback = 1;
    outlet_int(src->out, 5);
    EXPECT_EQ(*b->log, (std::vector<std::string>{"int 5 @0"}));
    EXPECT_EQ(*c->log, (std::vector<std::string>{"int 6 @0"}));
    EXPECT_EQ(*a->log, (std::vector<std::string>{"int 5 @0"}));
    EXPECT_EQ(outlet_getorder(src->out, b), 0);
    EXPECT_EQ(outlet_getorder(src->out, a), 1);

    EXPECT_NE(outlet_add(src->out, a), VEK_ERR_NONE);
    EXPECT_TRUE(posts.contains("outlet_add: already in table", POST_KIND_WARNING));

    EXPECT_EQ(outlet_rm(src->out, a), VEK_ERR_NONE);
    outlet_float(src->out, 1.5);
    EXPECT_EQ(a->log->size(), 1u);
    EXPECT_EQ(b->log->back(), "float 1.500000");
    EXPECT_NE(outlet_rm(src->out, a), VEK_ERR_NONE);
}

TEST_F(ObjectModel, InletsConvertAndProxiesReportTheirNumber)
{
    probe *src = make(), *dst = make(2);
    inlet *in = intin(dst, 1); // right of the leftmost, before the proxies
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(inlet_nth(dst, 1), in);
    outlet_add(src->out, in);
    outlet_float(src->out, 3.9); // a float at an int inlet is truncated
    EXPECT_EQ(dst->log->back(), "in1 3");

    outlet_rm(src->out, in);
    inlet *proxy2 = inlet_nth(dst, 3);
    ASSERT_NE(proxy2, nullptr);
    outlet_add(src->out, proxy2);
    outlet_int(src->out, 4);
    EXPECT_EQ(dst->log->back(), "int 4 @2");
    outlet_anything(src->out, gensym("hello"), 0, nullptr);
    EXPECT_EQ(dst->log->back(), "hello/0 @2");
    EXPECT_EQ(proxy_getinlet(dst), 0); // only during the call
}

// A number of the other type is converted by the number inlet it reaches,
// on the first send and on those through the connection's resolved call.
TEST_F(ObjectModel, NumberInletsConvertTheOtherTypeOnEverySend)
{
    struct row {
        bool floatinlet;
        bool sendfloat;
        const char *want;
    };
    for (row r : {row{false, true, "in1 -3"}, row{true, false, "ft2 -2.000000"}, row{true, true, "ft2 -2.500000"}}) {
        probe *src = make(), *dst = make();
        outlet_add(src->out, r.floatinlet ? floatin(dst, 2) : intin(dst, 1));
        for (int send = 0; send < 3; send++) {
            if (r.sendfloat)
                outlet_float(src->out, r.floatinlet ? -2.5 : -3.9);
            else
                outlet_int(src->out, -2);
            EXPECT_EQ(dst->log->back(), r.want) << send;
        }
        EXPECT_EQ(dst->log->size(), 3u);
    }
}

// A proxy freed as any object leaves its owner's inlets at once, so the
// owner's own freeing later never walks into it.
TEST_F(ObjectModel, ProxyFreedAsAnObjectLeavesItsOwner)
{
    probe *src = make(), *dst = make(2);
    long before = inlet_count(dst);
    inlet *gone = inlet_nth(dst, 1), *kept = inlet_nth(dst, 2);
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(object_free(gone), VEK_ERR_NONE);
    EXPECT_EQ(inlet_count(dst), before - 1);
    EXPECT_EQ(inlet_nth(dst, 1), kept);
    outlet_add(src->out, kept);
    outlet_int(src->out, 5);
    EXPECT_EQ(dst->log->back(), "int 5 @2"); // its number is its own, not its place
}

// A proxy writes its number where its owner asked for the length of each
// message only, and once mapped hands every message, numbers too, to the
// one method; a plain inlet has no map to take.
TEST_F(ObjectModel, ProxyWritesItsNumberDuringEachMessageAndMapsWhenAsked)
{
    probe *src = make(), *dst = make();
    long slot = -1;
    dst->watch = &slot;
    void *p = proxy_new(dst, 5, &slot);
    inlet *plain = inlet_new(dst, nullptr);
    outlet_add(src->out, p);
    outlet_add(src->right, plain);
    outlet_int(src->out, 3);
    outlet_anything(src->out, gensym("hi"), 0, nullptr);
    EXPECT_EQ(slot, -1);

    proxy_set_anythingmap(p, gensym("anything"));
    proxy_set_anythingmap(plain, gensym("anything"));
    outlet_int(src->out, 4);
    outlet_int(src->right, 6);
    EXPECT_EQ(*dst->log, (std::vector<std::string>{"int 3 @5 slot 5", "hi/0 @5 slot 5", "int/1 @5 slot 5",
                                                   "int 6 @0 slot -1"}));
    EXPECT_EQ(slot, -1);
}

// An inlet chained to an outlet relays through it, and either may be freed
// first, by itself or by their owner, without the other touching it.
TEST_F(ObjectModel, InletChainedToAnOutletRelaysAndEitherMayGoFirst)
{
    enum { OUTLET_FIRST, INLET_FIRST, OWNER_FREED };
    for (int order : {OUTLET_FIRST, INLET_FIRST, OWNER_FREED}) {
        probe *src = make(), *end = make();
        probe *relay = (probe *)object_new_typed(gensym("box"), gensym("probe"), 0, nullptr);
        inlet *in = inlet4(relay, relay->right, nullptr, nullptr);
        inlet_chain(in, relay->right);
        outlet_add(relay->right, end);
        outlet_add(src->out, in);
        outlet_int(src->out, 4);
        EXPECT_EQ(end->log->back(), "int 4 @0") << order;
        EXPECT_TRUE(relay->log->empty()) << order;
        outlet_rm(src->out, in);
        if (order == OUTLET_FIRST)
            outlet_delete(relay->right);
        else if (order == INLET_FIRST)
            inlet_delete(in);
        EXPECT_EQ(object_free(relay), VEK_ERR_NONE) << order;
    }
}

// A relaying inlet that takes anything passes each number on as it came;
// one made for a number type converts first, on either kind of send.
TEST_F(ObjectModel, ARelayPassesNumbersOnAsItsMessageTypeSays)
{
    const struct {
        const char *msg;
        std::vector<std::string> heard;
    } cases[] = {
        {nullptr, {"int 4 @0", "float 2.500000", "int 4 @0", "float 2.500000"}},
        {"int", {"int 4 @0", "int 2 @0", "int 4 @0", "int 2 @0"}},
        {"float", {"float 4.000000", "float 2.500000", "float 4.000000", "float 2.500000"}},
    };
    for (const auto &c : cases) {
        probe *src = make(), *end = make();
        probe *relay = (probe *)object_new_typed(gensym("box"), gensym("probe"), 0, nullptr);
        inlet *in = inlet4(relay, relay->right, c.msg, c.msg);
        outlet_add(relay->right, end);
        outlet_add(src->out, in);
        outlet_add(src->right, in);
        outlet_add(src->right, relay); /* two cords: the general walk */
        outlet_int(src->out, 4);
        outlet_float(src->out, 2.5);
        outlet_int(src->right, 4);
        outlet_float(src->right, 2.5);
        EXPECT_EQ(*end->log, c.heard) << (c.msg ? c.msg : "anything");
        outlet_rm(src->out, in);
        outlet_rm(src->right, in);
        outlet_rm(src->right, relay);
        EXPECT_EQ(object_free(relay), VEK_ERR_NONE);
    }
}

// A relaying inlet on an outlet's only cord takes the outlet's copied calls
// into the relay's own walks: every kind of message reaches the end as the
// general walk (a second cord, to a bystander) passes it, in order, through
// a chain of two relays, after the relay is pointed at another outlet and
// after its outlet is deleted.
TEST_F(ObjectModel, ARelayOnAnOnlyCordPassesWhatTheGeneralWalkPasses)
{
    auto run = [&](bool general) {
        probe *src = make(), *aside = make(), *end = make(), *other = make();
        probe *one = (probe *)object_new_typed(gensym("box"), gensym("probe"), 0, nullptr);
        probe *two = (probe *)object_new_typed(gensym("box"), gensym("probe"), 0, nullptr);
        inlet *in1 = inlet4(one, one->right, nullptr, nullptr);
        inlet *in2 = inlet4(two, two->right, nullptr, nullptr);
        outlet_add(src->out, in1);
        outlet_add(one->right, in2);
        outlet_add(two->right, end);
        outlet_add(two->out, other);
        if (general) {
            outlet_add(src->out, aside);
            outlet_add(one->right, aside);
        }
        auto sendall = [&] {
            atom l[2];
            atom_setlong(l, 1);
            atom_setfloat(l + 1, 2.5);
            outlet_int(src->out, 4);
            outlet_float(src->out, 2.5);
            outlet_bang(src->out);
            outlet_list(src->out, gensym("list"), 2, l);
            outlet_anything(src->out, gensym("symbol"), 1, l);
            outlet_anything(src->out, gensym("foo"), 0, nullptr);
        };
        sendall();
        sendall();
        inlet_to(in2, two->out); // the second relay now goes on to `other`
        sendall();
        outlet_delete(two->out);
        sendall();
        std::vector<std::string> got = *end->log;
        got.push_back("--");
        got.insert(got.end(), other->log->begin(), other->log->end());
        outlet_rm(src->out, in1);
        if (general)
            outlet_rm(src->out, aside);
        object_free(one);
        object_free(two);
        return got;
    };
    const std::vector<std::string> shortcut = run(false);
    EXPECT_EQ(shortcut.size(), 19u);
    EXPECT_EQ(shortcut, run(true));
}

// Deleting an outlet silences every inlet that still relays through it (later
// messages into them are dropped), chained or made with it as receiver,
// while an inlet since chained to another outlet, or pointed elsewhere,
// keeps its new receiver; so too where the connections into them have
// carried messages (and resolved) first, and an outlet made since in the
// freed one's place hears nothing of them.
TEST_F(ObjectModel, DeletingAnOutletSilencesTheInletsChainedToIt)
{
    enum { ALONE, MADE_SO, SHARED, RECHAINED, REDIRECTED };
    const struct {
        int order;
        int copies; /* of each message reaching the end */
    } cases[] = {{ALONE, 1}, {MADE_SO, 1}, {SHARED, 0}, {RECHAINED, 2}, {REDIRECTED, 2}};
    for (bool used : {false, true})
    for (const auto &c : cases) {
        probe *src = make(), *end = make(), *stray = make(), *strayend = make();
        probe *relay = (probe *)object_new_typed(gensym("box"), gensym("probe"), 0, nullptr);
        inlet *first = inlet4(relay, c.order == MADE_SO ? relay->right : nullptr, nullptr, nullptr);
        inlet *second = inlet4(relay, nullptr, nullptr, nullptr);
        outlet_add(relay->right, end);
        outlet_add(relay->out, end);
        if (c.order != MADE_SO)
            inlet_chain(first, relay->right);
        inlet_chain(second, c.order == SHARED ? relay->right : relay->out);
        if (c.order == RECHAINED)
            inlet_chain(first, relay->out);
        if (c.order == REDIRECTED)
            inlet_to(first, end);
        outlet_add(src->out, first);
        outlet_add(src->out, second);
        if (used) {
            outlet_int(src->out, 1);
            outlet_float(src->out, 1.5);
            end->log->clear();
        }
        outlet_delete(relay->right);
        outlet *fresh = outlet_new(stray, nullptr);
        outlet_add(fresh, strayend);
        outlet_int(src->out, 4);
        outlet_float(src->out, 0.5);
        outlet_anything(src->out, gensym("hi"), 0, nullptr);
        std::vector<std::string> expected;
        for (const char *line : {"int 4 @0", "float 0.500000", "hi/0 @0"})
            expected.insert(expected.end(), c.copies, line);
        EXPECT_EQ(*end->log, expected) << c.order << (used ? " used" : "");
        EXPECT_TRUE(relay->log->empty()) << c.order;
        EXPECT_TRUE(strayend->log->empty()) << c.order << (used ? " used" : "");
        outlet_rm(src->out, first);
        outlet_rm(src->out, second);
        EXPECT_EQ(object_free(relay), VEK_ERR_NONE) << c.order;
    }
}

// An inlet's owner, its number and its place among its owner's inlets stay
// whatever receiver it is made with or given since, and whichever of its
// owner's inlets goes first.
TEST_F(ObjectModel, AnInletKeepsItsOwnerWhateverItsReceiverBecomes)
{
    enum { OWNER, OTHER, OUTLET, NONE };
    const struct {
        int made, then; /* the receiver it is made with, then the one it is given */
        bool outletgone;
    } cases[] = {{OWNER, OWNER, false}, {OWNER, OTHER, false}, {OTHER, OWNER, false}, {OTHER, OTHER, false},
                 {NONE, OWNER, false},  {OWNER, OUTLET, true},  {OUTLET, OWNER, false}, {OUTLET, OUTLET, true}};
    for (const auto &c : cases) {
        probe *other = make();
        probe *relay = (probe *)object_new_typed(gensym("box"), gensym("probe"), 0, nullptr);
        auto receiver = [&](int which) -> void * {
            return which == OWNER    ? (void *)relay
                   : which == OTHER  ? (void *)other
                   : which == OUTLET ? (void *)relay->right
                                     : nullptr;
        };
        inlet *right = inlet4(relay, relay, "int", "in1");
        inlet *x = inlet4(relay, receiver(c.made), nullptr, nullptr);
        ASSERT_TRUE(right && x) << c.made;
        inlet_to(x, receiver(c.then));
        if (c.outletgone)
            outlet_delete(relay->right);
        for (inlet *in : {x, right})
            EXPECT_EQ(inlet_owner(in), relay) << c.made << " then " << c.then;
        EXPECT_EQ(inlet_getnum(x), 1) << c.made << " then " << c.then;
        EXPECT_EQ(inlet_move(x, 2), VEK_ERR_NONE);
        EXPECT_EQ(inlet_getnum(x), 2) << c.made << " then " << c.then;
        EXPECT_EQ(inlet_nth(relay, 1), right);
        if (c.then == OTHER) {
            outlet_add(other->out, x);
            outlet_int(other->out, 3);
            outlet_rm(other->out, x);
            EXPECT_EQ(other->log->back(), "int 3 @0") << c.made;
        }
        inlet_delete(c.made == OWNER ? right : x);
        EXPECT_EQ(inlet_count(relay), 2) << c.made << " then " << c.then;
        EXPECT_EQ(object_free(relay), VEK_ERR_NONE) << c.made << " then " << c.then;
    }
}

TEST_F(ObjectModel, ProxyNumberDoesNotLeakIntoDownstreamObjects)
{
    probe *src = make(), *mid = make(1), *end = make();
    outlet_add(src->out, inlet_nth(mid, 1));
    outlet_add(mid->out, end);
    mid->feedback = 1;
    outlet_int(src->out, 1);
    EXPECT_EQ(mid->log->back(), "int 1 @1");
    EXPECT_EQ(end->log->back(), "int 2 @0");
}

// What a proxy's owner sends while it handles the proxy's message runs
// deeper, even back into the owner's own leftmost inlet through an outlet
// already used, and the owner's later sends still reach past it.
TEST_F(ObjectModel, AProxysOwnerHearsItsOwnOutputAtItsLeftmostInlet)
{
    probe *src = make(), *mid = make(1), *end = make();
    outlet_add(src->out, inlet_nth(mid, 1));
    outlet_add(src->right, mid);
    outlet_add(mid->out, mid);
    mid->forwards = 1;
    outlet_int(src->right, 0);
    mid->forwards = 2;
    outlet_int(src->out, 1);
    EXPECT_EQ(*mid->log, (std::vector<std::string>{"int 0 @0", "int 1 @0", "int 1 @1", "int 2 @0", "int 3 @0"}));

    outlet_rm(mid->out, mid);
    outlet_add(mid->out, end);
    mid->forwards = 1;
    outlet_int(src->out, 7);
    EXPECT_EQ(end->log->back(), "int 8 @0");
}

TEST_F(ObjectModel, RunawayLoopStopsAndOutletsWorkAgainAfterwards)
{
    probe *p = make(), *q = make();
    outlet_add(p->out, p);
    p->feedback = 1;
    outlet_int(p->out, 0);
    EXPECT_EQ(posts.count("stack overflow -- outlets are disabled until this message is cleared"), 1u);
    EXPECT_GT(p->log->size(), 100u);
    EXPECT_EQ(msg_stack_overflowed(), 0);

    outlet_rm(p->out, p);
    p->feedback = 0;
    outlet_add(p->out, q);
    outlet_int(p->out, 7);
    EXPECT_EQ(q->log->back(), "int 7 @0");
}

TEST_F(ObjectModel, ConnectionRemovedDuringDeliveryIsSkippedSafely)
{
    // b removes c's connection while src is delivering; c must not be called.
    probe *src = make(), *b = make(), *c = make();
    outlet_add(src->out, c);
    outlet_add(src->out, b);
    struct ctx {
        probe *src, *c;
    } k{src, c};
    static ctx *sk;
    sk = &k;
    object_addmethod(b, (method)+[](probe *, long) { outlet_rm(sk->src->out, sk->c); }, "int", ATOM_LONG, 0);
    outlet_int(src->out, 1);
    EXPECT_TRUE(c->log->empty());
    outlet_int(src->out, 2);
    EXPECT_TRUE(c->log->empty());
}

TEST_F(ObjectModel, StdlistSpreadsRightToLeft)
{
    probe *p = make(1);
    std::vector<std::string> seen;
    object_addmethod(p, (method)stdlist, "list", ATOM_GIMME, 0);
    atom av[2];
    atom_setlong(av, 1);
    atom_setlong(av + 1, 2);
    typedmess(p, gensym("list"), 2, av);
    ASSERT_EQ(p->log->size(), 2u);
    EXPECT_EQ((*p->log)[0], "int 2 @1");
    EXPECT_EQ((*p->log)[1], "int 1 @0");
}

TEST_F(ObjectModel, StdfloatTruncatesAndRefusesWhatNoIntHolds)
{
    probe *p = make();
    p->log->clear();
    for (double f : {-2.7, 3.9, std::nan(""), 1e300, -1e300})
        stdfloat(p, f);
    EXPECT_EQ(*p->log, (std::vector<std::string>{"int -2 @0", "int 3 @0", "int 0 @0", "int 0 @0", "int 0 @0"}));
}

TEST_F(ObjectModel, RetainDelaysFreeUntilTheLastRelease)
{
    probe *p = (probe *)object_new_typed(gensym("box"), gensym("probe"), 0, nullptr);
    EXPECT_EQ(g_vek_newest, (object *)p);
    std::vector<std::string> log;
    s_freelog = &log;
    object_retain(p);
    object_release(p);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(object_valid(p));
    object_release(p);
    EXPECT_EQ(log, (std::vector<std::string>{"destructor"}));
    EXPECT_EQ(g_vek_newest, nullptr) << "the newest object does not outlive itself";
    s_freelog = nullptr;
    EXPECT_EQ(object_free(nullptr), VEK_ERR_INVALID_PTR);
}

TEST_F(ObjectModel, FreeTellsClientsWillfreeThenFreeThenRunsTheDestructor)
{
    probe *server = (probe *)object_new_typed(gensym("box"), gensym("probe"), 0, nullptr);
    probe *client = make();
    ASSERT_EQ(object_register(gensym("nobox"), gensym("freeorder_server"), server), server);
    ASSERT_EQ(object_attach_byptr(client, server), VEK_ERR_NONE);
    std::vector<std::string> log;
    s_freelog = &log;
    object_free(server);
    s_freelog = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"willfree", "free", "destructor"}));
    EXPECT_EQ(object_findregistered(gensym("nobox"), gensym("freeorder_server")), nullptr);
}

// A class whose instances have no further inlets or outlets keeps words of
// its own where a full header has them: every inlet and outlet call answers
// as for an object with none, and none of them reads or writes those words.
struct ioletless {
    object ob;                  /* o_inlet and o_outlet hold the class's own words */
    uintptr_t after;
};

TEST(IoletlessHeader, InletAndOutletCallsAnswerNoneAndLeaveTheClasssOwnWords)
{
    vekclass *c = class_new("ioletless", nullptr, nullptr, sizeof(ioletless), nullptr, ATOM_NOTHING, 0);
    class_setflags(c, CLASS_FLAG_NOIOLETS);
    ioletless *x = (ioletless *)object_alloc(c);
    ASSERT_NE(x, nullptr);
    const uintptr_t mark[3] = {(uintptr_t)0xA5A5A5A5A5A5A5A1ull, (uintptr_t)0x5A5A5A5A5A5A5A51ull, 77};
    auto set = [&](ioletless *y) {
        y->ob.o_inlet = (inlet *)mark[0];
        y->ob.o_outlet = (outlet *)mark[1];
        y->after = mark[2];
    };
    auto intact = [&](const ioletless *y) {
        return (uintptr_t)y->ob.o_inlet == mark[0] && (uintptr_t)y->ob.o_outlet == mark[1] && y->after == mark[2];
    };
    set(x);

    EXPECT_EQ(inlet_new(x, "int"), nullptr);
    EXPECT_EQ(proxy_new(x, 1, nullptr), nullptr);
    EXPECT_EQ(inlet_count(x), 1) << "the leftmost inlet is the object itself";
    EXPECT_EQ(inlet_nth(x, 1), nullptr);
    EXPECT_EQ(outlet_count(x), 0);
    EXPECT_EQ(outlet_nth(x, 0), nullptr);
    EXPECT_TRUE(intact(x));

    outlet *o = outlet_new(x, nullptr); /* owned, but listed nowhere */
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(outlet_owner(o), x);
    EXPECT_EQ(outlet_count(x), 0);
    EXPECT_EQ(outlet_ordinal(o), -1);
    EXPECT_NE(outlet_move(o, 0), VEK_ERR_NONE);
    EXPECT_TRUE(intact(x));
    outlet_delete(o);
    EXPECT_TRUE(intact(x));

    ioletless *y = (ioletless *)object_clone_generic(x);
    ASSERT_NE(y, nullptr);
    EXPECT_TRUE(intact(y)) << "a clone clears only the header's own words";
    EXPECT_EQ(object_getrefcount(y), 1);
    object_free(y); /* freeing follows none of them */
    outlet_free_all(x);
    inlet_free_all(x);
    EXPECT_TRUE(intact(x));
    object_free(x);
    class_free(c);
}

TEST(EventContexts, NestPerThreadAndForgetFreedObjects)
{
    EXPECT_EQ(eventcontext_get(), nullptr);
    object dummy{};
    eventcontext *outer = eventcontext_begin(EVENTCONTEXT_QUEUE, 0, 0, nullptr);
    eventcontext *inner = eventcontext_begin(EVENTCONTEXT_LOADING, 0x401, 0, &dummy);
    EXPECT_EQ(eventcontext_get(), inner);
    EXPECT_EQ(inner->older, outer);
    EXPECT_NE(inner->id, outer->id);
    EXPECT_TRUE(eventcontext_insideclass(EVENTCONTEXT_QUEUE));
    EXPECT_FALSE(eventcontext_insideclass(EVENTCONTEXT_MIDI));
    eventcontext_clearobject(&dummy);
    EXPECT_EQ(inner->obj, nullptr);
    eventcontext_end(outer); // pops everything above it too
    EXPECT_EQ(eventcontext_get(), nullptr);

    // more than the pool holds still works
    std::vector<eventcontext *> many;
    for (int i = 0; i < EVENTCONTEXT_POOLSIZE + 10; i++)
        many.push_back(eventcontext_begin(EVENTCONTEXT_UI, 256, 0, nullptr));
    EXPECT_EQ(eventcontext_get(), many.back());
    eventcontext_end(many.front());
    EXPECT_EQ(eventcontext_get(), nullptr);
}

TEST(QuitTasks, RunNewestFirstOnce)
{
    static std::vector<long> order;
    order.clear();
    auto fn = +[](void *arg) { order.push_back((long)(t_ptr_int)arg); };
    quittask_install((method)fn, (void *)1);
    quittask_install((method)fn, (void *)2);
    quittask_install((method)fn, (void *)3);
    quittask_remove((method)fn, (void *)2);
    quittask_exec();
    quittask_exec();
    EXPECT_EQ(order, (std::vector<long>{3, 1}));
}

TEST(Posting, LinesAreCutTo2047BytesAndCarryTheirKind)
{
    PostCapture posts;
    std::string big(5000, 'x');
    post("%s", big.c_str());
    object_warn(nullptr, "w");
    error("e");
    auto lines = posts.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text.size(), 2047u);
    EXPECT_EQ(lines[0].kind, POST_KIND_POST);
    EXPECT_EQ(lines[1].kind, POST_KIND_WARNING);
    EXPECT_EQ(lines[2].kind, POST_KIND_ERROR);
}

// An object's value: "getvalueof_ext" from anywhere in its methods (its own,
// its class's, a superclass's) before any "getvalueof"; the answer names the
// method that gave it.
t_vek_err value_plain(object *, long *ac, atom **) { *ac = 1; return VEK_ERR_NONE; }
t_vek_err value_ext(object *, void *, long *ac, atom **) { *ac = 2; return VEK_ERR_NONE; }

TEST(ObjectValue, ExtendedGetterWinsFromAnyLevelThenThePlainOne)
{
    enum { NONE = 0, PLAIN = 1, EXT = 2 };
    struct row { int own, cls, super; long answer; };
    const row rows[] = {
        {NONE, NONE, NONE, 0},     {NONE, PLAIN, NONE, PLAIN}, {NONE, NONE, PLAIN, PLAIN},
        {NONE, PLAIN, EXT, EXT},   {NONE, EXT, PLAIN, EXT},    {PLAIN, NONE, NONE, PLAIN},
        {PLAIN, EXT, NONE, EXT},   {PLAIN, NONE, EXT, EXT},    {EXT, PLAIN, PLAIN, EXT},
        {NONE, PLAIN | EXT, NONE, EXT},
    };
    int n = 0;
    for (const row &r : rows) {
        SCOPED_TRACE(n);
        std::string name = "valued_" + std::to_string(n++);
        vekclass *super = class_new((name + "_super").c_str(), nullptr, nullptr, sizeof(object), nullptr, ATOM_CANT, 0);
        vekclass *c = class_new(name.c_str(), nullptr, nullptr, sizeof(object), nullptr, ATOM_CANT, 0);
        class_setsuperclass(c, super);
        for (auto [k, bits] : {std::pair<vekclass *, int>{c, r.cls}, {super, r.super}}) {
            if (bits & PLAIN)
                class_addmethod(k, (method)value_plain, "getvalueof", ATOM_CANT, 0);
            if (bits & EXT)
                class_addmethod(k, (method)value_ext, "getvalueof_ext", ATOM_CANT, 0);
        }
        object *o = (object *)object_alloc(c);
        ASSERT_NE(o, nullptr);
        if (r.own & PLAIN)
            object_addmethod(o, (method)value_plain, "getvalueof", ATOM_CANT, 0);
        if (r.own & EXT)
            object_addmethod(o, (method)value_ext, "getvalueof_ext", ATOM_CANT, 0);
        long ac = 0;
        atom *av = nullptr;
        t_vek_err err = object_getvalueof_ext(o, nullptr, &ac, &av);
        EXPECT_EQ(err, r.answer ? VEK_ERR_NONE : VEK_ERR_GENERIC);
        EXPECT_EQ(ac, r.answer);
        object_free(o);
        class_free(c);
        class_free(super);
    }
    long ac = 0;
    atom *av = nullptr;
    EXPECT_EQ(object_getvalueof_ext(nullptr, nullptr, &ac, &av), VEK_ERR_GENERIC);
}

void typed_nothing(object *) {}

// A method keeps at most seven argument types, zero after the last; a method
// added again under its name keeps none of the types it had.
TEST(MethodTypes, AtMostSevenAreKeptAndAReplacementLeavesNoneOfTheOld)
{
    const char L = ATOM_LONG, F = ATOM_FLOAT, S = ATOM_SYM;
    struct {
        std::vector<int> given;
        std::string kept;
    } cases[] = {
        {{L, L, L, L, L, L, L, L, L}, std::string(7, L)},
        {{F, S, L, F, S, L, F}, {F, S, L, F, S, L, F}},
        {{S}, {S}},
        {{}, ""},
    };
    vekclass *c = class_new("typedkeep", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
    for (const auto &k : cases) {
        std::vector<int> t = k.given;
        t.resize(9, ATOM_NOTHING);
        class_addmethod(c, (method)typed_nothing, "m", t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8],
                        ATOM_NOTHING);
        messlist *m = class_mess(c, gensym("m"));
        ASSERT_NE(m, nullptr);
        char want[sizeof m->m_type] = {};
        std::memcpy(want, k.kept.data(), k.kept.size());
        EXPECT_EQ(std::memcmp(m->m_type, want, sizeof want), 0) << k.given.size() << " types given";
    }
    class_free(c);
}

void many_a(object *) {}
void many_b(object *) {}

// Methods by the hundred, through every growth of the table: each is found,
// the list keeps the order they were first added in, and one added again
// keeps its place and takes the new function.
TEST(MethodTable, ManyMethodsKeepTheirOrderAndAnswerThroughEveryGrowth)
{
    vekclass *c = class_new("manymethods", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
    std::vector<symbol *> added;
    for (int i = 0; i < 300; i++) {
        std::string name = "many" + std::to_string(i);
        class_addmethod(c, (method)many_a, name.c_str(), ATOM_LONG, 0);
        added.push_back(gensym(name.c_str()));
        if (i % 7 == 0) /* again, as a replacement */
            class_addmethod(c, (method)many_b, added[(size_t)i / 2]->name, 0);
        for (symbol *s : {added.front(), added[added.size() / 2], added.back()})
            ASSERT_NE(class_mess(c, s), nullptr) << s->name << " after " << i + 1;
    }
    long n = 0;
    auto **list = (messlist **)class_messlist_count(c, &n);
    ASSERT_EQ(n, (long)added.size());
    for (long i = 0; i < n; i++) {
        ASSERT_EQ(list[i]->m_sym, added[(size_t)i]) << i;
        EXPECT_EQ(class_mess(c, added[(size_t)i]), list[i]) << i;
    }
    EXPECT_EQ(class_method(c, added[0]), (method)many_b);
    EXPECT_EQ(class_method(c, added[299]), (method)many_a);
    EXPECT_EQ(class_method(c, gensym("many300")), nullptr);
    class_free(c);
}

// Receivers of the dispatch tests: each method logs what it heard.
struct hearer {
    object ob;
    long size;
};
std::vector<std::string> *s_heard;

std::string atoms_text(long argc, const atom *argv)
{
    std::string t;
    for (long i = 0; i < argc; i++) {
        long ty = atom_gettype(argv + i);
        t += " " + (ty == ATOM_SYM ? std::string(atom_getsym(argv + i)->name)
                    : ty == ATOM_FLOAT ? std::to_string(atom_getfloat(argv + i))
                                       : std::to_string(atom_getlong(argv + i)));
    }
    return t;
}
void hear_bang(hearer *) { s_heard->push_back("bang"); }
void hear_int(hearer *, long n) { s_heard->push_back("int " + std::to_string(n)); }
void hear_float(hearer *, double f) { s_heard->push_back("float " + std::to_string(f)); }
void hear_symbol(hearer *, symbol *s) { s_heard->push_back(std::string("symbol ") + s->name); }
void hear_list(hearer *, symbol *s, long argc, atom *argv)
{
    s_heard->push_back(std::string("list/") + s->name + atoms_text(argc, argv));
}
void hear_anything(hearer *, symbol *s, long argc, atom *argv)
{
    s_heard->push_back(std::string("anything ") + s->name + atoms_text(argc, argv));
}
void hear_own(hearer *, symbol *s, long argc, atom *argv)
{
    s_heard->push_back(std::string("own ") + s->name + atoms_text(argc, argv));
}
void hear_nothing(object *) {}

enum { H_BANG = 1, H_INT = 2, H_FLOAT = 4, H_LIST = 8, H_SYMBOL = 16, H_ANYTHING = 32, H_ATTR = 64, H_SUPER = 128 };

void add_hearing(vekclass *c, long what)
{
    if (what & H_BANG)
        class_addmethod(c, (method)hear_bang, "bang", 0);
    if (what & H_INT)
        class_addmethod(c, (method)hear_int, "int", ATOM_LONG, 0);
    if (what & H_FLOAT)
        class_addmethod(c, (method)hear_float, "float", ATOM_FLOAT, 0);
    if (what & H_LIST)
        class_addmethod(c, (method)hear_list, "list", ATOM_GIMME, 0);
    if (what & H_SYMBOL)
        class_addmethod(c, (method)hear_symbol, "symbol", ATOM_SYM, 0);
    if (what & H_ANYTHING)
        class_addmethod(c, (method)hear_anything, "anything", ATOM_GIMME, 0);
    if (what & H_ATTR)
        class_addattr(c, attr_offset_new("size", gensym("long"), 0, nullptr, nullptr, offsetof(hearer, size)));
}

// A class of receivers and, when the methods are inherited, the superclass holding them.
struct hearing_class {
    vekclass *c = nullptr, *super = nullptr;
    hearing_class(const std::string &name, long what)
    {
        c = class_new(name.c_str(), nullptr, nullptr, sizeof(hearer), nullptr, ATOM_NOTHING, 0);
        if (what & H_SUPER) {
            super = class_new((name + "_super").c_str(), nullptr, nullptr, sizeof(hearer), nullptr, ATOM_NOTHING, 0);
            class_setsuperclass(c, super);
        }
        add_hearing(super ? super : c, what);
    }
    ~hearing_class()
    {
        class_free(c);
        if (super)
            class_free(super);
    }
};

struct sent {
    const char *sel;
    std::vector<atom> args;
};

atom A(long n) { atom a; atom_setlong(&a, n); return a; }
atom A(double f) { atom a; atom_setfloat(&a, f); return a; }
atom A(const char *s) { atom a; atom_setsym(&a, gensym(s)); return a; }

// One message out of an outlet the way boxes send it: lists through
// outlet_list, everything else through outlet_anything.
void send_out(outlet *out, const sent &m)
{
    if (std::strcmp(m.sel, "list") == 0)
        outlet_list(out, nullptr, (long)m.args.size(), m.args.data());
    else
        outlet_anything(out, gensym(m.sel), (long)m.args.size(), m.args.data());
}

// The messages of the dispatch tests: each selector with the arguments that
// turn it towards different methods, one after another.
const std::vector<sent> &dispatch_messages()
{
    static const std::vector<sent> m = {
        {"bang", {}},         {"int", {A(3L)}},          {"int", {}},        {"float", {A(2.5)}},
        {"float", {}},        {"list", {A(1L), A(2L), A(3L)}}, {"list", {A(7L)}}, {"list", {A(1.5)}},
        {"list", {A("a")}},   {"list", {}},              {"symbol", {A("foo")}}, {"foo", {A(1L)}},
        {"size", {A(9L)}},    {"getsize", {}},           {"foo", {}},        {"int", {A(4L)}},
    };
    return m;
}

struct hearing_kind {
    const char *name;
    long what;
};
const std::vector<hearing_kind> &hearing_kinds()
{
    static const std::vector<hearing_kind> k = {
        {"anything only", H_ANYTHING},
        {"list only", H_LIST},
        {"numbers and anything", H_INT | H_FLOAT | H_ANYTHING},
        {"int only", H_INT},
        {"float and list", H_FLOAT | H_LIST},
        {"bang, symbol and anything", H_BANG | H_SYMBOL | H_ANYTHING},
        {"inherited", H_SUPER | H_INT | H_LIST | H_ANYTHING},
        {"attribute and anything", H_ATTR | H_ANYTHING},
        {"attribute alone", H_ATTR},
        {"nothing", 0},
    };
    return k;
}

// What a receiver of each kind hears of the messages, sent twice over: with
// every dispatch looked up afresh (the stamp moved before each message),
// and then as they come, where all but the first of each are answered from
// what the first found. Errors and the attribute's value are heard too.
TEST(Dispatch, RepeatedMessagesReachWhatAFreshLookupReaches)
{
    vekclass *scratch = class_new("dispatch_scratch", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
    object *src = (object *)object_alloc(scratch);
    outlet *out = outlet_new(src, nullptr);
    std::vector<std::string> heard;
    s_heard = &heard;
    int n = 0;
    for (const hearing_kind &k : hearing_kinds()) {
        hearing_class hc("dispatch_kind" + std::to_string(n++), k.what);
        hearer *h = (hearer *)object_alloc(hc.c);
        ASSERT_EQ(outlet_add(out, h), VEK_ERR_NONE);
        auto run = [&](bool fresh) {
            PostCapture posts;
            heard.clear();
            h->size = 0;
            for (int round = 0; round < 2; round++)
                for (const sent &m : dispatch_messages()) {
                    if (fresh)
                        class_addmethod(scratch, (method)hear_nothing, "restamp", 0);
                    size_t before = posts.lines().size();
                    send_out(out, m);
                    for (size_t i = before; i < posts.lines().size(); i++)
                        heard.push_back("posted " + posts.lines()[i].text);
                    heard.push_back("size " + std::to_string(h->size));
                }
            return heard;
        };
        std::vector<std::string> general = run(true);
        EXPECT_EQ(run(false), general) << k.name;
        EXPECT_EQ(run(false), general) << k.name << ", every lookup made before";
        outlet_rm(out, h);
        object_free(h);
    }
    s_heard = nullptr;
    object_free(src);
    class_free(scratch);
}

// An inlet relaying through an outlet passes every message on as that
// outlet sends it when given the message itself, numbers and bangs sent
// into the inlet typed as boxes send them.
TEST(Dispatch, ARelayPassesEachMessageOnAsItsOutletSendsIt)
{
    vekclass *scratch = class_new("dispatch_relay", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
    object *src = (object *)object_alloc(scratch), *relay = (object *)object_alloc(scratch);
    outlet *out = outlet_new(src, nullptr), *through = outlet_new(relay, nullptr);
    inlet *in = inlet_new(relay, nullptr);
    inlet_to(in, through);
    ASSERT_EQ(outlet_add(out, in), VEK_ERR_NONE);
    auto typed = [](outlet *o, const sent &m) {
        long n = (long)m.args.size();
        if (std::strcmp(m.sel, "int") == 0 && n == 1 && m.args[0].a_type == ATOM_LONG)
            outlet_int(o, atom_getlong(m.args.data()));
        else if (std::strcmp(m.sel, "float") == 0 && n == 1)
            outlet_float(o, atom_getfloat(m.args.data()));
        else if (std::strcmp(m.sel, "bang") == 0 && n == 0)
            outlet_bang(o);
        else
            send_out(o, m);
    };
    std::vector<std::string> heard;
    s_heard = &heard;
    int n = 0;
    for (const hearing_kind &k : hearing_kinds()) {
        hearing_class hc("dispatch_relay_kind" + std::to_string(n++), k.what);
        hearer *h = (hearer *)object_alloc(hc.c);
        ASSERT_EQ(outlet_add(through, h), VEK_ERR_NONE);
        auto run = [&](bool relayed) {
            PostCapture posts;
            heard.clear();
            for (const sent &m : dispatch_messages()) {
                size_t before = posts.lines().size();
                if (relayed)
                    typed(out, m);
                else
                    outlet_anything(through, gensym(m.sel), (long)m.args.size(), m.args.data());
                for (size_t i = before; i < posts.lines().size(); i++)
                    heard.push_back("posted " + posts.lines()[i].text);
            }
            return heard;
        };
        std::vector<std::string> direct = run(false);
        EXPECT_EQ(run(true), direct) << k.name;
        outlet_rm(through, h);
        object_free(h);
    }
    s_heard = nullptr;
    object_free(src);
    object_free(relay);
    class_free(scratch);
}

// What changes after a message was dispatched once reaches the next one:
// methods added to the class or its superclass, an attribute of the class,
// methods and attributes of one instance (its sibling keeps the class's).
TEST(Dispatch, ChangesAfterTheFirstLookupReachTheNextMessage)
{
    hearing_class sub("dispatch_late", H_SUPER | H_ANYTHING);
    vekclass *super = sub.super;
    vekclass *scratch = class_new("dispatch_late_src", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
    object *src = (object *)object_alloc(scratch);
    outlet *out = outlet_new(src, nullptr);
    hearer *h = (hearer *)object_alloc(sub.c), *sibling = (hearer *)object_alloc(sub.c);
    ASSERT_EQ(outlet_add(out, h), VEK_ERR_NONE);
    std::vector<std::string> heard;
    s_heard = &heard;
    struct step {
        std::function<void()> change;
        sent message;
        std::vector<std::string> want;
    } steps[] = {
        {nullptr, {"foo", {A(1L)}}, {"anything foo 1"}},
        {[&] { class_addmethod(sub.c, (method)hear_list, "foo", ATOM_GIMME, 0); }, {"foo", {A(1L)}}, {"list/foo 1"}},
        {nullptr, {"bang", {}}, {"anything bang"}},
        {[&] { class_addmethod(super, (method)hear_list, "list", ATOM_GIMME, 0); }, {"bang", {}}, {"list/list"}},
        {[&] { class_addmethod(super, (method)hear_bang, "bang", 0); }, {"bang", {}}, {"bang"}},
        {nullptr, {"symbol", {A("x")}}, {"anything symbol x"}},
        {[&] { class_addmethod(super, (method)hear_symbol, "symbol", ATOM_SYM, 0); }, {"symbol", {A("x")}},
         {"symbol x"}},
        {nullptr, {"size", {A(5L)}}, {"anything size 5"}},
        {[&] {
             class_addattr(super, attr_offset_new("size", gensym("long"), 0, nullptr, nullptr, offsetof(hearer, size)));
         },
         {"size", {A(5L)}},
         {}},
        {nullptr, {"bar", {}}, {"anything bar"}},
        {[&] { object_addmethod(h, (method)hear_own, "bar", ATOM_GIMME, 0); }, {"bar", {}}, {"own bar"}},
        {nullptr, {"baz", {}}, {"anything baz"}},
    };
    int i = 0;
    for (const step &s : steps) {
        if (s.change)
            s.change();
        heard.clear();
        send_out(out, s.message);
        EXPECT_EQ(heard, s.want) << "step " << i;
        i++;
    }
    EXPECT_EQ(h->size, 5);
    // What one instance has of its own its sibling, heard first, has not;
    // the instance with an attribute of its own sets it.
    hearer *withattr = (hearer *)object_alloc(sub.c);
    ASSERT_EQ(object_addattr_parse(withattr, "baz", gensym("long"), 0, "0"), VEK_ERR_NONE);
    ASSERT_EQ(outlet_rm(out, h), VEK_ERR_NONE);
    ASSERT_EQ(outlet_add(out, sibling), VEK_ERR_NONE);
    heard.clear();
    send_out(out, {"bar", {}});
    send_out(out, {"baz", {A(3L)}});
    EXPECT_EQ(heard, (std::vector<std::string>{"anything bar", "anything baz 3"}));
    ASSERT_EQ(outlet_rm(out, sibling), VEK_ERR_NONE);
    ASSERT_EQ(outlet_add(out, withattr), VEK_ERR_NONE);
    heard.clear();
    send_out(out, {"baz", {A(2L)}});
    EXPECT_EQ(heard, (std::vector<std::string>{}));
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(withattr, gensym("baz"), &ac, &av), VEK_ERR_NONE);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getlong(av), 2);
    sysmem_freeptr(av);
    object_free(withattr);
    s_heard = nullptr;
    object_free(h);
    object_free(sibling);
    object_free(src);
    class_free(scratch);
}

} // namespace
