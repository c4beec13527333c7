/* The lists menus ask the view for (the parent patchers, a box's general
 * help topics), the reference item and the transform submenu's enabling. */
#include "ui/patcherview/patcherview_internal.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/menus/jmenu.h"
#include "kernel/external.h"
#include "kernel/text.h"
#include "patcher/jbox.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void nothing(t_patcherview *) {}

/* One item per general help topic of the box, in the order given. */
void listboxgeneralhelp(t_patcherview *, _jbox *box, t_jmenu *menu, _jcommand *command)
{
    // The count is only there because the lookup takes it. The loop below runs on the size the
    // atom array itself reports, so the two need not agree.
    long count = 0;
    _atomarray *topics = nullptr;
    // A missing box, a failed lookup and a lookup that gives no array all leave the menu as it
    // was: no item is added, not even a disabled one.
    if (!box || nametab_generalhelpforbox(box, &count, nullptr, &topics) != VEK_ERR_NONE || !topics)
        return;
    long n = 0;
    atom *av = nullptr;
    atomarray_getatoms(topics, &n, &av);
    // Atoms that are not symbols are passed over, so the menu can hold fewer items than the array
    // has atoms.
    for (long i = 0; i < n; ++i)
        if (atom_gettype(av + i) == ATOM_SYM)
            jmenu_addenum2(menu, command, atom_getsym(av + i)->name, nullptr);
    // The array is this function's to free, while the atoms were only borrowed from it. It must go
    // after the loop, since av points into it.
    object_free(topics);
}

/* The patchers above this one, the top-level first; each item's value is
 * its distance above the immediate parent. */
void listparents(t_patcherview *x, t_jmenu *menu, _jcommand *command)
{
    t_jmenuitem *item = nullptr;
    // A top-level patcher still gets one item, the word "Parent" greyed out, so the submenu is not
    // empty.
    if (!jpatcher_get_parentpatcher(x->v_patcher)) {
        jmenu_addenum2(menu, command, str_tr("Parent"), &item);
        if (item)
            jmenuitem_enable(item, 0);
        return;
    }
    std::vector<_jpatcher *> chain;
    // Walks upwards from the immediate parent and puts each patcher in front of the last, which
    // turns the climb into top-level-first order.
    for (_jpatcher *p = jpatcher_get_parentpatcher(x->v_patcher); p; p = jpatcher_get_parentpatcher(p))
        chain.insert(chain.begin(), p);
    for (size_t i = 0; i < chain.size(); ++i) {
        symbol *name = jpatcher_get_name(chain[i]);
        // A patcher without a name is listed by its title. When that is null too, the item's text
        // is empty, but the item is still added, so positions and values stay in step.
        if (!name || name == VEK_SYM(""))
            name = jpatcher_get_title(chain[i]);
        char text[512];
        std::snprintf(text, sizeof text, "%s", name ? name->name : "");
        debracket(text);
        // Cleared on every pass, so that an add which yields no item cannot leave the previous one
        // here to be changed a second time.
        item = nullptr;
        jmenu_addenum2(menu, command, text, &item);
        if (item) {
            // With three patchers above the view the items carry 2, 1, 0 from the top down: the
            // immediate parent is always 0, however deep the view lies.
            item->data = (t_atom_long)(chain.size() - 1 - i);
            jmenuitem_enable(item, jpatcher_canbevisible(chain[i]) != 0);
        }
    }
}

void reference(t_patcherview *x)
{
    if (x->v_component)
        x->v_component->menu_reference();
}

} // namespace

/* The reference item: "Open NAME LABEL" for one selected box, the label
 * alone and disabled while a box's text is edited. */
long patcherview_referencetext(void *view, symbol *command, const char *label, char *text, size_t size)
{
    auto *x = (t_patcherview *)view;
    // The plain label is written first, so each early return below leaves a usable text in the
    // buffer.
    std::snprintf(text, size, "%s", label);
    if (!x || !command)
        return 0;
    const _pvselinfo &info = patcherview_selinfo(x);
    if (x->v_component && info.boxcount == 1) {
        long n = 0;
        atom *boxes = nullptr;
        x->v_component->getSelectedBoxes(&n, &boxes, 0, 0);
        // The summary and the list are asked separately, so the box is taken only if the list also
        // holds exactly one. It must be read before the atoms are freed on the next line.
        _jbox *box = n == 1 ? (_jbox *)atom_getobj(boxes) : nullptr;
        sysmem_freeptr(boxes);
        char help[512] = "", display[512] = "";
        // One size is given for both buffers, so help and display must keep the same length.
        if (box)
            jbox_get_helpname_for_namespace(box, object_attr_getsym(x->v_patcher, VEK_SYM("classnamespace")), help,
                                            display, sizeof help);
        if (!jpatcher_is_box_namespace(x->v_patcher) && command != VEK_SYM("reference"))
            return 0;
        // The display name wins over the help name. With neither, the text speaks of the selected
        // object instead of naming it.
        const char *shown = *display ? display : help;
        if (*shown)
            std::snprintf(text, size, "%s %s %s", str_tr("Open"), shown, label);
        else
            std::snprintf(text, size, str_tr("%s for Selected Object"), label);
        return 1;
    }
    // Without exactly one box selected: -1 keeps the item enabled with its present text, 0
    // disables it when there is no canvas or text is being edited.
    return x->v_component && !info.editingtext ? -1 : 0;
}

long patcherview_referenceitem_enable(void *view, symbol *command, const char *label)
{
    char text[1100];
    const long answer = patcherview_referencetext(view, command, label, text, sizeof text);
    // The -1 must be caught before the text is set, or the label alone would replace the text the
    // item is to keep.
    if (answer < 0) /* the item's text stays */
        return 1;
    if (command)
        jmenu_command_settext(command, text);
    return answer;
}

namespace {

long reference_enable(t_patcherview *x, symbol *command)
{
    // A caller without a command is treated as the "reference" command, the one that referencetext
    // lets through in every patcher namespace.
    return patcherview_referenceitem_enable(x, command ? command : VEK_SYM("reference"), str_tr("Reference"));
}

/* Boxes of one class rebuild the transform submenu and enable it. */
long transform_enabled(t_patcherview *x, symbol *command)
{
    if (!x->v_component)
        return 0;
    const _pvselinfo &info = patcherview_selinfo(x);
    // A single box counts as one class. An empty or mixed selection clears the submenu's items
    // below, so none from an earlier selection remain.
    if (info.boxcount > 0 && info.sameclass) {
        jmenu_command_invalidate(command, nullptr, (object *)x);
        return 1;
    }
    jmenu_clearenums(nullptr, jcommand_lookup(command));
    return 0;
}

t_vek_err transform_object(t_patcherview *, symbol *, long, atom *, atom *result)
{
    if (result)
        atom_setlong(result, 0);
    return VEK_ERR_NONE;
}

} // namespace

void patcherview_menu_messages(vekclass *c)
{
    static const patcherview_message kMessages[] = {
        {"saveboxprototype", (method)nothing}, {"listprototypes", (method)nothing},
        {"listboxprototype", (method)nothing}, {"applyboxprototype", (method)nothing},
        {"listtransforms", (method)nothing},   {"listboxtransform", (method)nothing},
        {"listgeneralhelp", (method)nothing},  {"listboxcontextitems", (method)nothing},
        {"boxcontextitems", (method)nothing},  {"listboxgeneralhelp", (method)listboxgeneralhelp},
        {"listparents", (method)listparents},  {"reference", (method)reference},
        {"reference_enable", (method)reference_enable},
    };
    // These rows are called directly with the arguments of each function. The transform command is
    // registered apart, because it pairs an action with an enabling function.
    patcherview_addmessages(c, kMessages);
    class_addcommand(c, (method)transform_object, (method)transform_enabled, nullptr, VEK_SYM("transform_object"));
}
