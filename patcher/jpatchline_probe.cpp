/* A cord's probes and its watchpoint: the messages that ask the source
 * object for probe values through methods named after the outlet's type,
 * read the outlet's last message for the event probe, and make, change,
 * save and remove the cord's wiretap, telling the views each time. */
#include "patcher/patcher_private.h"
#include "patcher/accessors.h"
#include "patcher/wiretap.h"
#include "kernel/vek.h"

#include <cstring>
#include <set>
#include <unordered_map>

namespace {

/* The outlets whose message cache an event probe started, and the cord
 * probing each now; main thread only. */
std::set<outlet *> s_cached;
// One cord per outlet: a later start on the same outlet replaces the earlier cord here.
std::unordered_map<outlet *, _jpatchline *> s_eventprobe;

void tell(_jpatchline *x, const char *name)
{
    // A cord without a patcher tells nobody, so callers may use this at any time in the cord's
    // life.
    if (_jpatcher *p = jpatchline_patcher(x))
        jpatcher_linenotify(p, x, gensym(name));
}

/* The source's method "<type>_<op>" for the outlet's type, with its owner and ordinal. */
method typed(_jpatchline *x, const char *op, void **owner, long *ordinal)
{
    // Needs a source box with an object and a known outlet; otherwise there is nobody to ask and
    // the caller sees null.
    if (!x->l_box1 || !x->l_ob.l_outlet || !jbox_getobject(x->l_box1))
        return nullptr;
    *ordinal = jpatchline_outletnum(x);
    // The ordinal goes in as the cord's outlet number and is passed by address together with the
    // owner, so callers must use the pair as it comes back, not the box's object and the cord's
    // own number.
    symbol *type = outlet_gets2(x->l_ob.l_outlet, owner, ordinal);
    if (!type || !*owner)
        return nullptr;
    char name[256];
    // For an outlet of type "signal" and op "startprobe" this looks up "signal_startprobe". A name
    // over 255 characters is cut, not overrun.
    std::snprintf(name, sizeof name, "%s_%s", type->name, op);
    return zgetfn((object *)*owner, gensym(name));
}

// Sends a probe message that takes only the ordinal. A result of 0 can mean that the source has no
// such method or that the method returned 0.
long probemessage(_jpatchline *x, const char *name)
{
    void *owner = nullptr;
    long ordinal = 0;
    method m = typed(x, name, &owner, &ordinal);
    return m ? (long)(t_ptr_int)((void *(*)(void *, long))m)(owner, ordinal) : 0;
}

void line_startprobe(_jpatchline *x, long *result)
{
    // The view remembers the start, because line_endprobe sends its message only while this flag
    // is set.
    if (jpatchline_view *v = jpatchline_get_view(x))
        v->probestarted = 1;
    long r = probemessage(x, "startprobe");
    if (result)
        *result = r;
}

void line_endprobe(_jpatchline *x)
{
    jpatchline_view *v = jpatchline_peek_view(x);
    // Without a started probe there is nothing to end, so a second call in a row sends nothing.
    if (!v || !v->probestarted)
        return;
    probemessage(x, "endprobe");
    v->probestarted = 0;
}

void line_getprobevalue(_jpatchline *x, long, void *value, void *data)
{
    // Starts as a failure, so a missing method and a method that never writes the error both end
    // in the zeroed value below.
    long error = -1;
    void *owner = nullptr;
    long ordinal = 0;
    if (method m = typed(x, "probevalue", &owner, &ordinal))
        ((void *(*)(void *, long, long, long *, void *, void *))m)(owner, -1, ordinal, &error, value, data);
    // On failure only the first long of the value is cleared; data is left as it was.
    if (error && value)
        *(long *)value = 0;
}

// Finds how many channels the outlet carries, in three steps: the typed method, the owner's
// "multichanneloutputs", then 1. The name, when given, replaces "probechannels" as the suffix of
// the typed method.
void line_getchannels(_jpatchline *x, symbol *name, long *count)
{
    if (!count)
        return;
    void *owner = nullptr;
    long ordinal = 0;
    if (method m = typed(x, name ? name->name : "probechannels", &owner, &ordinal))
        ((void *(*)(void *, long, long *))m)(owner, ordinal, count);
    // typed() can fill in the owner and still return null for want of the method, so this fallback
    // works then too. It runs only while *count is 0, which makes the caller's starting value
    // matter.
    if (!*count && owner)
        if (method mc = zgetfn((object *)owner, VEK_SYM("multichanneloutputs")))
            *count = (long)(t_ptr_int)((void *(*)(void *, long))mc)(owner, ordinal);
    if (*count <= 0)
        *count = 1;
}

void line_eventprobe_start(_jpatchline *x)
{
    if (!x->l_ob.l_outlet)
        return;
    s_eventprobe[x->l_ob.l_outlet] = x;
    // insert() reports true only for an outlet not seen before, so the cache is started once per
    // outlet however many cords probe it.
    if (s_cached.insert(x->l_ob.l_outlet).second)
        outlet_cache_getdata(x->l_ob.l_outlet, nullptr, nullptr, nullptr, nullptr); /* the outlet keeps its messages from now on */
}

void line_eventprobe_stop(_jpatchline *x)
{
    // Searches by cord, not by outlet, so a cord that was replaced on its outlet removes nothing.
    // The outlet stays in s_cached and goes on counting as caching.
    for (auto it = s_eventprobe.begin(); it != s_eventprobe.end(); ++it)
        if (it->second == x) {
            s_eventprobe.erase(it);
            break;
        }
}

void line_setdata(_jpatchline *x) { tell(x, "watchpoint_gotmessage"); }

/* Copies the outlet's last message, when newer than the cord, into argv
 * (room for *argc atoms); 1 when it held more than fit. */
long line_eventprobe_getdata(_jpatchline *x, symbol **sel, long *argc, atom *argv)
{
    // The room must be read before *argc is cleared for the early returns.
    long room = argc ? *argc : 0;
    if (sel)
        *sel = nullptr;
    if (argc)
        *argc = 0;
    if (!x->l_ob.l_outlet || !s_cached.count(x->l_ob.l_outlet))
        return 0;
    symbol *s = nullptr;
    long n = 0;
    atom *av = nullptr;
    t_atom_long serial = 0;
    long more = 0;
    const jpatchline_more *m = jpatchline_more_of(x);
    // The comparison is strict: a message with the very serial stamped on the cord is old. The
    // stamp is not advanced here, so calling again can report the same message again.
    if (outlet_cache_getdata(x->l_ob.l_outlet, &s, &n, &av, &serial) == VEK_ERR_NONE && s &&
        serial > (m ? m->messagestamp : 0)) {
        if (sel)
            *sel = s;
        // With room for 4 and a message of 6 atoms, 4 are copied, *argc becomes 4 and the result
        // is 1; with room for 8, all 6 are copied and the result is 0.
        long k = n < room ? n : room;
        if (argv && k > 0)
            std::memcpy(argv, av, k * sizeof(atom));
        if (argc)
            *argc = k;
        more = n > room;
    }
    // The atoms are released here whether or not they were copied, so argv must hold its own copy.
    sysmem_freeptr(av);
    return more;
}

void line_eventprobe_cleardata(_jpatchline *x)
{
    if (x->l_ob.l_outlet)
        outlet_cache_clear(x->l_ob.l_outlet);
}

void drop_wiretap(_jpatchline *x)
{
    jpatchline_more *m = jpatchline_more_of(x);
    if (!m || !m->wiretap)
        return;
    object *w = m->wiretap;
    // Cleared before the teardown, so a call that comes back to this cord meanwhile finds no
    // wiretap and cannot free it twice.
    m->wiretap = nullptr;
    object_detach_byptr(x, w);
    wiretap_remove((_wiretap *)w);
    object_free(w);
}

void line_addwiretap(_jpatchline *x, long id, long flags)
{
    jpatchline_more *m = jpatchline_more_make(x);
    if (!m)
        return;
    // Stored before the ends are checked: a cord not yet connected keeps the id and flags, though
    // no wiretap is made for it.
    m->wiretapflags = flags;
    m->wiretapid = id;
    // An existing wiretap is kept and only takes the new flags; the views hear "linechanged"
    // instead of "addwiretap".
    if (m->wiretap) {
        object_attr_setlong(m->wiretap, VEK_SYM("flags"), flags);
        tell(x, "linechanged");
        return;
    }
    if (!x->l_ob.l_outlet || !x->l_box1 || !x->l_box2)
        return;
    _wiretap *w = wiretap_new(x->l_ob.l_outlet, (object *)jbox_getobject(x->l_box1), (object *)jbox_getobject(x->l_box2),
                              x->l_ob.l_inlet, jpatchline_patcher(x), x, id, flags);
    if (!w)
        return;
    m->wiretap = (object *)w;
    object *src = nullptr;
    // The id is read back from the wiretap, so the cord records the one it holds.
    wiretap_info(w, &src, &m->wiretapid);
    object_attach_byptr_register(x, w, VEK_SYM("nobox"));
    tell(x, "addwiretap");
}

void line_removewiretap(_jpatchline *x)
{
    // Removing forgets id and flags, while line_disablewiretap keeps the wiretap and its id and
    // only zeroes the flags.
    if (jpatchline_more *m = jpatchline_more_of(x))
        m->wiretapid = m->wiretapflags = 0;
    drop_wiretap(x);
    tell(x, "removewiretap");
}

void line_disablewiretap(_jpatchline *x)
{
    jpatchline_more *m = jpatchline_more_of(x);
    if (m && m->wiretap) {
        object_attr_setlong(m->wiretap, VEK_SYM("flags"), 0);
        m->wiretapflags = 0;
    }
    tell(x, "linechanged");
}

void line_appendwiretap(_jpatchline *x, _dictionary *d)
{
    jpatchline_more *m = jpatchline_more_of(x);
    if (!m || !m->wiretap || !d)
        return;
    // Only a live wiretap is saved, with the values it holds itself rather than the cord's copies.
    dictionary_appendlong(d, VEK_SYM("watchpoint_id"), wiretap_get_id(m->wiretap));
    dictionary_appendlong(d, VEK_SYM("watchpoint_flags"), wiretap_get_flags(m->wiretap));
}

void line_pulsate(_jpatchline *x, long n)
{
    if (jpatchline_view *v = jpatchline_get_view(x))
        v->pulsate = n != 0;
    tell(x, "pulsate");
}

t_vek_err get_wiretap_info(_jpatchline *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (atom_alloc_array(2, ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    // Answers from the cord's own record, so it works without a wiretap; a cord with no record
    // gives 0 0.
    const jpatchline_more *m = jpatchline_more_of(x);
    atom_setlong(*av, m ? m->wiretapid : 0);
    atom_setlong(*av + 1, m ? m->wiretapflags : 0);
    *ac = 2;
    return VEK_ERR_NONE;
}

t_vek_err set_wiretap_info(_jpatchline *x, void *, long ac, atom *av)
{
    if (ac < 2 || !av)
        return VEK_ERR_NONE;
    t_atom_long id = atom_getlong(av), flags = atom_getlong(av + 1);
    // Only the pair 0 0 removes the watchpoint; 5 0 still makes or changes one, with its flags at
    // 0.
    if (id || flags) {
        line_addwiretap(x, (long)id, (long)flags);
        return VEK_ERR_NONE;
    }
    line_removewiretap(x);
    return VEK_ERR_NONE;
}

} // namespace

/* The creation serial: a cord made on an outlet that already keeps its
 * messages reports only those sent after it. */
void jpatchline_stamp_probe(_jpatchline *x)
{
    if (!x->l_ob.l_outlet || !s_cached.count(x->l_ob.l_outlet))
        return;
    t_atom_long serial = 0;
    outlet_cache_getdata(x->l_ob.l_outlet, nullptr, nullptr, nullptr, &serial);
    // A serial of 0 needs no stamp, since line_eventprobe_getdata takes a missing record as 0.
    if (jpatchline_more *m = serial ? jpatchline_more_make(x) : nullptr)
        m->messagestamp = serial;
}

void jpatchline_addprobemethods(vekclass *c)
{
    struct row {
        const char *name;
        method fn;
    };
    // The casts drop the signatures, so whoever calls a method by name must pass exactly the
    // parameters of its function here.
    static const row rows[] = {
        {"startprobe", (method)line_startprobe},
        {"endprobe", (method)line_endprobe},
        {"getprobevalue", (method)line_getprobevalue},
        {"getchannels", (method)line_getchannels},
        {"eventprobe_start", (method)line_eventprobe_start},
        {"eventprobe_stop", (method)line_eventprobe_stop},
        {"setdata", (method)line_setdata},
        {"eventprobe_getdata", (method)line_eventprobe_getdata},
        {"eventprobe_cleardata", (method)line_eventprobe_cleardata},
        {"addwiretap", (method)line_addwiretap},
        {"removewiretap", (method)line_removewiretap},
        {"disablewiretap", (method)line_disablewiretap},
        {"appendwiretap", (method)line_appendwiretap},
        {"pulsate", (method)line_pulsate},
    };
    for (const row &r : rows)
        class_addmethod(c, r.fn, r.name, ATOM_CANT, 0);
    class_addattr(c, attribute_new("wiretap_info", VEK_SYM("long"), 0, (method)get_wiretap_info,
                                   (method)set_wiretap_info));
}
