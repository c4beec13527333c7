/* Walking a patcher and its subpatchers, the patcher's load bangs, its
 * link in the loader's load-bang queue, and putting a patcher into the box
 * that holds it.
 *
 * A walk reaches subpatchers through the objects of the boxes (a box that
 * holds a subpatcher or an abstraction answers it as its object's
 * subpatcher). Load bangs go to the objects directly in the patcher, in
 * three phases, and skip boxes that hold a subpatcher: the loader's pass
 * gives every patcher of a tree its own "loadbang", innermost first. */
#include "patcher/patcher_links.h"
#include "patcher/patcher_private.h"

#include <vector>

namespace {

bool valid(void *o) { return o && object_valid(o); }

std::vector<_jbox *> boxes_of(_jpatcher *x)
{
    std::vector<_jbox *> out;
    for (long i = 0, n = (long)linklist_getsize(x->p_boxes); i < n; i++)
        if (_jbox *b = (_jbox *)linklist_getindex(x->p_boxes, i))
            out.push_back(b);
    return out;
}

/* 1: stopped. */
long walk(_jpatcher *x, long (*fn)(_jpatcher *, void *), void *context, long flags, int depth)
{
    if (depth > 512)
        return 0;
    bool post = flags & 2;
    if (!post) {
        long r = fn(x, context);
        if (r)
            return (flags & 4) ? 0 : 1;
    }
    for (_jbox *b : boxes_of(x)) {
        void *o = jbox_getobject(b);
        long index = 0;
        for (void *sub; valid(o) && (sub = object_subpatcher(o, &index, nullptr));) {
            if (!patcher_is(sub) || sub == x)
                continue;
            if ((flags & 1) && ((_jpatcher *)sub)->p_path)
                continue;
            if (walk((_jpatcher *)sub, fn, context, flags, depth + 1))
                return 1;
        }
    }
    return post && fn(x, context) ? 1 : 0;
}

bool holds_subpatcher(void *o)
{
    long index = 0;
    return valid(o) && object_subpatcher(o, &index, nullptr) != nullptr;
}

bool class_in(void *o, std::initializer_list<const char *> names)
{
    symbol *c = valid(o) ? object_classname(o) : nullptr;
    for (const char *n : names)
        if (c == gensym(n))
            return true;
    return false;
}

/* The box's "loadbang" when its class has one, else its object's. */
void loadbang_box(_jbox *b)
{
    void *o = jbox_getobject(b);
    if (holds_subpatcher(o))
        return;
    if (method m = zgetfn(b, gensym("loadbang")))
        ((void *(*)(void *))m)(b);
    else if ((void *)o != (void *)b && valid(o))
        if (method m2 = zgetfn(o, gensym("loadbang")))
            ((void *(*)(void *))m2)(o);
}

void tell(_jpatcher *x, const char *what) { object_notify(x, gensym(what), nullptr); }

long notify_parameter(_jpatcher *p, void *)
{
    tell(p, "loadbang_parameter");
    return 0;
}

} // namespace

VEK_BEGIN_C

long jpatcher_traverse_flags(_jpatcher *x, long (*fn)(_jpatcher *, void *), void *context, long *result, long flags)
{
    if (result)
        *result = 0;
    if (!patcher_is(x) || !fn)
        return 0;
    long stopped = walk(x, fn, context, flags, 0);
    if (result)
        *result = stopped;
    return 0;
}

long jpatcher_traverse(_jpatcher *x, long (*fn)(_jpatcher *, void *), void *context, long *result)
{
    return jpatcher_traverse_flags(x, fn, context, result, 0);
}

void *jpatcher_getnextloadbang(_jpatcher *x, void **out)
{
    if (out)
        *out = patcher_is(x) ? x->p_nextloadbang : nullptr;
    return out ? *out : nullptr;
}

void jpatcher_setnextloadbang(_jpatcher *x, void *next)
{
    if (patcher_is(x))
        x->p_nextloadbang = (object *)next;
}

void jpatcher_loadbang_parameter(void *patcher)
{
    _jpatcher *x = patcher_is(patcher) ? (_jpatcher *)patcher : nullptr;
    if (!x)
        return;
    long stopped = 0;
    jpatcher_traverse_flags(x, notify_parameter, nullptr, &stopped, 2);
    void *device = nullptr;
    if (object_obex_lookup(jpatcher_get_hubholder(x), gensym("##plugdevice##"), &device) == VEK_ERR_NONE &&
        class_in(device, {"vektilde_plugdevice", "tarnowner", "vft_device"}))
        return;
    _jpatcher *top = jpatcher_get_toppatcher(x);
    bool loading = false;
    for (eventcontext *ec = eventcontext_get(); ec; ec = ec->older)
        loading |= ec->kind == EVENTCONTEXT_LOADING && ec->obj == (object *)top;
    void *hub = loading && parameter_get_hub_for_patcher ? parameter_get_hub_for_patcher(top) : nullptr;
    if (valid(hub) && !object_method(hub, gensym("has_gathered")))
        object_method(hub, gensym("quicksetup"));
}

void *jpatcher_loadbang(_jpatcher *x)
{
    if (!patcher_is(x))
        return nullptr;
    /* once per main-thread pass; the stored value is never 0 once banged */
    t_atom_long serial = eventcontext_serial() + 1;
    if (x->p_loadbangserial == serial)
        return nullptr;
    x->p_loadbangserial = serial;
    tell(x, "loadbang_start");
    tell(x, "loadbang_pattr");
    std::vector<_jbox *> boxes = boxes_of(x);
    for (_jbox *b : boxes)
        if (class_in(jbox_getobject(b), {"preset"}))
            loadbang_box(b);
    tell(x, "loadbang_internal");
    for (_jbox *b : boxes)
        if (!class_in(jbox_getobject(b), {"preset", "loadbang", "loadmess", "patcherargs"}))
            loadbang_box(b);
    tell(x, "loadbang_loadbang");
    for (_jbox *b : boxes)
        if (class_in(jbox_getobject(b), {"loadbang", "loadmess", "patcherargs"}))
            loadbang_box(b);
    tell(x, "loadbang_end");
    tell(x, "aftersnapshotrestore");
    for (_jbox *b : boxes) {
        void *o = jbox_getobject(b);
        if (method m = zgetfn(b, gensym("aftersnapshotrestore")))
            ((void *(*)(void *))m)(b);
        else if ((void *)o != (void *)b && valid(o))
            if (method m2 = zgetfn(o, gensym("aftersnapshotrestore")))
                ((void *(*)(void *))m2)(o);
    }
    return nullptr;
}

void jpatcher_imbedboxes(_jbox *box, _jbox *holder)
{
    if (method m = box ? zgetfn(box, gensym("imbed")) : nullptr)
        ((void *(*)(void *, void *))m)(box, holder);
}

void *jpatcher_imbed(_jpatcher *x, _jbox *box)
{
    if (!patcher_is(x))
        return nullptr;
    if (x->p_box && !x->p_editedabstraction) {
        error("%s", "patcher: already in a box");
        return nullptr;
    }
    x->p_box = box;
    for (_jbox *b : boxes_of(x))
        jpatcher_imbedboxes(b, box);
    jpatcher_patchernotify(x, gensym("imbed"));
    object_notify(x, gensym("imbed"), box);
    if (box && patcher_is(box->b_patcher)) {
        _jpatcher *p = box->b_patcher;
        if (!x->p_noedit)
            x->p_noedit = p->p_noedit;
        if (!x->p_abstraction)
            x->p_abstraction = p->p_abstraction;
        if (!x->p_editedabstraction)
            x->p_editedabstraction = p->p_editedabstraction;
        if (valid(x->p_tabowner))
            object_method(x->p_tabowner, gensym("addtab"), p);
    }
    return nullptr;
}

VEK_END_C

/* "patcher" and "p": the name the holding box's text gives. */
void jpatcher_name_msg(_jpatcher *x, symbol *, long argc, atom *argv)
{
    object_attr_setvalueof(x, gensym("name"), argc, argv);
    jpatcher_patchernotify(x, gensym("title"));
}

void jpatcher_traverse_messages(vekclass *c)
{
    class_addmethod(c, (method)jpatcher_name_msg, "patcher", ATOM_GIMME, 0);
    class_addmethod(c, (method)jpatcher_name_msg, "p", ATOM_GIMME, 0);
    class_addmethod(c, (method)jpatcher_traverse, "traverse", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_loadbang, "loadbang", 0);
    class_addmethod(c, (method)jpatcher_getnextloadbang, "getnextloadbang", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_setnextloadbang, "setnextloadbang", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_imbed, "imbed", ATOM_CANT, 0);
}
