/* Drop actions that make boxes, and the read-and-connect actions objects
 * offer for a dropped item. Descriptions are formatted into 2048-byte
 * texts, cut to fit: a dropped name may itself be that long. */
#include "ui/drag/jdrag.h"
#include "ui/drag/jdrag_create.h"
#include "patcher/controller/boxedits.h"
#include "patcher/controller/clipboardedits.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "kernel/files/fileformat.h"
#include "kernel/files/path.h"
#include "kernel/external.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Turns a dropped item into offers and the chosen offer into boxes. jdrag_object_add and
// jdrag_box_add queue actions described with the item's name. The creation calls put class and
// text into a dictionary, and create() places the box, sets the selection flags and has the
// patcher's controller make it within a transaction. They read the placement box, drop location
// and select flag from the shared drag, so they belong inside the handling of a drop.
long preference(const char *name)
{
    void *vek = VEK_SYM("vek")->thing;
    return object_valid(vek) && object_attr_get(vek, gensym(name)) ? (long)object_attr_getlong(vek, gensym(name)) : 0;
}

// Counts percent signs, so %% counts as two; that is enough for comparing a format with its
// translation.
long conversions(const char *f)
{
    long n = 0;
    for (; *f; f++)
        if (*f == '%')
            n++;
    return n;
}

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
double half_away(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// False for a null box or one without a patcher, so callers need no check of their own.
bool unlocked_patcher_of(_jbox *box)
{
    object *p = box ? (object *)jbox_get_patcher(box) : nullptr;
    return p && !object_attr_getchar(p, VEK_SYM("locked"));
}

} // namespace

void jdrag_format(char *buffer, size_t size, const char *format, ...)
{
    const char *tr = str_tr(format);
    // For example, a translation with one %s for a format with two is dropped and the untranslated
    // text is used.
    if (!tr || conversions(tr) != conversions(format))
        tr = format; /* a translation must not change what the arguments are read as */
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, size, tr, args);
    va_end(args);
}

VEK_BEGIN_C

symbol *jdrag_getitemsymbol(t_jdrag *drag, long index)
{
    // Points at the static name buffer; the empty string covers a bad index as well as a missing
    // name.
    const char *name = jdrag_getitemstring(drag, index, 0, 0);
    if (!name[0])
        return nullptr;
    char file[JDRAG_PATH_MAX];
    std::snprintf(file, sizeof file, "%s", name);
    if (std::strchr(file, '/')) {
        short path = 0;
        char leaf[VEK_FILENAME_MAX] = "";
        // Prefers the leaf name the path parser finds. The fallback takes what follows the last
        // slash from name, not file, because snprintf must not read from the buffer it writes.
        if (path_frompathname(file, &path, leaf) == 0 && leaf[0])
            std::snprintf(file, sizeof file, "%s", leaf);
        else if (const char *slash = std::strrchr(name, '/'))
            std::snprintf(file, sizeof file, "%s", slash + 1);
    }
    t_fourcc types[TYPELIST_MAX];
    short count = 0;
    typelist_make(types, 1, &count);
    // Edits file in place, which is why the name was copied first.
    fileformat_stripsuffix(file, types, count);
    return gensym(file);
}

void jdrag_attribute_getnames(t_jdrag *drag, long *count, atom **names)
{
    const long n = jdrag_itemcount(drag);
    *count = 0;
    *names = n > 0 ? (atom *)sysmem_newptrclear(n * (long)sizeof(atom)) : nullptr;
    // No items and a failed allocation end alike: count 0 and names null.
    if (!*names)
        return;
    for (long i = 0; i < n; i++) {
        object *o = jdrag_getobject(drag, i);
        symbol *s = o && zgetfn(o, VEK_SYM("getname")) ? (symbol *)object_method(o, VEK_SYM("getname")) : nullptr;
        // A nameless item gets an empty symbol, so position i in the array stays item i of the
        // drag.
        atom_setsym(*names + i, s ? s : VEK_SYM(""));
    }
    *count = n;
}

void jdrag_object_add(t_jdrag *drag, object *o, symbol *selector)
{
    // Copied into a string because the returned buffer is shared and later calls overwrite it.
    const std::string name = jdrag_getitemstring(drag, 0, 0, 0);
    char text[JDRAG_PATH_MAX];
    jdrag_format(text, sizeof text, "Read %s into this object", name.c_str());
    // Added before the connect offer, so reading is what happens when no other action was queued
    // earlier and no menu is shown.
    jdrag_add(drag, nullptr, VEK_SYM("drag_newobj_message"), text, selector);
    _jbox *box = nullptr;
    // The connect offer needs the object's box, looked up under #B, and a patcher that can be
    // edited.
    if (o && object_obex_lookup(o, VEK_SYM("#B"), (void **)&box) == VEK_ERR_NONE && box && unlocked_patcher_of(box)) {
        jdrag_format(text, sizeof text, "Connect a message box containing %s %s to this object",
                     selector ? selector->name : "", name.c_str());
        jdrag_add(drag, (object *)box, VEK_SYM("drag_jbox_connect"), text, selector);
    }
}

// Makes the same two offers for a box already at hand, so no lookup is needed, and both actions
// carry the box.
void jdrag_box_add(t_jdrag *drag, _jbox *box, symbol *selector)
{
    const std::string name = jdrag_getitemstring(drag, 0, 0, 0);
    const char *sel = selector ? selector->name : "";
    char text[JDRAG_PATH_MAX];
    jdrag_format(text, sizeof text, "Read %s into this object (using message %s)", name.c_str(), sel);
    jdrag_add(drag, (object *)box, VEK_SYM("drag_jbox_message"), text, selector);
    if (unlocked_patcher_of(box)) {
        jdrag_format(text, sizeof text, "Connect a message box containing %s %s to this object", sel, name.c_str());
        jdrag_add(drag, (object *)box, VEK_SYM("drag_jbox_connect"), text, selector);
    }
}

// Returns null, with the drag untouched, when the view, its patcher, the controller or the
// dictionary is missing. The dictionary stays the caller's to free.
static _jbox *create(t_jdrag *drag, object *view, _dictionary *d, long index, t_atom_long flags)
{
    _jpatcher *p = view ? (_jpatcher *)object_attr_getobj(view, VEK_SYM("patcher")) : nullptr;
    auto *c = p ? (_jpatchercontroller *)jpatcher_get_controller(p) : nullptr;
    if (!c || !d)
        return nullptr;
    const double offset = 25.0 * (double)index;
    double x = 0, y = 0;
    if (_jbox *placement = jdrag_takeboxlocation(drag)) {
        _rect r;
        jbox_get_rect_for_view(placement, view, &r);
        x = r.x + offset;
        // With the placement box at 100, 200 and index 1, the new box goes to 125, 185: 25 further
        // each way, then 40 up.
        y = r.y + offset - 40;
        flags |= NEWOBJ_AVOID | NEWOBJ_TOFRONT;
    } else {
        jdrag_getlocation(drag, view, &x, &y);
        x += offset;
        y += offset;
        flags |= NEWOBJ_TOFRONT;
    }
    // The controller works on this view only during creation; its earlier view is put back even
    // when no box was made.
    void *before = jpatchercontroller_getview(c);
    jpatchercontroller_setpatcherview(c, view);
    // A dictionary that brings its own patching_rect keeps it, and the position worked out above
    // is not used.
    if (!dictionary_hasentry(d, VEK_SYM("patching_rect"))) {
        if (object_attr_getchar(p, VEK_SYM("integercoordinates")))
            x = half_away(x), y = half_away(y);
        atom at[2];
        atom_setfloat(at, x);
        atom_setfloat(at + 1, y);
        dictionary_appendatoms(d, VEK_SYM("patching_position"), 2, at);
    }
    if (jdrag_getselectdropped(drag))
        flags |= NEWOBJ_SELECT | NEWOBJ_RECENT;
    jpatchercontroller_begintransaction_localized(c, VEK_SYM("insertobject"));
    _jbox *made = jpatchercontroller_createobject(c, d, flags);
    jpatchercontroller_setpatcherview(c, before);
    // Tells the source item about its new box before the transaction ends, so changes it makes
    // there fall in the same step as the creation.
    if (made)
        if (object *src = jdrag_getobject(drag, index))
            if (zgetfn(src, VEK_SYM("dragobjectcreated")))
                object_method(src, VEK_SYM("dragobjectcreated"), made);
    jpatchercontroller_endtransaction(c);
    return made;
}

_jbox *jdrag_createobject(t_jdrag *drag, object *view, _dictionary *d, long index)
{
    return create(drag, view, d, index, 0);
}

// Owns the dictionary for the length of the call and frees it whether or not a box was made.
static _jbox *create_text(t_jdrag *drag, object *view, symbol *cls, const std::string &text, long index,
                          t_atom_long flags)
{
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, VEK_SYM("vekclass"), cls);
    dictionary_appendstring(d, VEK_SYM("text"), text.c_str());
    _jbox *made = create(drag, view, d, index, flags);
    object_free(d);
    return made;
}

_jbox *jdrag_createnewobj(t_jdrag *drag, object *view, symbol *classname, const char *arguments, long index)
{
    if (!classname)
        return nullptr;
    object *p = view ? (object *)object_attr_getobj(view, VEK_SYM("patcher")) : nullptr;
    symbol *space = p ? object_attr_getsym(p, VEK_SYM("classnamespace")) : nullptr;
    // An empty or missing namespace falls back to box.
    vekclass *c = class_findbyname(space && space != VEK_SYM("") ? space : VEK_SYM("box"), classname);
    // Width fixing needs the preference and is skipped for a class with a defaultvisibility
    // method; a class that is not found still gets it.
    const bool fix = preference("autofixwidth") && !(c && class_method(c, VEK_SYM("defaultvisibility")));
    return create_text(drag, view, VEK_SYM("newobj"),
                       std::string(classname->name) + " " + (arguments ? arguments : ""), index,
                       fix ? NEWOBJ_FIXWIDTH : 0);
}

_jbox *jdrag_createmessage(t_jdrag *drag, object *view, symbol *selector, long argc, atom *argv, long index)
{
    long size = 0;
    char *atoms = nullptr;
    // Size 0 and a null pointer ask for a newly allocated text, which is freed once it has been
    // copied into the string.
    atom_gettext(argc, argv, &size, &atoms, 64);
    const std::string text = std::string(selector ? selector->name : "") + " " + (atoms ? atoms : "");
    sysmem_freeptr(atoms);
    return create_text(drag, view, VEK_SYM("message"), text, index, 0);
}

VEK_END_C
