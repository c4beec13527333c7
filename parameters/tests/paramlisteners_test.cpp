// The listener and info provider made by name in "nobox", as a script host
// outside the system makes them: the names, the changes since the last
// look, the description of a parameter, and "modified" after renames and
// value changes (none after a silent set).
#include "parameters/tests/paramfixture.h"
#include "kernel/data/dictionary.h"

#include <string>
#include <vector>

namespace {

using namespace ptest;

// Gives a bare JSON fragment without braces, so param_box can set it among its own keys; a
// non-empty more is joined on with a comma.
std::string named(const char *name, const std::string &more = "")
{
    return std::string("\"parameter_longname\": \"") + name + "\"" + (more.empty() ? "" : ", " + more);
}

// A client counting the "modified" it hears.
struct Client {
    // The object header has to come first, since a Client pointer is passed to the object
    // functions as an object.
    object ob;
    long modified;
};
vekclass *s_client;

// Other notices from the watched object arrive here too and are passed over, so they don't disturb
// the count.
void client_notify(Client *x, symbol *, symbol *msg, void *, void *)
{
    if (msg == gensym("modified"))
        x->modified++;
}

Client *new_client(object *watched)
{
    // Both tests come through here, and the class is registered once for the whole run.
    if (!s_client) {
        s_client = class_new("ptest_scriptclient", nullptr, nullptr, sizeof(Client), nullptr, ATOM_NOTHING, 0);
        class_addmethod(s_client, (method)client_notify, "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), s_client);
    }
    auto *c = (Client *)object_alloc(s_client);
    object_attach_byptr(c, watched);
    return c;
}

// Takes ownership of the atom array: the names are copied into strings, then the array is freed,
// so the caller must not touch av again.
std::vector<std::string> names(long ac, atom *av)
{
    std::vector<std::string> v;
    for (long i = 0; i < ac; ++i)
        v.push_back(atom_getsym(av + i)->name);
    sysmem_freeptr(av);
    return v;
}

struct Changes {
    std::vector<std::string> added, removed;
};

// Asking moves the baseline: a second call reports what changed since the first, not the whole
// list again.
Changes changes(object *provider)
{
    long ac = 0, rc = 0;
    atom *av = nullptr, *rv = nullptr;
    object_method(provider, gensym("getchanges"), &ac, &av, &rc, &rv);
    return {names(ac, av), names(rc, rv)};
}

// Passes on a null result when the class refuses its arguments, as the provider does without a
// patcher.
object *make(const char *cls, std::vector<atom> args)
{
    return (object *)object_new_typed(gensym("nobox"), gensym(cls), (long)args.size(), args.data());
}

TEST(ParamListeners, TheProviderReportsNamesAndTheirChanges)
{
    _jpatcher *p = load(document({param_box("obj-1", "number", named("b")), param_box("obj-2", "number", named("a")),
                                  param_box("obj-3", "number", named("mode", "\"parameter_type\": 2, "
                                                                             "\"parameter_enum\": [\"x\", \"y\", \"z\"]"))}));
    atom pa;
    atom_setobj(&pa, p);
    EXPECT_EQ(make("paraminfoprovider", {}), nullptr);
    object *provider = make("paraminfoprovider", {pa});
    ASSERT_NE(provider, nullptr);
    Client *c = new_client(provider);

    // With no earlier look to compare against, every existing name counts as added. They come
    // sorted, though the box named b was made before a.
    Changes first = changes(provider);
    EXPECT_EQ(first.added, (std::vector<std::string>{"a", "b", "mode"}));
    EXPECT_TRUE(first.removed.empty());

    set(param_of(p, "obj-1"), "parameter_longname", std::vector<atom>{[] { atom a; atom_setsym(&a, gensym("c")); return a; }()});
    // The notice is counted after the queue has run.
    run_queue();
    EXPECT_EQ(c->modified, 1);
    // A rename shows as one name added and one removed; a and mode, unchanged, are absent.
    Changes renamed = changes(provider);
    EXPECT_EQ(renamed.added, (std::vector<std::string>{"c"}));
    EXPECT_EQ(renamed.removed, (std::vector<std::string>{"b"}));

    _dictionary *info = nullptr;
    object *box = nullptr;
    // Null means success and -1 an unknown name. The dictionary belongs to the caller, who frees
    // it below; the box is not freed.
    EXPECT_EQ(object_method(provider, gensym("getinfo"), gensym("mode"), &info, &box), nullptr);
    ASSERT_NE(info, nullptr);
    double min = -1, max = -1;
    dictionary_getfloat(info, gensym("min"), &min);
    dictionary_getfloat(info, gensym("max"), &max);
    EXPECT_EQ(min, 0.);
    // An enum's range is that of its indices: three names give 0 to 2.
    EXPECT_EQ(max, 2.);
    symbol *type = nullptr;
    dictionary_getsym(info, gensym("type"), &type);
    EXPECT_STREQ(type->name, "enum");
    EXPECT_NE(box, nullptr);
    object_free(info);
    EXPECT_EQ(object_method(provider, gensym("getinfo"), gensym("nothing"), &info, &box), (void *)-1);

    object_free(c);
    object_free(provider);
    run_queue();
    object_free(p);
}

TEST(ParamListeners, AListenerAnnouncesChangesButNotItsSilentSets)
{
    _jpatcher *p = load(document({param_box("obj-1", "number", named("Volume"))}));
    atom args[2];
    atom_setobj(args, p);
    atom_setsym(args + 1, gensym("Volume"));
    object *listener = make("paramlistener", {args[0], args[1]});
    ASSERT_NE(listener, nullptr);
    Client *c = new_client(listener);

    atom v;
    atom_setlong(&v, 7);
    // The arguments after the message are an atom count and the atoms.
    EXPECT_EQ(object_method(listener, gensym("setvalue_silent"), (void *)1, &v), nullptr);
    // Without this run, a notice still waiting in the queue would be missed and the zero below
    // would prove nothing.
    run_queue();
    EXPECT_EQ(c->modified, 0);
    EXPECT_EQ(value_of(object_of(p, "obj-1")), 7.);
    long ac = 0;
    atom *av = nullptr;
    EXPECT_EQ(object_method(listener, gensym("getvalue"), &ac, &av), nullptr);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getfloat(av), 7.);
    sysmem_freeptr(av);

    atom_setlong(&v, 9);
    object_method(listener, gensym("setvalue"), (void *)1, &v);
    run_queue();
    // The count runs on through the test: the silent set left it at 0, this set makes it 1, and
    // the box's own change 2.
    EXPECT_EQ(c->modified, 1);
    // a change from the box itself is heard too
    object_method(object_of(p, "obj-1"), gensym("int"), (void *)3);
    run_queue();
    EXPECT_EQ(c->modified, 2);

    atom_setsym(args + 1, gensym("nobody"));
    // A listener can be made for a name no parameter has; the failure shows when its value is
    // asked for.
    object *lost = make("paramlistener", {args[0], args[1]});
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(object_method(lost, gensym("getvalue"), &ac, &av), (void *)-1);
    object_free(lost);
    object_free(c);
    object_free(listener);
    // Lets queued work run while the patcher still exists.
    run_queue();
    object_free(p);
}

} // namespace
