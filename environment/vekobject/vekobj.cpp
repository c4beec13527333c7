/* The class "vek", its single instance and the names it publishes, the
 * matrix-layer placeholder "zarveldummy", overdrive locking and the quit
 * procedure.
 *
 * The class is built once, in a fixed order (messages, attributes, then
 * the class-registration hooks filed under "vek"), before the instance is
 * made; the instance is bound to "vek" and never freed, so code may keep
 * the pointer for the life of the process. */
#include "environment/vekobject/vekobj_private.h"
#include "kernel/extensions.h"
#include "kernel/files/searchpath.h"
#include "remote/vekremote.h"
#include "kernel/once.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <vector>

char g_vek_preempt = 0;
char g_vek_wantpreempt = 0;
signed char g_vek_lockpreempt = 0;
char g_vek_savepreempt = 0;
char g_vek_safemode = 0;
char g_vek_tarnstartup = 0;

namespace {

vekclass *s_vek_class = nullptr;
t_vekobj *s_vek = nullptr;
vek_quit_fn s_quitprocedure = nullptr;


/* ---- the matrix-layer placeholder ---- */

struct zarveldummy {
    object ob;
    t_atom_long loaded;
};

vekclass *s_zarveldummy_class = nullptr;

bool is_dummy(void *o) { return o && object_valid(o) && object_classname(o) == VEK_SYM("zarveldummy"); }

void zarveldummy_forward(symbol *s, long argc, atom *argv)
{
    void *z = VEK_SYM("zarvel")->thing;
    if (z && object_valid(z) && !is_dummy(z))
        typedmess(z, s, argc, argv);
}

void zarveldummy_anything(zarveldummy *x, symbol *s, long argc, atom *argv)
{
    if (x->loaded) {
        zarveldummy_forward(s, argc, argv);
        return;
    }
    char name[VEK_PATH_MAX] = "zvl.matrix";
    short path = 0;
    t_fourcc outtype = 0;
    t_fourcc types[TYPELIST_MAX];
    short ntypes = 0;
    typelist_make(types, 1, &ntypes);
    if (locatefile_extended(name, &path, &outtype, types, ntypes) != 0)
        return;
    void *matrix = object_new_typed(VEK_SYM("box"), VEK_SYM("zvl.matrix"), 0, nullptr);
    if (!matrix || is_dummy(VEK_SYM("zarvel")->thing)) {
        post("zarveldummy: could not initialize Zarvel");
    } else {
        zarveldummy_forward(s, argc, argv);
        x->loaded = 1;
    }
    if (matrix)
        object_free(matrix);
}

void *zarveldummy_new(void)
{
    void *z = VEK_SYM("zarvel")->thing;
    if (z && object_valid(z))
        return z;
    return object_alloc(s_zarveldummy_class);
}

void zarveldummy_initclass()
{
    vekclass *c = class_new("zarveldummy", (method)zarveldummy_new, nullptr, sizeof(zarveldummy), nullptr,
                            ATOM_NOTHING, 0);
    class_addmethod(c, (method)zarveldummy_anything, "anything", ATOM_GIMME, 0);
    class_register(VEK_SYM("nobox"), c);
    s_zarveldummy_class = c;
}

/* ---- attributes ---- */

t_vek_err vek_attr_setactivewindow(t_vekobj *x, void *, long argc, atom *argv)
{
    x->v_activewindow = argc > 0 ? atom_getobj(argv) : nullptr;
    return VEK_ERR_NONE;
}

struct attrrow {
    const char *name;
    const char *type;
    long flags;
    long offset;
    const char *defaultvalue;
};

void add_attributes(vekclass *c)
{
    const long userlocked = ATTR_SET_OPAQUE_USER;
    const attrrow rows[] = {
        {"activewindow", "object", userlocked, offsetof(t_vekobj, v_activewindow), nullptr},
        {"activenonfloatingwindow", "object", userlocked, offsetof(t_vekobj, v_activenonfloatingwindow), nullptr},
        {"fontpanelfontname", "symbol", userlocked, offsetof(t_vekobj, v_fontpanelfontname), "Arial"},
        {"fontpanelfontsize", "float64", userlocked, offsetof(t_vekobj, v_fontpanelfontsize), "12"},
        {"fontpanelfontface", "char", userlocked, offsetof(t_vekobj, v_fontpanelfontface), "0"},
        {"fontpanelfontcolor", "float64", userlocked, offsetof(t_vekobj, v_fontpanelfontcolor), "0. 0. 0. 1."},
        {"quitting", "char", userlocked, offsetof(t_vekobj, v_quitting), "0"},
        {"eventinterval", "long", 0, offsetof(t_vekobj, v_eventinterval), nullptr},
        {"mixerlatency", "float64", 0, offsetof(t_vekobj, v_mixerlatency), nullptr},
        {"mixerramptime", "float64", 0, offsetof(t_vekobj, v_mixerramptime), nullptr},
        {"mixerparallel", "char", 0, offsetof(t_vekobj, v_mixerparallel), nullptr},
        {"mixerasyncmode", "char", 0, offsetof(t_vekobj, v_mixerasyncmode), nullptr},
        {"mixergbitmode", "char", 0, offsetof(t_vekobj, v_mixergbitmode), nullptr},
        {"openvekzip", "char", 0, offsetof(t_vekobj, v_openvekzip), nullptr},
        {"scrollbarmode", "char", 0, offsetof(t_vekobj, v_scrollbarmode), nullptr},
        {"arrowkeysscrollpatcher", "char", 0, offsetof(t_vekobj, v_arrowkeysscrollpatcher), nullptr},
        {"nativefontpanel", "char", 0, offsetof(t_vekobj, v_nativefontpanel), nullptr},
        {"vekurlproxy", "symbol", 0, offsetof(t_vekobj, v_vekurlproxy), nullptr},
        {"isruntime", "char", 0, offsetof(t_vekobj, v_isruntime), nullptr},
        {"islib", "char", 0, offsetof(t_vekobj, v_islib), nullptr},
        {"locked", "long", 0, offsetof(t_vekobj, v_locked), nullptr},
        {"disablevirtualmidisources", "char", 0, offsetof(t_vekobj, v_disablevirtualmidisources), nullptr},
        {"disablevirtualmididestinations", "char", 0, offsetof(t_vekobj, v_disablevirtualmididestinations), nullptr},
    };
    for (const attrrow &r : rows) {
        _attr *a;
        if (!std::strcmp(r.name, "fontpanelfontcolor"))
            a = attr_offset_array_new(r.name, gensym(r.type), 4, r.flags, nullptr, nullptr, -1, r.offset);
        else if (!std::strcmp(r.name, "activewindow"))
            a = attr_offset_new(r.name, gensym(r.type), r.flags, nullptr, (method)vek_attr_setactivewindow, r.offset);
        else
            a = attr_offset_new(r.name, gensym(r.type), r.flags, nullptr, nullptr, r.offset);
        class_addattr(c, a);
        class_attr_addattr_parse(c, r.name, "invisible", VEK_SYM("long"), 0, "1");
        if (r.defaultvalue)
            class_attr_addattr_parse(c, r.name, "default", gensym(r.type), 0, r.defaultvalue);
    }
    class_attr_addattr_parse(c, "fontpanelfontcolor", "paint", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, "disablevirtualmidisources", "documented", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, "disablevirtualmididestinations", "documented", VEK_SYM("long"), 0, "1");
}

/* The attribute-change clients of the instance hear about the document
 * windows and freed front documents through here. */
void vek_notify(t_vekobj *x, symbol *s, symbol *msg, void *sender, void *data)
{
    (void)s;
    vek_files_notify(x, msg, sender, data);
}

void default_quit()
{
    if (s_vek)
        object_attr_setchar(s_vek, VEK_SYM("quitting"), 1);
    vek_mainloop_requestquit();
}

void run_quit()
{
    if (s_quitprocedure)
        s_quitprocedure();
    else
        default_quit();
}

} // namespace

void vekobj_register(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    class_extend(&vek_vek_extensions, "environment/vekobject: vekobj_register_interface", vekobj_register_interface);
}

void vekobj_start(void)
{
    m_obj_init();
    path_readprefpaths(); /* its messages go to the object m_obj_init binds to "vek" */
}

void vekobj_startremote(void) { vekremote_prepare(nullptr, 2); }

/* ---- shared by the groups ---- */

void vekmsg::m_ignore(t_vekobj *) {}

void vek_undocumented(vekclass *c, bool on)
{
    if (on)
        class_sticky(c, VEK_SYM("sticky_method"), VEK_SYM("undocumented"),
                     (object *)attribute_new_long("undocumented", VEK_SYM("long"), 0, 1));
    else
        class_sticky_clear(c, VEK_SYM("sticky_method"), VEK_SYM("undocumented"));
}

void vek_addmessages(vekclass *c, const vek_message *rows)
{
    bool undocumented = false;
    for (const vek_message *r = rows; r->name; r++) {
        if (r->undocumented != undocumented)
            vek_undocumented(c, undocumented = r->undocumented);
        const short *t = r->types;
        class_addmethod(c, r->fn, r->name, t[0], t[1], t[2], t[3], t[4], t[5], 0);
    }
    if (undocumented)
        vek_undocumented(c, false);
}

void vek_adopt(vekclass *c, const path_vekmessage *rows, bool undocumented)
{
    if (undocumented)
        vek_undocumented(c, true);
    for (const path_vekmessage *r = rows; r && r->name; r++)
        class_addmethod(c, r->fn, r->name, ATOM_GIMME, 0);
    if (undocumented)
        vek_undocumented(c, false);
}

void vek_reply(symbol *receiver, symbol *sel, long argc, const atom *argv)
{
    if (receiver && receiver->thing && object_valid(receiver->thing))
        typedmess(receiver->thing, sel, argc, argv);
}

void vek_reply_int(symbol *receiver, t_atom_long v)
{
    atom a;
    atom_setlong(&a, v);
    vek_reply(receiver, VEK_SYM("int"), 1, &a);
}

void vek_reply_float(symbol *receiver, double v)
{
    atom a;
    atom_setfloat(&a, v);
    vek_reply(receiver, VEK_SYM("float"), 1, &a);
}

void vek_reply_selector(symbol *receiver, symbol *sel)
{
    if (sel)
        vek_reply(receiver, sel, 0, nullptr);
}

symbol *vek_receiver(long argc, const atom *argv)
{
    return argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
}

void vek_quit_now(void) { run_quit(); }

VEK_BEGIN_C

void vek_initclass(void)
{
    vek_once([] {
        vekclass *c = class_new("vek", (method)vek_new, nullptr, sizeof(t_vekobj), nullptr, ATOM_CANT, 0);
        vek_addmessages(c, vek_settings_messages());
        vek_addmessages(c, vek_files_messages());
        vek_files_adopt(c);
        vek_addmessages(c, vek_services_messages());
        vek_addmessages(c, vek_device_messages());
        vek_addmessages(c, vek_debug_messages());
        vekobj_register_openprojecturl(c);
        class_addmethod(c, (method)vek_notify, "notify", ATOM_CANT, 0);
        add_attributes(c);
        class_extensions_run(&vek_vek_extensions, c);
        class_register(VEK_SYM("nobox"), c);
        s_vek_class = c;
        zarveldummy_initclass();
        vekurl_initclass();
    });
}

void *vek_new(void)
{
    t_vekobj *x = (t_vekobj *)object_alloc(s_vek_class);
    if (!x)
        return nullptr;
    x->v_eventinterval = 2;
    x->v_fontpanelfontname = VEK_SYM("Arial");
    x->v_fontpanelfontsize = 12;
    x->v_mixerlatency = 30.0;
    x->v_mixerramptime = 10.0;
    x->v_fontpanelfontcolor[3] = 1.0;
    x->v_locked = 1;
    x->v_openvekzip = 1;
    x->v_scrollbarmode = 2;
    x->v_isruntime = 1;
    x->v_vekurlproxy = VEK_SYM("");
    x->v_pbs = VEK_SYM("production");
    return x;
}

void m_obj_init(void)
{
    vek_once([] {
        vek_initclass();
        s_vek = (t_vekobj *)vek_new();
        VEK_SYM("vek")->thing = s_vek;
        object_register(VEK_SYM("nobox"), symbol_unique(), s_vek);
        VEK_SYM("g_vek_newest")->thing = &g_vek_newest;
        void *z = VEK_SYM("zarvel")->thing;
        if (!z) {
            z = object_alloc(s_zarveldummy_class);
            VEK_SYM("zarvel")->thing = z;
        }
        VEK_SYM("zvl")->thing = z;
    });
}

t_vekobj *vek_getinstance(void) { return s_vek; }

symbol *preferences_getsym(const char *name)
{
    return s_vek && name ? object_attr_getsym(s_vek, gensym(name)) : nullptr;
}

t_vek_err preferences_setsym(const char *name, symbol *value)
{
    if (!s_vek || !name)
        return VEK_ERR_INVALID_PTR;
    return object_attr_setsym(s_vek, gensym(name), value);
}

void vek_setquitprocedure(vek_quit_fn fn) { s_quitprocedure = fn; }

void vek_setoverdrive(long on)
{
    char v = on != 0;
    if (s_vek && object_attr_get(s_vek, VEK_SYM("overdrive"))) {
        object_attr_setchar(s_vek, VEK_SYM("overdrive"), v);
        return;
    }
    sched_preempt(g_vek_preempt, v);
    g_vek_preempt = v;
    sched_setoverdrive(v);
}

long vek_lockoverdrive(long a)
{
    signed char c = g_vek_lockpreempt;
    char p = g_vek_preempt;
    if (c == 0)
        g_vek_savepreempt = p;
    vek_setoverdrive(a != 0 || (c != 0 && p != 0));
    g_vek_lockpreempt = (signed char)(c + 1);
    return 0;
}

long vek_unlockoverdrive(long a)
{
    /* an unlock without a lock would drive the count negative and make the
     * next lock forget the state to restore */
    if (g_vek_lockpreempt <= 0)
        return 0;
    g_vek_lockpreempt--;
    if (g_vek_lockpreempt == 0)
        vek_setoverdrive(g_vek_savepreempt);
    else
        vek_setoverdrive(a == 0 || g_vek_preempt == 0);
    return 0;
}

long vek_safemode_get(void) { return g_vek_safemode; }

VEK_END_C
