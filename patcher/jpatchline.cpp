/* Patch cords: creation in the list form, plugging into and out of the
 * source outlet, the connection notices, inlet and outlet renumbering when
 * a box changes, freeing, and the per-cord steps the patcher runs over its
 * cord list.
 *
 * A cord is connected exactly while its outlet holds a connection to its
 * inlet (unless the cord is disabled, in which case it keeps both records
 * but the outlet holds nothing for it). A freed cord unplugs first, so no
 * outlet ever keeps a connection for a cord that is gone. */
#include "patcher/patcher_links.h"
#include "patcher/patcher_private.h"

#include <cstddef>
#include <cstring>
#include <mutex>

namespace {

vekclass *s_class;

bool valid(void *o) { return o && object_valid(o); }

bool is_line(void *o) { return s_class && valid(o) && object_class(o) == s_class; }

jpatchline_trail *trail_new(long capacity)
{
    if (capacity < 10)
        capacity = 10;
    jpatchline_trail *t = (jpatchline_trail *)sysmem_newptrclear(
        (long)(offsetof(jpatchline_trail, points) + capacity * sizeof(_pt)));
    if (t)
        t->capacity = capacity;
    return t;
}

_jbox *resolve_box(_jpatcher *p, const atom *a)
{
    if (a->a_type == ATOM_OBJ)
        return jbox_is(a->a_w.w_obj) ? (_jbox *)a->a_w.w_obj : jpatcher_getjboxfromobj(p, a->a_w.w_obj);
    if (a->a_type != ATOM_SYM)
        return nullptr;
    symbol *name = jpatcher_getnamechange(p, a->a_w.w_sym);
    if (_jbox *b = jpatcher_getboxfromid(p, name))
        return b;
    return jpatcher_getnamedbox(p, name);
}

void notify(_jpatchline *x, const char *name)
{
    if (x->l_patcher)
        jpatcher_linenotify(x->l_patcher, x, gensym(name));
}

void call_update(void *o, _jpatchline *x, long type)
{
    if (!valid(o))
        return;
    if (method m = zgetfn(o, gensym("patchlineupdate")))
        ((void *(*)(void *, void *, long, void *, long, void *, long))m)(
            o, x, type, jbox_getobject(x->l_box1), (long)x->l_outletnum, jbox_getobject(x->l_box2), (long)x->l_inletnum);
}

bool zepo(_jpatchline *x) { return x->l_patcher && x->l_patcher->p_classnamespace == gensym("zepo"); }

/* ---- attributes ---- */

#define LFIELD(f) ((long)offsetof(_jpatchline, f))

t_vek_err get_pending(_jpatchline *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    atom_setlong(*av, x->l_box2 ? 0 : 1);
    return VEK_ERR_NONE;
}

t_vek_err get_nextline(_jpatchline *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    void *next = nullptr;
    if (x->l_patcher)
        linklist_next(x->l_patcher->p_lines, x, &next);
    atom_setobj(*av, next);
    return VEK_ERR_NONE;
}

t_vek_err set_hidden(_jpatchline *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_GENERIC;
    x->l_hidden = atom_getlong(av) != 0;
    notify(x, "hidden");
    return VEK_ERR_NONE;
}

t_vek_err refuse(void *, void *, long, atom *) { return VEK_ERR_GENERIC; }

void readonly(vekclass *c, const char *name, symbol *type, long offset)
{
    class_addattr(c, attr_offset_new(name, type, ATTR_READONLY, nullptr, (method)refuse, offset));
}

void *line_straighten(_jpatchline *x, symbol *, long argc, atom *argv)
{
    if (argc == 0 || atom_getlong(argv))
        jpatchline_notifychanged(x);
    return nullptr;
}

void *line_notify(_jpatchline *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == _sym->s_attr_modified && data && (sender == x || sender == x->l_wiretap) &&
        attr_getname(data) == gensym("lastmessage"))
        notify(x, "watchpoint_gotmessage");
    return nullptr;
}

} // namespace

/* ---- per-cord steps over the patcher's list ---- */

void jpatchline_updateifconnected(_jpatchline *x, _jbox *box)
{
    if (!is_line(x) || (x->l_box1 != box && x->l_box2 != box))
        return;
    jpatchline_updateinletnum(x, 0);
    jpatchline_updateoutletnum(x, 0);
    if (x->l_box2 == box && x->l_outlet) {
        jbox_sort_outlet(x->l_box1, x->l_outlet);
        jpatchline_patchlineupdate(x, 2);
    }
    line_straighten(x, nullptr, 0, nullptr);
    jpatchline_freepath(x);
    notify(x, "linechanged");
}

void jpatchline_updateifboxmarked(_jpatchline *x, _jpatcher *p)
{
    if (!is_line(x))
        return;
    bool src = jpatcher_box_checktemp(p, x->l_box1), dst = jpatcher_box_checktemp(p, x->l_box2);
    if (!src && !dst)
        return;
    jpatchline_updateinletnum(x, 0);
    jpatchline_updateoutletnum(x, 0);
    if (dst && x->l_outlet) {
        jbox_sort_outlet(x->l_box1, x->l_outlet);
        jpatchline_patchlineupdate(x, 2);
    }
    line_straighten(x, nullptr, 0, nullptr);
    jpatchline_freepath(x);
    notify(x, "linechanged");
}

void jpatcher_freelinesofbox(_jpatcher *x, _jbox *box)
{
    jpatcher_applytolines(x, [](_jpatchline *line, void *b) {
        if (line->l_box1 == b || line->l_box2 == b)
            object_free(line);
    }, box);
}

VEK_BEGIN_C

void *jpatchline_new(symbol *, long argc, atom *argv)
{
    if (argc < 1 || argv[0].a_type != ATOM_OBJ || !patcher_is(argv[0].a_w.w_obj)) {
        error("jpatchline_new: missing patcher");
        return nullptr;
    }
    _jpatcher *p = (_jpatcher *)argv[0].a_w.w_obj;
    _jbox *box1 = nullptr, *box2 = nullptr;
    t_atom_long outletnum = -1, inletnum = -1;
    if (argc >= 3) {
        box1 = resolve_box(p, argv + 1);
        outletnum = atom_getlong(argv + 2);
        if (box1 && !box1->b_bogus && outletnum >= jbox_numoutlets(box1))
            object_error(box1, "%s", str_tr("patchcord outlet out of range: deleting patchcord"));
    }
    if (argc >= 5) {
        box2 = resolve_box(p, argv + 3);
        inletnum = atom_getlong(argv + 4);
    }
    if (!box1 && !box2)
        return nullptr;
    if ((box1 && outletnum < 0) || (box2 && inletnum < 0))
        return nullptr;
    _jpatchline *x = (_jpatchline *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->l_patcher = p;
    x->l_box1 = box1, x->l_outletnum = outletnum;
    x->l_box2 = box2, x->l_inletnum = inletnum;
    x->l_trail = trail_new(10);
    x->l_order = -1;
    x->l_straightthresh = 6.0;
    x->l_defaultpainttype = vek_sym_empty();
    x->l_color = p->p_default_plcolor;
    if (box1)
        x->l_outlet = (outlet *)jbox_getoutlet(box1, (long)outletnum);
    if (box2)
        x->l_inlet = jbox_getinlet(box2, (long)inletnum);
    if (zepo(x) && x->l_outlet)
        outlet_enable(x->l_outlet, 0);
    if (box1 && box2) {
        method complete = zgetfn(x, gensym("completeconnection"));
        t_ptr_int err = complete ? (t_ptr_int)((void *(*)(void *, void *, long))complete)(x, nullptr, 0)
                                 : (t_ptr_int)jpatchline_plugin(x);
        if (err != 0) {
            x->l_patcher = nullptr; /* never linked: freeing must not touch the patcher */
            object_free(x);
            return nullptr;
        }
    }
    object_method(x, gensym("initpaintmethod"));
    jpatcher_linkline(p, x);
    notify(x, "newobject");
    return x;
}

void jpatchline_free(_jpatchline *x)
{
    object_method(x, gensym("cancelanimations"));
    object_method(x, gensym("eventprobe_stop"));
    if (x->l_connected && x->l_box1 && x->l_box2) {
        object_method(x, gensym("endprobe"));
        jpatchline_unplug(x);
    }
    if (x->l_patcher) {
        notify(x, "free");
        jpatcher_unlinkline(x->l_patcher, x);
    }
    sysmem_freeptr(x->l_trail);
    x->l_trail = nullptr;
    if (valid(x->l_wiretap))
        object_free(x->l_wiretap);
}

t_vek_err jpatchline_plugin(_jpatchline *x)
{
    if (!is_line(x) || !x->l_box1 || !x->l_box2)
        return VEK_ERR_GENERIC;
    x->l_outlet = nullptr;
    x->l_inlet = nullptr;
    outlet *o = (outlet *)jbox_getoutlet(x->l_box1, (long)x->l_outletnum);
    if (!o && x->l_box1->b_bogus)
        o = (outlet *)jbogus_makeoutlet(x->l_box1, (long)x->l_outletnum);
    void *in = jbox_getinlet(x->l_box2, (long)x->l_inletnum);
    if (!in && x->l_box2->b_bogus)
        in = jbogus_makeinlet(x->l_box2, (long)x->l_inletnum);
    if (o && in && (x->l_disabled || outlet_add(o, in) == VEK_ERR_NONE)) {
        x->l_connected = 1;
        x->l_outlet = o;
        x->l_inlet = in;
        object_method(x, gensym("initpaintmethod"));
        if (zepo(x))
            outlet_enable(o, 0);
        jbox_sort_outlet(x->l_box1, o);
        jpatchline_freepath(x);
        notify(x, "linechanged");
        jpatchline_patchlineupdate(x, 1);
        return VEK_ERR_NONE;
    }
    void *src = jbox_getobject(x->l_box1);
    object_error(src, str_tr("error connecting outlet %d to %s inlet %d"), (int)x->l_outletnum + 1,
                 jbox_getclassname(x->l_box2)->name, (int)x->l_inletnum + 1);
    return VEK_ERR_GENERIC;
}

t_vek_err jpatchline_unplug(_jpatchline *x)
{
    if (!is_line(x))
        return VEK_ERR_GENERIC;
    if (x->l_outlet && x->l_inlet) {
        x->l_connected = 0;
        jpatchline_patchlineupdate(x, 0);
        if (!x->l_disabled)
            outlet_rm(x->l_outlet, x->l_inlet);
        x->l_outlet = nullptr;
        x->l_inlet = nullptr;
    }
    jpatchline_freepath(x);
    notify(x, "linechanged");
    return VEK_ERR_NONE;
}

t_vek_err jpatchline_patchlineupdate(_jpatchline *x, long type)
{
    if (!is_line(x) || !x->l_box1 || !x->l_box2)
        return VEK_ERR_GENERIC;
    if (type == 2 && x->l_outlet) {
        long order = outlet_getorder(x->l_outlet, x->l_inlet);
        if (order == x->l_order)
            return VEK_ERR_NONE;
        x->l_order = order;
    }
    call_update(jbox_getobject(x->l_box1), x, type);
    call_update(jbox_getobject(x->l_box2), x, type);
    if (type == 0)
        notify(x, "linedisconnected");
    else if (type == 1) {
        notify(x, "lineconnected");
        if (x->l_wiretapflags)
            object_method(x, gensym("addwiretap"), (void *)(t_ptr_int)x->l_wiretapid, (void *)(t_ptr_int)x->l_wiretapflags);
    }
    if ((type == 0 || type == 1) && !eventcontext_insideclass(EVENTCONTEXT_LOADING))
        outlet_notify((outlet *)jbox_getoutlet(x->l_box1, (long)x->l_outletnum));
    return VEK_ERR_NONE;
}

void jpatchline_updateinletnum(_jpatchline *x, long notify_flag)
{
    if (!is_line(x) || !x->l_connected || !x->l_box2)
        return;
    for (long i = 0; void *in = jbox_getinlet(x->l_box2, i); i++)
        if (in == x->l_inlet) {
            x->l_inletnum = i;
            if (notify_flag)
                jpatchline_notifychanged(x);
            return;
        }
    bug("jpatchline_updateinletnum: inlet not found");
}

void jpatchline_updateoutletnum(_jpatchline *x, long notify_flag)
{
    if (!is_line(x) || !x->l_connected || !x->l_box1)
        return;
    for (long i = 0; void *o = jbox_getoutlet(x->l_box1, i); i++)
        if (o == x->l_outlet) {
            x->l_outletnum = i;
            if (notify_flag)
                jpatchline_notifychanged(x);
            return;
        }
    bug("jpatchline_updateoutletnum: outlet not found");
}

void jpatchline_freepath(_jpatchline *x)
{
    /* the cached paths belong to the view layer, which frees them through
     * its own path hooks; without views there are none */
    if (is_line(x))
        x->l_bounds = {0, 0, 0, 0};
}

void jpatchline_notifychanged(_jpatchline *x)
{
    if (!is_line(x))
        return;
    jpatchline_freepath(x);
    notify(x, "linechanged");
}

static t_vek_err endpoint(_jpatchline *x, _jbox *b, long index, bool isoutlet, double *px, double *py)
{
    _rect r;
    t_vek_err err = jbox_ioplacement(b, nullptr, index, &r, nullptr, isoutlet);
    if (err != VEK_ERR_NONE)
        return err;
    *px = b->b_patching_rect.x + r.x + r.width / 2;
    *py = b->b_patching_rect.y + r.y + r.height / 2 - (isoutlet ? 0 : 1);
    (void)x;
    return VEK_ERR_NONE;
}

static t_vek_err trail_point(_jpatchline *x, bool last, double *px, double *py)
{
    jpatchline_trail *t = (jpatchline_trail *)x->l_trail;
    if (!t || t->count == 0)
        return VEK_ERR_GENERIC;
    const _pt &p = t->points[last ? t->count - 1 : 0];
    *px = p.x, *py = p.y;
    return VEK_ERR_NONE;
}

/* The start (source side) or end point: the box's inlet or outlet when the
 * cord has that box, else the nearest midpoint, else the other end. */
static t_vek_err cord_point(_jpatchline *x, bool start, double *px, double *py)
{
    double dx = 0, dy = 0;
    if (!px || !py)
        return VEK_ERR_GENERIC;
    *px = *py = 0;
    if (!is_line(x))
        return VEK_ERR_GENERIC;
    _jbox *own = start ? x->l_box1 : x->l_box2, *other = start ? x->l_box2 : x->l_box1;
    long ownindex = (long)(start ? x->l_outletnum : x->l_inletnum), otherindex = (long)(start ? x->l_inletnum : x->l_outletnum);
    t_vek_err err = own ? endpoint(x, own, ownindex, start, &dx, &dy) : trail_point(x, !start, &dx, &dy);
    if (err != VEK_ERR_NONE && !own && other)
        err = endpoint(x, other, otherindex, !start, &dx, &dy);
    if (err == VEK_ERR_NONE)
        *px = dx, *py = dy;
    return err;
}

t_vek_err jpatchline_getstartpoint(_jpatchline *x, double *px, double *py) { return cord_point(x, true, px, py); }
t_vek_err jpatchline_getendpoint(_jpatchline *x, double *px, double *py) { return cord_point(x, false, px, py); }

void jpatchline_cleartemp(_jpatchline *x)
{
    if (is_line(x))
        x->l_temp = 0;
}

t_vek_err jpatchline_setpendingend(_jpatchline *x, _jbox *box, long index)
{
    if (!is_line(x) || !box)
        return VEK_ERR_GENERIC;
    jpatchline_trail *t = (jpatchline_trail *)x->l_trail;
    if (!x->l_box1) {
        x->l_box1 = box, x->l_outletnum = index;
        if (t && t->count > 0) {
            std::memmove(t->points, t->points + 1, (size_t)(t->count - 1) * sizeof(_pt));
            t->count--;
        }
    } else {
        x->l_box2 = box, x->l_inletnum = index;
        if (t && t->count > 0)
            t->count--;
    }
    return VEK_ERR_NONE;
}

long jpatchline_isconnected(_jpatchline *x) { return is_line(x) && x->l_connected ? 1 : 0; }

void *jpatchline_get_box1(_jpatchline *x) { return x ? object_attr_getobj(x, gensym("box1")) : nullptr; }
void *jpatchline_get_box2(_jpatchline *x) { return x ? object_attr_getobj(x, gensym("box2")) : nullptr; }
t_atom_long jpatchline_get_outletnum(_jpatchline *x) { return x ? object_attr_getlong(x, gensym("outletnum")) : 0; }
t_atom_long jpatchline_get_inletnum(_jpatchline *x) { return x ? object_attr_getlong(x, gensym("inletnum")) : 0; }
void *jpatchline_get_nextline(_jpatchline *x) { return x ? object_attr_getobj(x, gensym("nextline")) : nullptr; }
char jpatchline_get_pending(_jpatchline *x) { return x ? object_attr_getchar(x, gensym("pending")) : 0; }
char jpatchline_get_hidden(_jpatchline *x) { return x ? object_attr_getchar(x, gensym("hidden")) : 0; }
t_vek_err jpatchline_set_hidden(_jpatchline *x, char c)
{
    return x ? object_attr_setchar(x, gensym("hidden"), c) : (t_vek_err)VEK_ERR_GENERIC;
}

/* ---- cords of a patcher ---- */

_jpatchline *jpatcher_getpatchline(_jpatcher *x, _jbox *box1, long outletnum, _jbox *box2, long inletnum)
{
    if (!patcher_is(x))
        return nullptr;
    struct key {
        _jbox *box1, *box2;
        long outletnum, inletnum;
    } k = {box1, box2, outletnum, inletnum};
    void *found = nullptr;
    linklist_findfirst(x->p_lines, &found, [](void *item, void *arg) -> long {
        _jpatchline *l = (_jpatchline *)item;
        key *k = (key *)arg;
        return l && l->l_box1 == k->box1 && l->l_outletnum == k->outletnum && l->l_box2 == k->box2 &&
               l->l_inletnum == k->inletnum;
    }, &k);
    return (_jpatchline *)found;
}

_jpatchline *jpatcher_doconnectobj(_jpatcher *x, _jbox *box1, long outletnum, _jbox *box2, long inletnum)
{
    if (!patcher_is(x) || !box1 || !box2 || jpatcher_getpatchline(x, box1, outletnum, box2, inletnum))
        return nullptr;
    atom av[5];
    atom_setobj(av, x);
    atom_setobj(av + 1, box1);
    atom_setlong(av + 2, outletnum);
    atom_setobj(av + 3, box2);
    atom_setlong(av + 4, inletnum);
    _jpatchline *line = (_jpatchline *)object_new_typed(_sym->s_nobox, gensym("jpatchline"), 5, av);
    if (line)
        x->p_lastline = (object *)line;
    return line;
}

void jpatchline_initclass(void)
{
    static std::once_flag once;
    std::call_once(once, [] {
        vekclass *c = class_new("jpatchline", (method)jpatchline_new, (method)jpatchline_free, sizeof(_jpatchline),
                                nullptr, ATOM_GIMME, 0);
        s_class = c;
        symbol *ob = _sym->s_object, *lg = _sym->s_long;
        readonly(c, "box1", ob, LFIELD(l_box1));
        readonly(c, "outletnum", lg, LFIELD(l_outletnum));
        readonly(c, "box2", ob, LFIELD(l_box2));
        readonly(c, "inletnum", lg, LFIELD(l_inletnum));
        class_addattr(c, attribute_new("pending", _sym->s_char, ATTR_READONLY, (method)get_pending, (method)refuse));
        class_addattr(c, attr_offset_new("hidden", _sym->s_char, 0, nullptr, (method)set_hidden, LFIELD(l_hidden)));
        class_addattr(c, attr_offset_new("straightthresh", _sym->s_float64, 0, nullptr, nullptr, LFIELD(l_straightthresh)));
        class_addattr(c, attribute_new("nextline", ob, ATTR_READONLY, (method)get_nextline, (method)refuse));
        readonly(c, "wiretap", ob, LFIELD(l_wiretap));
        readonly(c, "inlet", ob, LFIELD(l_inlet));
        readonly(c, "outlet", ob, LFIELD(l_outlet));
        class_addmethod(c, (method)line_straighten, "straighten", ATOM_GIMME, 0);
        class_addmethod(c, (method)line_notify, "notify", ATOM_CANT, 0);
        class_addmethod(c, (method)jpatchline_plugin, "plugin", ATOM_CANT, 0);
        class_addmethod(c, (method)jpatchline_unplug, "unplug", ATOM_CANT, 0);
        run_class_registration(c);
        class_register(_sym->s_nobox, c);
        static const char *const premade[] = {"destination", "patchlineupdate", "watchpoint_gotmessage",
                                              "watchpoint_id", "watchpoint_flags", "patchlinecolor",
                                              "lineconnected", "linedisconnected", "addwiretap", "appendwiretap",
                                              "cancelanimations", "eventprobe_stop", "endprobe", "getchannels"};
        for (const char *s : premade)
            gensym(s);
    });
}

VEK_END_C
