/* The inlet and outlet plumbing the array and string operator layers share
 * (private to kernel/data). An instance keeps one record per inlet and per
 * outlet, in two lists of its extension store; the records hold the port's
 * value, an outlet's also its registered name and the outlet sending it.
 *
 * A layer describes itself to the templates with a traits type P:
 *   value                        the value type (_atomarray, _string)
 *   inlets(), outlets()          the store keys of the two lists
 *   inclass(), outclass()        its record classes (vekclass *&)
 *   make()                       a new, empty value
 *   publish(v, &name)            v registered under name (as the layer registers)
 *   release(v)                   drops a published value
 *   send(out, name)              sends the name of a value
 *   setatoms(o, sel, ac, av, k)  the layer's input stage */
#ifndef VEK_KERNEL_DATA_DATAPORTS_H
#define VEK_KERNEL_DATA_DATAPORTS_H
#include "kernel/data/arrayops.h"
#include "kernel/data/registered.h"

namespace dataports {

template <class V> struct inlet_record {
    object ob;
    void *owner;
    t_atom_long index;
    V *value;
    void *proxy;
};

template <class V> struct outlet_record {
    object ob;
    void *owner;
    t_atom_long index;
    V *value;
    symbol *name;
    outlet *out;
};

template <class P> void free_inlet(inlet_record<typename P::value> *x)
{
    if (x->value)
        object_free(x->value); /* the proxy goes with its owner's inlets */
}

template <class P> void free_outlet(outlet_record<typename P::value> *x)
{
    if (x->value)
        P::release(x->value);
}

/* The record classes, named as the layer names them. */
template <class P> void make_record_classes(const char *inname, const char *outname)
{
    P::inclass() = class_new(inname, nullptr, (method)free_inlet<P>, sizeof(inlet_record<typename P::value>), nullptr, 0);
    class_register(VEK_SYM("nobox"), P::inclass());
    P::outclass() =
        class_new(outname, nullptr, (method)free_outlet<P>, sizeof(outlet_record<typename P::value>), nullptr, 0);
    class_register(VEK_SYM("nobox"), P::outclass());
}

/* The records of o's ports, each with a new value (an outlet's published
 * under a unique name), a proxy for each inlet after the first, and the
 * instance lock. */
template <class P> void make_ports(void *o, long incount, long outcount)
{
    _linklist *ins = linklist_new(), *outs = linklist_new();
    for (long i = incount - 1; i >= 0; i--) {
        auto *r = (inlet_record<typename P::value> *)object_alloc(P::inclass());
        r->owner = o;
        r->index = i;
        r->value = P::make();
        if (i > 0)
            r->proxy = proxy_new(o, i, nullptr);
        linklist_insertindex(ins, r, 0);
    }
    for (long i = outcount - 1; i >= 0; i--) {
        auto *r = (outlet_record<typename P::value> *)object_alloc(P::outclass());
        r->owner = o;
        r->index = i;
        r->name = symbol_unique();
        r->value = P::publish(P::make(), &r->name);
        r->out = outlet_new(o, nullptr);
        linklist_insertindex(outs, r, 0);
    }
    object_obex_store(o, P::inlets(), ins);
    object_obex_store(o, P::outlets(), outs);
    datareg::make_instance_lock(o);
}

template <class P> typename P::value *inlet_value(void *o, long index)
{
    auto *r = (inlet_record<typename P::value> *)linklist_getindex(datareg::records(o, P::inlets()), index);
    return r ? r->value : nullptr;
}

template <class P> typename P::value *outlet_value(void *o, long index)
{
    auto *r = (outlet_record<typename P::value> *)linklist_getindex(datareg::records(o, P::outlets()), index);
    return r ? r->value : nullptr;
}

/* Sends the name of an outlet's value from its outlet. */
template <class P> void send_outlet(void *o, long index)
{
    auto *r = (outlet_record<typename P::value> *)linklist_getindex(datareg::records(o, P::outlets()), index);
    if (r && r->out)
        P::send(r->out, r->name);
}

/* ---- the input handlers every operator class gets ---- */

template <class P> void in_int(void *o, t_atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    P::setatoms(o, nullptr, 1, &a, ARRAYOBJ_INT);
}

template <class P> void in_float(void *o, double f)
{
    atom a;
    atom_setfloat(&a, f);
    P::setatoms(o, nullptr, 1, &a, ARRAYOBJ_FLOAT);
}

template <class P> void in_list(void *o, symbol *, long argc, atom *argv)
{
    P::setatoms(o, nullptr, argc, argv, ARRAYOBJ_LIST);
}

template <class P> void in_anything(void *o, symbol *s, long argc, atom *argv)
{
    bool nosel = !s || s == vek_sym_empty();
    P::setatoms(o, nosel ? nullptr : s, argc, argv, nosel ? ARRAYOBJ_LIST : ARRAYOBJ_MESSAGE);
}

/* "int", "float", "list" and "anything" where the mask leaves them. */
template <class P> void add_plain_inputs(vekclass *c, long mask)
{
    if (!(mask & ARRAYOBJ_MASK_INT))
        class_addmethod(c, (method)in_int<P>, "int", ATOM_LONG, 0);
    if (!(mask & ARRAYOBJ_MASK_FLOAT))
        class_addmethod(c, (method)in_float<P>, "float", ATOM_FLOAT, 0);
    if (!(mask & ARRAYOBJ_MASK_LIST))
        class_addmethod(c, (method)in_list<P>, "list", ATOM_GIMME, 0);
    if (!(mask & ARRAYOBJ_MASK_ANYTHING))
        class_addmethod(c, (method)in_anything<P>, "anything", ATOM_GIMME, 0);
}

/* "inletinfo" where the mask leaves it, the port counts under the layer's
 * keys, and the destructor wrapped by the layer's freeobject. */
inline void finish_class(vekclass *c, long mask, long incount, long outcount, symbol *inkey, symbol *outkey,
                         method freeobject, symbol *freekey)
{
    if (!(mask & ARRAYOBJ_MASK_INLETINFO))
        class_addmethod(c, (method)stdinletinfo, "inletinfo", ATOM_CANT, 0);
    if (incount > 0)
        class_extra_store(c, inkey, (void *)(t_ptr_int)incount);
    if (outcount > 0)
        class_extra_store(c, outkey, (void *)(t_ptr_int)outcount);
    datareg::wrap_destructor(c, freeobject, freekey);
}

} // namespace dataports
#endif
