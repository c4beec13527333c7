/* The cord class's drawing attributes and messages, added by the
 * "jpatchline" class-registration hook (filed by vekpatchlines_register, a
 * start-up step before the patcher layer makes the class), the built-in type
 * painters and the curved-cords preference (defined by whichever of the
 * classes "jpatchline" and "vek" registers last).
 *
 * Everything a cord's view state holds is reached through
 * jpatchline_get_view, so these methods work on any cord the patcher
 * layer makes. */
#include "ui/patchlines/patchlines_internal.h"
#include "patcher/patcher_extensions.h"
#include "kernel/extensions.h"
#include "kernel/vek.h"

VEK_BEGIN_C
void jpatchline_paint_signal(_jpatchline *x, void *view, long hilite, long hover);
void jpatchline_paint_multichannelsignal(_jpatchline *x, void *view, long hilite, long hover);
void jpatchline_paint_zvl_matrix(_jpatchline *x, void *view, long hilite, long hover);
void jpatchline_paint_zvl_gl_texture(_jpatchline *x, void *view, long hilite, long hover);
void jpatchline_paint_zvl_geometry(_jpatchline *x, void *view, long hilite, long hover);
VEK_END_C

namespace {

t_vek_err get_defpaintmethod(_jpatchline *x, void *, long *ac, atom **av)
{
    jpatchline_view *v = jpatchline_peek_view(x);
    return atom_answer_sym(ac, av, v && v->defpaintmethod ? v->defpaintmethod : VEK_SYM(""));
}

t_vek_err set_defpaintmethod(_jpatchline *x, void *, long ac, atom *av)
{
    jpatchline_view *v = jpatchline_get_view(x);
    if (!v)
        return VEK_ERR_GENERIC;
    v->defpaintmethod = ac > 0 && av ? atom_getsym(av) : VEK_SYM("");
    jpatchline_initpaintmethod(x);
    return VEK_ERR_NONE;
}

t_vek_err get_paintcolor(_jpatchline *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (atom_alloc_array(4, ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    _jrgba c = cord_paintcolor(x);
    double parts[4] = {c.red, c.green, c.blue, c.alpha};
    for (int i = 0; i < 4; i++)
        atom_setfloat(*av + i, parts[i]);
    *ac = 4;
    return VEK_ERR_NONE;
}

void *line_getbounds(_jpatchline *x, _rect *out)
{
    jpatchline_getbounds(x, out);
    return nullptr;
}

/* The moving dashes of a probed signal cord. */
void line_showprobe(_jpatchline *x, char *redraw, double speed)
{
    jpatchline_view *v = jpatchline_get_view(x);
    if (!v || !jpatchline_issignaltype(x))
        return;
    if (speed != 0) {
        if (++v->probephase >= 32)
            v->probephase = 0;
        if (redraw)
            *redraw = 1;
    } else if (redraw && v->probephase == 0)
        *redraw = 1;
}

void line_exitprobe(_jpatchline *x, char *redraw)
{
    jpatchline_view *v = jpatchline_peek_view(x);
    if (!v || !jpatchline_issignaltype(x))
        return;
    v->probephase = 0;
    if (redraw)
        *redraw = 1;
}

struct message {
    const char *name;
    method fn;
    long type;
};

const message kMessages[] = {
    {"initpaintmethod", (method)jpatchline_initpaintmethod, ATOM_CANT},
    {"getbounds", (method)line_getbounds, ATOM_CANT},
    {"paint", (method)jpatchline_paint, ATOM_CANT},
    {"freepath", (method)jpatchline_freepath_view, ATOM_CANT},
    {"cancelanimations", (method)jpatchline_cancelanimations, ATOM_CANT},
    {"animate", (method)jpatchline_animate, ATOM_CANT},
    {"completeconnection", (method)jpatchline_completeconnection_ui, ATOM_CANT},
    {"showprobe", (method)line_showprobe, ATOM_CANT},
    {"exitprobe", (method)line_exitprobe, ATOM_CANT},
    {"hittest", (method)jpatchline_hittest_message, ATOM_GIMMEBACK},
    {"movesegment", (method)jpatchline_movesegment_message, ATOM_GIMMEBACK},
};

struct painter {
    const char *type;
    jpatchline_painter fn;
};

const painter kPainters[] = {
    {"signal", jpatchline_paint_signal},
    {"zvl_matrix", jpatchline_paint_zvl_matrix},
    {"zvl_gl_texture", jpatchline_paint_zvl_gl_texture},
    {"zvl_geometry", jpatchline_paint_zvl_geometry},
    {"multichannelsignal", jpatchline_paint_multichannelsignal},
};

/* The preference is an attribute of the class "vek": when that class
 * registers after the cord class, its own hook defines it. */
void vekclass_hook(vekclass *) { curved_define_preference(); }

} // namespace

void vekpatchlines_register(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    class_extend(&jpatchline_extensions, "ui/patchlines: jpatchline_register_gui", jpatchline_register_gui);
    class_extend(&vek_vek_extensions, "ui/patchlines: vekclass_hook", vekclass_hook);
}

void jpatchline_register_gui(vekclass *c)
{
    class_addattr(c, attribute_new("defpaintmethod", VEK_SYM("symbol"), 0, (method)get_defpaintmethod,
                                   (method)set_defpaintmethod));
    class_addattr(c, attribute_new("paintcolor", VEK_SYM("atom"), ATTR_READONLY, (method)get_paintcolor, nullptr));
    for (const message &m : kMessages)
        class_addmethod(c, m.fn, m.name, m.type, 0);
    for (const painter &p : kPainters)
        jpatchline_addpaintmethod(gensym(p.type), p.fn, 3.0, 3.0);
    curved_define_preference();
    for (const char *s : {"default_matrixplcolor", "default_multichannelplcolor", "default_sigplcolor",
                          "watchpoint_flags", "watchpoint_gotmessage", "watchpoint_id"})
        gensym(s);
}
