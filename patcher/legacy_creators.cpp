/* The legacy creators of the "#N" new-object receiver that the old text
 * patcher form needs beside "vpatcher": "vpreset" with its preset
 * collector, and "comlet", the pending comment of the next inlet or outlet
 * box.
 *
 * A collector is bound to "#X" from its making until a preset box takes
 * its slots or it is freed; freeing it unbinds "#X" only while "#X" still
 * names it. The pending comment is one message buffer bound to
 * "g_inout_binlet"; the next inlet or outlet box takes and frees it. */
#include "patcher/patcher_private.h"
#include "kernel/extensions.h"
#include "patcher/preobj.h"
#include "patcher/patcher_registrations.h"
#include "patcher/vekpatcher.h"

#include <mutex>

namespace {

using preobj = preobj_rec;
using vpreset = vpreset_rec;

vekclass *s_vpreset, *s_preobj;

void make_classes();

void *make_preobj()
{
    make_classes();
    preobj *x = (preobj *)object_alloc(s_preobj);
    if (!x)
        return nullptr;
    atom zero;
    atom_setlong(&zero, 0);
    x->data = atomarray_new(1, &zero);
    return x;
}

void preobj_free(preobj *x)
{
    if (x->data)
        object_free(x->data);
}

/* One record of an object's stored state: length, object, class, selector, atoms. */
void preobj_append(preobj *x, object *o, symbol *sel, long argc, atom *argv)
{
    atom head[4];
    atom_setlong(head, argc + 4);
    atom_setobj(head + 1, o);
    atom_setsym(head + 2, o ? object_classname(o) : VEK_SYM(""));
    atom_setsym(head + 3, sel ? sel : VEK_SYM(""));
    atomarray_appendatoms(x->data, 4, head);
    if (argc > 0 && argv)
        atomarray_appendatoms(x->data, argc, argv);
}

void vpreset_free(vpreset *x)
{
    symbol *X = VEK_SYM("#X");
    if (X->thing == x)
        X->thing = nullptr;
    if (x->slots)
        object_free(x->slots);
}

/* "append" slot flag atoms...: a slot's data may come over several lines. */
void vpreset_append(vpreset *x, symbol *, long argc, atom *argv)
{
    if (argc < 2 || argv[0].a_type != ATOM_LONG)
        return;
    t_atom_long slot = argv[0].a_w.w_long;
    if (slot < 1)
        return;
    while (linklist_getsize(x->slots) < slot) {
        void *o = make_preobj();
        if (!o)
            return;
        linklist_append(x->slots, o);
    }
    preobj *p = (preobj *)linklist_getindex(x->slots, (long)(slot - 1));
    p->used = 1;
    p->flag = (char)atom_getlong(argv + 1);
    long n = 0;
    atom *held = nullptr;
    atomarray_getatoms(p->data, &n, &held);
    if (n < 2)
        atomarray_setatoms(p->data, argc - 2, argv + 2);
    else
        atomarray_appendatoms(p->data, argc - 2, argv + 2);
}

void make_classes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        s_vpreset = class_new("vpreset", nullptr, (method)vpreset_free, sizeof(vpreset), nullptr, ATOM_NOTHING, 0);
        class_addmethod(s_vpreset, (method)vpreset_append, "append", ATOM_GIMME, 0);
        s_preobj = class_new("preobj", nullptr, (method)preobj_free, sizeof(preobj), nullptr, ATOM_NOTHING, 0);
        class_addmethod(s_preobj, (method)preobj_append, "append", ATOM_CANT, 0);
    });
}

/* "#N vpreset [n]": a new collector bound to "#X" for the following data lines. */
void *vpreset_new(void *, long)
{
    make_classes();
    vpreset *x = (vpreset *)object_alloc(s_vpreset);
    if (!x)
        return nullptr;
    x->slots = linklist_new();
    VEK_SYM("#X")->thing = x;
    return x;
}

/* "#N comlet atoms...": the comment the next inlet or outlet box takes. */
void *comlet_new(void *, symbol *, long argc, atom *argv)
{
    symbol *holder = VEK_SYM("g_inout_binlet");
    binbuf *b = (binbuf *)holder->thing;
    if (!b || !object_valid(b)) {
        b = binbuf_new();
        holder->thing = b;
    }
    if (b)
        binbuf_set(b, nullptr, argc, argv);
    return nullptr;
}

void register_creators(vekclass *c)
{
    class_addmethod(c, (method)vpreset_new, "vpreset", ATOM_DEFLONG, 0);
    class_addmethod(c, (method)comlet_new, "comlet", ATOM_GIMME, 0);
}

} // namespace

void legacy_creators_register(void) { class_extend(&vek_qnew_extensions, "patcher: register_creators", register_creators); }

_linklist *vpreset_takeslots(vpreset_rec *x)
{
    if (!x || !object_valid(x))
        return nullptr;
    _linklist *slots = x->slots;
    x->slots = nullptr;
    object_free(x);
    return slots;
}

void *preobj_new(void) { return make_preobj(); }

_linklist *vpreset_adopt(void)
{
    symbol *X = VEK_SYM("#X");
    void *collecting = X->thing;
    if (!collecting || !object_valid(collecting) || object_classname(collecting) != VEK_SYM("vpreset"))
        return nullptr;
    X->thing = nullptr;
    return vpreset_takeslots((vpreset_rec *)collecting);
}
