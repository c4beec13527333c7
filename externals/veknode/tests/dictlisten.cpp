/* A test external: the box "dictlisten NAME" is a client of the dictionary
 * registered under NAME when the box is made, and posts
 * "modified <its content as JSON>" each time the dictionary tells its
 * clients "modified", on whatever thread tells it. */
#include "kernel/vek.h"
#include "kernel/data/json.h"

namespace {

struct dictlisten {
    object ob;
    _dictionary *dict;
};

vekclass *s_class;

void *dictlisten_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = argc > 0 && atom_gettype(argv) == ATOM_SYM ? dictobj_findregistered_retain(atom_getsym(argv))
                                                                : nullptr;
    if (!d) {
        object_error(nullptr, "dictlisten: no dictionary %s", argc > 0 ? atom_getsym(argv)->name : "");
        return nullptr;
    }
    dictlisten *x = (dictlisten *)object_alloc(s_class);
    if (!x) {
        dictobj_release(d);
        return nullptr;
    }
    x->dict = d;
    object_attach_byptr(x, d);
    return x;
}

void dictlisten_free(dictlisten *x)
{
    object_detach_byptr(x, x->dict);
    dictobj_release(x->dict);
}

void *dictlisten_notify(dictlisten *x, symbol *, symbol *msg, void *sender, void *)
{
    if (sender != x->dict || msg != gensym("modified"))
        return nullptr;
    _jsonwriter *w = jsonwriter_new();
    t_handle h = nullptr;
    object_attr_setlong(w, gensym("format"), 0);
    if (jsonwriter_writedictionary(w, x->dict) == 0 && jsonwriter_getoutput(w, &h) == 0 && h && *h)
        object_post((object *)x, "modified %s", *h);
    object_free(w);
    return nullptr;
}

}

extern "C" VEK_API void ext_main(void *)
{
    vekclass *c = class_new("dictlisten", (method)dictlisten_new, (method)dictlisten_free, sizeof(dictlisten), nullptr,
                            ATOM_GIMME, 0);
    class_addmethod(c, (method)dictlisten_notify, "notify", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    s_class = c;
}
