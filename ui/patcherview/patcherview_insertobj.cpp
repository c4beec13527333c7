/* The view message "insertobj" (a class name, optionally "@text" and the
 * box's text, then the point as two doubles): a new box of that class at
 * the point in the view's patcher. The key commands of kind "insertobj"
 * call it with the mouse point, so single keys place boxes under the mouse.
 *
 * Every box goes through the view's one insertion path, so it is one
 * undoable step, selected, and text boxes open for typing. An object box
 * without text is the canvas's new object box, with its completion list. */
#include "ui/patcherview/patcherview.h"
#include "ui/patcherview/patcherview_internal.h"
#include "kernel/data/dicttext.h"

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

void patcherview_insertobj_messages(vekclass *c) { class_addmethod(c, (method)insertobj, "insertobj", ATOM_CANT, 0); }
