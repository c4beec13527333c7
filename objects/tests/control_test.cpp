// gate and switch beyond the group tables: sizes, hints, notifications and
// the routing descriptions of connection editors.
#include "kernel/data/dictionary.h"
#include "objects/tests/scenario.h"

namespace {

using objtest::hint;
using objtest::make;
using objtest::send;

char inletinfo(void *o, long index)
{
    char flag = 9;
    object_method(o, gensym("inletinfo"), nullptr, (void *)(t_ptr_int)index, &flag);
    return flag;
}

TEST(ObjectsControl, SizesAreClamped)
{
    const struct { const char *text; long inlets, outlets; } cases[] = {
        {"gate", 2, 1},        {"gate 3 2", 2, 3},     {"gate 200", 2, 100}, {"gate -4", 2, 1},
        {"switch", 3, 1},      {"switch 1", 3, 1},     {"switch 3", 4, 1},   {"switch 500", 101, 1}};
    for (const auto &c : cases) {
        void *o = make(c.text);
        ASSERT_TRUE(o) << c.text;
        EXPECT_EQ(inlet_count(o), c.inlets) << c.text;
        EXPECT_EQ(outlet_count(o), c.outlets) << c.text;
        EXPECT_EQ(inletinfo(o, 0), 1) << c.text; // the control inlet is the cold one
        EXPECT_EQ(inletinfo(o, 1), 0) << c.text;
        object_free(o);
    }
}

TEST(ObjectsControl, Hints)
{
    void *g = make("gate 2 2"), *s = make("switch 2 1");
    EXPECT_EQ(hint(g, 1, 0), " 0 Closes gate, Non-zero Opens Gate Outlet");
    EXPECT_EQ(hint(g, 1, 1), " Incoming Gated Messages");
    EXPECT_EQ(hint(g, 2, 0), "Gate Output 1 (Currently Closed)");
    EXPECT_EQ(hint(g, 2, 1), "Gate Output 2 (Currently Open)");
    EXPECT_EQ(hint(s, 1, 0), "0 Turns switch Off, Non-zero Selects Input");
    EXPECT_EQ(hint(s, 1, 1), "Switch Input 1 (Currently Open)");
    EXPECT_EQ(hint(s, 1, 2), "Switch Input 2 (Currently Closed)");
    EXPECT_EQ(hint(s, 2, 0), "Output if Open Input Receives Anything");
    object_free(g);
    object_free(s);
}

// Counts "connectionschanged" notifications.
struct Watcher {
    Watcher()
    {
        static vekclass *c = [] {
            vekclass *k = class_new("vekwatcher", nullptr, nullptr, sizeof(rec), nullptr, ATOM_NOTHING, 0);
            class_addmethod(k, (method)notify, "notify", ATOM_CANT, 0);
            return k;
        }();
        box = (rec *)object_alloc(c);
    }
    ~Watcher() { object_free(box); }
    struct rec {
        object ob;
        long count;
    } *box;
    static void *notify(rec *x, symbol *, symbol *msg, void *, void *)
    {
        if (msg == gensym("connectionschanged"))
            x->count++;
        return nullptr;
    }
};

TEST(ObjectsControl, OpeningNotifiesRoutingDoesNot)
{
    for (const char *text : {"gate 3", "switch 3"}) {
        void *o = make(text);
        Watcher w;
        ASSERT_EQ(object_attach_byptr_register(w.box, o, gensym("vektest")), VEK_ERR_NONE);
        send(o, 0, "int 2");
        send(o, 0, "next");
        send(o, 0, "set 0 0 1.");
        EXPECT_EQ(w.box->count, 2) << text;
        object_detach_byptr(w.box, o);
        object_free(o);
    }
}

std::string describe_dict(_dictionary *d)
{
    std::string out;
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    for (long i = 0; i < n; i++) {
        long ac = 0;
        atom *av = nullptr;
        dictionary_getatoms(d, keys[i], &ac, &av);
        out += std::string(keys[i]->name) + "=";
        if (ac == 1 && atomisdictionary(av)) {
            out += "{" + describe_dict((_dictionary *)atom_getobj(av)) + "}";
        } else {
            long size = 0;
            char *text = nullptr;
            atom_gettext(ac, av, &size, &text, 0);
            out += text ? text : "";
            sysmem_freeptr(text);
        }
        out += " ";
    }
    dictionary_freekeys(d, n, keys);
    if (!out.empty())
        out.pop_back();
    return out;
}

std::string describe(void *o)
{
    _dictionary *d = dictionary_new();
    object_method(o, gensym("getconnections"), d);
    std::string out = describe_dict(d);
    object_free(d);
    return out;
}

TEST(ObjectsControl, RoutingDescriptions)
{
    void *g = make("gate 3 2"), *s = make("switch 3 2");
    EXPECT_EQ(describe(g), "numins=1 numouts=3 exclusive=3 offset=1 enablegain=0 connections={in=0 out=1 gain=1.}");
    EXPECT_EQ(describe(s), "numins=3 numouts=1 exclusive=3 offset=1 enablegain=0 connections={in=1 out=0 gain=1.}");
    send(g, 0, "int 0");
    send(s, 0, "int 0");
    EXPECT_EQ(describe(g), "numins=1 numouts=3 exclusive=3 offset=1 enablegain=0");
    EXPECT_EQ(describe(s), "numins=3 numouts=1 exclusive=3 offset=1 enablegain=0");
    object_free(g);
    object_free(s);
}

// A routing description with one route, applied to a box; answers the open outlet or inlet.
long apply(void *o, const char *route)
{
    _dictionary *d = dictionary_new();
    if (route) {
        _dictionary *r = dictionary_new();
        long ac = 0;
        atom *av = nullptr;
        text_toatoms(route, &ac, &av);
        const char *keys[] = {"in", "out", "gain"};
        for (long i = 0; i < ac && i < 3; i++)
            dictionary_appendatom(r, gensym(keys[i]), av + i);
        sysmem_freeptr(av);
        dictionary_appenddictionary(d, gensym("connections"), (object *)r);
    }
    object_method(o, gensym("setdictionary"), d);
    object_free(d);
    objtest::Recorder rec;
    rec.listen(o, 0);
    send(o, 0, "bang");
    std::vector<std::string> got = rec.take();
    outlet_rm(outlet_nth(o, 0), rec.box);
    return got.size() == 1 ? std::stol(got[0].substr(6)) : -99;
}

TEST(ObjectsControl, ApplyingRoutingDescriptions)
{
    void *g = make("gate 3 1"), *s = make("switch 3 1");
    const struct { const char *route; long gate, sw; } cases[] = {
        {"0 2 1.", 3, 1},   // gate: outlet 3; switch: out must be 0
        {"0 0 1.", 1, 1},   // both to their first
        {"2 0 1.", 1, 3},   // gate: in must be 0; switch: inlet 3
        {"0 -1 1.", 0, 3},  // gate closes
        {"1 0 0.", 0, 0},   // switch: gain 0 closes
        {"0 1", 2, 0},      // no gain counts as 1
        {"0 5 1.", 2, 0},   // beyond the count: nothing
        {nullptr, 0, 0},    // no connections: closed
    };
    for (const auto &c : cases) {
        EXPECT_EQ(apply(g, c.route), c.gate) << (c.route ? c.route : "none");
        EXPECT_EQ(apply(s, c.route), c.sw) << (c.route ? c.route : "none");
    }
    object_free(g);
    object_free(s);
}

} // namespace
