/*
 * Sends one query through a browser model and turns the answer into plain strings, and reads an
 * owner's tab labels the same way. A small listener object is attached to the model for the length
 * of one query and keeps the dictionary that comes with the "results" notification. The model must
 * notify before its "query" method returns, because the listener is read straight afterwards and
 * then detached.
 */
#include "browser/owners/tests/ownerquery.h"
#include "kernel/data/dictionary.h"

namespace ownertest {
namespace {

struct client {
    object ob;
    _dictionary *heard;
};

// Keeps the pointer without taking ownership; a second "results" message would replace the first.
void client_notify(client *x, symbol *, symbol *msg, void *, void *data)
{
    if (msg == gensym("results"))
        x->heard = (_dictionary *)data;
}

vekclass *client_class()
{
    static vekclass *c = [] {
        vekclass *k = class_new("ownerquery_client", nullptr, nullptr, sizeof(client), nullptr, ATOM_NOTHING, 0);
        class_addmethod(k, (method)client_notify, "notify", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

} // namespace

std::vector<std::string> results(object *model, const char *category, const char *text, _dictionary *extra)
{
    auto *listener = (client *)object_alloc(client_class());
    object_attach_byptr(listener, model);
    _dictionary *q = dictionary_new();
    dictionary_appendsym(q, gensym("category"), gensym(category));
    dictionary_appendsym(q, gensym("classnamespace"), gensym("box"));
    dictionary_appendsym(q, gensym("text"), gensym(text));
    // The query gets its own copy, so freeing it leaves the caller's dictionary alone.
    if (extra)
        dictionary_appenddictionary(q, gensym("extra"), (object *)dictionary_clone(extra));
    object_method(model, gensym("query"), q);
    object_free(q);
    std::vector<std::string> out;
    long ac = 0;
    atom *av = nullptr;
    // Without an answer the count stays 0 and the result is an empty list.
    if (listener->heard)
        dictionary_getatoms(listener->heard, gensym("results"), &ac, &av);
    for (long i = 0; i < ac; i++) {
        symbol *f = nullptr;
        dictionary_getsym((_dictionary *)atom_getobj(&av[i]), gensym("filename"), &f);
        out.push_back(f ? f->name : "?");
    }
    object_detach_byptr(listener, model);
    object_free(listener);
    return out;
}

std::vector<std::string> tabs(object *owner)
{
    _dictionary *d = nullptr;
    object_method(owner, gensym("filtertab"), &d);
    std::vector<std::string> out;
    long ac = 0;
    atom *av = nullptr;
    dictionary_getatoms(d, gensym("tabs"), &ac, &av);
    for (long i = 0; i < ac; i++) {
        symbol *label = nullptr;
        dictionary_getsym((_dictionary *)atom_getobj(&av[i]), gensym("label"), &label);
        out.push_back(label ? label->name : "?");
    }
    // The owner hands the tabs dictionary over, so it is freed here once the labels are copied
    // out.
    if (d)
        object_free(d);
    return out;
}

} // namespace ownertest
