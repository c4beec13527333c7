// Outlet walks: monitors, the message cache, exact and atom-shaped sends,
// substituted outlets, and a receiver removing its own connection from
// inside every kind of walk.
#include "kernel/inlettype.h"
#include "kernel/internal.h"
#include "kernel/vek.h"
#include "tests/support/atoms.h"
#include "tests/support/posts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// A walker logs what reaches it and, when armed, rewires while it handles
// the message: removes the connection from `src` to `target`, then makes a
// connection of its own (which reuses freed connection memory at once).
struct walker {
    object ob;
    outlet *out;
    outlet *relay;
    outlet *src;
    void *target;
    std::vector<std::string> *log;
    outlet_numbermirror sent; // out's calls, for outlet_int_mirrored and outlet_float_mirrored
};

vekclass *s_walker;

std::string text_of(symbol *sel, long argc, const atom *argv)
{
    return vektest::message_text(sel ? sel : gensym("?"), argc, argv, ATOM_GETTEXT_DEFAULT);
}

void hit(walker *x, const std::string &what)
{
    x->log->push_back(what);
    if (x->target) {
        void *t = x->target;
        x->target = nullptr;
        outlet_rm(x->src, t);
        outlet_add(x->out, x);
    }
}

void *walker_new()
{
    walker *x = (walker *)object_alloc(s_walker);
    x->log = new std::vector<std::string>();
    x->relay = outlet_new(x, nullptr);
    x->out = outlet_new(x, nullptr);
    outlet_numbermirror_attach(x->out, &x->sent);
    return x;
}

void walker_free(walker *x) { delete x->log; }
void walker_bang(walker *x) { hit(x, "bang"); }
void walker_int(walker *x, long n) { hit(x, "int " + std::to_string(n)); }
void walker_float(walker *x, double f) { hit(x, "float " + std::to_string(f)); }
void walker_list(walker *x, symbol *s, long argc, atom *argv) { hit(x, text_of(s, argc, argv)); }
void walker_anything(walker *x, symbol *s, long argc, atom *argv) { hit(x, text_of(s, argc, argv)); }
void walker_poke(walker *x, void *, void *) { hit(x, "poke"); }
void walker_userconnect(walker *x, outlet *) { hit(x, "userconnect"); }
// Answers on its first outlet, which substmess points at the replacements.
void walker_echo(walker *x, long n)
{
    hit(x, "echo " + std::to_string(n));
    outlet_int(x->out, n * 10);
}

void walker_monitor(walker *x, symbol *sel, long argc, atom *argv)
{
    x->log->push_back("seen " + text_of(sel, argc, argv));
}

void walker_peek(walker *x, symbol *sel, long argc, atom *argv)
{
    x->log->push_back("peek " + text_of(sel, argc, argv));
}

class Outlets : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (s_walker)
            return;
        s_walker = class_new("walker", (method)walker_new, (method)walker_free, sizeof(walker), nullptr,
                             ATOM_NOTHING, 0);
        class_addmethod(s_walker, (method)walker_bang, "bang", 0);
        class_addmethod(s_walker, (method)walker_int, "int", ATOM_LONG, 0);
        class_addmethod(s_walker, (method)walker_float, "float", ATOM_FLOAT, 0);
        class_addmethod(s_walker, (method)walker_list, "list", ATOM_GIMME, 0);
        class_addmethod(s_walker, (method)walker_anything, "anything", ATOM_GIMME, 0);
        class_addmethod(s_walker, (method)walker_anything, "symbol", ATOM_GIMME, 0);
        class_addmethod(s_walker, (method)walker_poke, "poke", ATOM_CANT, 0);
        class_addmethod(s_walker, (method)walker_userconnect, "userconnect", ATOM_CANT, 0);
        class_addmethod(s_walker, (method)walker_echo, "echo", ATOM_LONG, 0);
        class_addmethod(s_walker, (method)walker_monitor, "monitor", ATOM_CANT, 0);
        class_addmethod(s_walker, (method)walker_peek, "peek", ATOM_CANT, 0); // a monitor's selector of its own
        class_register(gensym("nobox"), s_walker);
    }

    walker *make()
    {
        walker *w = (walker *)object_new(gensym("nobox"), gensym("walker"));
        made.push_back(w);
        return w;
    }

    void TearDown() override
    {
        for (walker *w : made)
            object_free(w);
    }

    std::vector<walker *> made;
    PostCapture posts;
};

TEST_F(Outlets, MonitorSeesEachMessageBeforeItsReceiverUntilRemoved)
{
    walker *src = make(), *dst = make(), *mon = make();
    ASSERT_EQ(outlet_add(src->out, dst), VEK_ERR_NONE);
    outlet_int(src->out, 6); // the connection has been used before the monitor comes
    dst->log->clear();
    ASSERT_EQ(outlet_addmonitor(src->out, mon, dst, nullptr, 0), VEK_ERR_NONE);
    EXPECT_NE(outlet_addmonitor(src->out, mon, mon, nullptr, 0), VEK_ERR_NONE); // not a receiver

    atom av[2];
    atom_setlong(av, 1);
    atom_setsym(av + 1, gensym("b"));
    outlet_bang(src->out);
    outlet_int(src->out, 7);
    outlet_anything(src->out, gensym("set"), 2, av);
    EXPECT_EQ(*mon->log, (std::vector<std::string>{"seen bang", "seen int 7", "seen set 1 b"}));
    EXPECT_EQ(*dst->log, (std::vector<std::string>{"bang", "int 7", "set 1 b"}));

    ASSERT_EQ(outlet_removemonitor(src->out, dst, nullptr, 0), VEK_ERR_NONE);
    outlet_int(src->out, 8);
    EXPECT_EQ(mon->log->size(), 3u);
    EXPECT_EQ(dst->log->back(), "int 8");
}

// Each connection keeps its own monitor, and one goes with its connection:
// the connection made again in the same place starts unmonitored.
TEST_F(Outlets, MonitorsStayWithTheirConnectionsAndGoWithThem)
{
    walker *src = make(), *a = make(), *b = make(), *ma = make(), *mb = make();
    outlet_add(src->out, a);
    outlet_add(src->out, b);
    ASSERT_EQ(outlet_addmonitor(src->out, ma, a, nullptr, 0), VEK_ERR_NONE);
    ASSERT_EQ(outlet_addmonitor(src->out, mb, b, gensym("peek"), 0), VEK_ERR_NONE);
    outlet_int(src->out, 1);
    EXPECT_EQ(*ma->log, std::vector<std::string>{"seen int 1"});
    EXPECT_EQ(*mb->log, std::vector<std::string>{"peek int 1"});

    outlet_rm(src->out, a);
    outlet_add(src->out, a);
    outlet_int(src->out, 2);
    outlet_int(src->out, 2);
    EXPECT_EQ(ma->log->size(), 1u);
    EXPECT_EQ(mb->log->size(), 3u);
    EXPECT_EQ(a->log->back(), "int 2");

    outlet_removemonitor(src->out, b, nullptr, 0);
    outlet_int(src->out, 3);
    EXPECT_EQ(mb->log->size(), 3u);
    EXPECT_EQ(*b->log, (std::vector<std::string>{"int 1", "int 2", "int 2", "int 3"}));
}

// Connections that have delivered keep up with later changes of what their
// receivers do: methods of an object's own, and an inlet's new receiver.
TEST_F(Outlets, DeliveryFollowsReceiverChangesAfterFirstUse)
{
    walker *src = make(), *dst = make(), *other = make();
    outlet_add(src->out, dst);
    inlet *in = inlet4(dst, dst, "int", "echo");
    outlet_add(src->relay, in);
    outlet_int(src->out, 1);
    outlet_int(src->relay, 2);
    EXPECT_EQ(*dst->log, (std::vector<std::string>{"int 1", "echo 2"}));

    ASSERT_EQ(object_addmethod(dst, (method) + [](walker *x, long n) { hit(x, "own " + std::to_string(n)); }, "int",
                               ATOM_LONG, 0),
              VEK_ERR_NONE);
    outlet_int(src->out, 3);
    EXPECT_EQ(dst->log->back(), "own 3");

    inlet_to(in, other);
    outlet_int(src->relay, 4);
    EXPECT_EQ(other->log->back(), "echo 4");
    EXPECT_EQ(dst->log->size(), 3u);

    outlet_enable(src->out, 0);
    outlet_int(src->out, 5);
    EXPECT_EQ(dst->log->size(), 3u);
    outlet_enable(src->out, 1);
    outlet_float(src->out, 6.0); // no float method of its own: the class's
    EXPECT_EQ(dst->log->back(), "float 6.000000");
}

// An outlet of one connection that has delivered hears of every later
// change of its connections: each kind of send, after each change.
TEST_F(Outlets, UsedSingleConnectionFollowsLaterChanges)
{
    struct change {
        const char *name;
        void (*apply)(walker *src, walker *a, walker *b);
        const char *a_hears, *b_hears; // after the change, "" for nothing
    };
    const change changes[] = {
        {"second connection", [](walker *s, walker *, walker *b) { outlet_add(s->out, b); }, "x", "x"},
        {"removed", [](walker *s, walker *a, walker *) { outlet_rm(s->out, a); }, "", ""},
        {"replaced", [](walker *s, walker *a, walker *b) { outlet_rm(s->out, a); outlet_add(s->out, b); }, "", "x"},
        {"monitored", [](walker *s, walker *a, walker *b) { outlet_addmonitor(s->out, b, a, nullptr, 0); }, "x",
         "seen x"},
        {"disabled", [](walker *s, walker *, walker *) { outlet_enable(s->out, 0); }, "", ""},
    };
    struct send {
        const char *text, *seen; // as the receiver and a monitor log it
        void (*run)(walker *w);
    };
    const send sends[] = {
        {"bang", "bang", [](walker *w) { outlet_bang(w->out); }},
        {"int 3", "int 3", [](walker *w) { outlet_int(w->out, 3); }},
        {"int 3", "int 3", [](walker *w) { outlet_int_mirrored(&w->sent.m, 3, w->out); }},
        {"float 1.500000", "float 1.5", [](walker *w) { outlet_float(w->out, 1.5); }},
        {"float 1.500000", "float 1.5", [](walker *w) { outlet_float_mirrored(&w->sent, 1.5, w->out); }},
        {"list 1 2", "list 1 2",
         [](walker *w) {
             atom v[] = {vektest::A(1), vektest::A(2)};
             outlet_list(w->out, nullptr, 2, v);
         }},
        {"symbol a", "symbol a",
         [](walker *w) {
             atom v = vektest::AS("a");
             outlet_anything(w->out, gensym("symbol"), 1, &v);
         }},
        {"other 1", "other 1",
         [](walker *w) {
             atom v = vektest::A(1);
             outlet_anything(w->out, gensym("other"), 1, &v);
         }},
    };
    for (const change &c : changes)
        for (const send &sd : sends) {
            walker *src = make(), *a = make(), *b = make();
            outlet_add(src->out, a);
            sd.run(src);
            sd.run(src);
            ASSERT_EQ(*a->log, (std::vector<std::string>{sd.text, sd.text})) << c.name;
            a->log->clear();
            c.apply(src, a, b);
            sd.run(src);
            auto heard = [&](const char *pattern) {
                std::string p = pattern;
                if (p.empty())
                    return std::vector<std::string>{};
                bool monitor = p.rfind("seen ", 0) == 0;
                return std::vector<std::string>{p.replace(p.find('x'), 1, monitor ? sd.seen : sd.text)};
            };
            EXPECT_EQ(*a->log, heard(c.a_hears)) << c.name << ", " << sd.text;
            EXPECT_EQ(*b->log, heard(c.b_hears)) << c.name << ", " << sd.text;
        }
}

// A chain of boxes that pass lists and other messages on, each logging
// the proxy number it sees: a list or a symbol along a used connection
// follows the receiver's methods as they change, through a proxy too.
struct lister {
    object ob;
    outlet *out;
    void *proxy;
    long stuff;
    const char *name;
    std::vector<std::string> *log;
};

void lister_pass(lister *x, const char *how, symbol *s, long argc, atom *argv)
{
    x->log->push_back(std::string(x->name) + " " + how + "@" + std::to_string(proxy_getinlet(x)) + " " +
                      text_of(s, argc, argv));
    if (s == gensym("list"))
        outlet_list(x->out, s, argc, argv);
    else
        outlet_anything(x->out, s, argc, argv);
}

void lister_list(lister *x, symbol *s, long argc, atom *argv) { lister_pass(x, "list", s, argc, argv); }
void lister_anything(lister *x, symbol *s, long argc, atom *argv) { lister_pass(x, "any", s, argc, argv); }
void lister_symbol(lister *x, symbol *s, long argc, atom *argv) { lister_pass(x, "sym", s, argc, argv); }
void lister_own(lister *x, symbol *s, long argc, atom *argv) { lister_pass(x, "own", s, argc, argv); }
void lister_free(lister *x) { proxy_delete(x->proxy); }

TEST_F(Outlets, ListsAndSymbolsAlongUsedConnectionsFollowMethodsAndProxies)
{
    vekclass *c = class_new("lister", nullptr, (method)lister_free, sizeof(lister), nullptr, ATOM_NOTHING, 0);
    class_addmethod(c, (method)lister_list, "list", ATOM_GIMME, 0);
    class_addmethod(c, (method)lister_anything, "anything", ATOM_GIMME, 0);
    std::vector<std::string> log;
    std::vector<lister *> boxes;
    for (const char *name : {"a", "b", "c", "d"}) {
        lister *x = (lister *)object_alloc(c);
        x->out = outlet_new(x, nullptr);
        x->proxy = proxy_new(x, 1, &x->stuff);
        x->name = name;
        x->log = &log;
        boxes.push_back(x);
    }
    outlet *src = outlet_new(nullptr, nullptr);
    outlet_add(src, boxes[0]);
    outlet_add(boxes[0]->out, boxes[1]);
    outlet_add(boxes[1]->out, boxes[2]->proxy); // c hears it by its second inlet
    outlet_add(boxes[2]->out, boxes[3]);
    atom two[] = {vektest::A(1), vektest::A(2)};
    atom x = vektest::AS("x");
    auto sends = [&] {
        log.clear();
        outlet_list(src, nullptr, 2, two);
        outlet_anything(src, gensym("symbol"), 1, &x);
        return log;
    };
    const std::vector<std::string> before = {"a list@0 list 1 2",    "b list@0 list 1 2",   "c list@1 list 1 2",
                                             "d list@0 list 1 2",    "a any@0 symbol x",    "b any@0 symbol x",
                                             "c any@1 symbol x",     "d any@0 symbol x"};
    EXPECT_EQ(sends(), before);
    EXPECT_EQ(sends(), before); // along the calls the first sends copied

    class_addmethod(c, (method)lister_symbol, "symbol", ATOM_GIMME, 0);
    ASSERT_EQ(object_addmethod(boxes[1], (method)lister_own, "list", ATOM_GIMME, 0), VEK_ERR_NONE);
    const std::vector<std::string> after = {"a list@0 list 1 2", "b own@0 list 1 2",  "c list@1 list 1 2",
                                            "d list@0 list 1 2", "a sym@0 symbol x",  "b sym@0 symbol x",
                                            "c sym@1 symbol x",  "d sym@0 symbol x"};
    EXPECT_EQ(sends(), after);
    EXPECT_EQ(sends(), after);
    object_free(src);
    for (lister *b : boxes)
        object_free(b);
}

// A mirror that is not inside the outlet's owner never holds: sends through
// it are plain outlet_int and outlet_float sends.
TEST_F(Outlets, AMirrorOutsideTheOwnerNeverHolds)
{
    walker *src = make(), *dst = make();
    outlet_add(src->relay, dst);
    outlet_mirror m = {};
    outlet_mirror_attach(src->relay, &m);
    for (int i = 0; i < 2; i++)
        outlet_int_mirrored(&m, 4, src->relay);
    EXPECT_EQ(m.m_stamp, 0);
    outlet_numbermirror n = {};
    outlet_numbermirror_attach(src->relay, &n);
    for (int i = 0; i < 2; i++) {
        outlet_int_mirrored(&n.m, 5, src->relay);
        outlet_float_mirrored(&n, 0.5, src->relay);
    }
    EXPECT_EQ(n.m.m_stamp, 0);
    EXPECT_EQ(*dst->log,
              (std::vector<std::string>{"int 4", "int 4", "int 5", "float 0.500000", "int 5", "float 0.500000"}));
}

// A hopper passes n + 1 on through its mirror and logs how each number came
// (through its int method or its hop entry), with the thread's hop count as
// it stood there and whether the limit was the thread's. A "plainhopper" is
// the same with no hop entry.
struct hopper {
    object ob;
    outlet *out;
    outlet_mirror sent;
};

struct hop_seen {
    hopper *who;
    bool entry;
    long n, hops;
    bool limit;
};
std::vector<hop_seen> s_hops;
vekclass *s_hopper, *s_plainhopper;

template <vekclass **C>
void *hopper_new()
{
    hopper *x = (hopper *)object_alloc(*C);
    x->out = outlet_new(x, "int");
    outlet_mirror_attach(x->out, &x->sent);
    return x;
}

template <int>
void hopper_int(hopper *x, t_atom_long n)
{
    s_hops.push_back({x, false, n, t_vek_threadstate.hops, true});
    outlet_int_mirrored(&x->sent, n + 1, x->out);
}

void *hopper_hop(hopper *x, t_atom_long n, long hops, char *limit)
{
    s_hops.push_back({x, true, n, hops, limit == t_vek_threadstate.hoplimit});
    return outlet_int_mirrored_from(&x->sent, n + 1, &x->out, hops, limit);
}

// Mirrored sends hand a hop entry the thread's count and limit and spend one
// hop on every hop, through hop entries and plain receivers alike; the count
// is the thread's again where a chain ends. Every number still reaches each
// member in order, rewiring is followed, and while tracing every send takes
// a frame of its own (no hop entry).
TEST(MirrorHops, EveryHopSpendsOneOfTheThreadsCount)
{
    if (!s_hopper) {
        s_hopper = class_new("hopper", (method)hopper_new<&s_hopper>, nullptr, sizeof(hopper), nullptr,
                             ATOM_NOTHING, 0);
        class_addmethod(s_hopper, (method)hopper_int<0>, "int", ATOM_LONG, 0);
        class_register(gensym("nobox"), s_hopper);
        outlet_mirror_hopentry((void *(*)(void *, t_atom_long))(method)hopper_int<0>, (outlet_mirror_call)hopper_hop);
        s_plainhopper = class_new("plainhopper", (method)hopper_new<&s_plainhopper>, nullptr, sizeof(hopper),
                                  nullptr, ATOM_NOTHING, 0);
        class_addmethod(s_plainhopper, (method)hopper_int<1>, "int", ATOM_LONG, 0);
        class_register(gensym("nobox"), s_plainhopper);
    }
    std::vector<hopper *> chain;
    for (const char *name : {"hopper", "hopper", "hopper", "hopper", "plainhopper", "hopper", "hopper"}) {
        chain.push_back((hopper *)object_new(gensym("nobox"), gensym(name)));
        if (chain.size() > 1)
            outlet_add(chain[chain.size() - 2]->out, chain.back());
    }
    // Sent from outside any delivery, which grants no hops: the first send
    // takes a frame, whose hops the rest spend one by one. Answers the hop
    // entries taken.
    auto send = [&](size_t reached) {
        s_hops.clear();
        long before = t_vek_threadstate.hops;
        hopper_int<0>(chain[0], 10);
        EXPECT_EQ(t_vek_threadstate.hops, before - 1);
        EXPECT_EQ(s_hops.size(), reached);
        long entries = 0;
        for (size_t i = 0; i < s_hops.size(); i++) {
            const hop_seen &h = s_hops[i];
            EXPECT_EQ(h.who, chain[i]) << i;
            EXPECT_EQ(h.n, 10 + (long)i) << i;
            EXPECT_TRUE(h.limit) << i;
            if (i == 1 && !g_vek_trace) {
                EXPECT_EQ(h.hops, VEK_TAIL_HOPS);
            } else if (i > 1 && !g_vek_trace) {
                EXPECT_EQ(h.hops, s_hops[i - 1].hops - 1) << i;
            }
            entries += h.entry;
        }
        return entries;
    };
    auto prime = [&] { hopper_int<0>(chain[0], 10); }; // copies each outlet's call to its mirror
    prime();
    EXPECT_EQ(send(7), 4);
    outlet_rm(chain[3]->out, chain[4]);
    prime();
    EXPECT_EQ(send(4), 2);
    outlet_add(chain[3]->out, chain[4]);
    prime();
    g_vek_trace = 1;
    EXPECT_EQ(send(7), 0);
    g_vek_trace = 0;
    EXPECT_EQ(send(7), 4);
    for (hopper *h : chain)
        object_free(h);
}

// A connection to an inlet that has delivered: a bang reaches the owner
// through the inlet, a number the owner's method straight.
TEST_F(Outlets, UsedConnectionToAnInletKeepsEachSendsReceiver)
{
    walker *src = make(), *dst = make();
    outlet_add(src->out, inlet_new(dst, nullptr));
    for (int i = 0; i < 2; i++) {
        outlet_int(src->out, 4);
        outlet_bang(src->out);
    }
    EXPECT_EQ(*dst->log, (std::vector<std::string>{"int 4", "bang", "int 4", "bang"}));
}

// Inlets of one owner, each with what it accepts and the name it passes it
// on under: every one keeps its own pair, whichever other inlets share the
// message or the name, on the first send and once its connection is used;
// what it accepts also decides what a typed outlet may join to it.
TEST_F(Outlets, EachInletPassesOnUnderItsOwnNameAndTakesItsOwnType)
{
    struct kind {
        inlet *(*make)(walker *dst);
        const char *type;       // inlet_gettype
        const char *hears[3];   // after int 3, float 2.5 and bang
        bool takes_symbols;     // a "symbol" outlet may join it
    };
    const kind kinds[] = {
        {[](walker *d) { return inlet4(d, d, "int", "echo"); }, "int", {"echo 3", "echo 2", ""}, false},
        {[](walker *d) { return intin(d, 1); }, "int", {"in1 3", "in1 2", ""}, false},
        {[](walker *d) { return intin(d, 2); }, "int", {"in2 3", "in2 2", ""}, false},
        {[](walker *d) { return floatin(d, 1); }, "float", {"ft1 3.", "ft1 2.5", ""}, false},
        {[](walker *d) { return inlet4(d, d, "int", nullptr); }, "int", {"int 3", "int 2", ""}, false},
        {[](walker *d) { return inlet4(d, d, "bang", "bang"); }, "bang", {"", "", "bang"}, false},
        {[](walker *d) { return inlet4(d, d, nullptr, "echo"); }, "", {"int 3", "float 2.500000", "bang"}, true},
        {[](walker *d) { return inlet_new(d, nullptr); }, "", {"int 3", "float 2.500000", "bang"}, true},
    };
    walker *src = make(), *dst = make();
    outlet *symbols = outlet_new(src, "symbol");
    std::vector<inlet *> inlets;
    for (const kind &k : kinds)
        inlets.push_back(k.make(dst));
    for (size_t i = 0; i < inlets.size(); i++) {
        const kind &k = kinds[i];
        SCOPED_TRACE(i);
        ASSERT_NE(inlets[i], nullptr);
        EXPECT_STREQ(inlet_gettype(inlets[i])->name, k.type);
        EXPECT_EQ(outlet_canadd(symbols, inlets[i]) != 0, k.takes_symbols);
        ASSERT_EQ(outlet_add(src->out, inlets[i]), VEK_ERR_NONE);
        void (*const sends[])(walker *) = {[](walker *w) { outlet_int(w->out, 3); },
                                           [](walker *w) { outlet_float(w->out, 2.5); },
                                           [](walker *w) { outlet_bang(w->out); }};
        for (int round = 0; round < 2; round++)
            for (int s = 0; s < 3; s++) {
                dst->log->clear();
                sends[s](src);
                EXPECT_EQ(*dst->log, *k.hears[s] ? std::vector<std::string>{k.hears[s]} : std::vector<std::string>{})
                    << "send " << s << ", round " << round;
            }
        outlet_rm(src->out, inlets[i]);
    }
}

// Inlets of more pairs than a page of the shared records holds, each made
// twice: every inlet, the first ones too once later pages exist, answers
// its own type and passes a number on under its own name.
TEST_F(Outlets, InletsOfManyPairsEachKeepTheirOwnOnceMorePagesAreMade)
{
    const long pairs = (1L << INLETMSGS_PAGEBITS) + 100;
    const std::string prefix = "pair" + std::to_string((long)(uintptr_t)this) + "_";
    walker *src = make(), *dst = make();
    std::vector<inlet *> inlets;
    for (long i = 0; i < pairs; i++) {
        const std::string name = prefix + std::to_string(i);
        const char *msg = i % 2 ? "int" : "float";
        for (int twice = 0; twice < 2; twice++) {
            inlets.push_back(inlet4(dst, dst, msg, name.c_str()));
            ASSERT_NE(inlets.back(), nullptr) << i;
        }
        EXPECT_EQ(inlets[inlets.size() - 2]->i_msgs, inlets.back()->i_msgs) << i;
    }
    for (size_t j = 0; j < inlets.size(); j++) {
        const long i = (long)j / 2;
        SCOPED_TRACE(j);
        EXPECT_STREQ(inlet_gettype(inlets[j])->name, i % 2 ? "int" : "float");
        ASSERT_EQ(outlet_add(src->out, inlets[j]), VEK_ERR_NONE);
        dst->log->clear();
        outlet_int(src->out, 3);
        EXPECT_EQ(*dst->log, std::vector<std::string>{prefix + std::to_string(i) + (i % 2 ? " 3" : " 3.")});
        outlet_rm(src->out, inlets[j]);
    }
}

// An outlet's only connection to an object, through every way a send can
// go: on its first use, once its calls are copied, after a dispatch change,
// once a second connection comes and goes, and made again; plain, seen by
// a monitor, cached for a probe and under tracing. Each message reaches
// each receiver once, and the monitor sees each.
TEST_F(Outlets, AnOutletsOnlyConnectionDeliversEachMessageOnceWhateverComesAndGoes)
{
    enum mode { PLAIN, MONITORED, CACHED, TRACED };
    for (mode m : {PLAIN, MONITORED, CACHED, TRACED}) {
        SCOPED_TRACE(m);
        walker *src = make(), *a = make(), *b = make(), *mon = make();
        bool watched = false; // the monitor sees what reaches a
        const std::vector<std::string> each = {"int 3", "float 2.500000", "bang", "list 1 2", "foo 1 2"};
        auto round = [&](const std::vector<std::string> &hears_a, const std::vector<std::string> &hears_b) {
            for (walker *w : {a, b, mon})
                w->log->clear();
            if (m == TRACED)
                g_vek_trace = 1;
            outlet_int(src->out, 3);
            outlet_float(src->out, 2.5);
            outlet_bang(src->out);
            atom l[2];
            atom_setlong(l, 1);
            atom_setlong(l + 1, 2);
            outlet_list(src->out, nullptr, 2, l);
            outlet_anything(src->out, gensym("foo"), 2, l);
            g_vek_trace = 0;
            EXPECT_EQ(*a->log, hears_a);
            EXPECT_EQ(*b->log, hears_b);
            EXPECT_EQ(mon->log->size(), watched ? hears_a.size() : 0u);
        };
        ASSERT_EQ(outlet_add(src->out, a), VEK_ERR_NONE);
        if (m == MONITORED) {
            ASSERT_EQ(outlet_addmonitor(src->out, mon, a, nullptr, 0), VEK_ERR_NONE);
            watched = true;
        }
        if (m == CACHED)
            outlet_cache_getdata(src->out, nullptr, nullptr, nullptr, nullptr);
        round(each, {});
        round(each, {});
        vek_dispatch_changed();
        round(each, {});
        ASSERT_EQ(outlet_add(src->out, b), VEK_ERR_NONE);
        round(each, each);
        ASSERT_EQ(outlet_getorder(src->out, a), 1);
        ASSERT_EQ(outlet_rm(src->out, b), VEK_ERR_NONE);
        round(each, {});
        if (m == MONITORED) {
            ASSERT_EQ(outlet_removemonitor(src->out, a, nullptr, 0), VEK_ERR_NONE);
            watched = false;
        }
        round(each, {});
        ASSERT_EQ(outlet_rm(src->out, a), VEK_ERR_NONE);
        round({}, {});
        ASSERT_EQ(outlet_add(src->out, a), VEK_ERR_NONE);
        round(each, {});
        EXPECT_EQ(outlet_connectioncount(src->out), 1);
    }
}

// A receiver that joins a second receiver to the outlet it hears from while
// it handles the message: this walk reaches it alone and once, the next
// one both, the newer first.
struct joiner {
    object ob;
    outlet *from;
    void *join;
    std::vector<std::string> *log;
};

void joiner_int(joiner *x, long n)
{
    x->log->push_back("joiner " + std::to_string(n));
    if (void *j = x->join) {
        x->join = nullptr;
        outlet_add(x->from, j);
    }
}

TEST_F(Outlets, AReceiverJoiningASecondToItsOutletHearsThisMessageOnce)
{
    static vekclass *s_joiner = [] {
        vekclass *c = class_new("joiner", nullptr, nullptr, sizeof(joiner), nullptr, ATOM_NOTHING, 0);
        class_addmethod(c, (method)joiner_int, "int", ATOM_LONG, 0);
        return c;
    }();
    walker *src = make(), *second = make();
    std::vector<std::string> log;
    joiner *j = (joiner *)object_alloc(s_joiner);
    j->from = src->out;
    j->join = second;
    j->log = &log;
    delete second->log;
    second->log = &log; // one log for both: the order they hear in
    ASSERT_EQ(outlet_add(src->out, j), VEK_ERR_NONE);
    for (int copied = 0; copied < 2; copied++) { // the first send walks; later ones use the copied calls
        log.clear();
        j->join = second;
        outlet_rm(src->out, second); // made again below, from inside the walk (none the first time)
        outlet_int(src->out, 1);
        outlet_int(src->out, 2);
        EXPECT_EQ(log, (std::vector<std::string>{"joiner 1", "int 2", "joiner 2"})) << copied;
        outlet_rm(src->out, second);
        outlet_int(src->out, 3); // alone again
    }
    second->log = new std::vector<std::string>(); // walker_free deletes its own
    object_free(j);
}

// Outlets of many types on one owner: each answers its own type once all
// are made, and a typed outlet joins only what takes that type.
TEST_F(Outlets, EachOutletKeepsItsOwnType)
{
    walker *src = make(), *dst = make();
    const std::string fresh = "outlettype" + std::to_string((long)(uintptr_t)src);
    const char *const types[] = {"int", "float", "symbol", fresh.c_str(), nullptr, "int", "signal"};
    std::vector<outlet *> outs;
    for (const char *t : types)
        outs.push_back(outlet_new(src, t));
    for (size_t i = 0; i < outs.size(); i++) {
        ASSERT_NE(outs[i], nullptr);
        EXPECT_STREQ(outlet_gettype(outs[i])->name, types[i] ? types[i] : "") << i;
    }
    inlet *ints = inlet4(dst, dst, "int", "echo");
    EXPECT_EQ(outlet_add(outs[0], ints), VEK_ERR_NONE);
    EXPECT_EQ(outlet_add(outs[1], ints), VEK_ERR_NONE);
    EXPECT_EQ(outlet_add(outs[4], ints), VEK_ERR_NONE);
    EXPECT_NE(outlet_add(outs[2], ints), VEK_ERR_NONE);
    EXPECT_EQ(posts.count("(doesn't match \"symbol\")"), 1u);
    EXPECT_EQ(outlet_canadd(outs[3], ints), 0);
    EXPECT_EQ(outlet_canadd(outs[3], dst), 1); // an object taking anything
}

// Outlets of more types than there are numbers for: every one, numbered on
// a first or a later page or kept aside, answers its own type while all are
// alive, and a typed one joins only what takes its type.
TEST_F(Outlets, OutletsOfMoreTypesThanNumbersEachKeepTheirOwn)
{
    const long types = OUTLET_TYPE_ASIDE + 100;
    const std::string prefix = "manytypes" + std::to_string((long)(uintptr_t)this) + "_";
    walker *dst = make();
    inlet *ints = inlet4(dst, dst, "int", "echo");
    std::vector<outlet *> outs;
    long aside = 0;
    for (long i = 0; i < types; i++) {
        outs.push_back(outlet_new(nullptr, (prefix + std::to_string(i)).c_str()));
        ASSERT_NE(outs.back(), nullptr) << i;
        aside += outs.back()->o_type == OUTLET_TYPE_ASIDE;
    }
    EXPECT_GT(aside, 0);
    for (long i = 0; i < types; i++)
        ASSERT_EQ(outlet_gettype(outs[(size_t)i])->name, prefix + std::to_string(i)) << i;
    for (outlet *o : {outs.front(), outs.back()}) {
        EXPECT_EQ(outlet_canadd(o, ints), 0);
        EXPECT_NE(outlet_add(o, ints), VEK_ERR_NONE);
        EXPECT_EQ(outlet_add(o, dst), VEK_ERR_NONE); // an object taking anything
    }
    EXPECT_EQ(posts.count("(doesn't match \"" + prefix + std::to_string(types - 1) + "\")"), 1u);
    for (outlet *o : outs)
        outlet_delete(o);
    outlet *again = outlet_new(nullptr, (prefix + "again").c_str()); // aside, where the last one was
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(outlet_gettype(again)->name, prefix + "again");
    outlet_delete(again);
}

// A disabled outlet sends nothing whatever its message cache does, in
// either order of the two, and sends again once enabled.
TEST_F(Outlets, ADisabledOutletStaysSoWhileItsCacheComesAndGoes)
{
    for (bool cache_first : {false, true}) {
        SCOPED_TRACE(cache_first ? "cached first" : "disabled first");
        walker *src = make(), *dst = make();
        outlet_add(src->out, dst);
        outlet_int_mirrored(&src->sent.m, 1, src->out); // used: its calls are copied
        auto ask = [&] {
            symbol *sel = nullptr;
            long argc = 0;
            atom *argv = nullptr;
            if (outlet_cache_getdata(src->out, &sel, &argc, &argv, nullptr) == VEK_ERR_NONE)
                sysmem_freeptr(argv);
        };
        if (cache_first)
            ask();
        outlet_enable(src->out, 0);
        if (!cache_first)
            ask();
        outlet_int(src->out, 2);
        outlet_int_mirrored(&src->sent.m, 3, src->out);
        outlet_bang(src->out);
        outlet_cache_clear(src->out);
        outlet_int(src->out, 4);
        outlet_int_mirrored(&src->sent.m, 5, src->out);
        outlet_enable(src->out, 1);
        outlet_int_mirrored(&src->sent.m, 6, src->out);
        outlet_float(src->out, 7);
        EXPECT_EQ(*dst->log, (std::vector<std::string>{"int 1", "int 6", "float 7.000000"}));
    }
}

// A mirror far inside a large owner: sends through it reach the receiver
// and nothing is written anywhere else in the owner.
TEST_F(Outlets, AMirrorFarInsideALargeOwnerTouchesNothingElse)
{
    struct large {
        object ob;
        char pad[70000];
        outlet_mirror far;
    };
    static vekclass *c = [] {
        vekclass *k = class_new("largemirror", nullptr, nullptr, sizeof(large), nullptr, ATOM_NOTHING, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    large *owner = (large *)object_alloc(c);
    ASSERT_NE(owner, nullptr);
    walker *dst = make();
    outlet *out = outlet_new(owner, nullptr);
    outlet_add(out, dst);
    outlet_mirror_attach(out, &owner->far);
    for (int i = 0; i < 3; i++)
        outlet_int_mirrored(&owner->far, i, out);
    EXPECT_EQ(*dst->log, (std::vector<std::string>{"int 0", "int 1", "int 2"}));
    EXPECT_EQ(std::count(owner->pad, owner->pad + sizeof owner->pad, 0), (long)sizeof owner->pad);
    object_free(owner);
}

// While tracing, the message stack names each receiver being handled, one
// reached through a relay's used outlet too, and nothing once it returns;
// without tracing, walks leave it alone.
TEST_F(Outlets, TracingRecordsTheReceiverOnlyWhileItHandles)
{
    walker *src = make(), *mid = make(), *dst = make();
    outlet_add(src->out, dst);
    outlet_add(src->relay, mid);
    outlet_add(mid->out, dst);
    static walker *s_seen;
    static long s_contained;
    s_seen = dst;
    object_addmethod(dst, (method) + [](walker *, long) { s_contained = msg_stack_contains_object(s_seen); },
                     "int", ATOM_LONG, 0);
    object_addmethod(mid, (method) + [](walker *x, long n) { outlet_int(x->out, n); }, "int", ATOM_LONG, 0);
    for (outlet *via : {src->out, src->relay})
        for (long trace : {1L, 0L})
            for (int send = 0; send < 2; send++) {
                g_vek_trace = trace;
                s_contained = -1;
                outlet_int(via, 1);
                EXPECT_EQ(s_contained, trace) << (via == src->relay ? "relayed" : "direct") << " " << trace;
                EXPECT_EQ(msg_stack_contains_object(dst), 0);
            }
    g_vek_trace = 0;
}

TEST_F(Outlets, CacheKeepsTheLastMessageOnceAsked)
{
    walker *src = make(), *dst = make();
    outlet_add(src->out, dst);
    symbol *sel = nullptr;
    long argc = -1;
    atom *argv = nullptr;
    t_atom_long serial = -1;
    outlet_int(src->out, 1); // before anyone asked: not cached
    EXPECT_NE(outlet_cache_getdata(src->out, &sel, &argc, &argv, &serial), VEK_ERR_NONE);
    EXPECT_EQ(sel, nullptr);

    atom av[3];
    atom_setlong(av, 4);
    atom_setfloat(av + 1, 2.5);
    atom_setsym(av + 2, gensym("x"));
    outlet_list(src->out, nullptr, 3, av);
    ASSERT_EQ(outlet_cache_getdata(src->out, &sel, &argc, &argv, &serial), VEK_ERR_NONE);
    EXPECT_EQ(text_of(sel, argc, argv), "list 4 2.5 x");
    sysmem_freeptr(argv);
    t_atom_long first = serial;

    outlet_float(src->out, 0.5);
    ASSERT_EQ(outlet_cache_getdata(src->out, &sel, &argc, &argv, &serial), VEK_ERR_NONE);
    EXPECT_EQ(text_of(sel, argc, argv), "float 0.5");
    EXPECT_EQ(serial, first + 1);
    sysmem_freeptr(argv);

    outlet_cache_clear(src->out);
    EXPECT_NE(outlet_cache_getdata(src->out, &sel, &argc, nullptr, nullptr), VEK_ERR_NONE);
    EXPECT_EQ(argc, 0);
}

TEST_F(Outlets, AnythingExactCallsTheSelectorItselfAndReportsAStranger)
{
    walker *src = make(), *dst = make(), *relayed = make();
    static vekclass *plain = [] {
        vekclass *c = class_new("exactplain", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    object *stranger = (object *)object_alloc(plain);
    outlet_add(src->out, dst);
    outlet_add(src->out, stranger);
    outlet_add(src->out, relayed->relay); // through another outlet
    outlet_add(relayed->relay, relayed);

    outlet_anything_exact(src->out, gensym("echo"), 0, nullptr);      // wrong arguments to a typed method
    atom a;
    atom_setlong(&a, 3);
    outlet_anything_exact(src->out, gensym("echo"), 1, &a);
    outlet_anything_exact(src->out, gensym("list"), 1, &a); // "list" stays "list", never becomes "int"
    EXPECT_EQ(*relayed->log, (std::vector<std::string>{"echo 0", "echo 3", "list 3"}));
    EXPECT_EQ((*dst->log)[1], "echo 3");
    EXPECT_EQ(posts.count("doesn't understand \"echo\""), 2u);
    EXPECT_EQ(posts.count("doesn't understand \"list\""), 1u);
    object_free(stranger);
}

TEST_F(Outlets, AtomsTakeTheShapeOfTheirFirstAtom)
{
    walker *src = make(), *dst = make();
    outlet_add(src->out, dst);
    struct row {
        std::vector<atom> atoms;
        std::string expect;
    };
    auto L = [](long n) { atom a; atom_setlong(&a, n); return a; };
    auto F = [](double f) { atom a; atom_setfloat(&a, f); return a; };
    auto S = [](const char *s) { atom a; atom_setsym(&a, gensym(s)); return a; };
    const std::vector<row> rows = {
        {{L(5)}, "int 5"},
        {{F(1.5)}, "float 1.500000"},
        {{S("go")}, "go"},
        {{S("set"), L(2)}, "set 2"},
        {{L(1), S("b")}, "list 1 b"},
    };
    for (const row &r : rows) {
        dst->log->clear();
        outlet_atoms(src->out, (long)r.atoms.size(), r.atoms.data());
        ASSERT_EQ(dst->log->size(), 1u) << r.expect;
        EXPECT_EQ(dst->log->front(), r.expect);
    }
    dst->log->clear();
    outlet_atoms(src->out, 0, nullptr);
    EXPECT_TRUE(dst->log->empty());
}

TEST_F(Outlets, AtomsExtNamesAnUnregisteredDictionaryOnlyForTheMessage)
{
    walker *src = make(), *dst = make();
    outlet_add(src->out, dst);
    void *d = dictionary_new();
    atom a;
    atom_setobj(&a, d);
    outlet_atoms_ext(src->out, 1, &a, 0); // objects not asked for: nothing goes out
    EXPECT_TRUE(dst->log->empty());

    outlet_atoms_ext(src->out, 1, &a, 1);
    ASSERT_EQ(dst->log->size(), 1u);
    const std::string &line = dst->log->front();
    ASSERT_EQ(line.rfind("dictionary ", 0), 0u) << line;
    symbol *name = gensym(line.substr(11).c_str());
    EXPECT_EQ(object_findregistered(gensym("dictionary"), name), nullptr); // named for the send only
    symbol *ns = nullptr, *n = nullptr;
    EXPECT_NE(object_findregisteredbyptr(&ns, &n, d), VEK_ERR_NONE);
    object_free(d);
}

TEST_F(Outlets, SubstmessPointsTheCalleesOutletsAtTheReplacementsThenRestoresThem)
{
    walker *src = make(), *callee = make(), *usual = make(), *instead = make();
    walker *proxyowner = make();
    outlet_add(src->out, callee);
    outlet_add(callee->relay, usual);
    outlet_add(callee->out, usual);
    outlet_add(proxyowner->relay, instead);
    outlet_add(proxyowner->out, instead);
    outlet *repl[] = {proxyowner->relay, proxyowner->out, nullptr};

    outlet_int(callee->out, 0); // used before: its one connection's calls are kept
    usual->log->clear();
    atom a;
    atom_setlong(&a, 2);
    outlet_substmess(src->out, repl, gensym("echo"), 1, &a);
    EXPECT_EQ(*callee->log, std::vector<std::string>{"echo 2"});
    EXPECT_EQ(*instead->log, std::vector<std::string>{"int 20"});
    EXPECT_TRUE(usual->log->empty());

    outlet_fanmess(src->out, repl, gensym("echo"), 1, &a);
    EXPECT_EQ(instead->log->size(), 2u);
    outlet_int(callee->out, 1); // the callee's own cords are back
    EXPECT_EQ(*usual->log, std::vector<std::string>{"int 1"});
}

// The stamp moves with every edit of a connection list and with nothing
// else; an outlet without connections counts none.
TEST_F(Outlets, TheConnectionStampMovesWithEveryListEdit)
{
    walker *a = make(), *b = make(), *c = make();
    EXPECT_EQ(outlet_connectioncount(a->out), 0);
    EXPECT_NE(outlet_connections_stamp(), 0u);
    outlet *repl[] = {c->out, nullptr};   // b's first outlet stands in for the message
    struct step {
        const char *name;
        bool moves;
        std::function<void()> run;
    };
    const step steps[] = {
        {"add", true, [&] { outlet_add(a->out, b); }},
        {"send", false, [&] { outlet_int(a->out, 1); }},
        {"count", false, [&] { EXPECT_EQ(outlet_connectioncount(a->out), 1); }},
        {"add again", false, [&] { outlet_add(a->out, b); }},
        {"substmess", true, [&] { outlet_substmess(a->out, repl, gensym("go"), 0, nullptr); }},
        {"rm", true, [&] { outlet_rm(a->out, b); }},
        {"add for the free", true, [&] { outlet_add(b->out, a); }},
        {"owner freed", true, [&] { object_free(b); made.erase(std::find(made.begin(), made.end(), b)); }},
    };
    for (const step &st : steps) {
        unsigned long before = outlet_connections_stamp();
        st.run();
        EXPECT_EQ(outlet_connections_stamp() != before, st.moves) << st.name;
    }
    EXPECT_EQ(outlet_connectioncount(a->out), 0);
}

// Every walk, run with three receivers of which the middle one removes its
// own connection while it handles the message, and with that receiver
// alone (an outlet's only connection, which has no record of its own): no
// other delivery runs.
TEST_F(Outlets, ReceiverRemovesItsOwnConnectionFromInsideEveryWalk)
{
    struct walk {
        const char *name;
        bool via_relay; // the receivers are the walkers' outlets, not the walkers
        void (*run)(outlet *src);
    };
    static outlet *s_repl[] = {nullptr};
    const walk walks[] = {
        {"bang", false, [](outlet *o) { outlet_bang(o); }},
        {"int", false, [](outlet *o) { outlet_int(o, 1); }},
        {"float", false, [](outlet *o) { outlet_float(o, 1.0); }},
        {"list", false, [](outlet *o) { atom a[2]; atom_setlong(a, 1); atom_setlong(a + 1, 2); outlet_list(o, nullptr, 2, a); }},
        {"anything", false, [](outlet *o) { outlet_anything(o, gensym("go"), 0, nullptr); }},
        {"anything_exact", false, [](outlet *o) { outlet_anything_exact(o, gensym("go"), 0, nullptr); }},
        {"atoms_ext", false, [](outlet *o) { atom a; atom_setsym(&a, gensym("go")); outlet_atoms_ext(o, 1, &a, 1); }},
        {"notify", true, [](outlet *o) { outlet_notify(o); }},
        {"msg", false, [](outlet *o) { outlet_msg(o, gensym("walker"), gensym("poke"), nullptr, nullptr); }},
        {"substmess", false, [](outlet *o) { outlet_substmess(o, s_repl, gensym("go"), 0, nullptr); }},
        {"fanmess", false, [](outlet *o) { outlet_fanmess(o, s_repl, gensym("go"), 0, nullptr); }},
        {"relayed int", true, [](outlet *o) { outlet_int(o, 1); }},
    };
    for (int n : {3, 1})
        for (const walk &w : walks) {
            walker *src = make();
            walker *r[3] = {make(), make(), make()};
            for (int i = n - 1; i >= 0; i--) { // head first: r[0] hears first
                void *dest = w.via_relay ? (void *)r[i]->relay : (void *)r[i];
                ASSERT_EQ(outlet_add(src->out, dest), VEK_ERR_NONE);
                if (w.via_relay && std::string(w.name) != "notify")
                    outlet_add(r[i]->relay, r[i]);
            }
            walker *remover = r[n / 2];
            void *removed = w.via_relay ? (void *)remover->relay : (void *)remover;
            remover->src = src->out;
            remover->target = removed;
            w.run(src->out);
            for (int i = 0; i < n; i++)
                EXPECT_EQ(r[i]->log->size(), 1u) << w.name << " receiver " << i << " of " << n;
            EXPECT_EQ(outlet_connectioncount(src->out), n - 1) << w.name << " of " << n;
            EXPECT_EQ(outlet_connected(src->out, removed), 0) << w.name << " of " << n;
            EXPECT_EQ(msg_stack_depth(), 0) << w.name << " of " << n;
            ASSERT_EQ(outlet_add(src->out, removed), VEK_ERR_NONE); // made again, it hears the next walk
            w.run(src->out);
            EXPECT_EQ(remover->log->size(), 2u) << w.name << " of " << n;
        }
}

// Many connections on one outlet, made newest first: every reader of the
// list and every send agree on the order through removals at the head, in
// the middle and at the tail, down to one and to none, and after new ones.
TEST_F(Outlets, ManyConnectionsKeepOneOrderThroughEveryRemoval)
{
    static std::vector<walker *> s_heard;
    walker *src = make();
    std::vector<walker *> live; // in the order they should hear
    auto check = [&](const char *when) {
        SCOPED_TRACE(when);
        long n = (long)live.size();
        EXPECT_EQ(outlet_connectioncount(src->out), n);
        EXPECT_EQ(outlet_hasmultipleconnections(src->out), n > 1 ? 1 : 0);
        std::vector<void *> dests(live.size() + 1, nullptr);
        EXPECT_EQ(outlet_connections(src->out, dests.data(), n), n);
        for (long i = 0; i < n; i++) {
            EXPECT_EQ(dests[i], live[i]) << i;
            EXPECT_EQ(outlet_nthconnection(src->out, i), live[i]) << i;
            EXPECT_EQ(outlet_getorder(src->out, live[i]), i) << i;
        }
        EXPECT_EQ(outlet_nthconnection(src->out, n), nullptr);
        for (int send = 0; send < 2; send++) { // the first walk may copy the calls an only one keeps
            s_heard.clear();
            outlet_int(src->out, 1);
            EXPECT_EQ(s_heard, live) << "int " << send;
            s_heard.clear();
            outlet_anything(src->out, gensym("go"), 0, nullptr);
            EXPECT_EQ(s_heard, live) << "anything " << send;
        }
    };
    auto add = [&](walker *w) {
        ASSERT_EQ(outlet_add(src->out, w), VEK_ERR_NONE);
        live.insert(live.begin(), w);
    };
    auto rm = [&](size_t at) {
        ASSERT_EQ(outlet_rm(src->out, live[at]), VEK_ERR_NONE);
        live.erase(live.begin() + (long)at);
    };
    std::vector<walker *> pool;
    for (int i = 0; i < 6; i++) {
        walker *w = make();
        object_addmethod(w, (method) + [](walker *x, long) { s_heard.push_back(x); }, "int", ATOM_LONG, 0);
        object_addmethod(w, (method) + [](walker *x, symbol *, long, atom *) { s_heard.push_back(x); }, "anything",
                         ATOM_GIMME, 0);
        pool.push_back(w);
    }
    check("none");
    add(pool[0]);
    check("one");
    for (int i = 1; i < 6; i++)
        add(pool[i]);
    check("six");
    rm(0);
    check("head gone");
    rm(2);
    check("middle gone");
    rm(live.size() - 1);
    check("tail gone");
    rm(1);
    rm(0);
    check("one left");
    add(pool[5]);
    check("two again");
    rm(1);
    rm(0);
    check("none again");
    add(pool[2]);
    check("one again");
}

} // namespace
