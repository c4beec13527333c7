// The parameter hub: which parameters get indices and in what order,
// deleted boxes (bogus parameters, pruned at the next gather or taken over
// by a new box of the same name), the sweep of a sub-hub, and the index
// table kept exact across swaps with parameters added and removed.
#include "parameters/tests/paramfixture.h"
#include "parameters/hub/paramhub.h"
#include "kernel/data/dicttext.h"
#include "patcher/controller/jpatchercontroller.h"
#include "tests/support/atoms.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ptest;

std::string named(const char *name, const std::string &more = "")
{
    return std::string("\"parameter_longname\": \"") + name + "\"" + (more.empty() ? "" : ", " + more);
}

t_param_hub *hub_of(_jpatcher *p) { return parameter_get_hub_for_patcher(p, 0); }

std::vector<t_param_object *> listed(t_param_hub *h)
{
    std::vector<t_param_object *> v((size_t)linklist_getsize(h->curdata->params));
    v.resize((size_t)linklist_makearray(h->curdata->params, (void **)v.data(), (long)v.size()));
    return v;
}

std::vector<std::string> names(const std::vector<t_param_object *> &v)
{
    std::vector<std::string> out;
    for (t_param_object *p : v)
        out.push_back(p->parameter_longname->name);
    return out;
}

// The index table holds exactly param_count parameters in list order, each
// at its own index; every other parameter of the set has none.
void expect_exact_indices(t_param_hub *h)
{
    SCOPED_TRACE("index table");
    ASSERT_NE(h->curdata, nullptr);
    std::vector<t_param_object *> list = listed(h);
    size_t at = 0;
    t_atom_long slot = 0;
    for (t_param_object *p : list) {
        if (slot < h->curdata->param_count && h->curdata->index_table[slot] == p) {
            EXPECT_EQ(p->parameter_index, slot) << p->parameter_longname->name;
            slot++;
        } else {
            EXPECT_EQ(p->parameter_index, -1) << p->parameter_longname->name;
        }
        at++;
    }
    EXPECT_EQ(slot, h->curdata->param_count);
}

void gather_and_swap(t_param_hub *h, long keeporder = 0)
{
    object_method(h, gensym("gather"), (void *)(t_ptr_int)keeporder);
    object_method(h, gensym("swap"));
}

_jbox *add_box(_jpatcher *p, const std::string &record)
{
    _dictionary *d = dictionary_fromjson(record.c_str());
    auto *b = (_jbox *)newobject_fromdictionary(p, d);
    object_free(d);
    return b;
}

TEST(ParamHub, AutomatableParametersAreIndexedInOrder)
{
    _jpatcher *p = load(document({
        param_box("obj-1", "number", named("b")), param_box("obj-2", "number", named("a")),
        param_box("obj-3", "number", named("Z")), param_box("obj-4", "number", named("\\u00e9")),
        param_box("obj-5", "number", named("a1")), param_box("obj-6", "number", named("first", "\"parameter_order\": -1")),
        param_box("obj-7", "number", named("stored", "\"parameter_invisible\": 1")),
        param_box("obj-8", "number", named("hidden", "\"parameter_invisible\": 2")),
        param_newobj("obj-9", "ptest_valued", named("blob")),
        param_newobj("obj-10", "ptest_valued", named("file", "\"parameter_type\": 4"))}));
    t_param_hub *h = hub_of(p);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->curdata->param_count, 6);
    // equal orders go by long name in byte order
    EXPECT_EQ(names(listed(h)), (std::vector<std::string>{"first", "Z", "a", "a1", "b", "blob", "file", "hidden",
                                                          "stored", "\xc3\xa9"}));
    const struct { const char *id; long index; } indices[] = {{"obj-6", 0}, {"obj-3", 1}, {"obj-2", 2}, {"obj-5", 3},
                                                             {"obj-1", 4}, {"obj-4", 5}, {"obj-7", -1}, {"obj-8", -1},
                                                             {"obj-9", -1}, {"obj-10", -1}};
    for (const auto &i : indices)
        EXPECT_EQ(param_of(p, i.id)->parameter_index, i.index) << i.id;
    expect_exact_indices(h);
    EXPECT_EQ(param_hub_get_param_index(h, gensym("a")), 2);
    EXPECT_EQ(param_hub_get_param_index(h, gensym("blob")), -1);
    EXPECT_EQ((long)(t_ptr_int)object_method(h, gensym("api_getparamcount")), 8);   // stored only and hidden count
    EXPECT_EQ(object_method(h, gensym("hasparameters")), (void *)1);

    set(param_of(p, "obj-2"), "parameter_order", 5.0);   // re-sorted at once, re-indexed at the swap
    EXPECT_EQ(names(listed(h)).back(), "a");
    EXPECT_EQ(param_of(p, "obj-2")->parameter_index, 2);
    gather_and_swap(h);
    EXPECT_EQ(param_of(p, "obj-2")->parameter_index, 5);
    expect_exact_indices(h);
    object_free(p);
}

// Many parameters, made in no order of their own: the gathered list goes by
// order, then by long name, across every length the sort handles in pieces.
TEST(ParamHub, AGatherOfManyParametersGoesByOrderThenName)
{
    for (int count : {5, 16, 40, 97}) {
        std::vector<std::string> boxes;
        std::vector<std::pair<int, std::string>> expected;
        for (int i = 0; i < count; i++) {
            int k = (i * 37) % count;   /* boxes made in a scattered order of names */
            char name[16];
            std::snprintf(name, sizeof name, "n%03d", k);
            int order = k % 3 - 1;
            expected.push_back({order, name});
            boxes.push_back(param_box("obj-" + std::to_string(i + 1), "number",
                                      named(name, "\"parameter_order\": " + std::to_string(order))));
        }
        std::sort(expected.begin(), expected.end());
        std::vector<std::string> want;
        for (const auto &e : expected)
            want.push_back(e.second);
        _jpatcher *p = load(document(boxes));
        t_param_hub *h = hub_of(p);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(names(listed(h)), want) << count << " parameters";
        gather_and_swap(h);
        EXPECT_EQ(names(listed(h)), want) << count << " parameters, gathered again";
        expect_exact_indices(h);
        object_free(p);
    }
}

// Long names alike in their first eight bytes or more, of eight bytes
// exactly, and past eight bytes differing in a byte above 0x7f: still byte
// order, a prefix first, whatever order the boxes were made in.
TEST(ParamHub, LongNamesAlikeAtTheStartGoByTheirWholeText)
{
    const std::vector<std::string> want = {"paramet",     "paramete",    "parameteR",      "parameter",
                                           "parameter10", "parameter9",  "parameter\xc3\xa9", "parametex",
                                           "parameu"};
    for (bool reversed : {false, true}) {
        std::vector<std::string> boxes;
        for (size_t i = 0; i < want.size(); i++)
            boxes.push_back(param_box("obj-" + std::to_string(i + 1), "number",
                                      named(want[reversed ? want.size() - 1 - i : (i * 4) % want.size()].c_str())));
        _jpatcher *p = load(document(boxes));
        t_param_hub *h = hub_of(p);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(names(listed(h)), want) << (reversed ? "made in reverse" : "made scattered");
        gather_and_swap(h);
        EXPECT_EQ(names(listed(h)), want) << "gathered again";
        object_free(p);
    }
}

TEST(ParamHub, ADeletedBoxLeavesABogusParameterUntilTheNextGather)
{
    _jpatcher *p = load(document({param_box("obj-1", "number", named("a")), param_box("obj-2", "number", named("b")),
                                  param_box("obj-3", "number", named("c"))}));
    t_param_hub *h = hub_of(p);
    auto *c = (_jpatchercontroller *)jpatcher_get_controller(p);
    ASSERT_NE(c, nullptr);
    _hashtab *table = param_hub_nametable(param_object_patcher_to_hashtab_name(p));

    t_param_object *b = param_of(p, "obj-2");
    jpatcher_deleteobj(p, box(p, "obj-2"));
    EXPECT_EQ(b->parameter_bogus, 2);
    EXPECT_EQ(b->saved_vekval_count, 1);
    // a new box of that name takes over its place and index before the next gather
    _jbox *again = add_box(p, param_box("obj-9", "number", named("b")));
    ASSERT_NE(again, nullptr);
    t_param_object *taken = param_of(p, "obj-9");
    EXPECT_STREQ(taken->parameter_longname->name, "b");
    EXPECT_EQ(taken->parameter_index, 1);
    EXPECT_EQ(h->curdata->index_table[1], taken);
    EXPECT_EQ(names(listed(h)), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(hashtab_getsize(table), 3);

    t_param_object *a = param_of(p, "obj-1");
    jpatchercontroller_begintransaction_localized(c, gensym("Encapsulate"));
    jpatcher_deleteobj(p, box(p, "obj-1"));
    jpatchercontroller_endtransaction(c);
    EXPECT_EQ(a->parameter_bogus, 3);
    EXPECT_EQ(hashtab_getsize(table), 3);
    gather_and_swap(h);   // pruned
    EXPECT_EQ(hashtab_getsize(table), 2);
    EXPECT_EQ(names(listed(h)), (std::vector<std::string>{"b", "c"}));
    expect_exact_indices(h);
    object_free(p);
}

TEST(ParamHub, SwapsKeepTheIndexTableExact)
{
    _jpatcher *p = load(document({param_box("obj-1", "number", named("a")), param_box("obj-2", "number", named("b")),
                                  param_box("obj-3", "number", named("c"))}));
    t_param_hub *h = hub_of(p);
    // a parameter after the last indexed one that stops being automatable loses its index
    set(param_of(p, "obj-3"), "parameter_invisible", 1.0);
    gather_and_swap(h);
    EXPECT_EQ(param_of(p, "obj-3")->parameter_index, -1);
    expect_exact_indices(h);
    set(param_of(p, "obj-3"), "parameter_invisible", 0.0);
    gather_and_swap(h);
    expect_exact_indices(h);

    // keeping the order, a new parameter of the hub's own patcher that sorts
    // before counted ones takes no index from them
    add_box(p, param_box("obj-4", "number", named("aa")));
    gather_and_swap(h, 1);
    EXPECT_EQ(h->curdata->param_count, 3);
    EXPECT_EQ(param_of(p, "obj-4")->parameter_index, -1);
    EXPECT_EQ(param_of(p, "obj-3")->parameter_index, 2);
    expect_exact_indices(h);

    jpatcher_deleteobj(p, box(p, "obj-2"));
    gather_and_swap(h);
    EXPECT_EQ(h->curdata->param_count, 3);
    EXPECT_EQ(names(listed(h)), (std::vector<std::string>{"a", "aa", "c"}));
    expect_exact_indices(h);
    object_free(p);
}

// The set's tables find every parameter by name and by itself, however
// many join it one by one before and after a gather, and none that left.
TEST(ParamHub, TheSetFindsEachParameterAsItGrows)
{
    _jpatcher *p = load(document({param_box("obj-1", "number", named("a"))}));
    t_param_hub *h = hub_of(p);
    auto expect_found = [&](long upto, const char *when) {
        SCOPED_TRACE(when);
        t_param_hub_data *d = h->curdata;
        ASSERT_NE(d->members, nullptr);
        for (long i = 1; i <= upto; i++) {
            t_param_object *x = param_of(p, ("obj-" + std::to_string(i)).c_str());
            if (!x)
                continue;   /* deleted */
            void *held = nullptr;
            EXPECT_EQ(hashtab_lookup(d->members, x->parameter_longname, &held), VEK_ERR_NONE) << i;
            EXPECT_EQ(held, x) << i;
            EXPECT_EQ(hashtab_lookup(d->listed, (symbol *)x, &held), VEK_ERR_NONE) << i;
        }
    };
    const long counts[] = {2, 60, 119, 120, 240, 480, 961};   /* across the sizes a table grows at */
    long made = 1;
    for (long upto : counts) {
        for (; made < upto; made++) {
            std::string id = "obj-" + std::to_string(made + 1);
            add_box(p, param_box(id.c_str(), "number", named(("n" + std::to_string(made + 1)).c_str())));
        }
        expect_found(made, "added");
    }
    for (long i = 2; i <= made; i += 7)
        jpatcher_deleteobj(p, box(p, ("obj-" + std::to_string(i)).c_str()));
    gather_and_swap(h);
    expect_found(made, "gathered");
    EXPECT_EQ(hashtab_getsize(h->curdata->members), (t_atom_long)linklist_getsize(h->curdata->params));
    EXPECT_EQ(hashtab_getsize(h->curdata->listed), (t_atom_long)linklist_getsize(h->curdata->params));
    void *held = nullptr;
    EXPECT_NE(hashtab_lookup(h->curdata->members, gensym("n2"), &held), VEK_ERR_NONE);   /* deleted, pruned */
    expect_exact_indices(h);
    object_free(p);
}

// A save gathers again: unchanged, it keeps the set (and a ramp in
// progress); after each change that alters what a gather finds, it indexes
// exactly as a full gather and swap would.
TEST(ParamHub, ASaveIndexesExactlyWhatAFullGatherFinds)
{
    _jpatcher *p = load(document({param_box("obj-1", "number", named("a")), param_box("obj-2", "number", named("b")),
                                  param_box("obj-3", "number", named("c")),
                                  param_newobj("obj-4", "ptest_valued", named("blob"))}));
    t_param_hub *h = hub_of(p);
    ASSERT_NE(h, nullptr);
    auto saved_names = [&] {
        _dictionary *d = dictionary_new();
        object_method(h, gensym("saveparamstodictionary"), d);
        std::vector<std::string> out;
        long n = 0;
        symbol **keys = nullptr;
        dictionary_getkeys_ordered(d, &n, &keys);
        for (long i = 0; i < n; i++)
            if (dictionary_entryisatomarray(d, keys[i]) || !dictionary_entryisdictionary(d, keys[i]))
                out.push_back(keys[i]->name);
        dictionary_freekeys(d, n, keys);
        object_free(d);
        return out;
    };
    auto table = [&] {
        return std::vector<t_param_object *>(h->curdata->index_table, h->curdata->index_table + h->curdata->param_count);
    };

    t_param_hub_data *set_before = h->curdata;
    param_hub_automation_set(h, param_of(p, "obj-1"), 100, 0, 1e9, 0, 1);
    ASSERT_EQ(h->curpending->count, 1u);
    EXPECT_EQ(saved_names(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(h->curdata, set_before);       // nothing changed: the set stays
    EXPECT_EQ(h->curpending->count, 1u);     // and the ramp goes on
    expect_exact_indices(h);

    const struct { const char *what; std::function<void()> change; std::vector<std::string> names; } steps[] = {
        {"order", [&] { set(param_of(p, "obj-1"), "parameter_order", 5.0); }, {"b", "c", "a"}},
        {"stored only", [&] { set(param_of(p, "obj-2"), "parameter_invisible", 1.0); }, {"c", "a"}},
        {"shown again", [&] { set(param_of(p, "obj-2"), "parameter_invisible", 0.0); }, {"b", "c", "a"}},
        {"renamed", [&] { object_attr_setsym(param_of(p, "obj-3"), gensym("parameter_longname"), gensym("aa")); },
         {"aa", "b", "a"}},
        {"added", [&] { add_box(p, param_box("obj-5", "number", named("0"))); }, {"0", "aa", "b", "a"}},
        {"deleted", [&] { jpatcher_deleteobj(p, box(p, "obj-2")); }, {"0", "aa", "a"}},
        {"a file", [&] { set(param_of(p, "obj-4"), "parameter_type", 4.0); }, {"0", "aa", "a"}},
        {"enabled off", [&] { object_attr_setlong(object_of(p, "obj-5"), gensym("parameter_enable"), 0); },
         {"aa", "a"}},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        EXPECT_EQ(saved_names(), s.names);
        expect_exact_indices(h);
        std::vector<t_param_object *> saved = table();
        std::vector<t_atom_long> indices;
        for (t_param_object *x : listed(h))
            indices.push_back(x->parameter_index);
        gather_and_swap(h);
        EXPECT_EQ(table(), saved);
        std::vector<t_atom_long> again;
        for (t_param_object *x : listed(h))
            again.push_back(x->parameter_index);
        EXPECT_EQ(again, indices);
        EXPECT_EQ(saved_names(), s.names);   // and unchanged since
    }
    object_free(p);
}

TEST(ParamHub, ASubHubGoesAtTheSweep)
{
    std::string inner = "{\"boxes\": [" + param_box("obj-1", "number", named("deep")) + "], \"lines\": []}";
    std::string sub = "{\"box\": {\"id\": \"obj-2\", \"vekclass\": \"newobj\", \"text\": \"p inner\", "
                      "\"patching_rect\": [10, 80, 60, 22], \"patcher\": " + inner + "}}";
    _jpatcher *p = load(document({sub}));
    ASSERT_NE(p, nullptr);
    auto *inside = (_jpatcher *)jbox_get_object(box(p, "obj-2"));
    ASSERT_TRUE(jpatcher_is_patcher(inside));
    t_param_object *deep = param_of(inside, "obj-1");
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->patcher, (object *)p);   // it registered with the top-level patcher's hub
    EXPECT_EQ(deep->parameter_index, 0);

    t_param_hub *stray = parameter_get_hub_for_patcher(inside, 1);   // as a pasted patcher would bring one
    ASSERT_NE(stray, nullptr);
    object_notify(p, gensym("loadbang_start"), nullptr);   // the top's hub has swept already: nothing again
    EXPECT_EQ(parameter_get_hub_for_patcher(inside, 0), stray);
    hub_of(p)->highlander = 0;
    object_notify(p, gensym("loadbang_start"), nullptr);
    EXPECT_EQ(parameter_get_hub_for_patcher(inside, 0), nullptr);
    EXPECT_EQ(param_hub_nametable(param_object_patcher_to_hashtab_name(inside)), nullptr);
    object_free(p);
}

// What a client of a hub hears: "param_add", "param_remove" and
// "param_modify" with the attribute's name.
struct Listener {
    object ob;
    std::vector<std::string> *heard;
};
vekclass *s_listener;

struct modify_record {
    t_param_object *param;
    symbol *name;
    void *attr;
};

void listener_notify(Listener *x, symbol *, symbol *msg, void *, void *data)
{
    if (msg == gensym("param_add") || msg == gensym("param_remove"))
        x->heard->push_back(std::string(msg->name) + " " + ((t_param_object *)data)->parameter_longname->name);
    else if (msg == gensym("param_modify"))
        x->heard->push_back(std::string("param_modify ") + ((modify_record *)data)->name->name);
}

TEST(ParamHub, NoticesDeletionLogsAndSubpatchersGoingAway)
{
    if (!s_listener) {
        s_listener = class_new("ptest_hublistener", nullptr, nullptr, sizeof(Listener), nullptr, ATOM_NOTHING, 0);
        class_addmethod(s_listener, (method)listener_notify, "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), s_listener);
    }
    std::string inner = "{\"boxes\": [" + param_box("obj-1", "number", named("deep")) + "], \"lines\": []}";
    _jpatcher *p = load(document({param_box("obj-1", "number", named("a")),
                                  "{\"box\": {\"id\": \"obj-2\", \"vekclass\": \"newobj\", \"text\": \"p inner\", "
                                  "\"patching_rect\": [10, 80, 60, 22], \"patcher\": " + inner + "}}"}));
    t_param_hub *h = hub_of(p);
    auto *l = (Listener *)object_alloc(s_listener);
    l->heard = new std::vector<std::string>;
    object_attach_byptr_register(l, h, gensym("nobox"));
    _hashtab *table = param_hub_nametable(param_object_patcher_to_hashtab_name(p));
    EXPECT_EQ(hashtab_getsize(table), 2);

    set(param_of(p, "obj-1"), "parameter_shortname", std::vector<atom>{vektest::AS("A")});
    add_box(p, param_box("obj-3", "number", named("b")));
    EXPECT_NE(std::find(l->heard->begin(), l->heard->end(), "param_modify parameter_shortname"), l->heard->end());
    EXPECT_NE(std::find(l->heard->begin(), l->heard->end(), "param_add b"), l->heard->end());

    // deleting a subpatcher retires its parameters
    t_param_object *deep = param_of((_jpatcher *)jbox_get_object(box(p, "obj-2")), "obj-1");
    jpatcher_deleteobj(p, box(p, "obj-2"));
    EXPECT_EQ(deep->parameter_bogus, 2);
    // deletions logged by a replacing edit are pruned at its end, without a gather
    object_method(h, gensym("logdeletions"));
    jpatcher_deleteobj(p, box(p, "obj-3"));
    object_method(h, gensym("prunedeletions"));
    EXPECT_EQ(hashtab_getsize(table), 2);   // "a" and the deleted "deep"
    EXPECT_NE(std::find(l->heard->begin(), l->heard->end(), "param_remove b"), l->heard->end());
    gather_and_swap(h);
    EXPECT_EQ(hashtab_getsize(table), 1);
    expect_exact_indices(h);
    object_detach_byptr(l, h);
    delete l->heard;
    object_free(l);
    object_free(p);
}

} // namespace
