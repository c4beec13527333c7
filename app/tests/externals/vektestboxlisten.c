/* A test external for the application under real input: the box class
 * "vektestboxlisten" listens to the boxes of its patcher and posts what it
 * hears over the box named "target" (each message once, with whether the
 * point lies inside the box), and is a client of the box named "closer":
 * when that box says "mousedown" it posts so and asks the application to
 * quit. From its load bang on it sends a bang out of its outlet every
 * 100 ms, on the scheduler. Written in C against the public headers, as
 * any external is. */
#include "kernel/vek.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "kernel/time/clock.h"

#include <string.h>

typedef struct vektestboxlisten {
    object ob;
    _jpatcher *patcher;
    void *closer;
    long heard; /* a bit per message already posted */
    outlet *out;
    _clock *ticks;
} vektestboxlisten;

static vekclass *s_class;

static const char *const s_messages[] = {"boxmouseenter", "boxmousemove", "boxmousedown", "boxmousedrag",
                                         "boxmouseup",    "boxmouseleave"};

static void heard(vektestboxlisten *x, long which, _jbox *box, _pt *pt, long modifiers)
{
    _rect r;
    if (jbox_get_varname(box) != gensym("target") || (x->heard & (1L << which)))
        return;
    x->heard |= 1L << which;
    jbox_get_patching_rect(box, &r);
    int inside = pt->x >= 0 && pt->y >= 0 && pt->x <= r.width && pt->y <= r.height;
    object_post((object *)x, "%s target %s %ld", s_messages[which], inside ? "inside" : "outside", modifiers);
}

#define HANDLER(n, name)                                                                                               \
    static void name(vektestboxlisten *x, _jbox *box, void *view, _pt *pt, long modifiers)                             \
    {                                                                                                                  \
        (void)view;                                                                                                    \
        heard(x, n, box, pt, modifiers);                                                                               \
    }
HANDLER(0, on_enter)
HANDLER(1, on_move)
HANDLER(2, on_down)
HANDLER(3, on_drag)
HANDLER(4, on_up)
HANDLER(5, on_leave)

static void tick(vektestboxlisten *x)
{
    outlet_bang(x->out);
    clock_fdelay(x->ticks, 100);
}

static void vektestboxlisten_loadbang(vektestboxlisten *x)
{
    clock_fdelay(x->ticks, 100);
    _jbox *closer = x->patcher ? jpatcher_getnamedbox(x->patcher, gensym("closer")) : NULL;
    if (closer && object_attach_byptr(x, closer) == VEK_ERR_NONE)
        x->closer = closer;
}

static void quit(void)
{
    if (gensym("vek")->thing)
        object_method(gensym("vek")->thing, gensym("quit"));
}

static void *vektestboxlisten_notify(vektestboxlisten *x, symbol *s, symbol *msg, void *sender, void *data)
{
    (void)s;
    (void)data;
    if (sender == x->closer && msg == gensym("free")) {
        x->closer = NULL;
        return NULL;
    }
    if (sender == x->closer && msg == gensym("mousedown")) {
        object_post((object *)x, "closer mousedown");
        quit();
    }
    return NULL;
}

static void *vektestboxlisten_new(symbol *name, long argc, atom *argv)
{
    (void)name;
    (void)argc;
    (void)argv;
    vektestboxlisten *x = (vektestboxlisten *)object_alloc(s_class);
    if (!x)
        return NULL;
    x->out = outlet_new(x, NULL);
    x->ticks = clock_new(x, (method)tick);
    object_obex_lookup(x, gensym("#P"), (void **)&x->patcher);
    if (x->patcher)
        jpatcher_addboxlistener(x->patcher, x);
    return x;
}

static void vektestboxlisten_free(vektestboxlisten *x)
{
    clock_unset(x->ticks);
    object_free(x->ticks);
    if (x->closer)
        object_detach_byptr(x, x->closer);
    if (x->patcher)
        jpatcher_removeboxlistener(x->patcher, x);
}

VEK_API void ext_main(void *reserved)
{
    (void)reserved;
    vekclass *c = class_new("vektestboxlisten", (method)vektestboxlisten_new, (method)vektestboxlisten_free,
                            sizeof(vektestboxlisten), NULL, ATOM_GIMME, 0);
    class_addmethod(c, (method)on_enter, "boxmouseenter", ATOM_CANT, 0);
    class_addmethod(c, (method)on_move, "boxmousemove", ATOM_CANT, 0);
    class_addmethod(c, (method)on_down, "boxmousedown", ATOM_CANT, 0);
    class_addmethod(c, (method)on_drag, "boxmousedrag", ATOM_CANT, 0);
    class_addmethod(c, (method)on_up, "boxmouseup", ATOM_CANT, 0);
    class_addmethod(c, (method)on_leave, "boxmouseleave", ATOM_CANT, 0);
    class_addmethod(c, (method)vektestboxlisten_loadbang, "loadbang", ATOM_CANT, 0);
    class_addmethod(c, (method)vektestboxlisten_notify, "notify", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    s_class = c;
}
