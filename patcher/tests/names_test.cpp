// Names and box paths: splitting name paths, resolving them through
// subpatchers, parents, markers and instance suffixes, box paths of ids,
// unique box and global patcher names, and the name notifications.
#include "patcher/tests/docfixtures.h"
#include "patcher/patcher_private.h"

#include <algorithm>

using namespace dtest;

namespace {

// A box record with a scripting name.
std::string named_obj(const std::string &id, const std::string &text, const std::string &name)
{
    // The strings are pasted into the JSON without escaping, so none of them may contain a quote
    // or a backslash.
    return "{\"box\": {\"id\": \"" + id + "\", \"vekclass\": \"newobj\", \"text\": \"" + text + "\", \"varname\": \"" +
           name + "\", \"patching_rect\": [0, 0, 60, 22]}}";
}

// A subpatcher box with a scripting name.
std::string named_sub(const std::string &id, const std::string &text, const std::string &name, const std::string &inner)
{
    // The record ends in two closing braces. Both are cut off to reopen the box object, the name
    // is added, and the braces are put back. This works only while subpatcher() returns text
    // ending in exactly those two characters.
    std::string s = subpatcher(id, text, 0, 0, inner);
    return s.substr(0, s.size() - 2) + ", \"varname\": \"" + name + "\"}}";
}

// top: x, e, sub (holding x and deeper (holding y)), osc (a "poly~" of two instances, each holding v).
struct Nested {
    // Borrowed pointers for sub and deeper: they live inside top, so freeing top ends all three.
    _jpatcher *top, *sub, *deeper;
    Nested()
    {
        // Built from the inside out, since each body is pasted into the record of the box holding
        // it. Ids such as "obj-1" repeat from level to level because an id is looked up within one
        // patcher. The class "poly~" must be registered before the load, so setup_poly has to run
        // before a Nested is made.
        std::string deep = body({named_obj("obj-1", "precord y", "y")}, {});
        std::string inner = body({named_obj("obj-1", "precord x", "x"), named_sub("obj-2", "p deeper", "deeper", deep)}, {});
        top = load(document({named_obj("obj-1", "precord x", "x"), named_obj("obj-2", "pemit 1", "e"),
                             named_sub("obj-3", "p sub", "sub", inner), named_obj("obj-4", "poly~ 2", "osc")},
                            {}));
        sub = (_jpatcher *)jbox_get_object(box(top, "obj-3"));
        deeper = (_jpatcher *)jbox_get_object(box(sub, "obj-2"));
    }
    ~Nested() { object_free(top); }
    // Counts from 1, as the name suffixes do: instance(2) asks twice and returns the second
    // answer. It relies on object_subpatcher moving index forward on each call. With n of 0 the
    // result is null.
    _jpatcher *instance(long n)
    {
        long index = 0;
        void *o = jbox_getobject(box(top, "obj-4")), *p = nullptr;
        for (long i = 0; i < n; i++)
            p = object_subpatcher(o, &index, nullptr);
        return (_jpatcher *)p;
    }
};

// "poly~ N": N instance patchers, each holding a box named v.
vekclass *s_poly;
struct Poly {
    // Must stay the first member, since the object system treats a pointer to the struct as a
    // pointer to its object.
    object ob;
    long n;
    // Owned by the object; only the first n entries are set.
    _jpatcher *instances[4];
};

void *poly_new(symbol *, long argc, atom *argv)
{
    Poly *x = (Poly *)object_alloc(s_poly);
    // The cap of 4 is the size of the instances array. Without an argument there is one instance;
    // "poly~ 2" makes two.
    x->n = std::min<long>(argc > 0 ? (long)atom_getlong(argv) : 1, 4);
    for (long i = 0; i < x->n; i++) {
        x->instances[i] = ptest::new_patcher();
        jbox_set_varname(newobject_fromboxtext(x->instances[i], "precord v"), gensym("v"));
    }
    return x;
}

// Frees just the instance patchers.
void poly_free(Poly *x)
{
    for (long i = 0; i < x->n; i++)
        object_free(x->instances[i]);
}

// The index counts from 0, and null tells the caller that there are no more. With n of 2, indexes
// 0 and 1 give patchers and 2 gives null.
void *poly_subpatcher(Poly *x, long index, void *) { return index < x->n ? x->instances[index] : nullptr; }

// May be called by every test that needs it: the static pointer keeps the class from being made
// and registered a second time.
void setup_poly()
{
    setup();
    if (s_poly)
        return;
    s_poly = class_new("poly~", (method)poly_new, (method)poly_free, sizeof(Poly), nullptr, ATOM_GIMME, 0);
    // ATOM_CANT marks a method that takes plain C arguments rather than atoms, matching the
    // signature of poly_subpatcher.
    class_addmethod(s_poly, (method)poly_subpatcher, "subpatcher", ATOM_CANT, 0);
    class_register(gensym("box"), s_poly);
}

// The array belongs to the caller, who frees it with sysmem_freeptr; the words are copied out
// before that.
std::vector<std::string> words_of(const char *path)
{
    symbol **w = nullptr;
    long n = jpatcher_namepath_symarray_new(gensym(path), &w);
    std::vector<std::string> out;
    for (long i = 0; i < n; i++)
        out.push_back(w[i]->name);
    // The entry after the last word is a null terminator. It is read only when there are words,
    // since an empty path need not give an array.
    EXPECT_TRUE(n == 0 || w[n] == nullptr) << path;
    sysmem_freeptr(w);
    return out;
}

TEST(NamePath, SplitsAtRunsOfTheSeparator)
{
    using V = std::vector<std::string>;
    // A run of colons is one separator, so "a:::b" has two words. One at the start stands for the
    // word "global", and one at the end adds no empty word.
    const std::vector<std::pair<const char *, V>> cases = {
        {"a::b::c", {"a", "b", "c"}}, {"::m::x", {"global", "m", "x"}}, {"a:::b", {"a", "b"}},
        {"a", {"a"}},                 {"a::", {"a"}},                   {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(words_of(c.first), c.second) << c.first;
}

TEST(NamePath, ResolvesThroughSubpatchersParentsAndMarkers)
{
    setup_poly();
    Nested n;
    // Gives the subpatcher the marker that paths starting with "::" look up, from whatever patcher
    // the search begins.
    object_attr_setsym(n.sub, gensym("globalpatchername"), gensym("namestest_m"));
    struct step {
        _jpatcher *from;
        const char *path;
        _jbox *box;
        const char *attr;
        _jpatcher *patcher; // the patcher out value
    };
    _jbox *subbox = box(n.top, "obj-3");
    // A last word that names no box is tried as an attribute. For "sub::title" the result is the
    // box of sub, the attribute "title" and, as patcher, top, which holds that box, not sub
    // itself. A path that ends at a patcher, such as "parent", gives no box but still sets the
    // patcher.
    const step steps[] = {
        {n.top, "x", box(n.top, "obj-1"), nullptr, n.top},
        {n.top, "sub::x", box(n.sub, "obj-1"), nullptr, n.sub},
        {n.top, "sub::deeper::y", box(n.deeper, "obj-1"), nullptr, n.deeper},
        {n.sub, "parent::x", box(n.top, "obj-1"), nullptr, n.top},
        {n.deeper, "parent::parent::e", box(n.top, "obj-2"), nullptr, n.top},
        {n.deeper, "::namestest_m::x", box(n.sub, "obj-1"), nullptr, n.sub},
        {n.top, "::namestest_m", nullptr, nullptr, n.sub},
        {n.sub, "parent", nullptr, nullptr, n.top},
        {n.top, "sub::title", subbox, "title", n.top},   // an attribute of the subpatcher
        {n.top, "sub::hidden", subbox, "hidden", n.top}, // an attribute of the holding box
        {n.top, "sub::nosuch", nullptr, nullptr, nullptr},
        {n.top, "e::y", nullptr, nullptr, nullptr},
        {n.top, "nosuch::x", nullptr, nullptr, nullptr},
        {n.top, "parent::x", nullptr, nullptr, nullptr},
        {n.top, "::nosuchmarker::x", nullptr, nullptr, nullptr},
    };
    for (const step &s : steps) {
        symbol *attr = nullptr;
        _jpatcher *out = nullptr;
        EXPECT_EQ(jpatcher_resolvebox_ex(s.from, gensym(s.path), &attr, &out), s.box) << s.path;
        EXPECT_EQ(attr, s.attr ? gensym(s.attr) : nullptr) << s.path;
        // When nothing was found, the patcher value is left unchecked, so callers should not count
        // on it after a failed lookup.
        if (s.box || s.patcher) {
            EXPECT_EQ(out, s.patcher) << s.path;
        }
    }
    // Gives the object inside the box, not the box; the attribute pointer may be null.
    EXPECT_EQ(jpatcher_resolveobj(n.top, gensym("sub::x"), nullptr), jbox_getobject(box(n.sub, "obj-1")));
    EXPECT_EQ(jpatcher_resolvepatcher(n.top, gensym("sub")), n.sub);
    EXPECT_EQ(jpatcher_resolvepatcher(n.top, gensym("sub::deeper")), n.deeper);
    EXPECT_EQ(jpatcher_resolvepatcher(n.sub, gensym("parent")), n.top);
    EXPECT_EQ(jpatcher_resolvepatcher(n.top, gensym("::namestest_m")), n.sub);
}

TEST(NamePath, InstanceSuffixesSelectSubpatchersOfPolyBoxesOnly)
{
    setup_poly();
    Nested n;
    _jbox *osc = box(n.top, "obj-4");
    struct step {
        const char *name;
        _jbox *box;
        _jpatcher *instance;
    };
    // A suffix counts from 1. "osc.3" still finds the box, but with only two instances the
    // instance is null. "osc.0" and "osc.x" are no valid suffixes and find nothing. "e.1" finds
    // its box without an instance, because that object has no subpatchers.
    const step steps[] = {
        {"osc", osc, nullptr},         {"osc.2", osc, n.instance(2)},   {"osc.1", osc, n.instance(1)},
        {"osc.3", osc, nullptr},       {"osc.0", nullptr, nullptr},     {"osc.x", nullptr, nullptr},
        {"e.1", box(n.top, "obj-2"), nullptr}, {".1", nullptr, nullptr}, {"nosuch.1", nullptr, nullptr},
    };
    for (const step &s : steps) {
        // Starts as a real patcher, so the rows expecting null prove that the call wrote it.
        _jpatcher *instance = n.top;
        EXPECT_EQ(jpatcher_getnamedbox_ex(n.top, gensym(s.name), &instance), s.box) << s.name;
        EXPECT_EQ(instance, s.instance) << s.name;
    }
    // Even a plain name that exists gives null when there is nowhere to put the instance.
    EXPECT_EQ(jpatcher_getnamedbox_ex(n.top, gensym("osc"), nullptr), nullptr);
    _jpatcher *out = nullptr;
    EXPECT_EQ(jpatcher_resolvebox_ex(n.top, gensym("osc.2::v"), nullptr, &out), jpatcher_getnamedbox(n.instance(2), gensym("v")));
    EXPECT_EQ(out, n.instance(2));
    EXPECT_EQ(jpatcher_resolvepatcher(n.top, gensym("osc.2")), n.instance(2));
    // The same suffix works on ids; "obj-1" is the single box within the second instance.
    EXPECT_EQ(jpatcher_resolvebox_boxpath(n.top, gensym("obj-4.2::obj-1")), jpatcher_getnamedbox(n.instance(2), gensym("v")));
}

TEST(BoxPath, FollowsIdsThroughSubpatchers)
{
    setup_poly();
    Nested n;
    // Each word but the last must name a box holding a patcher. An unknown id, a box without a
    // patcher or an empty path ends in null.
    const std::vector<std::pair<const char *, _jbox *>> cases = {
        {"obj-2", box(n.top, "obj-2")},
        {"obj-3::obj-1", box(n.sub, "obj-1")},
        {"obj-3::obj-2::obj-1", box(n.deeper, "obj-1")},
        {"obj-3::obj-9", nullptr},
        {"obj-1::obj-1", nullptr}, // a box that holds no patcher
        {"", nullptr},
    };
    for (const auto &c : cases)
        EXPECT_EQ(jpatcher_resolvebox_boxpath(n.top, gensym(c.first)), c.second) << c.first;
    EXPECT_EQ(jpatcher_resolveobj_boxpath(n.top, gensym("obj-3::obj-1")), jbox_getobject(box(n.sub, "obj-1")));
}

TEST(Names, TakenNamesGetTheFirstFreeSuffix)
{
    setup_poly();
    Nested n;
    // Names are unique within one patcher only: top already has a box "osc", yet the first box
    // here gets the plain name and just the second gets "osc[1]".
    for (const char *id : {"obj-1", "obj-2"})
        jbox_set_varname(box(n.sub, id), gensym("osc"));
    EXPECT_EQ(jbox_get_varname(box(n.sub, "obj-1")), gensym("osc"));
    EXPECT_EQ(jbox_get_varname(box(n.sub, "obj-2")), gensym("osc[1]"));
    jbox_set_varname(newobject_fromboxtext(n.sub, "precord z"), gensym("osc"));
    EXPECT_NE(jpatcher_getnamedbox(n.sub, gensym("osc[2]")), nullptr);
    // Only proposes a name and does not reserve it, so asking again below gives "osc[3]" once
    // more.
    EXPECT_EQ(jpatcher_uniqueboxname(n.sub, gensym("osc")), gensym("osc[3]"));
    long count = 0;
    symbol **names = nullptr;
    // The call allocates the array and the caller frees it. The names are sorted before the
    // comparison, so their order is not part of the check.
    ASSERT_EQ(jpatcher_getboxnames(n.sub, &count, &names), 0);
    std::vector<std::string> got;
    for (long i = 0; i < count; i++)
        got.push_back(names[i]->name);
    sysmem_freeptr(names);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"osc", "osc[1]", "osc[2]"}));
    // a name given up is handed out again before the higher ones
    EXPECT_EQ(jpatcher_uniqueboxname(n.sub, gensym("osc")), gensym("osc[3]"));
    // Renaming this box gives up "osc[1]", the lowest free suffix from then on.
    jbox_set_varname(box(n.sub, "obj-2"), gensym("other"));
    EXPECT_EQ(jpatcher_uniqueboxname(n.sub, gensym("osc")), gensym("osc[1]"));
}

TEST(Names, GlobalPatcherNamesStayUnique)
{
    _jpatcher *a = ptest::new_patcher(), *b = ptest::new_patcher(), *c = ptest::new_patcher();
    EXPECT_EQ(jpatcher_uniqueglobalpatchername(a, gensym("namestest_mix")), gensym("namestest_mix"));
    object_attr_setsym(a, gensym("globalpatchername"), gensym("namestest_mix"));
    object_attr_setsym(b, gensym("globalpatchername"), gensym("namestest_mix"));
    EXPECT_EQ(object_attr_getsym(a, gensym("globalpatchername")), gensym("namestest_mix"));
    EXPECT_EQ(object_attr_getsym(b, gensym("globalpatchername")), gensym("namestest_mix[1]"));
    // A name held by the asking patcher does not count as taken. So a gets its plain name back and
    // b its own "namestest_mix[1]", while c, which holds neither, is offered the next suffix.
    EXPECT_EQ(jpatcher_uniqueglobalpatchername(a, gensym("namestest_mix")), gensym("namestest_mix"));
    EXPECT_EQ(jpatcher_uniqueglobalpatchername(b, gensym("namestest_mix")), gensym("namestest_mix[1]"));
    EXPECT_EQ(jpatcher_uniqueglobalpatchername(c, gensym("namestest_mix")), gensym("namestest_mix[2]"));
    // Freeing a patcher releases its global name, and c is then offered the plain one.
    object_free(a);
    EXPECT_EQ(jpatcher_uniqueglobalpatchername(c, gensym("namestest_mix")), gensym("namestest_mix"));
    object_free(b);
    object_free(c);
}

// A client of the varname notifier: the notifications it heard.
struct Listener {
    object ob;
    // A pointer to a vector owned by the test, because object_alloc runs no C++ constructor for a
    // vector held inside the struct.
    std::vector<std::string> *heard;
};
vekclass *s_listener;

void listener_notify(Listener *x, symbol *, symbol *msg, void *, void *data)
{
    // The data is cast to a symbol only for these two messages; for others it may be something
    // else.
    if (msg == gensym("varname_set") || msg == gensym("varname_unset"))
        x->heard->push_back(std::string(msg->name) + " " + ((symbol *)data)->name);
}

TEST(Names, NotificationsReachTheNotifiersClients)
{
    setup();
    if (!s_listener) {
        s_listener = class_new("namestestlistener", nullptr, nullptr, sizeof(Listener), nullptr, ATOM_NOTHING, 0);
        class_addmethod(s_listener, (method)listener_notify, "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), s_listener);
    }
    Listener *l = (Listener *)object_alloc(s_listener);
    std::vector<std::string> heard;
    l->heard = &heard;
    // The notifier is found through the thing field of a known symbol, so it must exist before a
    // client can attach.
    void *notifier = gensym("##varname_notifier##")->thing;
    ASSERT_NE(notifier, nullptr);
    object_attach_byptr_register(l, notifier, gensym("nobox"));
    _jpatcher *p = ptest::new_patcher();
    _jbox *b = newobject_fromboxtext(p, "precord n");
    jpatcher_varname_set(b, gensym("n"));
    // The box may be null: the notification carries just the name and still reaches the client.
    jpatcher_varname_unset(nullptr, gensym("n"));
    EXPECT_EQ(heard, (std::vector<std::string>{"varname_set n", "varname_unset n"}));
    // Detached while both ends still exist, and before p is freed, so nothing later is sent to the
    // listener.
    object_detach_byptr(l, notifier);
    object_free(p);
    object_free(l);
}

} // namespace
