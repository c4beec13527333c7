/* The companion of a box that can show a view: its nine attributes (on the
 * box), their caching at creation, restoring when the box is ready and
 * saving, the contained view of each patcher view, and content dragging. */
#include "patcher/jboxview.h"
#include "patcher/jpatcher.h"

#include "kernel/appinterfaces.h"
#include "kernel/atom.h"
#include "kernel/attr.h"
#include "kernel/class.h"
#include "kernel/data/dictionary.h"
#include "kernel/obex.h"
#include "kernel/object.h"
#include "kernel/registry.h"
#include "kernel/symbol.h"

#include <utility>
#include <vector>

namespace {

// The kernel allocates this by the byte size given to class_new, so no C++ constructor runs and
// every member that needs a value gets it in jboxview_new. The object header must stay the first
// member, because the struct is cast to object * when it is stored on the box.
struct t_jboxview {
    object ob;
    _jbox *box;
    char savedgrowboth;
    char saveddrawinlast;
    char viewvisibility;
    // Held by pointer because nothing would construct a vector placed directly in the struct;
    // jboxview_new creates it and jboxview_free deletes it.
    std::vector<std::pair<void *, object *>> *views; /* patcher view -> contained view */
    double offset[2];
    char dragging;
    // Pointer position of the last press or drag step handled, so that each step adds only the
    // movement since then.
    double last[2];
    char lockeddragscroll;
    char clickthrough;
    char enablehscroll;
    char enablevscroll;
    char bgmode;
    char border;
    /* patching and presentation sizes while shown, then while hidden; -1 unknown */
    double sizes[4][2];
    char applied; /* the visibility the box was last sized for, -1 none yet */
};

vekclass *s_class = nullptr;

// The position in this table is also the template argument of get_char and set_char and the case
// number in field(), so reordering it means changing all of them. Entry 1 (offset) has its own
// getter and setter, while 0 and 6 are special cases in the templates.
const char *const kNames[] = {"viewvisibility", "offset", "lockeddragscroll", "clickthrough", "enablehscroll",
                              "enablevscroll", "lockedsize", "bgmode", "border"};

// Null until jboxview_new has run for the box, which is why the functions below test the result
// before using it.
t_jboxview *view_of(_jbox *b) { return (t_jboxview *)jbox_get_jboxview(b); }

// Answers null for 0, 1 and 6. The templates dereference the result unchecked, so a new index
// handled by them needs a case here.
char *field(t_jboxview *x, int i)
{
    switch (i) {
    case 2: return &x->lockeddragscroll;
    case 3: return &x->clickthrough;
    case 4: return &x->enablehscroll;
    case 5: return &x->enablevscroll;
    case 7: return &x->bgmode;
    case 8: return &x->border;
    default: return nullptr;
    }
}

// fn must not add or remove views, since the loop holds iterators into the vector.
void each_contained(t_jboxview *x, void (*fn)(t_jboxview *, object *))
{
    for (auto &entry : *x->views)
        fn(x, entry.second);
}

// The method is called through its exact signature so that the two coordinates travel as doubles.
// A view without "updateoffset" is skipped.
void send_offset(t_jboxview *x, object *v)
{
    if (method m = zgetfn(v, VEK_SYM("updateoffset")))
        ((void (*)(object *, double, double))m)(v, x->offset[0], x->offset[1]);
}

void send_scrolling(t_jboxview *x, object *v)
{
    object_attr_setchar(v, VEK_SYM("enablehscroll"), x->enablehscroll);
    object_attr_setchar(v, VEK_SYM("enablevscroll"), x->enablevscroll);
}

// Without a companion the answer is 0, except for lockedsize (6), which is read from the box
// itself.
template <int I>
t_vek_err get_char(_jbox *b, void *, long *ac, atom **av)
{
    t_jboxview *x = view_of(b);
    long v = 0;
    if (I == 0)
        v = x ? x->viewvisibility : 0;
    else if (I == 6)
        v = jbox_get_nogrow(b);
    else if (x)
        v = *field(x, I);
    return atom_answer_long(ac, av, v);
}

template <int I>
t_vek_err set_char(_jbox *b, void *, long ac, atom *av)
{
    // A missing companion or an empty message is ignored without an error.
    t_jboxview *x = view_of(b);
    if (!x || ac < 1 || !av)
        return VEK_ERR_NONE;
    char v = (char)atom_getlong(av);
    if (I == 0) {
        // Reduced to 0 or 1 first, so that setting 5 on a box already showing its view compares
        // equal and does nothing. The box is not resized here; that is left to
        // jboxview_viewvisibilitychanged.
        v = v != 0;
        if (v != x->viewvisibility) {
            x->viewvisibility = v;
            jboxview_enable_containedviewattrs(b, v);
        }
    } else if (I == 6) {
        b->b_nogrow = v != 0;
    } else {
        *field(x, I) = v;
        // Only the scrollbar flags are pushed to the existing views at once. lockeddragscroll and
        // bgmode, for instance, are read at the moment they matter, in jboxview_mousedown and
        // jpatcher_bgcolor_override.
        if (I == 4 || I == 5)
            jboxview_updatescrollbars(b);
    }
    return VEK_ERR_NONE;
}

t_vek_err get_offset(_jbox *b, void *, long *ac, atom **av)
{
    t_jboxview *x = view_of(b);
    char alloc = 0;
    if (atom_alloc_array(2, ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    atom_setfloat(*av, x ? x->offset[0] : 0);
    atom_setfloat(*av + 1, x ? x->offset[1] : 0);
    *ac = 2;
    return VEK_ERR_NONE;
}

// Takes exactly two atoms, x then y, and ignores any other count without an error. There is one
// offset per box, so every contained view is told, not just the one being dragged.
t_vek_err set_offset(_jbox *b, void *, long ac, atom *av)
{
    t_jboxview *x = view_of(b);
    if (!x || ac != 2 || !av)
        return VEK_ERR_NONE;
    x->offset[0] = atom_getfloat(av);
    x->offset[1] = atom_getfloat(av + 1);
    each_contained(x, send_offset);
    return VEK_ERR_NONE;
}

// The attribute goes on this one box instance, not on its class, so other boxes of the class are
// unaffected. Label and category are parsed as text, which is why names of several words carry
// their own inner quotes.
void add_attribute(_jbox *b, const char *name, const char *type, method get, method set, const char *label,
                   const char *category, const char *style)
{
    object_addattr(b, attribute_new(name, gensym(type), 0, get, set));
    object_attr_addattr_parse(b, name, "label", VEK_SYM("symbol"), 0, label);
    object_attr_addattr_parse(b, name, "category", VEK_SYM("symbol"), 0, category);
    if (style)
        object_attr_addattr_parse(b, name, "style", VEK_SYM("symbol"), 0, style);
    object_attr_addattr_parse(b, name, "save", VEK_SYM("long"), 0, "1");
}

void add_attributes(_jbox *b)
{
    add_attribute(b, "viewvisibility", "char", (method)get_char<0>, (method)set_char<0>, "\"Show View in Patcher\"",
                  "Appearance", "onoff");
    add_attribute(b, "offset", "float64", (method)get_offset, (method)set_offset, "Offset", "Appearance", nullptr);
    object_attr_addattr_parse(b, "offset", "default", VEK_SYM("float64"), 0, "0. 0.");
    add_attribute(b, "clickthrough", "char", (method)get_char<3>, (method)set_char<3>, "Click-through", "Behavior",
                  "onoff");
    add_attribute(b, "lockeddragscroll", "char", (method)get_char<2>, (method)set_char<2>,
                  "\"Enable Drag-Scrolling when Locked\"", "Behavior", "onoff");
    add_attribute(b, "enablehscroll", "char", (method)get_char<4>, (method)set_char<4>,
                  "\"Enable Horizontal Scrollbar\"", "Behavior", "onoff");
    add_attribute(b, "enablevscroll", "char", (method)get_char<5>, (method)set_char<5>,
                  "\"Enable Vertical Scrollbar\"", "Behavior", "onoff");
    add_attribute(b, "lockedsize", "char", (method)get_char<6>, (method)set_char<6>, "\"Disable resizing\"",
                  "Behavior", "onoff");
    add_attribute(b, "bgmode", "char", (method)get_char<7>, (method)set_char<7>, "\"Background Mode\"",
                  "Appearance", "enumindex");
    object_attr_addattr_parse(b, "bgmode", "enumvals", VEK_SYM("symbol"), 0,
                              "Transparent \"Patcher Background Color\" \"Override Background Color\"");
    add_attribute(b, "border", "char", (method)get_char<8>, (method)set_char<8>, "Border", "Appearance", "onoff");
}

// A missing method counts as 0, so objects need to implement only the questions they want to
// answer with yes. The answer comes back as a pointer-sized value and is converted to an integer.
long ask_long(void *o, const char *sel)
{
    return zgetfn(o, gensym(sel)) ? (long)(t_atom_long)object_method(o, gensym(sel)) : 0;
}

void *jboxview_new(_jbox *b)
{
    t_jboxview *x = (t_jboxview *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->box = b;
    // Remembered so that hiding the view can put the box's original growth and drawing flags back.
    x->savedgrowboth = jbox_get_growboth(b);
    x->saveddrawinlast = jbox_get_drawinlast(b);
    void *o = jbox_getobject(b);
    void *asked = o;
    // A box that has the method itself takes precedence over its object for the initial
    // visibility.
    if (zgetfn(b, VEK_SYM("defaultvisibility")))
        asked = b;
    x->viewvisibility = ask_long(asked, "defaultvisibility") != 0;
    x->bgmode = ask_long(asked, "istvkdtilde") != 0;
    x->views = new std::vector<std::pair<void *, object *>>();
    for (auto &size : x->sizes)
        size[0] = size[1] = -1.0;
    // Matches neither 0 nor 1, so the first call of jboxview_viewvisibilitychanged gets past its
    // equality test.
    x->applied = -1;
    object_obex_store(b, VEK_SYM("jboxview"), (object *)x);
    add_attributes(b);
    return x;
}

// Each patcher view is detached before its contained view is freed, so that the companion is no
// longer listening to it while the list is taken apart.
void jboxview_free(t_jboxview *x)
{
    for (auto &entry : *x->views) {
        object_detach_byptr(x, entry.first);
        object_free(entry.second);
    }
    delete x->views;
}

// The senders are the patcher views attached in jboxview_internal_newpatcherview, so the sender
// doubles as the key for finding its contained view.
void jboxview_notify(t_jboxview *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg != VEK_SYM("attr_modified") || !data)
        return;
    symbol *name = (symbol *)object_method(data, VEK_SYM("getname"));
    object *v = (object *)jboxview_find_containedview(x->box, sender);
    // The new zoom goes only to the contained view of the patcher view that changed, but the
    // offset is then sent again to all of them.
    if (name == VEK_SYM("zoomfactor")) {
        if (v)
            object_attr_setfloat(v, VEK_SYM("zoomfactor"), object_attr_getfloat(sender, VEK_SYM("zoomfactor")));
        each_contained(x, send_offset);
    } else if (name == VEK_SYM("presentation")) {
        // The object hears of the mode change even when no contained view is found for the sender;
        // v is null then.
        void *o = jbox_getobject(x->box);
        if (o && zgetfn(o, VEK_SYM("notify_presentation")))
            object_method(o, VEK_SYM("notify_presentation"),
                          (void *)(t_atom_long)object_attr_getchar(sender, VEK_SYM("presentation")), v);
    }
}

} // namespace

void jboxview_init()
{
    if (s_class)
        return;
    s_class = class_new("jboxview", (method)jboxview_new, (method)jboxview_free, sizeof(t_jboxview), nullptr,
                        ATOM_CANT, 0);
    class_addmethod(s_class, (method)jboxview_notify, "notify", ATOM_CANT, 0);
    class_register(VEK_SYM("nobox"), s_class);
    gensym("cached_jboxview_attributes");
    gensym("notify_presentation");
}

namespace {

struct forwarding : interface_jboxview {
    long jboxview_cachejboxviewattributes(_jbox *b, _dictionary *d) override
    {
        return ::jboxview_cachejboxviewattributes(b, d);
    }
    // The leading :: selects the free function. Without it each of these members would call itself
    // without end.
    bool jboxview_can_display_containingview(_jbox *b) override { return ::jboxview_can_display_containingview(b); }
    void jboxview_restorejboxviewattributes(_jbox *b) override { ::jboxview_restorejboxviewattributes(b); }
    void jboxview_updatescrollbars(_jbox *b) override { ::jboxview_updatescrollbars(b); }
    void jboxview_notifybgcolor(_jbox *b) override { ::jboxview_notifybgcolor(b); }
    long jboxview_dictionary_appendattributes(_jbox *b, _dictionary *d) override
    {
        return ::jboxview_dictionary_appendattributes(b, d);
    }
};

} // namespace

interface_jboxview *jboxview_interface()
{
    // One shared instance that lives as long as the program; callers must not delete it.
    static forwarding s_forwarding;
    return &s_forwarding;
}

// Does nothing for classes without the flag, so it can be called with whatever flags a class was
// made with.
void jbox_register_gui(vekclass *c, long flags)
{
    if (!(flags & BOXFLAG_CONTAININGVIEW))
        return;
    class_addmethod(c, (method)jboxview_internal_newpatcherview, "internalnewpatcherview", ATOM_CANT, 0);
    class_addmethod(c, (method)jboxview_freepatcherview, "freepatcherview", ATOM_CANT, 0);
    class_addmethod(c, (method)jboxview_display_containingview, "displaycontainingview", ATOM_CANT, 0);
    class_addmethod(c, (method)jboxview_find_containedview, "containedview", ATOM_CANT, 0);
    class_addmethod(c, (method)jboxview_mousedown, "mousedown", ATOM_CANT, 0);
    class_addmethod(c, (method)jboxview_mousedrag, "mousedrag", ATOM_CANT, 0);
    class_addmethod(c, (method)jboxview_mouseup, "mouseup", ATOM_CANT, 0);
    class_addmethod(c, (method)jboxview_clearsizecache, "clearsizecache", ATOM_CANT, 0);
}

// More than a query: the first successful call creates the companion and adds its attributes to
// the box. Before jboxview_init has run there is no class to create it from, and the answer is
// false.
bool jboxview_can_display_containingview(_jbox *b)
{
    void *o = b ? jbox_getobject(b) : nullptr;
    /* a class declaring the box-view attributes itself keeps its own */
    if (!o || class_attr_get(object_class(b), VEK_SYM("viewvisibility")) || !ask_long(o, "candisplayview"))
        return false;
    if (!view_of(b) && s_class)
        jboxview_new(b);
    return view_of(b) != nullptr;
}

// Needs no companion, so it can run before one exists. The entries wait on the box until
// jboxview_restorejboxviewattributes applies them.
long jboxview_cachejboxviewattributes(_jbox *b, _dictionary *d)
{
    if (!b || !d)
        return 0;
    _dictionary *cache = dictionary_new();
    // Nine names and the terminating null that ends the key list.
    symbol *keys[10];
    for (int i = 0; i < 9; i++)
        keys[i] = gensym(kNames[i]);
    keys[9] = nullptr;
    dictionary_copyentries(d, cache, keys);
    // With none of the nine keys in d, nothing is left on the box and the answer is 0.
    if (dictionary_getentrycount(cache) == 0) {
        object_free(cache);
        return 0;
    }
    object_obex_store(b, VEK_SYM("cached_jboxview_attributes"), (object *)cache);
    return 1;
}

// A key is applied only if the box has that attribute and d holds it; the others keep their
// present value.
void jboxview_dictionary_getattributes(_jbox *b, _dictionary *d)
{
    for (const char *name : kNames) {
        long ac = 0;
        atom *av = nullptr;
        if (object_attr_get(b, gensym(name)) && dictionary_getatoms(d, gensym(name), &ac, &av) == VEK_ERR_NONE)
            object_attr_setvalueof(b, gensym(name), ac, av);
    }
}

void jboxview_restorejboxviewattributes(_jbox *b)
{
    t_jboxview *x = view_of(b);
    if (!x)
        return;
    void *cache = nullptr;
    if (object_obex_lookup(b, VEK_SYM("cached_jboxview_attributes"), &cache) == VEK_ERR_NONE && cache) {
        jboxview_dictionary_getattributes(b, (_dictionary *)cache);
        // Taken off the box before it is freed, so the box never refers to a dead dictionary and
        // the saved values are applied only once.
        object_obex_chuck(b, VEK_SYM("cached_jboxview_attributes"));
        object_free(cache);
    }
    // Runs with or without a cache, so the disabled state also follows a visibility that came from
    // the object's default.
    jboxview_enable_containedviewattrs(b, x->viewvisibility);
}

long jboxview_dictionary_appendattributes(_jbox *b, _dictionary *d)
{
    if (!view_of(b) || !d)
        return 0;
    for (const char *name : kNames)
        if (object_attr_get(b, gensym(name)))
            dictionary_appendattribute(d, gensym(name), gensym(name), b);
    return 1;
}

void jboxview_enable_containedviewattrs(_jbox *b, long enable)
{
    for (const char *name : kNames)
        if (object_attr_get(b, gensym(name)))
            object_attr_setdisabled(b, gensym(name), !enable);
    // The loop has just treated viewvisibility like the rest. It must stay enabled, or a hidden
    // view could not be switched on again from its attribute.
    object_attr_setdisabled(b, VEK_SYM("viewvisibility"), 0);
}

void jboxview_updatescrollbars(_jbox *b)
{
    if (jboxview_display_containingview(b))
        each_contained(view_of(b), send_scrolling);
}

void jboxview_notifybgcolor(_jbox *b)
{
    t_jboxview *x = view_of(b);
    void *o = jbox_getobject(b);
    if (!x || !o || !jboxview_display_containingview(b))
        return;
    // The patcher to redraw is either the box's object itself or the one it answers to
    // "subpatcher".
    void *inner = jpatcher_is_patcher(o) ? o
                  : zgetfn(o, VEK_SYM("subpatcher")) ? object_method(o, VEK_SYM("subpatcher"), (void *)0, (void *)0)
                                                     : nullptr;
    if (inner && jpatcher_is_patcher(inner))
        jpatcher_patchernotify((_jpatcher *)inner, VEK_SYM("redraw"));
    // The box's own colour has an effect only in mode 2, as in jpatcher_bgcolor_override, so its
    // attribute is disabled in the other modes.
    if (object_attr_get(b, VEK_SYM("bgcolor")))
        object_attr_setdisabled(b, VEK_SYM("bgcolor"), x->bgmode != 2);
}

// Reports the setting alone; it can be 1 while no contained view has been made yet.
long jboxview_display_containingview(_jbox *b)
{
    t_jboxview *x = view_of(b);
    return x && x->viewvisibility ? 1 : 0;
}

void *jboxview_find_containedview(_jbox *b, void *pv)
{
    t_jboxview *x = view_of(b);
    if (x)
        for (auto &entry : *x->views)
            if (entry.first == pv)
                return entry.second;
    return nullptr;
}

// Calling this again for a patcher view that already has a contained view reuses that view and
// refreshes its state. Attaching and listing happen only for a new one.
void jboxview_internal_newpatcherview(_jbox *b, void *pv)
{
    t_jboxview *x = view_of(b);
    if (!x || !pv || !jboxview_display_containingview(b))
        return;
    void *o = jbox_getobject(b);
    object *v = (object *)jboxview_find_containedview(b, pv);
    const bool made = !v;
    if (made) {
        v = o && zgetfn(o, VEK_SYM("getboxview")) ? (object *)object_method(o, VEK_SYM("getboxview")) : nullptr;
        // The object gave no view, so nothing is attached or listed and the box is only asked to
        // fix its width.
        if (!v) {
            if (zgetfn(b, VEK_SYM("bfixwidth")))
                object_method(b, VEK_SYM("bfixwidth"));
            return;
        }
        // This attachment is what brings zoom and presentation changes to jboxview_notify; it is
        // undone in jboxview_freepatcherview or jboxview_free.
        object_attach_byptr_register(x, pv, VEK_SYM("nobox"));
    }
    object_attr_setchar(v, VEK_SYM("locked"), 1);
    send_scrolling(x, v);
    object_attr_setfloat(v, VEK_SYM("zoomfactor"), object_attr_getfloat(pv, VEK_SYM("zoomfactor")));
    // Listed before the later steps, so that the final each_contained call reaches the new view
    // too.
    if (made)
        x->views->emplace_back(pv, v);
    if (method m = zgetfn(v, VEK_SYM("patchercomponent"))) {
        void *component = nullptr;
        ((void (*)(object *, void **))m)(v, &component);
        if (component)
            object_method(pv, VEK_SYM("setcontainedcomponentnotransform"), b, component);
    }
    send_offset(x, v);
    if (zgetfn(o, VEK_SYM("notify_presentation")))
        object_method(o, VEK_SYM("notify_presentation"),
                      (void *)(t_atom_long)object_attr_getchar(pv, VEK_SYM("presentation")), v);
    if (zgetfn(v, VEK_SYM("vis")))
        object_method(v, VEK_SYM("vis"));
    // When the view has a patcher, the scrollbar flags are sent once more after "vis", to every
    // contained view.
    if (object_attr_get(v, VEK_SYM("patcher")) && object_attr_getobj(v, VEK_SYM("patcher")))
        each_contained(x, send_scrolling);
}

void jboxview_freepatcherview(_jbox *b, void *pv)
{
    t_jboxview *x = view_of(b);
    if (!x)
        return;
    for (auto it = x->views->begin(); it != x->views->end(); ++it)
        if (it->first == pv) {
            // Copied out because erasing the entry invalidates the iterator. The entry leaves the
            // list before the view is freed, so no lookup can return a dead view, and the function
            // returns at once instead of advancing the iterator.
            object *v = it->second;
            void *holder = nullptr;
            if (zgetfn(v, VEK_SYM("getholder")))
                object_method(v, VEK_SYM("getholder"), &holder);
            if (holder)
                object_method(holder, VEK_SYM("release"));
            x->views->erase(it);
            object_detach_byptr(x, pv);
            object_free(v);
            return;
        }
}

long jboxview_mousedown(_jbox *b, void *pv, double px, double py, long modifiers)
{
    t_jboxview *x = view_of(b);
    const long both = JBOXVIEW_DRAG_COMMAND | JBOXVIEW_DRAG_SHIFT;
    // Both bits must be set and others are ignored: 7 & 3 is 3 and starts a drag, 1 & 3 is 1 and
    // does not.
    if (!x || !jboxview_find_containedview(b, pv) || (modifiers & both) != both)
        return 0;
    // In a locked patcher view the drag also needs the lockeddragscroll attribute.
    if (object_attr_getchar(pv, VEK_SYM("locked")) && !x->lockeddragscroll)
        return 0;
    x->last[0] = px;
    x->last[1] = py;
    x->dragging = 1;
    return 1;
}

// The modifiers count only at the press, so releasing the keys midway does not end the drag.
long jboxview_mousedrag(_jbox *b, void *pv, double px, double py, long)
{
    t_jboxview *x = view_of(b);
    if (!x || !x->dragging || !jboxview_find_containedview(b, pv))
        return 0;
    atom off[2];
    // With offset 10 and a press at 100, a move to 104 gives 14 and last becomes 104; a move to
    // 110 then gives 20.
    atom_setfloat(off, x->offset[0] + px - x->last[0]);
    atom_setfloat(off + 1, x->offset[1] + py - x->last[1]);
    // Set through the attribute rather than the field, so that set_offset passes it to every
    // contained view.
    object_attr_setvalueof(b, VEK_SYM("offset"), 2, off);
    x->last[0] = px;
    x->last[1] = py;
    return 1;
}

// Does not look the view up, so the drag ends even if its contained view has gone meanwhile.
long jboxview_mouseup(_jbox *b, void *, double, double, long)
{
    t_jboxview *x = view_of(b);
    if (!x || !x->dragging)
        return 0;
    x->dragging = 0;
    return 1;
}

namespace {

bool known(const double *size) { return size[0] != -1.0 && size[1] != -1.0; }

/* Keeps the box's current size of one rectangle in keep and gives it the
 * size in use, or (current width, natural height) when that is unknown and
 * fallback is set. */
void swap_size(_jbox *b, symbol *name, double *keep, const double *use, bool fallback)
{
    _rect r{};
    jbox_getrect(b, name, &r);
    // The current size is kept even when the size to use is unknown. Showing a 60 by 22 box whose
    // shown size is 200 by 100 keeps 60 by 22; hiding it later keeps 200 by 100 and brings 60 by
    // 22 back.
    keep[0] = r.width, keep[1] = r.height;
    if (known(use))
        jbox_setrect(b, name, r.x, r.y, use[0], use[1]);
    else if (fallback)
        jbox_setrect(b, name, r.x, r.y, r.width, 0);
}

} // namespace

void jboxview_viewvisibilitychanged(_jbox *b)
{
    t_jboxview *x = view_of(b);
    if (!x)
        return;
    const char shown = (char)jboxview_display_containingview(b);
    if (x->applied == shown) /* every view of the box tells it; one resize */
        return;
    x->applied = shown;
    symbol *patching = VEK_SYM("patching_rect"), *presentation = VEK_SYM("presentation_rect");
    if (shown) {
        // The object is asked only when neither rectangle has a shown size, so a size the user
        // gave the shown box is not overwritten. If both stay at -1, the box keeps its size, as
        // fallback is off here.
        bool unknown = true;
        for (int i = 0; i < 2; i++)
            unknown = unknown && x->sizes[i][0] == -1.0 && x->sizes[i][1] == -1.0;
        void *o = jbox_getobject(b);
        if (unknown && o && zgetfn(o, VEK_SYM("boxview_getdefaultsize")))
            object_method(o, VEK_SYM("boxview_getdefaultsize"), x->sizes[0], x->sizes[1]);
        // Indexes 0 and 1 are the shown patching and presentation sizes, 2 and 3 the hidden ones.
        swap_size(b, patching, x->sizes[2], x->sizes[0], false);
        swap_size(b, presentation, x->sizes[3], x->sizes[1], false);
    } else {
        b->b_growboth = x->savedgrowboth;
        b->b_drawinlast = x->saveddrawinlast;
        swap_size(b, patching, x->sizes[0], x->sizes[2], true);
        swap_size(b, presentation, x->sizes[1], x->sizes[3], true);
    }
    jboxview_enable_containedviewattrs(b, shown);
}

// Does not resize the box or touch applied. If the box is shown now, the next hiding finds no
// hidden size and falls back to the current width with height 0.
void jboxview_clearsizecache(_jbox *b)
{
    t_jboxview *x = view_of(b);
    if (!x || !jbox_getobject(b))
        return;
    for (auto &size : x->sizes)
        size[0] = size[1] = -1.0;
}

void jpatcher_bgcolor_override(_jpatcher *p, _jrgba *c)
{
    _jbox *b = p && c ? (_jbox *)jpatcher_get_box(p) : nullptr;
    t_jboxview *x = b ? view_of(b) : nullptr;
    if (!x || !jboxview_display_containingview(b) || x->bgmode == 1)
        return;
    // Starts as the incoming colour, which stays in place unless all four components of "bgcolor"
    // are read.
    double rgba[4] = {c->red, c->green, c->blue, c->alpha};
    if (x->bgmode == 2 && object_attr_getdouble_array(b, VEK_SYM("bgcolor"), 4, rgba) == 4)
        *c = {rgba[0], rgba[1], rgba[2], rgba[3]};
    else if (x->bgmode != 2)
        c->alpha = 0;
}
