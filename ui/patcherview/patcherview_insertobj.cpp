/* The view message "insertobj" (a class name, optionally "@text" and the
 * box's text, then the point as two doubles): a new box of that class at
 * the point in the view's patcher. The key commands of kind "insertobj"
 * call it with the mouse point, so single keys place boxes under the mouse.
 * "insertincenter" (a class name) puts the class's box at the middle of the
 * view: a box class as itself, any other class as an object box naming it.
 *
 * Every box goes through the view's one insertion path, so it is one
 * undoable step, selected, and text boxes open for typing. An object box
 * without text is the canvas's new object box, with its completion list. */
#include "ui/patcherview/patcherview.h"
#include "ui/patcherview/patcherview_internal.h"
#include "kernel/data/dicttext.h"
#include "patcher/accessors.h"
#include "patcher/jnewobj.h"

#include <string>

namespace {

/* The atoms after "@text" as one text; empty when there are none. */
std::string text_of(long argc, atom *argv)
{
    if (argc < 2 || atom_gettype(argv) != ATOM_SYM || atom_getsym(argv) != VEK_SYM("@text"))
        return {};
    long size = 0;
    char *text = nullptr;
    if (atom_gettext(argc - 1, argv + 1, &size, &text, ATOM_GETTEXT_NOQUOTE) != VEK_ERR_NONE || !text)
        return {};
    std::string out(text);
    sysmem_freeptr(text);
    return out;
}

void *insertobj(t_patcherview *x, long argc, atom *argv, double px, double py)
{
    if (!x || !object_valid(x) || argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM)
        return nullptr;
    symbol *cls = atom_getsym(argv);
    const std::string text = text_of(argc - 1, argv + 1);
    if (cls == VEK_SYM("newobj") && text.empty())
        return patcherview_inserttextobj_autocomplete(x, 0, nullptr, _pt{px, py}, 1);
    if (_dictionary *d = patcherview_newbox_at(x, cls, _pt{px, py})) {
        if (!text.empty())
            dictionary_appendsym(d, VEK_SYM("text"), gensym(text.c_str()));
        patcherview_doinsert(x, d);
        object_free(d);
    }
    return nullptr;
}

void insertincenter(t_patcherview *x, symbol *, long argc, atom *argv)
{
    if (!x || !object_valid(x) || argc < 1 || atom_gettype(argv) != ATOM_SYM || !*atom_getsym(argv)->name)
        return;
    _rect r{0, 0, 0, 0};
    object_attr_getdouble_array(x, VEK_SYM("rect"), 4, (double *)&r);
    double px = 0, py = 0;
    patcherview_screen_to_canvas(x, r.x + r.width * 0.5, r.y + r.height * 0.5, &px, &py);
    vekclass *c = class_findbyname(VEK_SYM("box"), atom_getsym(argv));
    if (c && (class_is_ui(c) || jstdbox_wraps(c))) {
        insertobj(x, 1, argv, px, py);
        return;
    }
    atom av[3];
    atom_setsym(av, VEK_SYM("newobj"));
    atom_setsym(av + 1, VEK_SYM("@text"));
    av[2] = argv[0];
    insertobj(x, 3, av, px, py);
}

} // namespace

_dictionary *patcherview_newbox_at(t_patcherview *x, symbol *cls, _pt p)
{
    _dictionary *d =
        dictionary_sprintf("@patching_position %.2f %.2f @vekclass %s @orderfront 1", p.x, p.y, cls->name);
    if (d && x->v_presentation) { /* lands at the point in the mode it was asked in */
        atom at[2];
        atom_setfloat(at, p.x), atom_setfloat(at + 1, p.y);
        dictionary_appendatoms(d, VEK_SYM("presentation_position"), 2, at);
    }
    return d;
}

void patcherview_insertobj_messages(vekclass *c)
{
    class_addmethod(c, (method)insertobj, "insertobj", ATOM_CANT, 0);
    class_addmethod(c, (method)insertincenter, "insertincenter", ATOM_GIMME, 0);
}
