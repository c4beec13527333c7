/* The scripted drawing object's text: the table's font size and text
 * messages, and the font methods. Sizes and text positions are never
 * converted to relative coordinates; the text is drawn at the current point. */
#include "graphics/mgraphics_internal.h"
#include "kernel/atomarray.h"
#include "kernel/object.h"
#include "kernel/post.h"
#include "kernel/symbol.h"
#include "kernel/sysmem.h"

// Carries font and text messages from a script to the drawing context in x->g. The font size
// operation and the two mg_h_ handlers call straight through and need a context to be present,
// while the font face and measuring methods test for one first. The font list needs no context.
// Methods that answer do so through the trailing rv atom and return an error code.
void mg_op_set_font_size(t_jgraphics *g, const double *v) { jgraphics_set_font_size(g, v[0]); }

void mg_h_show_text(t_mgraphics *x, long, const atom *av) { jgraphics_show_text(x->g, atom_getsym(av)->name); }

void mg_h_text_path(t_mgraphics *x, long, const atom *av) { jgraphics_text_path(x->g, atom_getsym(av)->name); }

// The first atom is the font name, and up to two style words may follow in either order. A style
// that isn't named goes back to normal: a name followed by bold selects normal slant with bold
// weight, whatever was selected before. Unknown words are skipped.
static void m_select_font_face(t_mgraphics *x, symbol *, long ac, atom *av)
{
    if (!x->g || ac < 1)
        return;
    long slant = JGRAPHICS_FONT_SLANT_NORMAL, weight = JGRAPHICS_FONT_WEIGHT_NORMAL;
    for (long i = 1; i < 3 && i < ac; i++) {
        symbol *style = atom_getsym(av + i);
        if (style == VEK_SYM("italic"))
            slant = JGRAPHICS_FONT_SLANT_ITALIC;
        else if (style == VEK_SYM("bold"))
            weight = JGRAPHICS_FONT_WEIGHT_BOLD;
    }
    jgraphics_select_font_face(x->g, atom_getsym(av)->name, (t_jgraphics_font_slant)slant,
                               (t_jgraphics_font_weight)weight);
}

// Answers three floats in the order ascent, descent, height.
static t_vek_err m_font_extents(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    if (!x->g)
        return VEK_ERR_GENERIC;
    t_jgraphics_font_extents e;
    jgraphics_font_extents(x->g, &e);
    const double v[3] = {e.ascent, e.descent, e.height};
    return mg_answer_floats(rv, 3, v);
}

static t_vek_err m_text_measure(t_mgraphics *x, symbol *, long ac, atom *av, atom *rv)
{
    if (!x->g || ac < 1)
        return VEK_ERR_GENERIC;
    // Zeroed first, so the answer holds defined numbers even if the measuring call writes nothing.
    double v[2] = {0, 0};
    jgraphics_text_measure(x->g, atom_getsym(av)->name, v, v + 1);
    return mg_answer_floats(rv, 2, v);
}

static t_vek_err m_getfontlist(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    long count = 0;
    symbol **names = nullptr;
    t_vek_err err = jfont_getfontlist(&count, &names);
    if (err != VEK_ERR_NONE)
        return err;
    if (count < 1) {
        object_error((object *)x, "no fonts available");
        sysmem_freeptr(names);
        return VEK_ERR_NONE;
    }
    _atomarray *list = atomarray_new(0, nullptr);
    for (long i = 0; i < count; i++) {
        atom a;
        atom_setsym(&a, names[i]);
        atomarray_appendatom(list, &a);
    }
    // The atoms hold the symbols themselves, so the name array can go once the loop is done. The
    // symbols aren't freed with it.
    sysmem_freeptr(names);
    atom_setobj(rv, (object *)list);
    return VEK_ERR_NONE;
}

// The casts hide the signatures from the compiler. An ATOM_GIMMEBACK entry must name a method with
// the trailing rv parameter, and an ATOM_GIMME entry one without it.
static const jgraphics_class_method kTextMethods[] = {
    {"select_font_face", (method)m_select_font_face, ATOM_GIMME},
    {"font_extents", (method)m_font_extents, ATOM_GIMMEBACK},
    {"text_measure", (method)m_text_measure, ATOM_GIMMEBACK},
    {"getfontlist", (method)m_getfontlist, ATOM_GIMMEBACK},
};

void mgraphics_text_methods_add(vekclass *c) { jgraphics_class_addmethods(c, kTextMethods); }
