/* The registry of cord painters by data type, choosing a cord's painter,
 * and the data-type tests of cords and outlets.
 *
 * The registry is one table from type symbol to a plain-memory record it
 * owns: replacing a type frees the old record, so a cord's painter record
 * stays valid until its type is registered again (externals register at
 * load, before their cords exist). */
#include "ui/patchlines/patchlines_internal.h"
#include "kernel/vek.h"
#include "patcher/jinout.h"
#include "patcher/jbox.h"

namespace {

_hashtab *s_registry;

outlet *cord_outlet(_jpatchline *x) { return (outlet *)object_attr_getobj(x, VEK_SYM("outlet")); }

/* Inlets of this kernel declare no data type, so a cord from an inlet
 * alone has none. */
symbol *inlet_type(_jpatchline *) { return nullptr; }

jpatchline_paintmethod *lookup(symbol *type)
{
    void *record = nullptr;
    if (!s_registry || !type || hashtab_lookup(s_registry, type, &record) != VEK_ERR_NONE)
        return nullptr;
    return (jpatchline_paintmethod *)record;
}

/* The outlet box behind a subpatcher's outlet record, when o is one. */
_jbox *forwarding_box(outlet *o)
{
    _jbox *b = jinout_boxofrecord(o);
    return b && jbox_getclassname(b) == VEK_SYM("outlet") ? b : nullptr;
}

/* The n-th cord into a box that comes from an outlet, or null. */
outlet *nth_source(_jbox *box, long n)
{
    struct walk {
        _jbox *box;
        long n;
        outlet *found;
    } w = {box, n, nullptr};
    jpatcher_applytolines((_jpatcher *)jbox_get_patcher(box), [](_jpatchline *line, void *arg) {
        walk *w = (walk *)arg;
        if (w->found || jpatchline_get_box2(line) != w->box)
            return;
        outlet *o = (outlet *)object_attr_getobj(line, VEK_SYM("outlet"));
        if (o && w->n-- == 0)
            w->found = o;
    }, &w);
    return w.found;
}

} // namespace

bool cord_has_painter(_jpatchline *x, symbol *type)
{
    jpatchline_view *v = jpatchline_peek_view(x);
    return v && v->paintmethod && v->paintmethod == lookup(type);
}

VEK_BEGIN_C

void jpatchline_addpaintmethod(symbol *type, jpatchline_painter painter, double a, double b)
{
    if (!type || !painter)
        return;
    if (!s_registry)
        s_registry = hashtab_new(0);
    hashtab_delete(s_registry, type);
    jpatchline_paintmethod *m = (jpatchline_paintmethod *)sysmem_newptrclear(sizeof(jpatchline_paintmethod));
    if (!m)
        return;
    *m = {painter, a, b};
    hashtab_storeflags(s_registry, type, m, HASHTAB_FLAG_MEMORY);
}

void jpatchline_initpaintmethod(_jpatchline *x)
{
    if (!jpatchline_iscord(x))
        return;
    jpatchline_view *v = jpatchline_peek_view(x);
    symbol *type = jpatchline_gettype(x);
    if ((!type || type == VEK_SYM("")) && v)
        type = v->defpaintmethod;
    void *painter = type && type != VEK_SYM("") ? lookup(type) : nullptr;
    if (painter && !v)
        v = jpatchline_get_view(x); /* a cord of the default painter keeps no drawing state until drawn */
    if (v)
        v->paintmethod = painter;
}

void outlet_gets2_nth(outlet *o, long n, object **owner, symbol **type, long *ordinal, long any)
{
    for (int depth = 0; o && depth < 256; depth++) {
        _jbox *box = forwarding_box(o);
        if (!box) {
            if (n != 0 && !any)
                return;
            if (type)
                *type = outlet_gettype(o);
            if (ordinal)
                *ordinal = outlet_ordinal(o);
            return;
        }
        o = nth_source(box, n);
        if (o && owner)
            *owner = (object *)outlet_owner(o);
    }
}

symbol *jpatchline_gettype(_jpatchline *x)
{
    if (!jpatchline_iscord(x))
        return nullptr;
    if (outlet *o = cord_outlet(x))
        return outlet_gets2(o, nullptr, nullptr);
    return inlet_type(x);
}

long jpatchline_istype(_jpatchline *x, symbol *type)
{
    if (!jpatchline_iscord(x) || !type)
        return 0;
    outlet *o = cord_outlet(x);
    if (!o)
        return inlet_type(x) == type ? 1 : 0;
    for (long n = 0;; n++) {
        symbol *t = nullptr;
        outlet_gets2_nth(o, n, nullptr, &t, nullptr, 0);
        if (!t)
            return 0;
        if (t == type)
            return 1;
    }
}

long jpatchline_issignaltype(_jpatchline *x)
{
    return cord_has_painter(x, VEK_SYM("signal")) || cord_has_painter(x, VEK_SYM("multichannelsignal")) ? 1 : 0;
}

long jpatchline_ismultichannelsignal(_jpatchline *x) { return cord_has_painter(x, VEK_SYM("multichannelsignal")) ? 1 : 0; }

VEK_END_C
