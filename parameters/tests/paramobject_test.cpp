// The parameter data object: what a new one reads, what messages cannot
// set, its inspector face, its host-value notifications and how it
// outlives its owner.
#include "parameters/tests/paramfixture.h"
#include "parameters/core/attrparam.h"
#include "parameters/parameters.h"
#include "tests/support/classtable.h"
#include "tests/support/posts.h"

#include <unistd.h>

namespace {

using namespace ptest;

TEST(ParamObject, ANewParameterReadsTheDefaults)
{
    Parameter p;
    const struct { const char *attr, *value; } defaults[] = {
        {"parameter_type", "0"},        {"parameter_range", "0 127"},    {"parameter_unitstyle", "10"},
        {"parameter_exponent", "1"},    {"parameter_speedlim", "1"},     {"parameter_modmode", "3"},
        {"parameter_modrange", "0 127"}, {"parameter_index", "-1"},      {"parameter_order", "0"},
        {"parameter_invisible", "0"},   {"parameter_lmin", "0"},         {"parameter_lmax", "127"},
        {"parameter_type_enable", "1"}, {"parameter_bogus", "0"},        {"parameter_steps", "0"},
        {"parameter_longname", ""},     {"parameter_learning_mode", "0"}};
    for (const auto &d : defaults)
        EXPECT_EQ(text(get(p.param, d.attr)), d.value) << d.attr;
}

TEST(ParamObject, MadeFromASavedBoxWhileLoadingStartsWithoutClipModulation)
{
    _dictionary *box = dictionary_new();
    dictionary_appenddictionary(box, gensym("saved_object_attributes"), (object *)dictionary_new());
    symbol *D = gensym("#D");
    void *saved = D->thing;
    const struct { long context; bool saved; long mode; } cases[] = {
        {EVENTCONTEXT_LOADING, true, 0}, {EVENTCONTEXT_UI, true, 0}, {EVENTCONTEXT_LOADING, false, 3},
        {EVENTCONTEXT_SCHEDULER, true, 3}};
    for (const auto &c : cases) {
        eventcontext *ec = eventcontext_begin(c.context, 0, 0, nullptr);
        D->thing = c.saved ? box : nullptr;
        Parameter p;
        D->thing = saved;
        eventcontext_end(ec);
        EXPECT_EQ(p->parameter_modmode, c.mode) << c.context << " " << c.saved;
    }
    object_free(box);
}

TEST(ParamObject, MessagesDoNotReachTheHostsSettings)
{
    Parameter p;
    atom five;
    atom_setlong(&five, 5);
    for (const char *attr : {"parameter_index", "parameter_learning_mode", "parameter_fileref_displaypath",
                             "parameter_fileref_displayname"}) {
        std::string before = text(get(p.param, attr));
        typedmess(p.param, gensym(attr), 1, &five);
        EXPECT_EQ(text(get(p.param, attr)), before) << attr;
    }
    typedmess(p.param, gensym("parameter_order"), 1, &five);   // an ordinary setting answers messages
    EXPECT_EQ(p->parameter_order, 5);
    object_attr_setlong(p.param, gensym("parameter_index"), 3);   // the hub sets it directly
    EXPECT_EQ(p->parameter_index, 3);
}

TEST(ParamObject, TheInspectorFaceOfItsSettings)
{
    Parameter p;
    auto setting = [&](const char *attr, const char *name) {
        long ac = 0;
        atom *av = nullptr;
        object_attr_attr_getvalueof(p.param, gensym(attr), gensym(name), &ac, &av);
        std::vector<atom> v(av, av + ac);
        sysmem_freeptr(av);
        return v;
    };
    std::vector<atom> units = setting("parameter_unitstyle", "enumvals");
    ASSERT_EQ(units.size(), 11u);   // labels with blanks stay one item each
    EXPECT_STREQ(atom_getsym(&units[2])->name, "Time (ms)");
    EXPECT_STREQ(atom_getsym(&units[10])->name, "Native (Type)");
    EXPECT_EQ(setting("parameter_invisible", "enumvals").size(), 3u);
    EXPECT_EQ(text(setting("parameter_mmax", "label")), "Max");
    EXPECT_EQ(text(setting("parameter_longname", "category")), "Parameter");
    EXPECT_EQ(text(setting("parameter_longname", "basic")), "1");
    EXPECT_EQ(text(setting("parameter_info", "invisible")), "1");
    EXPECT_EQ(text(setting("parameter_order", "showforblob")), "1");
    EXPECT_EQ(text(setting("parameter_mapping_index", "showonlyinTarn9")), "1");
    EXPECT_EQ(text(setting("parameter_focus", "readonly")), "1");
}

// A client of the parameter that records what it is told.
struct Client {
    object ob;
    long automated;
};
vekclass *s_client;
void client_notify(Client *x, symbol *, symbol *msg, void *, void *) { x->automated += msg == gensym("param_automate"); }

TEST(ParamObject, HostValuesReachClientsOnlyOnceRegistered)
{
    if (!s_client) {
        s_client = class_new("ptest_client", nullptr, nullptr, sizeof(Client), nullptr, ATOM_NOTHING, 0);
        class_addmethod(s_client, (method)client_notify, "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), s_client);
    }
    Parameter p;
    auto *client = (Client *)object_alloc(s_client);
    object_attach_byptr(client, p.param);
    EXPECT_EQ(object_method(p.param, gensym("param_automate"), nullptr), nullptr);
    EXPECT_EQ(client->automated, 0);
    object_method(p.param, gensym("parameter_autoclient_add"));
    object_method(p.param, gensym("param_automate"), nullptr);
    EXPECT_EQ(client->automated, 1);
    object_method(p.param, gensym("parameter_autoclient_remove"));
    object_method(p.param, gensym("param_automate"), nullptr);
    EXPECT_EQ(client->automated, 1);
    object_detach_byptr(client, p.param);
    object_free(client);
}

TEST(ParamObject, OutlivesItsOwnerAndLeavesItWhenFreed)
{
    auto *owner = (Owner *)object_new(gensym("nobox"), gensym("ptest_owner"));
    t_param_object *param = param_object_new((object *)owner);
    object_obex_storeflags(owner, gensym("_parameter"), param, OBEX_STORE_REFERENCE);
    owner->enabled = 1;
    EXPECT_EQ(object_parameter_get(owner), param);
    object_free(param);
    EXPECT_EQ(object_parameter_get(owner), nullptr);   // the owner's entry went with it

    param = param_object_new((object *)owner);
    object_free(owner);
    EXPECT_EQ(param->owner, nullptr);   // it heard the owner go
    EXPECT_STREQ(param_object_parameter_string_get(param, nullptr, 5), "");
    set(param, "parameter_type", 2.0);   // settings still work without owner
    EXPECT_EQ(param->enum_count, 2);
    object_free(param);
    EXPECT_EQ(param_object_new(nullptr), nullptr);
}

/* Fresh process: the first parameter made registers its class, the one
 * the class lookup then finds, as it finds the "valueof" attribute class.
 * Exits 0 when it does. */
void exit_making_a_parameter_first()
{
    bool waiting = !param_object_class;
    Parameter p;
    t_param_object *q = param_object_new((object *)p.owner);
    bool same = p.param && q && object_class(q) == object_class(p.param) &&
                object_class(p.param) == class_findbyname(gensym("nobox"), gensym("param_object"));
    if (q)
        object_free(q);
    vekclass *attrparam = class_findbyname(gensym("nobox"), gensym("attr_param"));
    _exit(waiting && same && attrparam && attrparam == attr_param_class ? 0 : 1);
}

/* A parameter and its box are registered under names drawn for them alone;
 * freed, they give the names back, so loading a patcher again and again
 * makes no new symbols for its boxes once the pool reuses them (after ten
 * thousand names given back). */
TEST(ParamObject, LoadingAPatcherAgainMakesNoNewNamesForItsParameters)
{
    constexpr long kBoxes = 100;
    std::vector<std::string> boxes;
    for (long i = 1; i <= kBoxes; i++) {
        std::string n = std::to_string(i);
        boxes.push_back(param_box("obj-" + n, "number", "\"parameter_longname\": \"p" + n + "\""));
    }
    const std::string doc = document(boxes);
    auto load_and_free = [&doc](long times) {
        for (long i = 0; i < times; i++)
            if (_jpatcher *p = load(doc))
                object_free(p);
    };
    load_and_free(10000 / kBoxes + 10);
    long before = symbol_count();
    load_and_free(10);
    EXPECT_LT(symbol_count() - before, kBoxes) << "two names a parameter box a load were " << 20 * kBoxes;
}

TEST(ParamObject, ItsClassIsRegisteredAtFirstUse)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); /* a fresh process: nothing registered at first use yet */
    EXPECT_EXIT(exit_making_a_parameter_first(), ::testing::ExitedWithCode(0), "");
}

} // namespace
