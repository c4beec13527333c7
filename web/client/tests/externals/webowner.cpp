/* A test external: the box "vektestwebowner" makes itself the owner of the
 * web view box with the scripting name given to "own", posts what the
 * page hands to its owner ("owner send ATOMS", "owner retval ID ATOMS"),
 * and at "call ID NAME ARGS..." calls the page's global function NAME. */
#include "kernel/vek.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <string>

namespace {

struct webowner {
    object ob;
    object *box;
};

vekclass *s_class;

std::string text_of(long argc, atom *argv)
{
    std::string text;
    for (long i = 0; i < argc; i++) {
        if (i)
            text += ' ';
        if (atom_gettype(argv + i) == ATOM_LONG)
            text += std::to_string((long long)atom_getlong(argv + i));
        else if (atom_gettype(argv + i) == ATOM_FLOAT)
            text += std::to_string(atom_getfloat(argv + i));
        else if (atom_gettype(argv + i) == ATOM_SYM)
            text += atom_getsym(argv + i)->name;
        else
            text += "?";
    }
    return text;
}

void *webowner_new(symbol *, long, atom *)
{
    auto *x = (webowner *)object_alloc(s_class);
    if (x)
        x->box = nullptr;
    return x;
}

void webowner_own(webowner *x, symbol *name)
{
    void *patcher = nullptr;
    object_obex_lookup(x, gensym("#P"), &patcher);
    _jbox *b = patcher ? jpatcher_getnamedbox((_jpatcher *)patcher, name) : nullptr;
    x->box = b ? (object *)jbox_get_object(b) : nullptr;
    if (x->box)
        object_attr_setobj(x->box, gensym("owner"), x);
    object_post((object *)x, "owner of %s: %s", name->name, x->box ? "yes" : "no");
}

void webowner_send(webowner *x, long argc, atom *argv)
{
    object_post((object *)x, "owner send %s", text_of(argc, argv).c_str());
}

void webowner_retval(webowner *x, long id, long argc, atom *argv)
{
    object_post((object *)x, "owner retval %ld %s", id, text_of(argc, argv).c_str());
}

void webowner_call(webowner *x, symbol *, long argc, atom *argv)
{
    if (x->box && argc >= 2 && atom_gettype(argv + 1) == ATOM_SYM)
        object_method(x->box, gensym("send_message"), (void *)(t_atom_long)atom_getlong(argv), atom_getsym(argv + 1),
                      (void *)(t_atom_long)(argc - 2), argv + 2);
}

} // namespace

VEK_BEGIN_C
VEK_API void ext_main(void *)
{
    s_class = class_new("vektestwebowner", (method)webowner_new, nullptr, sizeof(webowner), nullptr, ATOM_GIMME, 0);
    class_addmethod(s_class, (method)webowner_own, "own", ATOM_SYM, 0);
    class_addmethod(s_class, (method)webowner_send, "send", ATOM_CANT, 0);
    class_addmethod(s_class, (method)webowner_retval, "retval", ATOM_CANT, 0);
    class_addmethod(s_class, (method)webowner_call, "call", ATOM_GIMME, 0);
    class_register(gensym("box"), s_class);
}
VEK_END_C
