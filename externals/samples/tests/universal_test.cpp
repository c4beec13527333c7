// universal, loaded by the loader, against a walk that sends each matching
// object its message through object_method_typed and stays silent while a
// delivery runs: for a table of messages over receivers of every kind
// (typed methods, a list method, an attribute, "anything" only, nothing,
// one that frees itself, one that sends back into the broadcaster, and a
// subpatcher), with and without descending, each receiver hears the same
// messages in the same order from both.
#include "tests/support/kernel.h"
#include "kernel/files/loader.h"
#include "kernel/vek.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace {

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR);

std::vector<std::string> s_heard;
// What a receiver of "ut.echo" sends back while it is reached.
void (*s_sendback)(long argc, atom *argv);

struct t_receiver {
    object ob;
    symbol *tag;
    t_atom_long val;
};

void hear(t_receiver *x, symbol *s, long argc, const atom *argv)
{
    std::string line = std::string(x->tag->name) + " " + s->name;
    for (long i = 0; i < argc; i++) {
        char *text = nullptr;
        long size = 0;
        atom_gettext(1, argv + i, &size, &text, 0);
        line += std::string(" ") + (text ? text : "");
        sysmem_freeptr(text);
    }
    s_heard.push_back(line);
}

void r_int(t_receiver *x, t_atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    hear(x, gensym("int"), 1, &a);
}
void r_float(t_receiver *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    hear(x, gensym("float"), 1, &a);
}
void r_set(t_receiver *x, t_atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    hear(x, gensym("set"), 1, &a);
}
void r_pair(t_receiver *x, t_atom_long a, t_atom_long b)
{
    atom av[2];
    atom_setlong(av, a);
    atom_setlong(av + 1, b);
    hear(x, gensym("pair"), 2, av);
}
void r_gimme(t_receiver *x, symbol *s, long argc, atom *argv) { hear(x, s, argc, argv); }
t_vek_err r_setval(t_receiver *x, void *, long argc, atom *argv)
{
    hear(x, gensym("val"), argc, argv);
    x->val = argc ? atom_getlong(argv) : 0;
    return VEK_ERR_NONE;
}
// Frees its own box.
void r_free(t_receiver *x, t_atom_long n)
{
    r_int(x, n);
    void *box = nullptr;
    if (object_obex_lookup(x, gensym("#B"), &box) == VEK_ERR_NONE && box)
        object_free(box);
}
// The boxes of the ut.num receivers tagged tag in x's patcher.
std::vector<_jbox *> tagged(t_receiver *x, const char *tag)
{
    std::vector<_jbox *> out;
    void *own = nullptr;
    if (object_obex_lookup(x, gensym("#B"), &own) != VEK_ERR_NONE || !own)
        return out;
    _jpatcher *p = (_jpatcher *)jbox_get_patcher((_jbox *)own);
    for (_jbox *b = (_jbox *)jpatcher_get_firstobject(p); b; b = (_jbox *)jbox_get_nextobject(b)) {
        void *o = jbox_get_object(b);
        if (object_classname(o) == gensym("ut.num") && ((t_receiver *)o)->tag == gensym(tag))
            out.push_back(b);
    }
    return out;
}
// Frees the boxes of the receivers tagged "victim".
void r_cut(t_receiver *x, t_atom_long n)
{
    r_int(x, n);
    for (_jbox *b : tagged(x, "victim"))
        object_free(b);
}
// The objects ut.swap took out of their boxes, alive until the test frees them.
std::vector<void *> s_swapped;
// Gives the boxes of the receivers tagged "old" a new ut.num tagged "new".
void r_swap(t_receiver *x, t_atom_long n)
{
    r_int(x, n);
    for (_jbox *b : tagged(x, "old")) {
        atom tag;
        atom_setsym(&tag, gensym("new"));
        s_swapped.push_back(jbox_get_object(b));
        jbox_setinlet(b, object_new_typed(gensym("box"), gensym("ut.num"), 1, &tag));
    }
}
void r_echo(t_receiver *x, t_atom_long n)
{
    r_int(x, n);
    atom av[2];
    atom_setsym(av, gensym("ut.num"));
    atom_setlong(av + 1, 9);
    s_sendback(2, av);
}

void *r_new(symbol *s, long argc, atom *argv)
{
    t_receiver *x = (t_receiver *)object_alloc(class_findbyname(gensym("box"), s));
    if (x)
        x->tag = argc && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : gensym("?");
    return x;
}

// ut.num: typed "int", "float", "set" and "pair", a list method and the
// attribute "val"; ut.any: "anything" only; ut.bare: nothing; ut.free and
// ut.echo: "int" that frees or sends back; ut.cut and ut.swap: "int" that
// frees the boxes of the ut.num receivers tagged "victim" or gives those
// tagged "old" new objects.
void setup_classes()
{
    auto make = [](const char *name) {
        vekclass *c = class_new(name, (method)r_new, nullptr, sizeof(t_receiver), nullptr, ATOM_GIMME, 0);
        class_register(gensym("box"), c);
        return c;
    };
    vekclass *num = make("ut.num");
    class_addmethod(num, (method)r_int, "int", ATOM_LONG, 0);
    class_addmethod(num, (method)r_float, "float", ATOM_FLOAT, 0);
    class_addmethod(num, (method)r_set, "set", ATOM_LONG, 0);
    class_addmethod(num, (method)r_pair, "pair", ATOM_LONG, ATOM_LONG, 0);
    class_addmethod(num, (method)r_gimme, "list", ATOM_GIMME, 0);
    class_addattr(num, attr_offset_new("val", gensym("long"), 0, nullptr, (method)r_setval,
                                       (long)offsetof(t_receiver, val)));
    class_addmethod(make("ut.any"), (method)r_gimme, "anything", ATOM_GIMME, 0);
    make("ut.bare");
    class_addmethod(make("ut.free"), (method)r_free, "int", ATOM_LONG, 0);
    class_addmethod(make("ut.echo"), (method)r_echo, "int", ATOM_LONG, 0);
    class_addmethod(make("ut.cut"), (method)r_cut, "int", ATOM_LONG, 0);
    class_addmethod(make("ut.swap"), (method)r_swap, "int", ATOM_LONG, 0);
}

std::string box(const std::string &id, const std::string &text, int y, const std::string &patcher = "")
{
    return "{\"box\":{\"id\":\"" + id + "\",\"vekclass\":\"newobj\",\"text\":\"" + text +
           "\",\"patching_rect\":[10," + std::to_string(y) + ",80,22]" +
           (patcher.empty() ? "" : ",\"patcher\":" + patcher) + "}}";
}

// The broadcaster, two receivers of each kind around it, and a subpatcher
// of three more.
_jpatcher *load(bool descend)
{
    const std::string inner = "{\"fileversion\":1,\"rect\":[0,0,300,200],\"boxes\":[" + box("obj-1", "ut.num s1", 10) +
                              "," + box("obj-2", "ut.free s2", 40) + "," + box("obj-3", "ut.num s3", 70) +
                              "],\"lines\":[]}";
    std::vector<std::string> boxes = {box("obj-1", "ut.num a", 10),   box("obj-2", "ut.any b", 40),
                                      box("obj-3", "ut.free c", 70),  box("obj-4", "ut.bare d", 100),
                                      box("obj-5", descend ? "universal 1" : "universal", 130),
                                      box("obj-6", "ut.echo e", 160), box("obj-7", "p sub", 190, inner),
                                      box("obj-8", "ut.num f", 220),  box("obj-9", "ut.free g", 250),
                                      box("obj-10", "ut.echo h", 280)};
    std::string all;
    for (const std::string &b : boxes)
        all += (all.empty() ? "" : ",") + b;
    const std::string json = "{\"patcher\":{\"fileversion\":1,\"rect\":[0,0,400,400],\"boxes\":[" + all +
                             "],\"lines\":[]}}";
    return (_jpatcher *)lowload_jpatcher_frombuffer(json.c_str(), (long)json.size());
}

object *broadcaster(_jpatcher *p)
{
    for (_jbox *b = (_jbox *)jpatcher_get_firstobject(p); b; b = (_jbox *)jbox_get_nextobject(b))
        if (object_classname(jbox_get_object(b)) == gensym("universal"))
            return (object *)jbox_get_object(b);
    return nullptr;
}

// The walk of the general dispatch, as universal is to behave.
struct Reference {
    symbol *classname, *selector;
    long argc;
    const atom *argv;
    bool busy;
};
long reference_visit(void *context, void *item)
{
    Reference *r = (Reference *)context;
    if (r->busy || !item || (r->classname && object_classname(item) != r->classname))
        return 0;
    r->busy = true;
    object_method_typed(item, r->selector, r->argc, r->argv, nullptr);
    r->busy = false;
    return 0;
}

void reference_send(_jpatcher *p, bool descend, long argc, atom *argv)
{
    if (argc < 2 || atom_gettype(argv) != ATOM_SYM)
        return;
    Reference r = {atom_getsym(argv) == gensym("anything") ? nullptr : atom_getsym(argv), nullptr, argc - 2, argv + 2,
                   false};
    switch (atom_gettype(argv + 1)) {
    case ATOM_SYM:
        r.selector = atom_getsym(argv + 1);
        break;
    case ATOM_LONG:
        r.selector = gensym(argc == 2 ? "int" : "list");
        r.argc = argc - 1;
        r.argv = argv + 1;
        break;
    case ATOM_FLOAT:
        r.selector = gensym(argc == 2 ? "float" : "list");
        r.argc = argc - 1;
        r.argv = argv + 1;
        break;
    default:
        return;
    }
    jpatcher_iterate(p, reference_visit, &r, descend ? 1 : 0, nullptr);
}

object *s_universal;

// A parsed message to universal u: "anything ..." as "anything", else as "send".
void broadcast(object *u, long argc, atom *argv)
{
    if (atom_getsym(argv) == gensym("anything"))
        typedmess(u, gensym("anything"), argc - 1, argv + 1);
    else
        typedmess(u, gensym("send"), argc, argv);
}

/* The bundle's folder on the search path and the receivers' classes, once a run. */
void set_up_once()
{
    static bool once = [] {
        path_searchpath_add(path_new_from_folder(VEK_TEST_BINARY_DIR "/externals/samples"), 0);
        setup_classes();
        return true;
    }();
    (void)once;
}

TEST(Universal, ReachesEachReceiverAsTheGeneralDispatchDoes)
{
    set_up_once();
    // "send" messages (class then message) and "anything" ones (every object)
    const struct {
        const char *message;
        const char *heard; // a line the broadcast must give, "" when none is given
        bool inner;        // the subpatcher's receivers hear it when descending
    } cases[] = {
        {"ut.num 1", "a int 1", true},
        {"ut.num 2.5", "a float 2.5", true},
        {"ut.num 1 2", "a list 1 2", true},
        {"ut.num set 4", "a set 4", true},
        {"ut.num set 4.5", "a set 4", true},
        {"ut.num pair 1 2", "a pair 1 2", true},
        {"ut.num val 3", "a val 3", true},
        {"ut.num nosuch 1", "", false},
        {"ut.any 1", "", false},
        {"ut.bare 1", "", false},
        {"ut.free 1", "c int 1", true},
        {"ut.echo 1", "e int 1", false},
        {"anything set 0", "f set 0", true},
        {"anything int 5", "h int 5", true},
        {"anything 7", "g int 7", true},
    };
    for (bool descend : {false, true})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.message) + (descend ? ", descending" : ""));
            long argc = 0;
            atom *argv = nullptr;
            ASSERT_EQ(atom_setparse(&argc, &argv, c.message), VEK_ERR_NONE);

            _jpatcher *p = load(descend);
            ASSERT_TRUE(p);
            s_universal = broadcaster(p);
            ASSERT_TRUE(s_universal);
            s_sendback = [](long ac, atom *av) { typedmess(s_universal, gensym("send"), ac, av); };
            s_heard.clear();
            broadcast(s_universal, argc, argv);
            const std::vector<std::string> heard = s_heard;
            object_free(p);

            p = load(descend);
            ASSERT_TRUE(p);
            s_sendback = [](long, atom *) {}; // what a busy broadcaster does
            s_heard.clear();
            reference_send(p, descend, argc, argv);
            object_free(p);
            sysmem_freeptr(argv);

            EXPECT_EQ(heard, s_heard);
            if (*c.heard)
                EXPECT_NE(std::find(heard.begin(), heard.end(), c.heard), heard.end());
            else
                EXPECT_TRUE(heard.empty());
            // the subpatcher's receivers are tagged s1 to s3
            const bool inner = std::find_if(heard.begin(), heard.end(), [](const std::string &l) {
                                   return l[0] == 's';
                               }) != heard.end();
            EXPECT_EQ(inner, descend && c.inner);
        }
}

// A patcher of the boxes texts, one under the other.
_jpatcher *load_row(const std::vector<const char *> &texts)
{
    std::string all;
    int y = 10;
    for (const char *text : texts)
        all += (all.empty() ? "" : ",") + box("obj-" + std::to_string(y), text, y), y += 30;
    const std::string json = "{\"patcher\":{\"fileversion\":1,\"rect\":[0,0,400,600],\"boxes\":[" + all +
                             "],\"lines\":[]}}";
    return (_jpatcher *)lowload_jpatcher_frombuffer(json.c_str(), (long)json.size());
}

// What the receivers of a patcher load makes hear from its universal given
// the message ("anything ..." as "anything", else as "send"), and, at
// *reference, from the general dispatch in a second one.
std::vector<std::string> heard_from(_jpatcher *(*load)(), const char *message, std::vector<std::string> *reference)
{
    long argc = 0;
    atom *argv = nullptr;
    reference->clear();
    if (atom_setparse(&argc, &argv, message) != VEK_ERR_NONE) {
        ADD_FAILURE() << "the message does not parse";
        return {};
    }
    _jpatcher *p = load();
    object *u = p ? broadcaster(p) : nullptr;
    if (!u) {
        ADD_FAILURE() << "the patcher did not load";
        sysmem_freeptr(argv);
        return {};
    }
    s_heard.clear();
    broadcast(u, argc, argv);
    const std::vector<std::string> heard = s_heard;
    object_free(p);

    if ((p = load())) {
        s_heard.clear();
        reference_send(p, false, argc, argv);
        object_free(p);
        *reference = s_heard;
    }
    sysmem_freeptr(argv);
    return heard;
}

// Receivers of one class in a row, one of them with an "int" of its own:
// each hears what the general dispatch gives it, the one with its own
// method through that method.
TEST(Universal, ObjectsOfOneClassInARowTakeTheirOwnMethodsFirst)
{
    set_up_once();
    auto load = [] {
        _jpatcher *p = load_row({"ut.num a", "ut.num b", "ut.num c", "universal", "ut.num d", "ut.any e", "ut.num f"});
        for (_jbox *b = p ? (_jbox *)jpatcher_get_firstobject(p) : nullptr; b; b = (_jbox *)jbox_get_nextobject(b)) {
            void *o = jbox_get_object(b);
            if (object_classname(o) == gensym("ut.num") && ((t_receiver *)o)->tag == gensym("b"))
                object_addmethod(o, (method)+[](t_receiver *x, t_atom_long n) {
                    atom a;
                    atom_setlong(&a, n);
                    hear(x, gensym("own"), 1, &a);
                }, "int", ATOM_LONG, 0);
        }
        return p;
    };
    const struct {
        const char *message;
        const char *heard; // a line the broadcast gives
        size_t lines;
    } cases[] = {{"ut.num 1", "b own 1", 5}, {"anything 2", "b own 2", 5}, {"ut.num set 3", "b set 3", 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> reference;
        const std::vector<std::string> heard = heard_from(load, c.message, &reference);
        EXPECT_EQ(heard, reference);
        EXPECT_EQ(heard.size(), c.lines);
        EXPECT_NE(std::find(heard.begin(), heard.end(), c.heard), heard.end());
    }
}

// Rows of one class, taken one integer straight, among others, while
// receivers free their own box, or free or give new objects to boxes on
// either side of theirs: each receiver hears what the general dispatch
// gives it; a box freed before its turn is not reached, one given a new
// object before its turn passes the new one.
TEST(Universal, RowsOfOneClassFollowBoxesFreedOnTheWay)
{
    set_up_once();
    auto load = [] {
        return load_row({"ut.num a", "ut.num victim", "ut.num b", "ut.cut c", "ut.num victim", "ut.num d",
                         "ut.num old", "ut.swap s", "ut.num old", "ut.free e", "ut.num f", "ut.any g", "ut.num h",
                         "ut.num i", "universal"});
    };
    const struct {
        const char *message;
        size_t lines; // heard in all
        long fresh;   // heard "new int 2"
    } cases[] = {
        {"ut.num 1", 10, 0},       // the ut.num row; nobody frees or swaps
        {"anything 2", 12, 1},     // c frees the victims and s swaps the olds: the one behind each is
                                   // heard, the one ahead is not, and its box's new object is
        {"ut.num 2.5", 10, 0},     // one float: the general dispatch's way
        {"ut.num set 3", 10, 0},
        {"ut.cut 4", 1, 0},
        {"ut.swap 4", 1, 0},
        {"anything set 5", 10, 0}, // the ut.num row
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> reference;
        const std::vector<std::string> heard = heard_from(load, c.message, &reference);
        for (void *o : s_swapped)
            object_free(o);
        s_swapped.clear();
        EXPECT_EQ(heard, reference);
        EXPECT_EQ(heard.size(), c.lines);
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "new int 2"), c.fresh);
    }
}

} // namespace
