/* The "themecolor" box: reports a named colour as four floats, sets it
 * from four numbers, and bangs (then reports) whenever the colour it
 * follows changes, so a patcher's own drawing can follow the theme.
 *
 * The box is a client of the colour id table from creation to freeing, so
 * every "color_modified" of the registry reaches it. */
#include "style/jcolortheme.h"
#include "style/jcolor.h"
#include "style/style.h"
#include "kernel/vek.h"

#include <cstddef>
#include <cstdio>

namespace {

// Passes colours between a patcher and the shared colour registry. Incoming lists and named
// messages end in setcolor, which writes to the registry and sends nothing out itself; output
// after a change starts in tc_notify, when the registry announces it. Reports and changes both
// look names up through find, so ids and labels work alike.
struct themecolor {
    object ob;
    symbol *color;
    outlet *bangout;
    outlet *listout;
};

vekclass *s_class = nullptr;

// Tries the name as an id first, so an id wins over a label spelled the same; null when neither
// matches.
_jcolor *find(symbol *name)
{
    _jcolor *c = jcolor_lookup(name);
    return c ? c : jcolor_lookup_label(name);
}

void report(themecolor *x, symbol *name)
{
    _jcolor *c = find(name);
    if (!c) {
        object_error(x, "unknown color name '%s'", name->name);
        return;
    }
    atom av[4];
    atom_setfloat(av, c->oncolor.red);
    atom_setfloat(av + 1, c->oncolor.green);
    atom_setfloat(av + 2, c->oncolor.blue);
    atom_setfloat(av + 3, c->oncolor.alpha);
    outlet_list(x->listout, nullptr, 4, av);
}

void setcolor(themecolor *x, symbol *name, long ac, atom *av)
{
    // Anything but exactly four atoms is ignored without a message, as is an empty name.
    if (ac != 4 || !name || !name->name[0])
        return;
    _jcolor *c = find(name);
    if (!c) {
        object_error(x, "unknown color name '%s'", name->name);
        return;
    }
    _jrgba on = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    // Uses the id of the entry found, since the name given may have been its label.
    jcolor_setcolor(c->id, &on, nullptr);
}

void tc_bang(themecolor *x)
{
    if (x->color && x->color->name[0])
        report(x, x->color);
}

void tc_list(themecolor *x, symbol *, long ac, atom *av) { setcolor(x, x->color, ac, av); }

// The selector itself is the colour name: "accentcolor" alone reports that colour, "accentcolor 1
// 0 0 1" sets it. The box's own color stays as it was.
void tc_anything(themecolor *x, symbol *s, long ac, atom *av)
{
    if (ac == 0)
        report(x, s);
    else
        setcolor(x, s, ac, av);
}

void tc_notify(themecolor *x, symbol *, symbol *msg, void *, void *data)
{
    symbol *id = (symbol *)data;
    if (msg != VEK_SYM("color_modified") || !id)
        return;
    symbol *mine = x->color ? x->color : VEK_SYM("");
    // Symbols are unique per text, so comparing pointers is enough. The last test matches a box
    // that holds a label, because the notification carries the id. A box without a name follows
    // toolbar_background_active, but only bangs.
    bool follows = id == mine || (!mine->name[0] && id == VEK_SYM("toolbar_background_active")) ||
                   dynamiccolor_colorname_to_humanname(id) == mine;
    if (!follows)
        return;
    outlet_bang(x->bangout);
    if (mine->name[0])
        report(x, mine);
}

void tc_assist(themecolor *, void *, long kind, long index, char *text)
{
    const char *what = kind == 1 ? /* inlet */ "list Sets Color, bang Reports Color"
                       : index == 0         ? "(list) Color Value"
                                            : "bang When Color Changes";
    std::snprintf(text, 512, "%s", what);
}

void *tc_new(symbol *, long ac, atom *av)
{
    themecolor *x = (themecolor *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->color = VEK_SYM("");
    // Outlets are created from right to left, so this one is index 1 in tc_assist and the list
    // outlet is index 0.
    x->bangout = bangout(x);
    x->listout = listout(x);
    // Counts the atoms before the first @ attribute. In "themecolor a @color b" it is 1, so color
    // becomes a, then attr_args_process replaces it with b.
    long first = attr_args_offset((short)ac, av);
    if (first > 0 && av->a_type == ATOM_SYM)
        x->color = av->a_w.w_sym;
    attr_args_process(x, (short)ac, av);
    jcolor_initclass();
    object_attach_byptr_register(x, VEK_SYM("jcolor_id2color")->thing, VEK_SYM("nobox"));
    return x;
}

// Without this the registry would go on notifying a freed box.
void tc_free(themecolor *x) { object_detach_byptr(x, VEK_SYM("jcolor_id2color")->thing); }

} // namespace

VEK_BEGIN_C

void themecolor_initclass(void)
{
    // Later calls return here, so the class is registered once; tc_new allocates from s_class.
    if (s_class)
        return;
    vekclass *c = class_new("themecolor", (method)tc_new, (method)tc_free, sizeof(themecolor), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)tc_bang, "bang", 0);
    class_addmethod(c, (method)tc_list, "list", ATOM_GIMME, 0);
    class_addmethod(c, (method)tc_anything, "anything", ATOM_GIMME, 0);
    class_addmethod(c, (method)tc_notify, "notify", ATOM_CANT, 0);
    class_addmethod(c, (method)tc_assist, "assist", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new("color", VEK_SYM("symbol"), 0, nullptr, nullptr, offsetof(themecolor, color)));
    class_attr_addattr_parse(c, "color", "label", VEK_SYM("symbol"), 0, "\"Color Name\"");
    class_attr_addattr_parse(c, "color", "basic", VEK_SYM("long"), 0, "1");
    class_register(VEK_SYM("box"), c);
    s_class = c;
}

VEK_END_C
