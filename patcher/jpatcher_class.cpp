/* The patcher class: its registration, its attribute table and the getters
 * and setters that do more than read or write a field.
 *
 * Attributes are declared in table order; each row's settings are one
 * compact text ("label=..|category=..|hidden|selfsave") so the table reads
 * like a declaration list. Attributes that forward to the views do so while
 * the patcher has views and use the stored field otherwise; booleans are
 * stored as 0 or 1. */
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/patcher_extensions.h"
#include "patcher/jpatcher_files.h"
#include "kernel/appinterfaces.h"
#include "patcher/patcher_private.h"
#include "kernel/once.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// Builds the patcher class once and supplies the accessors behind its attributes.
// jpatcher_initclass creates the class, adds state, the attribute table and the message groups,
// runs the extensions and then registers it, followed by two small helper classes. The table's
// helpers add an attribute first and then cut its settings text into keys, so the attribute
// already exists when a key is attached to it. Setters of state that views hold write to the views
// while there are some and to the patcher's own field otherwise. The later part handles the
// editing lock, a per-instance record of device values and the factory object that creates boxes
// from a class name.
const vek_class_extensions jpatcher_extensions = {"jpatcher"};

// jpatcher_initclass calls these on the class before it is registered: the state first, then the
// attribute table, then the message groups in the order listed here. The editing-lock group is
// defined further down.
void jpatcher_register_state(vekclass *c);
void jpatcher_identity_messages(vekclass *c);
void jpatcher_notify_messages(vekclass *c);
void jpatcher_create_messages(vekclass *c);
void jpatcher_connect_messages(vekclass *c);
void jpatcher_load_messages(vekclass *c);
void jpatcher_save_messages(vekclass *c);
void jpatcher_traverse_messages(vekclass *c);
void jpatcher_window_messages(vekclass *c);
void jpatcher_edit_messages(vekclass *c);
void jpatcher_lock_messages(vekclass *c);
void jpatcher_oldtext_messages(vekclass *c);
void jpatcher_script_messages(vekclass *c);
void jpatcher_loadorder_messages(vekclass *c);
void jpatcher_files_messages(vekclass *c);
void jpatcher_errors_messages(vekclass *c);
_hashtab *jpatcher_globalnames();
bool valid_assoc(_jpatcher *x);

namespace {

// Set inside the once block before attributes and messages are added, so jpatcher_class() answers
// null until jpatcher_initclass has run.
vekclass *s_class;
// One colour for the whole process, not a field of the patcher: a value set through one patcher is
// what the others answer too.
_jrgba s_boguscolor = {0.73, 0.62, 0.52, 0.35};

// Byte offset of a patcher field for the attribute rows. A row without its own getter or setter
// reaches the field straight through this offset, so the type symbol in the row has to agree with
// the field's C type.
#define FIELD(f) ((long)offsetof(_jpatcher, f))

/* Applies "key=value|flag|..." settings to an attribute of the class. The
 * text is copied once and cut into its keys and values in place. */
void settings(vekclass *c, const char *name, const char *desc)
{
    // The loop writes zero bytes over the separators, so it needs a writable copy: desc is usually
    // a string literal. A null desc becomes an empty text and adds nothing.
    std::string text(desc ? desc : "");
    for (char *item = text.data();;) {
        char *bar = std::strchr(item, '|');
        if (bar)
            *bar = 0;
        // An empty item, from an empty text or from two bars in a row, is skipped rather than
        // added as a key without a name.
        if (*item) {
            // The cut is at the first '=', so a value may itself contain one. In
            // "label=Title|selfsave" the first item gives key "label" and value "Title"; the
            // second has no '=' and counts as a flag.
            char *eq = std::strchr(item, '=');
            if (eq)
                *eq = 0;
            // strcmp answers 0 on a match, so the word "hidden" of the table is what turns into
            // the key "invisible"; other keys keep their spelling.
            const char *key = std::strcmp(item, "hidden") ? item : "invisible";
            const char *value = eq ? eq + 1 : "";
            atom a;
            if (!eq) {
                // A bare word is a switch and is stored as the long 1, as with "selfsave" or
                // "basic".
                atom_setlong(&a, 1);
                class_attr_addattr_atoms(c, name, key, VEK_SYM("long"), 0, 1, &a);
            } else if (!std::strcmp(key, "label") || !std::strcmp(key, "category")) {
                // Label and category are wording shown to the user and go through gensym_tr. Style
                // and alias below are identifiers and must be interned exactly as written.
                atom_setsym(&a, gensym_tr(value));
                class_attr_addattr_atoms(c, name, key, VEK_SYM("symbol"), 0, 1, &a);
            } else if (!std::strcmp(key, "style") || !std::strcmp(key, "alias")) {
                atom_setsym(&a, gensym(value));
                class_attr_addattr_atoms(c, name, key, VEK_SYM("symbol"), 0, 1, &a);
            } else if (!std::strcmp(key, "values")) {
                // The table says "values" for short, but the key stored is "enumvals". Entries
                // containing a space are quoted in the table, as in "regular bold italic \"bold
                // italic\"", which lists four entries.
                class_attr_addattr_parse(c, name, "enumvals", VEK_SYM("atom"), 0, value);
            } else {
                // The remaining keys hold a list in text form: "default=.8 .8 .8 .9" is handed
                // over as ".8 .8 .8 .9" to be parsed into atoms.
                class_attr_addattr_parse(c, name, key, VEK_SYM("atom"), 0, value);
            }
        }
        if (!bar)
            break;
        // The bar was replaced by a zero byte, so the next item starts one character after it.
        // This also ended the previous item's value.
        item = bar + 1;
    }
}

// Adds an attribute backed by one patcher field. A null get or set leaves that direction to the
// plain access at the offset. The attribute must be on the class before settings looks it up by
// name.
void field(vekclass *c, const char *name, symbol *type, long flags, long offset, method get, method set,
           const char *desc)
{
    class_addattr(c, attr_offset_new(name, type, flags, get, set, offset));
    settings(c, name, desc);
}

// The same for a field that is an array of doubles, such as a rectangle (4) or the grid size (2).
// The size must not exceed the length of the field, because access starts at the offset and runs
// for that many elements.
void array(vekclass *c, const char *name, long size, long flags, long offset, method get, method set, const char *desc)
{
    class_addattr(c, attr_offset_array_new(name, VEK_SYM("float64"), size, flags, get, set, -1, offset));
    settings(c, name, desc);
}


// Adds an attribute with no field behind it: the getter works the value out on demand, and
// attr_setter_refuse takes the setter's place, so a write has no storage to reach.
void computed(vekclass *c, const char *name, symbol *type, long flags, method get, const char *desc)
{
    class_addattr(c, attribute_new(name, type, flags, get, (method)attr_setter_refuse));
    settings(c, name, desc);
}

/* ---- answering atoms ---- */

t_vek_err answer(long *ac, atom **av, long n)
{
    // The flag that tells whether memory was allocated is dropped here; callers look at the error
    // code and at *ac and *av.
    char alloc = 0;
    return n <= 1 ? atom_alloc(ac, av, &alloc) : atom_alloc_array(n, ac, av, &alloc);
}

// Answers n doubles as float atoms. Allocation comes first, since the loop writes through *av;
// when it fails, no atom is written and the caller gets an error.
t_vek_err answer_doubles(long *ac, atom **av, const double *v, long n)
{
    if (answer(ac, av, n) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    // The count is set again after the loop, so the caller reads the number of values written,
    // whatever count was there before.
    for (long i = 0; i < n; i++)
        atom_setfloat(*av + i, v[i]);
    *ac = n;
    return VEK_ERR_NONE;
}

// A missing or null argument reads as 0. Setters built on this therefore take an empty message as
// "off": set_presentation without a value leaves presentation mode.
long first_long(long ac, atom *av) { return ac > 0 && av ? (long)atom_getlong(av) : 0; }

// Decides where view-backed state lives at the moment: in the views when there is at least one,
// else in the patcher's fields.
bool has_views(_jpatcher *x) { return linklist_getsize(x->p_views) > 0; }

// The size is read once before the loop, so fn must not add or remove views: a removal would shift
// the later ones past the index. each_view_direct further down works on a copy for calls that may
// do so.
void each_view(_jpatcher *x, void (*fn)(void *view, void *arg), void *arg)
{
    long n = linklist_getsize(x->p_views);
    for (long i = 0; i < n; i++)
        if (void *v = linklist_getindex(x->p_views, i))
            fn(v, arg);
}

void set_view_char(void *view, void *arg)
{
    // arg points to a pair on the setter's stack, holding the attribute name and the value. That
    // is enough, because each_view has finished with it before the setter returns.
    std::pair<symbol *, char> *p = (std::pair<symbol *, char> *)arg;
    object_attr_setchar(view, p->first, p->second);
}

/* Three or four values make the colour; fewer leave it as it was. */
void to_rgba(long ac, atom *av, _jrgba *c) { atoms_to_jrgba(ac, av, c); }

/* ---- computed getters ---- */

t_vek_err get_count(_jpatcher *x, void *, long *ac, atom **av) { return atom_answer_long(ac, av, linklist_getsize(x->p_boxes)); }
t_vek_err get_bgcount(_jpatcher *x, void *, long *ac, atom **av) { return atom_answer_long(ac, av, jpatcher_countbgboxes_now(x)); }
t_vek_err get_fgcount(_jpatcher *x, void *, long *ac, atom **av)
{
    // Foreground is what is left after the background boxes, so fgcount and bgcount add up to
    // count: 10 boxes with 3 in the background answer 7 here.
    return atom_answer_long(ac, av, linklist_getsize(x->p_boxes) - jpatcher_countbgboxes_now(x));
}
t_vek_err get_numviews(_jpatcher *x, void *, long *ac, atom **av) { return atom_answer_long(ac, av, linklist_getsize(x->p_views)); }
t_vek_err get_numwindowviews(_jpatcher *x, void *, long *ac, atom **av)
{
    // Counts the views that say they own a window; views embedded elsewhere are in numviews but
    // not in this number.
    long n = 0, count = linklist_getsize(x->p_views);
    for (long i = 0; i < count; i++)
        if (object_attr_getlong(linklist_getindex(x->p_views, i), VEK_SYM("viewownswindow")))
            n++;
    return atom_answer_long(ac, av, n);
}
t_vek_err get_firstobject(_jpatcher *x, void *, long *ac, atom **av) { return atom_answer_obj(ac, av, linklist_getindex(x->p_boxes, 0)); }
t_vek_err get_lastobject(_jpatcher *x, void *, long *ac, atom **av)
{
    return atom_answer_obj(ac, av, linklist_last(x->p_boxes, nullptr));
}
t_vek_err get_firstline(_jpatcher *x, void *, long *ac, atom **av) { return atom_answer_obj(ac, av, linklist_getindex(x->p_lines, 0)); }
t_vek_err get_firstview(_jpatcher *x, void *, long *ac, atom **av) { return atom_answer_obj(ac, av, linklist_getindex(x->p_views, 0)); }

t_vek_err get_fulltitle(_jpatcher *x, void *, long *ac, atom **av)
{
    // An associated object may supply the title. Its validity is tested first, because p_assoc can
    // outlive the object it points to; without one, or without a text from it, the patcher's own
    // title is used.
    if (valid_assoc(x)) {
        if (method m = zgetfn(x->p_assoc, VEK_SYM("titleassoc"))) {
            // Starts as null so that an associate that supplies no text is recognised: the
            // method's return value is ignored and the pointer alone decides.
            char *text = nullptr;
            ((void *(*)(void *, void *, char **))m)(x->p_assoc, x, &text);
            if (text) {
                t_vek_err err = atom_answer_sym(ac, av, gensym(text));
                // The text handed back is this function's to free. It is interned into a symbol
                // first, and the answer carries that symbol, not the buffer.
                sysmem_freeptr(text);
                return err;
            }
        }
    }
    // An empty title falls back to the name, so a patcher without a title of its own still shows
    // something.
    return atom_answer_sym(ac, av, x->p_title != VEK_SYM("") ? x->p_title : x->p_name);
}

t_vek_err get_filename(_jpatcher *x, void *, long *ac, atom **av)
{
    // The null test comes first because the line below reads fields; a null patcher answers the
    // empty symbol and no error.
    if (!x)
        return atom_answer_sym(ac, av, VEK_SYM(""));
    // Without a file name, null or empty, the title stands in. The attribute row has no setter of
    // its own, so a write goes straight to p_filename while a read passes through this fallback.
    return atom_answer_sym(ac, av, x->p_filename && x->p_filename != VEK_SYM("") ? x->p_filename : x->p_title);
}

t_vek_err get_filepath(_jpatcher *x, void *, long *ac, atom **av) { return atom_answer_sym(ac, av, jpatcher_getfilepath(x)); }

t_vek_err get_savefilepath(_jpatcher *x, void *, long *ac, atom **av)
{
    // Climbs from the patcher through its box to the patcher around it until one has a file path.
    // A subpatcher without a file thus answers the path of the nearest enclosing patcher that has
    // one; a patcher without a box ends the climb.
    for (_jpatcher *p = x; p; p = p->p_box ? p->p_box->b_patcher : nullptr) {
        symbol *s = jpatcher_getfilepath(p);
        if (s != VEK_SYM(""))
            return atom_answer_sym(ac, av, s);
    }
    return atom_answer_sym(ac, av, VEK_SYM(""));
}

// The low 16 bits are answered as a signed number: a stored 65535 reads as -1.
t_vek_err get_vol(_jpatcher *x, void *, long *ac, atom **av) { return atom_answer_long(ac, av, (short)x->p_path); }

t_vek_err get_noedit(_jpatcher *x, void *, long *ac, atom **av)
{
    // Editing counts as blocked when the flag is set, or when the patcher is an abstraction that
    // has not been opened for editing. An abstraction thus answers 1 even with p_noedit at 0;
    // set_locked applies the same test.
    return atom_answer_long(ac, av, x->p_noedit || (x->p_abstraction && !x->p_editedabstraction) ? 1 : 0);
}

t_vek_err get_parentpatcher(_jpatcher *x, void *, long *ac, atom **av) { return atom_answer_obj(ac, av, jpatcher_get_parentpatcher(x)); }
t_vek_err get_toppatcher(_jpatcher *x, void *, long *ac, atom **av) { return atom_answer_obj(ac, av, jpatcher_get_toppatcher(x)); }

t_vek_err get_parentclass(_jpatcher *x, void *, long *ac, atom **av)
{
    // A patcher without a parent answers a null object here; with a parent the answer is a symbol,
    // the class name of that parent.
    _jpatcher *p = jpatcher_get_parentpatcher(x);
    if (!p)
        return atom_answer_obj(ac, av, nullptr);
    return atom_answer_sym(ac, av, object_classname(p));
}

t_vek_err get_vekclass(_jpatcher *x, void *, long *ac, atom **av) { return atom_answer_sym(ac, av, object_classname(x)); }

t_vek_err get_filetype(_jpatcher *x, void *, long *ac, atom **av) { return atom_answer_sym(ac, av, jpatcher_getfiletype(x)); }

t_vek_err get_pathname(_jpatcher *x, void *, long *ac, atom **av) { return atom_answer_sym(ac, av, jpatcher_getpathname(x)); }

t_vek_err get_presentation(_jpatcher *x, void *, long *ac, atom **av)
{
    // With several views the first one speaks for the patcher, while the setter writes to all of
    // them. The stored field is read when there is no view.
    if (has_views(x))
        return atom_answer_long(ac, av, object_attr_getchar(linklist_getindex(x->p_views, 0), VEK_SYM("presentation")) ? 1 : 0);
    return atom_answer_long(ac, av, x->p_presentation);
}

t_vek_err get_rect(_jpatcher *x, void *, long *ac, atom **av)
{
    // The rectangle is cleared before the call. An error from jpatcher_getrect_imp is passed on as
    // it is, before an answer is allocated.
    _rect r = {};
    t_vek_err err = jpatcher_getrect_imp(x, &r, 0);
    if (err != VEK_ERR_NONE)
        return err;
    double values[4] = {r.x, r.y, r.width, r.height};
    return answer_doubles(ac, av, values, 4);
}

t_vek_err get_zoomfactor(_jpatcher *x, void *, long *ac, atom **av)
{
    // Reads the zoom of the first view, or the stored factor without views, in parallel with
    // set_zoomfactor, which picks its target by the same test.
    double z = has_views(x) ? object_attr_getfloat(linklist_getindex(x->p_views, 0), VEK_SYM("zoomfactor")) : x->p_zoomfactor;
    return answer_doubles(ac, av, &z, 1);
}

t_vek_err get_boguscolor(_jpatcher *, void *, long *ac, atom **av)
{
    double v[4] = {s_boguscolor.red, s_boguscolor.green, s_boguscolor.blue, s_boguscolor.alpha};
    return answer_doubles(ac, av, v, 4);
}

t_vek_err get_dirty(_jpatcher *x, void *, long *ac, atom **av);

/* ---- setters ---- */

t_vek_err set_locked(_jpatcher *x, void *, long ac, atom *av)
{
    long value = first_long(ac, av);
    // Unlocking a patcher that may not be edited is dropped without an error; locking it still
    // goes through. For an abstraction not opened for editing, "locked 0" changes nothing and
    // "locked 1" works.
    if (!value && (x->p_noedit || (x->p_abstraction && !x->p_editedabstraction)))
        return VEK_ERR_NONE;
    // The runtime target ignores both directions: its patchers keep the lock state they have.
    if (patcher_target_runtime())
        return VEK_ERR_NONE;
    if (has_views(x)) {
        // The comparison turns the value into 0 or 1 before it is narrowed to a char; a plain cast
        // of 256 would give 0.
        std::pair<symbol *, char> p(VEK_SYM("locked"), value != 0);
        each_view(x, set_view_char, &p);
    } else
        x->p_locked = value != 0;
    return VEK_ERR_NONE;
}

t_vek_err set_presentation(_jpatcher *x, void *, long ac, atom *av)
{
    long value = first_long(ac, av);
    if (has_views(x)) {
        std::pair<symbol *, char> p(VEK_SYM("presentation"), value != 0);
        each_view(x, set_view_char, &p);
    } else
        x->p_presentation = value != 0;
    return VEK_ERR_NONE;
}

t_vek_err set_openinpresentation(_jpatcher *x, void *, long ac, atom *av)
{
    // Without an argument the flag stays as it is, unlike the setters that use first_long, where a
    // missing value means 0.
    if (ac && av) {
        x->p_openinpresentation = (char)atom_getlong(av);
        jpatcher_patchernotify(x, VEK_SYM("redraw"));
    }
    return VEK_ERR_NONE;
}

t_vek_err set_title(_jpatcher *x, void *, long ac, atom *av)
{
    char buffer[512];
    // size and text describe the stack buffer to atom_gettext on the way in, so that the text
    // lands in the buffer interned below.
    long size = sizeof buffer;
    char *text = buffer;
    // Makes the buffer a valid empty string, so a message without arguments clears the title
    // instead of interning uninitialised memory.
    buffer[0] = 0;
    if (ac > 0 && av)
        atom_gettext(ac, av, &size, &text, ATOM_GETTEXT_NOQUOTE);
    // The title is stored before the notification goes out, so a listener that asks for it already
    // gets the new one.
    x->p_title = gensym(buffer);
    jpatcher_patchernotify(x, VEK_SYM("title"));
    return VEK_ERR_NONE;
}

/* Only switching on: the lock is lifted with "allowedit". */
t_vek_err set_noedit(_jpatcher *x, void *, long ac, atom *av)
{
    // A zero or missing value is answered with an error, whereas set_locked drops a refused change
    // quietly.
    if (!ac || !av || !atom_getlong(av))
        return VEK_ERR_GENERIC;
    jpatcher_noedit(x);
    return VEK_ERR_NONE;
}

t_vek_err set_collective(_jpatcher *x, void *, long ac, atom *av)
{
    // The argument must be an object atom with a non-null object, so this attribute cannot clear
    // the collective. The change goes through jpatcher_setcoll rather than a plain store in the
    // field.
    if (ac < 1 || !av || av->a_type != ATOM_OBJ || !av->a_w.w_obj)
        return VEK_ERR_GENERIC;
    jpatcher_setcoll(x, av->a_w.w_obj);
    return VEK_ERR_NONE;
}

t_vek_err set_bglocked(_jpatcher *x, void *, long ac, atom *av)
{
    x->p_bglocked = first_long(ac, av) != 0;
    jpatcher_patchernotify(x, VEK_SYM("bglocked"));
    return VEK_ERR_NONE;
}

t_vek_err set_rect(_jpatcher *x, void *, long ac, atom *av)
{
    if (ac < 4 || !av)
        return VEK_ERR_GENERIC;
    // With views, the rectangle goes to the first view and that view's result is returned; p_rect
    // is not written here. Without views the four values are stored directly.
    if (has_views(x)) {
        _rect r = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
        return object_attr_set_rect(linklist_getindex(x->p_views, 0), VEK_SYM("rect"), &r);
    }
    for (int i = 0; i < 4; i++)
        x->p_rect[i] = atom_getfloat(av + i);
    return VEK_ERR_NONE;
}

t_vek_err set_openrect(_jpatcher *x, void *, long ac, atom *av)
{
    if (ac < 4 || !av)
        return VEK_ERR_GENERIC;
    for (int i = 0; i < 4; i++)
        x->p_openrect[i] = atom_getfloat(av + i);
    // A device size that is in use follows the new rectangle, while 0 means none and stays 0. With
    // p_devicewidth at 320, an openrect of 0 0 400 600 makes it 400; with p_devicewidth at 0 it
    // remains 0. The height is handled the same way on its own.
    if (x->p_devicewidth != 0)
        x->p_devicewidth = x->p_openrect[2];
    if (x->p_deviceheight != 0)
        x->p_deviceheight = x->p_openrect[3];
    jpatcher_patchernotify(x, VEK_SYM("redraw"));
    return VEK_ERR_NONE;
}

t_vek_err set_devicewidth(_jpatcher *x, void *, long ac, atom *av)
{
    // An empty message keeps the width but still sends the redraw. The width is not carried back
    // into p_openrect.
    if (ac > 0 && av)
        x->p_devicewidth = atom_getfloat(av);
    jpatcher_patchernotify(x, VEK_SYM("redraw"));
    return VEK_ERR_NONE;
}

t_vek_err set_project(_jpatcher *x, void *, long ac, atom *av)
{
    // An atom of another type, or no atom, gives null, which clears the project after the old one
    // is detached.
    object *p = ac > 0 && av && av->a_type == ATOM_OBJ ? av->a_w.w_obj : nullptr;
    // The stored project may have been freed elsewhere, so its validity is tested before it is
    // detached or freed. Detaching comes first, because it still needs the object alive.
    if (x->p_project && object_valid(x->p_project)) {
        object_detach_byptr(x, x->p_project);
        /* a project the patcher embedded goes with it; a project set later is not the patcher's to free */
        if (x->p_ownsproject && x->p_project != p)
            object_free(x->p_project);
    }
    // Ownership is dropped when the project really changes. Setting the same project again keeps
    // it, so an embedded project is still freed when another replaces it later.
    if (x->p_project != p)
        x->p_ownsproject = 0;
    x->p_project = p;
    // Attaches to the new project. Setting the same project again reaches this line after the
    // detach above, so the attachment is renewed, not doubled.
    if (p)
        object_attach_byptr_register(x, p, VEK_SYM("nobox"));
    return VEK_ERR_NONE;
}

// Gives jpatchline_notifychanged the two-argument form that jpatcher_applytolines calls.
void update_line(_jpatchline *line, void *) { jpatchline_notifychanged(line); }

// Shared by the default cord colour setters. The colour is stored before the lines are told, since
// a line that uses the default has to find the new one when it updates.
t_vek_err set_plcolor(_jpatcher *x, _jrgba *field, long ac, atom *av)
{
    to_rgba(ac, av, field);
    jpatcher_applytolines(x, update_line, nullptr);
    return VEK_ERR_NONE;
}

t_vek_err set_default_plcolor(_jpatcher *x, void *, long ac, atom *av) { return set_plcolor(x, &x->p_default_plcolor, ac, av); }
t_vek_err set_default_sigplcolor(_jpatcher *x, void *, long ac, atom *av) { return set_plcolor(x, &x->p_default_sigplcolor, ac, av); }
t_vek_err set_default_matrixplcolor(_jpatcher *x, void *, long ac, atom *av)
{
    return set_plcolor(x, &x->p_default_matrixplcolor, ac, av);
}
t_vek_err set_default_multichannelplcolor(_jpatcher *x, void *, long ac, atom *av)
{
    return set_plcolor(x, &x->p_default_multichannelplcolor, ac, av);
}

/* Stores a colour and tells the views with the given notification. */
t_vek_err set_color_notify(_jpatcher *x, _jrgba *field, long ac, atom *av, const char *note)
{
    // With fewer than three values the colour stays as it was, and the notification is still sent.
    // The field may be outside the patcher: set_boguscolor passes the shared static colour.
    to_rgba(ac, av, field);
    jpatcher_patchernotify(x, gensym(note));
    return VEK_ERR_NONE;
}

t_vek_err set_locked_iocolor(_jpatcher *x, void *, long ac, atom *av)
{
    return set_color_notify(x, &x->p_locked_iocolor, ac, av, "redraw");
}
t_vek_err set_unlocked_iocolor(_jpatcher *x, void *, long ac, atom *av)
{
    return set_color_notify(x, &x->p_unlocked_iocolor, ac, av, "redraw");
}
t_vek_err set_boguscolor(_jpatcher *x, void *, long ac, atom *av) { return set_color_notify(x, &s_boguscolor, ac, av, "redraw"); }

t_vek_err set_gridsize(_jpatcher *x, void *attr, long ac, atom *av)
{
    if (!x || !attr || ac < 1 || !av)
        return VEK_ERR_GENERIC;
    // One value serves both axes: "15" makes a 15 by 15 grid, "15 20" sets them apart. If both
    // equal the current spacing, the setter returns before notifying.
    double gx = atom_getfloat(av), gy = ac > 1 ? atom_getfloat(av + 1) : gx;
    if (gx == x->p_gridsize[0] && gy == x->p_gridsize[1])
        return VEK_ERR_NONE;
    // Each axis is checked on its own and a spacing below 1 is ignored. From 15 by 15, the values
    // 0 20 give 15 by 20, so this setter cannot bring the grid down to zero.
    if (gx >= 1)
        x->p_gridsize[0] = gx;
    if (gy >= 1)
        x->p_gridsize[1] = gy;
    jpatcher_patchernotify(x, VEK_SYM("snaptogrid"));
    return VEK_ERR_NONE;
}

// Shared by the on/off setters: stores 0 or 1 and then notifies. A null note means the caller does
// the follow-up work itself, as set_tallnewobj does. A missing argument is an error and leaves the
// field alone.
t_vek_err set_flag_notify(char *field, _jpatcher *x, long ac, atom *av, const char *note)
{
    if (ac < 1 || !av)
        return VEK_ERR_GENERIC;
    *field = atom_getlong(av) != 0;
    if (note)
        jpatcher_patchernotify(x, gensym(note));
    return VEK_ERR_NONE;
}

t_vek_err set_enablehscroll(_jpatcher *x, void *, long ac, atom *av)
{
    return set_flag_notify(&x->p_enablehscroll, x, ac, av, "enablehscroll");
}
t_vek_err set_enablevscroll(_jpatcher *x, void *, long ac, atom *av)
{
    return set_flag_notify(&x->p_enablevscroll, x, ac, av, "enablevscroll");
}
t_vek_err set_toolbarvisible(_jpatcher *x, void *, long ac, atom *av)
{
    return set_flag_notify(&x->p_toolbarvisible, x, ac, av, "toolbarvisible"); /* the windows' frames follow */
}

t_vek_err set_tallnewobj(_jpatcher *x, void *, long ac, atom *av)
{
    // On an error the flag was not changed, so the boxes need no new layout.
    t_vek_err err = set_flag_notify(&x->p_tallnewobj, x, ac, av, nullptr);
    if (err != VEK_ERR_NONE)
        return err;
    long n = linklist_getsize(x->p_boxes);
    for (long i = 0; i < n; i++) {
        _jbox *b = (_jbox *)linklist_getindex(x->p_boxes, i);
        // The flag affects object boxes alone; boxes of other classes are passed over, as are null
        // entries.
        if (!b || object_classname(b) != VEK_SYM("newobj"))
            continue;
        // The order matters: margins are updated first, then the rectangle is read and set again,
        // then the cords are refreshed against the settled box, and the redraw comes last.
        object_method(b, VEK_SYM("updatetextmargins"), x);
        _rect r = jbox_patchingrect(b);
        jbox_setrect(b, VEK_SYM("patching_rect"), r.x, r.y, r.width, r.height);
        // The box travels as the untyped argument of the callback, which is why the function is
        // cast to the signature jpatcher_applytolines expects.
        jpatcher_applytolines(x, (void (*)(_jpatchline *, void *))jpatchline_updateifconnected, b);
        jbox_redraw(b);
    }
    return VEK_ERR_NONE;
}

t_vek_err set_zoomfactor(_jpatcher *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_GENERIC;
    double z = atom_getfloat(av);
    if (has_views(x)) {
        // The factor goes to all views, so they agree afterwards and the getter may read just the
        // first. No range is enforced at this point.
        long n = linklist_getsize(x->p_views);
        for (long i = 0; i < n; i++)
            object_attr_setfloat(linklist_getindex(x->p_views, i), VEK_SYM("zoomfactor"), z);
    } else
        x->p_zoomfactor = z;
    return VEK_ERR_NONE;
}

t_vek_err get_description(_jpatcher *x, void *, long *ac, atom **av) { return atom_answer_sym(ac, av, x->p_description); }
t_vek_err get_tags(_jpatcher *x, void *, long *ac, atom **av) { return atom_answer_sym(ac, av, x->p_tags); }
t_vek_err get_digest(_jpatcher *x, void *, long *ac, atom **av) { return atom_answer_sym(ac, av, x->p_digest); }

t_vek_err set_described(_jpatcher *x, symbol **field, const char *key, long ac, atom *av)
{
    // A missing argument or an atom without a symbol becomes the empty symbol, so the field is not
    // left null by this setter.
    symbol *s = ac > 0 && av ? atom_getsym(av) : VEK_SYM("");
    *field = s ? s : VEK_SYM("");
    // Description and tags are also kept in the snippet dictionary when the patcher has one, so
    // both have to change together. The digest passes a null key and stays out of it.
    if (key && x->p_snippetinfo) {
        atom a;
        atom_setsym(&a, *field);
        dictionary_appendatoms(x->p_snippetinfo, gensym(key), 1, &a);
    }
    return VEK_ERR_NONE;
}

t_vek_err set_description(_jpatcher *x, void *, long ac, atom *av) { return set_described(x, &x->p_description, "description", ac, av); }
t_vek_err set_tags(_jpatcher *x, void *, long ac, atom *av) { return set_described(x, &x->p_tags, "tags", ac, av); }
t_vek_err set_digest(_jpatcher *x, void *, long ac, atom *av) { return set_described(x, &x->p_digest, nullptr, ac, av); }

t_vek_err set_globalpatchername(_jpatcher *x, void *, long ac, atom *av)
{
    _hashtab *names = jpatcher_globalnames();
    if (!names)
        return VEK_ERR_GENERIC;
    // The old name is given up first, so the patcher's own entry does not stand in the way when a
    // unique name is chosen below. The entry is removed only if it still points to this patcher;
    // one held by another stays.
    if (x->p_globalpatchername != VEK_SYM("")) {
        void *holder = nullptr;
        if (hashtab_lookup(names, x->p_globalpatchername, &holder) == VEK_ERR_NONE && holder == x) {
            hashtab_chuckkey(names, x->p_globalpatchername);
            x->p_globalpatchername = VEK_SYM("");
        }
    }
    // No argument, or the empty symbol, registers nothing: the call then just gives up the name
    // the patcher held.
    symbol *name = ac > 0 && av ? atom_getsym(av) : nullptr;
    if (name && name != VEK_SYM("")) {
        // The name stored is the one made unique, which may differ from the one asked for; read
        // the attribute back to learn it.
        symbol *unique = jpatcher_uniqueglobalpatchername(x, name);
        // The table refers to the patcher without owning it, so removing the entry does not free
        // the patcher.
        hashtab_storeflags(names, unique, x, HASHTAB_FLAG_REFERENCE);
        x->p_globalpatchername = unique;
    }
    return VEK_ERR_NONE;
}

t_vek_err set_lockedbgcolor(_jpatcher *x, void *, long ac, atom *av)
{
    // Starts from opaque black, so components left out get defined values: "0.2 0.4" gives 0.2 0.4
    // 0 1. The other colour setters instead keep the old colour when fewer than three values come.
    _jrgba c = {0, 0, 0, 1};
    double *parts[4] = {&c.red, &c.green, &c.blue, &c.alpha};
    for (long i = 0; i < 4 && i < ac; i++)
        *parts[i] = atom_getfloat(av + i);
    x->p_locked_bgcolor = c;
    jpatcher_patchernotify(x, VEK_SYM("locked_bgcolor"));
    // Two kinds of listener are told: the patcher's own notification above, and through
    // object_notify those attached to the patcher, who get a pointer to the stored colour and not
    // a copy.
    object_notify(x, VEK_SYM("locked_bgcolor"), &x->p_locked_bgcolor);
    return VEK_ERR_NONE;
}

t_vek_err set_editingbgcolor(_jpatcher *x, void *, long ac, atom *av)
{
    return set_color_notify(x, &x->p_editing_bgcolor, ac, av, "bgcolor");
}

// The controller's current top serial number. Compared with p_savedserial it shows whether the
// patcher has been edited since it was last marked saved.
t_atom_long current_serial(_jpatcher *x)
{
    return jpatchercontroller_topserialnumber((_jpatchercontroller *)x->p_controller);
}

/* Calls fn on each subpatcher of the boxes of x until it answers true. */
template <class Fn>
bool any_subpatcher(_jpatcher *x, Fn fn)
{
    long n = linklist_getsize(x->p_boxes);
    for (long i = 0; i < n; i++) {
        _jbox *b = (_jbox *)linklist_getindex(x->p_boxes, i);
        void *o = b ? jbox_getobject(b) : nullptr;
        // The cursor starts at 0 for each box and belongs to object_subpatcher, which is called
        // again with it until it answers null. This way one object may hold several subpatchers.
        long index = 0;
        // Subpatchers of other classes are passed over. The test against x keeps an object that
        // answers its own patcher from sending the recursive callers round in a circle.
        for (void *sub; (sub = object_subpatcher(o, &index, nullptr));)
            if (patcher_is(sub) && sub != x && fn((_jpatcher *)sub))
                return true;
    }
    return false;
}

/* Clean: the patcher and the subpatchers saved with it read as saved now. */
void mark_saved(_jpatcher *x, int depth)
{
    // Both signs of a change have to be reset: the explicit flag, and the serial number, which is
    // brought level with the controller. Clearing one alone would leave changed_here true.
    x->p_dirty = 0;
    x->p_savedserial = current_serial(x);
    jpatchercontroller_notifysaved((_jpatchercontroller *)x->p_controller);
    // Limits the recursion: a patcher at depth 64 still marks its subpatchers at depth 65, and
    // those go no deeper.
    if (depth <= 64)
        any_subpatcher(x, [depth](_jpatcher *sub) {
            // A subpatcher with a path of its own comes from another file, which this save did not
            // write, so it keeps its state. Answering false makes any_subpatcher visit the rest
            // too.
            if (!sub->p_path)
                mark_saved(sub, depth + 1);
            return false;
        });
}

// Either sign is enough: with p_savedserial at 12 and a current serial of 15 the patcher counts as
// changed even with p_dirty at 0.
bool changed_here(_jpatcher *x) { return x->p_dirty || current_serial(x) != x->p_savedserial; }
// Declared ahead for set_dirty, which needs the state from before the change.
bool changed_below(_jpatcher *x, int depth);

t_vek_err set_dirty(_jpatcher *x, void *, long ac, atom *av)
{
    char value = first_long(ac, av) != 0;
    // The state is taken before anything is modified, so that the update below runs when the
    // requested value differs from it. Setting 1 on a patcher that already reads as changed sends
    // nothing.
    bool was = changed_below(x, 0);
    if (value)
        x->p_dirty = 1;
    else
        mark_saved(x, 0);
    if (was != (value != 0))
        jpatcher_updatedirty(x);
    return VEK_ERR_NONE;
}

/* Unsaved changes anywhere below: the patcher or one of its subpatchers. */
bool changed_below(_jpatcher *x, int depth)
{
    // The patcher itself is the cheap test and comes first. Below it the search ends at the first
    // changed subpatcher, since any_subpatcher stops when the function answers true.
    if (changed_here(x))
        return true;
    return depth <= 64 && any_subpatcher(x, [depth](_jpatcher *sub) { return changed_below(sub, depth + 1); });
}

t_vek_err get_dirty(_jpatcher *x, void *, long *ac, atom **av)
{
    // A patcher that cannot be saved, or that belongs to a collective, reads as clean whatever its
    // state. The flag and the serial are left alone, so set_dirty goes on working from the real
    // state.
    if (!x->p_cansave || x->p_collective)
        return atom_answer_long(ac, av, 0);
    return atom_answer_long(ac, av, changed_below(x, 0) ? 1 : 0);
}

} // namespace

// Opens the settings parser to callers outside this unit. The attribute must have been added to
// the class first.
void jpatcher_attr_settings(vekclass *c, const char *name, const char *desc) { settings(c, name, desc); }

// A pointer alone proves little, since the associate may be gone; callers must ask this before
// sending it a message.
bool valid_assoc(_jpatcher *x) { return x->p_assoc && object_valid(x->p_assoc); }

namespace {

/* Groups of the attribute table. Each keeps its attributes in declaration
 * order, which is the order they are listed and written to a saved patcher:
 * moving one changes every file saved from then on. */

/* The editing state, the counts and the first and last of each list. */
void attrs_state(vekclass *c, long runtime)
{
    symbol *ch = VEK_SYM("char"), *lg = VEK_SYM("long"), *ob = VEK_SYM("object");
    field(c, "box", ob, 514, FIELD(p_box), nullptr, nullptr, "hidden");
    // In the runtime target this row gets the same flags as the read-only rows around it, in line
    // with set_locked, which ignores writes there.
    field(c, "locked", ch, runtime ? 514 : 0, FIELD(p_locked), nullptr, (method)set_locked, "hidden");
    field(c, "presentation", ch, 0, FIELD(p_presentation), (method)get_presentation, (method)set_presentation, "hidden");
    field(c, "openinpresentation", ch, 0, FIELD(p_openinpresentation), nullptr, (method)set_openinpresentation,
          "category=View|style=onoff|label=Open in Presentation|basic|selfsave");
    computed(c, "count", lg, 514, (method)get_count, "hidden");
    computed(c, "fgcount", lg, 514, (method)get_fgcount, "hidden");
    computed(c, "bgcount", lg, 514, (method)get_bgcount, "hidden");
    computed(c, "numviews", lg, 514, (method)get_numviews, "hidden");
    computed(c, "numwindowviews", lg, 514, (method)get_numwindowviews, "hidden");
    computed(c, "firstobject", ob, 514, (method)get_firstobject, "hidden");
    computed(c, "lastobject", ob, 514, (method)get_lastobject, "hidden");
    computed(c, "firstline", ob, 514, (method)get_firstline, "hidden");
    computed(c, "firstview", ob, 514, (method)get_firstview, "hidden");
}

/* Title, names and the file the patcher comes from. */
void attrs_identity(vekclass *c)
{
    symbol *ch = VEK_SYM("char"), *lg = VEK_SYM("long"), *sy = VEK_SYM("symbol"), *ob = VEK_SYM("object");
    field(c, "title", sy, 0, FIELD(p_title), nullptr, (method)set_title, "label=Title|selfsave|category=Description");
    computed(c, "fulltitle", sy, 514, (method)get_fulltitle, "hidden");
    field(c, "name", sy, 514, FIELD(p_name), nullptr, nullptr, "hidden");
    field(c, "filename", sy, 0, FIELD(p_filename), (method)get_filename, nullptr, "hidden");
    field(c, "abstraction", ch, 0, FIELD(p_abstraction), nullptr, nullptr, "hidden");
    field(c, "editedabstraction", ch, 0, FIELD(p_editedabstraction), nullptr, nullptr, "hidden");
    computed(c, "filepath", sy, 514, (method)get_filepath, "label=File Path|category=Description|selfsave");
    computed(c, "vol", lg, 514, (method)get_vol, "hidden");
    computed(c, "savefilepath", sy, 514, (method)get_savefilepath, "hidden");
    computed(c, "pathname", sy, 770, (method)get_pathname, "hidden");
    field(c, "fileversion", lg, 0, FIELD(p_fileversion), nullptr, nullptr, "hidden");
    // Added without an offset because no single field holds the answer: the getter combines three
    // fields, and the setter acts on this patcher and those below it.
    class_addattr(c, attribute_new("noedit", ch, 0, (method)get_noedit, (method)set_noedit));
    settings(c, "noedit", "hidden");
    field(c, "collective", ob, 0, FIELD(p_collective), nullptr, (method)set_collective, "hidden");
    field(c, "cansave", ch, 514, FIELD(p_cansave), nullptr, nullptr, "hidden");
    field(c, "bglocked", ch, 0, FIELD(p_bglocked), nullptr, (method)set_bglocked, "hidden");
}

/* The window and the device it is shown on. */
void attrs_window(vekclass *c)
{
    symbol *fl = VEK_SYM("float64");
    array(c, "rect", 4, 0, FIELD(p_rect), (method)get_rect, (method)set_rect, "hidden");
    // Shares p_rect with "rect" but has no accessors, so it reads the stored rectangle even while
    // views exist; "rect" goes through jpatcher_getrect_imp and writes to the first view.
    array(c, "defrect", 4, 0, FIELD(p_rect), nullptr, nullptr, "hidden");
    array(c, "openrect", 4, 0, FIELD(p_openrect), nullptr, (method)set_openrect,
          "category=View|style=rect|label=Fixed Initial Window Location|selfsave");
    field(c, "devicewidth", fl, 0, FIELD(p_devicewidth), nullptr, (method)set_devicewidth,
          "category=View|label=Device Width|hidden");
    field(c, "deviceheight", fl, 0, FIELD(p_deviceheight), nullptr, nullptr, "hidden");
}

/* Where the patcher sits: its parents, class, controller and project. */
void attrs_family(vekclass *c)
{
    symbol *sy = VEK_SYM("symbol"), *ob = VEK_SYM("object");
    computed(c, "parentpatcher", ob, 514, (method)get_parentpatcher, "hidden");
    computed(c, "toppatcher", ob, 514, (method)get_toppatcher, "hidden");
    computed(c, "vekclass", ob, 514, (method)get_vekclass, "hidden");
    computed(c, "parentclass", ob, 514, (method)get_parentclass, "hidden");
    field(c, "controller", ob, 514, FIELD(p_controller), nullptr, nullptr, "hidden");
    field(c, "classnamespace", sy, 768, FIELD(p_classnamespace), nullptr, nullptr, "hidden");
    computed(c, "filetype", ob, 514, (method)get_filetype, "hidden");
    field(c, "project", ob, 0, FIELD(p_project), nullptr, (method)set_project, "hidden");
}

/* Default colours of cords, inlets and outlets and placeholder boxes. */
void attrs_colors(vekclass *c)
{
    symbol *fl = VEK_SYM("float64");
    array(c, "default_plcolor", 4, 0, FIELD(p_default_plcolor), nullptr, (method)set_default_plcolor,
          "category=Color|style=rgba|label=Default Patchline Color|default=.8 .8 .8 .9|hidden");
    array(c, "default_sigplcolor", 4, 0, FIELD(p_default_sigplcolor), nullptr, (method)set_default_sigplcolor,
          "category=Color|style=rgba|label=Default Signal Patchline Color|defaultname=0.854 1. 0.514 1.|hidden");
    array(c, "default_matrixplcolor", 4, 0, FIELD(p_default_matrixplcolor), nullptr, (method)set_default_matrixplcolor,
          "category=Color|style=rgba|label=Default Matrix Patchline Color|defaultname=0.5 0.9 .5 1.|hidden");
    array(c, "default_multichannelplcolor", 4, 0, FIELD(p_default_multichannelplcolor), nullptr,
          (method)set_default_multichannelplcolor,
          "category=Color|style=rgba|label=Default Multichannel Patchline Color|defaultname=0.43 0.85 1. 1.|hidden");
    array(c, "locked_iocolor", 4, 0, FIELD(p_locked_iocolor), nullptr, (method)set_locked_iocolor,
          "category=Color|style=rgba|label=Locked Inlet Outlet Color|defaultname=.45 .45 .45 1.|hidden");
    array(c, "unlocked_iocolor", 4, 0, FIELD(p_unlocked_iocolor), nullptr, (method)set_unlocked_iocolor,
          "category=Color|style=rgba|label=Unlocked Inlet Outlet Color|defaultname=.33 .33 .33 1.|hidden");
    // The offset 0 names no colour field, because the colour is the shared static one. Both
    // accessors must stay: plain access at offset 0 would touch the start of the patcher.
    class_addattr(c, attr_offset_array_new("boguscolor", fl, 4, 0, (method)get_boguscolor, (method)set_boguscolor, -1, 0));
    settings(c, "boguscolor", "category=Color|style=rgba|label=Bogus Object Color|defaultname=0.73 0.62 0.52 0.35|hidden");
}

/* Grid, snapping, focus, scrolling and box animation. */
void attrs_grid(vekclass *c)
{
    symbol *ch = VEK_SYM("char"), *lg = VEK_SYM("long"), *sy = VEK_SYM("symbol");
    array(c, "gridsize", 2, 0, FIELD(p_gridsize), nullptr, (method)set_gridsize, "category=Editing|label=Grid Size|selfsave");
    field(c, "gridonopen", ch, 0, FIELD(p_gridonopen), nullptr, nullptr,
          "category=View|style=onoff|label=Show Grid on Open|selfsave");
    field(c, "gridsnaponopen", ch, 0, FIELD(p_gridsnaponopen), nullptr, nullptr,
          "category=View|style=onoff|label=Snap to Grid on Open|selfsave");
    field(c, "objectsnaponopen", ch, 0, FIELD(p_objectsnaponopen), nullptr, nullptr,
          "category=View|style=onoff|label=Snap to Objects on Open|selfsave");
    field(c, "defaultfocusbox", sy, 0, FIELD(p_defaultfocusbox), nullptr, nullptr,
          "label=Default Focus Box|style=text_onesymbol|category=View|selfsave");
    field(c, "enablehscroll", ch, 0, FIELD(p_enablehscroll), nullptr, (method)set_enablehscroll,
          "category=View|style=onoff|label=Show Horizontal Scrollbar|basic|selfsave");
    field(c, "enablevscroll", ch, 0, FIELD(p_enablevscroll), nullptr, (method)set_enablevscroll,
          "category=View|style=onoff|label=Show Vertical Scrollbar|basic|selfsave");
    field(c, "boxanimatetime", lg, 0, FIELD(p_boxanimatetime), nullptr, nullptr,
          "category=Editing|label=Box Animate Time|selfsave");
    // The filter is attached to an attribute looked up by name, so this has to follow the row that
    // adds it. The same holds for "integercoordinates" below.
    attr_addfilter_clip(class_attr_get(c, VEK_SYM("boxanimatetime")), 1, 1, 0, 10000);
    field(c, "integercoordinates", ch, 0, FIELD(p_integercoordinates), nullptr, nullptr,
          "category=Editing|style=onoff|label=Snap to Pixel|selfsave");
    attr_addfilter_clip(class_attr_get(c, VEK_SYM("integercoordinates")), 1, 1, 0, 1);
}

/* The default font, the status bar and the toolbars. */
void attrs_font(vekclass *c)
{
    symbol *ch = VEK_SYM("char"), *lg = VEK_SYM("long"), *fl = VEK_SYM("float64"), *sy = VEK_SYM("symbol");
    field(c, "fontname", sy, 0, FIELD(p_fontname), nullptr, nullptr,
          "selfsave|paint|style=font|label=Default Font Name|category=Font|basic");
    field(c, "fontface", lg, 0, FIELD(p_fontface), nullptr, nullptr,
          "selfsave|paint|style=enumindex|values=regular bold italic \"bold italic\"|label=Default Font Style|category=Font|basic");
    field(c, "fontsize", fl, 0, FIELD(p_fontsize), nullptr, nullptr,
          "selfsave|paint|style=enum|values=8 9 10 11 12 13 14 16 18 20 24 30 36 48 64 72|label=Default Font Size|category=Font|basic");
    field(c, "statusbarvisible", ch, 0, FIELD(p_statusbarvisible), nullptr, nullptr, "hidden");
    field(c, "toolbarvisible", ch, 0, FIELD(p_toolbarvisible), nullptr, (method)set_toolbarvisible,
          "style=onoff|label=Show Toolbar on Open|category=View|selfsave|basic");
    // The order follows the elements of p_toolbarpinned, which are addressed by index: left 0, top
    // 1, right 2, bottom 3. Moving a row here would connect its name to another toolbar's state.
    static const char *const pins[4][2] = {{"lefttoolbarpinned", "Pin Left Toolbar on Open"},
                                           {"toptoolbarpinned", "Pin Top Toolbar on Open"},
                                           {"righttoolbarpinned", "Pin Right Toolbar on Open"},
                                           {"bottomtoolbarpinned", "Pin Bottom Toolbar on Open"}};
    for (int i = 0; i < 4; i++) {
        // The temporary text may go at the end of the loop body, because settings works on a copy
        // of its own.
        std::string desc = std::string("style=enumindex|values=\"last saved\" pin unpin|label=") + pins[i][1] +
                           "|category=View|selfsave";
        field(c, pins[i][0], ch, 0, FIELD(p_toolbarpinned) + i, nullptr, nullptr, desc.c_str());
    }
    field(c, "toolbars_unpinned_last_save", ch, 0, FIELD(p_toolbars_unpinned_last_save), nullptr, nullptr, "hidden");
    /* the toolbar group (or toolbar) its windows show; views read it when made */
    field(c, "toolbarid", sy, 0, FIELD(p_toolbarid), nullptr, nullptr, "hidden");
}

/* Editing switches, zoom, inlet geometry and the description. */
void attrs_editing(vekclass *c)
{
    symbol *ch = VEK_SYM("char"), *fl = VEK_SYM("float64"), *sy = VEK_SYM("symbol"), *ob = VEK_SYM("object");
    field(c, "tallnewobj", ch, 0, FIELD(p_tallnewobj), nullptr, (method)set_tallnewobj,
          "selfsave|style=onoff|label=Tall Object Box|category=Editing|default=0|basic");
    field(c, "subpatcher_template", sy, 0, FIELD(p_subpatcher_template), nullptr, nullptr,
          "label=Subpatcher Template|category=Editing|selfsave|style=enum");
    field(c, "importing", ch, 0, FIELD(p_importing), nullptr, nullptr, "hidden");
    field(c, "save_frozen_text", ch, 0, FIELD(p_save_frozen_text), nullptr, nullptr, "hidden");
    field(c, "zoomfactor", fl, 0, FIELD(p_zoomfactor), (method)get_zoomfactor, (method)set_zoomfactor, "hidden");
    field(c, "inlettargetwidth", fl, 0, FIELD(p_inlettargetwidth), nullptr, nullptr, "paint|label=Inlet/Outlet Width|hidden");
    field(c, "inletscaleratio", fl, 0, FIELD(p_inletscaleratio), nullptr, nullptr,
          "paint|label=Inlet/Outlet Scale Ratio|hidden");
    field(c, "inletinset", fl, 0, FIELD(p_inletinset), nullptr, nullptr, "paint|label=Inlet/Outlet Inset|hidden");
    field(c, "helpsidebarclosed", ch, 0, FIELD(p_helpsidebarclosed), nullptr, nullptr,
          "style=onoff|label=Help File Sidebar Closed|category=Editing|selfsave");
    field(c, "description", sy, 0, FIELD(p_description), (method)get_description, (method)set_description,
          "style=text_onesymbol|label=Description|category=Description|save");
    field(c, "digest", sy, 0, FIELD(p_digest), (method)get_digest, (method)set_digest,
          "style=text_onesymbol|label=Digest|category=Description|save");
    field(c, "tags", sy, 0, FIELD(p_tags), (method)get_tags, (method)set_tags,
          "style=text_onesymbol|label=Tags|category=Description|save");
    field(c, "saver", ob, 768, FIELD(p_saver), nullptr, nullptr, "hidden");
    field(c, "showcpuusage", ch, 0, FIELD(p_showcpuusage), nullptr, nullptr, "hidden");
    field(c, "ishelpfile", ch, 0, FIELD(p_ishelpfile), nullptr, nullptr, "hidden");
    field(c, "lockededit", ch, 0, FIELD(p_lockededit), nullptr, nullptr, "hidden");
    field(c, "newviewdisabled", ch, 0, FIELD(p_newviewdisabled), nullptr, nullptr, "hidden|default=0");
    field(c, "workspacedisabled", ch, 0, FIELD(p_workspacedisabled), nullptr, nullptr,
          "style=onoff|label=Disable Workspace|selfsave|category=Editing");
    field(c, "globalpatchername", sy, 0, FIELD(p_globalpatchername), nullptr, (method)set_globalpatchername,
          "save|label=Global Patcher Name|category=Description|selfsave");
}

/* The two background colours, whose setters are the patcher's own, then
 * the style system's colours, fill and font styles (none without it). */
void attrs_backgrounds(vekclass *c)
{
    array(c, "locked_bgcolor", 4, 0, FIELD(p_locked_bgcolor), nullptr, (method)set_lockedbgcolor,
          "style=rgba|hidden");
    array(c, "editing_bgcolor", 4, 0, FIELD(p_editing_bgcolor), nullptr, (method)set_editingbgcolor,
          "style=rgba|hidden");
    interface_jpatcher_class_style_init(c);
    // A second round of settings on rows declared above: it adds a key to those they have. Both
    // names must be on the class already, and this runs after the style system has added its part.
    settings(c, "locked_bgcolor", "selfsave");
    settings(c, "editing_bgcolor", "selfsave");
}

/* Audio isolation, assistance, box ids and the unsaved-changes state. */
void attrs_late(vekclass *c, long runtime)
{
    symbol *ch = VEK_SYM("char"), *sy = VEK_SYM("symbol");
    field(c, "isolateaudio", ch, 0, FIELD(p_isolateaudio), nullptr, nullptr,
          "style=onoff|label=Isolate Start and Stop of Patcher Audio|category=Editing|selfsave");
    field(c, "assistshowspatchername", ch, 0, FIELD(p_assistshowspatchername), nullptr, nullptr,
          "style=onoff|label=Assistance Shows Patcher Name|category=Description|selfsave");
    field(c, "boxidprefix", sy, 0, FIELD(p_boxidprefix), nullptr, nullptr, "label=Box ID Prefix|category=Description|hidden");

    /* The unsaved-changes state the views show ("dirty", "clean"). */
    field(c, "dirty", ch, runtime ? 512 : 0, FIELD(p_dirty), (method)get_dirty, (method)set_dirty, "hidden");
}

} // namespace

/* The attribute table, group by group in declaration order. */
void jpatcher_attrs_initclass(vekclass *c)
{
    long runtime = patcher_target_runtime();
    attrs_state(c, runtime);
    attrs_identity(c);
    attrs_window(c);
    attrs_family(c);
    attrs_colors(c);
    attrs_grid(c);
    attrs_font(c);
    attrs_editing(c);
    attrs_backgrounds(c);
    attrs_late(c, runtime);
}

/* ---- editing locks ---- */

namespace {

// Called for the patchers that jpatcher_traverse_flags visits. The argument is read as a yes or
// no: non-null sets the lock, null lifts it.
long noedit_fun(_jpatcher *p, void *on)
{
    p->p_noedit = on ? 1 : 0;
    return 0;
}

void set_noedit_below(_jpatcher *x, bool on)
{
    // Passing x as the argument is just a convenient non-null pointer for "on". The traversal
    // needs somewhere to put its result, which is not used here.
    long stopped = 0;
    if (patcher_is(x))
        jpatcher_traverse_flags(x, noedit_fun, on ? x : nullptr, &stopped, 0);
}

/* ---- device attributes: per-instance, kept in one record ---- */

struct device_record {
    // Created by jpatcher_defineattributes and kept with the patcher under an obex key. The fields
    // are reached by slot number through long_slot and symbol_slot, so a new one needs a slot
    // there and a key in the list below.
    t_atom_long latency;
    t_atom_long is_mpe;
    symbol *minimum_tarn_version;
    symbol *minimum_vek_version;
    t_atom_long platform_compatibility;
};

// The position is the slot number used throughout this group: 2 and 3 are symbols, the others
// integers. A change of order must also be made in slot_is_symbol, long_slot, symbol_slot and the
// calls in jpatcher_defineattributes.
const char *const s_device_keys[5] = {"latency", "is_mpe", "minimum_tarn_version", "minimum_vek_version",
                                      "platform_compatibility"};

device_record *device_of(_jpatcher *x)
{
    void *r = nullptr;
    // Null for a patcher whose device attributes were not defined; the accessors turn that into an
    // error and saving writes nothing.
    return object_obex_lookup(x, VEK_SYM("##vftattrs##"), &r) == VEK_ERR_NONE ? (device_record *)r : nullptr;
}

/* The word of the record an attribute name stands for: its index, or -1. */
int device_slot(void *attr)
{
    // One getter and one setter serve five attributes, so the attribute is asked for its name to
    // find the slot. Symbols are unique, which makes comparing pointers enough.
    symbol *name = attr ? (symbol *)object_method(attr, VEK_SYM("getname")) : nullptr;
    for (int i = 0; name && i < 5; i++)
        if (name == gensym(s_device_keys[i]))
            return i;
    return -1;
}

bool slot_is_symbol(int slot) { return slot == 2 || slot == 3; }

t_atom_long *long_slot(device_record *r, int slot)
{
    // Whatever is not slot 0 or 1 ends at platform_compatibility, so callers must rule out the
    // symbol slots and -1 first. symbol_slot relies on the same care.
    return slot == 0 ? &r->latency : slot == 1 ? &r->is_mpe : &r->platform_compatibility;
}

symbol **symbol_slot(device_record *r, int slot) { return slot == 2 ? &r->minimum_tarn_version : &r->minimum_vek_version; }

t_vek_err device_get(_jpatcher *x, void *attr, long *ac, atom **av)
{
    device_record *r = device_of(x);
    int slot = device_slot(attr);
    // Everything is checked before the allocation, so a failing call leaves the caller's atoms
    // untouched.
    if (!r || !ac || !av || slot < 0)
        return VEK_ERR_GENERIC;
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    // A null symbol in the record is answered as the empty one, so callers get a usable symbol.
    if (slot_is_symbol(slot))
        atom_setsym(*av, *symbol_slot(r, slot) ? *symbol_slot(r, slot) : VEK_SYM(""));
    else
        atom_setlong(*av, *long_slot(r, slot));
    return VEK_ERR_NONE;
}

t_vek_err device_set(_jpatcher *x, void *attr, long ac, atom *av)
{
    device_record *r = device_of(x);
    int slot = device_slot(attr);
    if (!r || ac < 1 || !av || slot < 0)
        return VEK_ERR_GENERIC;
    if (slot_is_symbol(slot)) {
        // An atom without a symbol stores the empty symbol, not null.
        symbol *s = atom_getsym(av);
        *symbol_slot(r, slot) = s ? s : VEK_SYM("");
    } else
        *long_slot(r, slot) = atom_getlong(av);
    return VEK_ERR_NONE;
}

void add_device_attribute(_jpatcher *x, int slot, const char *label, const char *style, const char *values)
{
    const char *name = s_device_keys[slot];
    // The attribute may be there from an earlier call. Leaving it alone allows
    // jpatcher_defineattributes to run again on the same patcher.
    if (object_attr_get(x, gensym(name)))
        return;
    symbol *type = slot_is_symbol(slot) ? VEK_SYM("symbol") : VEK_SYM("atom_long");
    // Added to this object and not to the class, so other patchers do not show it. The shared
    // accessors find their slot through the attribute's name.
    object_addattr(x, attribute_new(name, type, 0, (method)device_get, (method)device_set));
    atom a;
    atom_setsym(&a, gensym_tr(label));
    object_attr_addattr_atoms(x, name, "label", VEK_SYM("symbol"), 0, 1, &a);
    atom_setsym(&a, gensym_tr("Vek for Tarn"));
    object_attr_addattr_atoms(x, name, "category", VEK_SYM("symbol"), 0, 1, &a);
    atom_setlong(&a, 1);
    object_attr_addattr_atoms(x, name, "save", VEK_SYM("long"), 0, 1, &a);
    if (style) {
        atom_setsym(&a, gensym(style));
        object_attr_addattr_atoms(x, name, "style", VEK_SYM("symbol"), 0, 1, &a);
    }
    if (values)
        object_attr_addattr_parse(x, name, "enumvals", VEK_SYM("atom"), 0, values);
}

void each_view_direct(_jpatcher *x, const char *sel, void (*call)(method, void *, void *), void *arg)
{
    if (!patcher_is(x))
        return;
    // The views are gathered first and called afterwards, so a call that changes the view list
    // does not upset the indexing.
    std::vector<void *> views;
    for (long i = 0, n = (long)linklist_getsize(x->p_views); i < n; i++)
        if (void *v = linklist_getindex(x->p_views, i))
            views.push_back(v);
    for (void *v : views) {
        // The view names both the function and the object to call it on, which need not be the
        // view itself. A view that lacks either is skipped.
        method m = object_method_direct_getmethod(v, gensym(sel));
        void *o = object_method_direct_getobject(v, gensym(sel));
        if (m && o)
            call(m, o, arg);
    }
}

} // namespace

VEK_BEGIN_C

void jpatcher_noedit(_jpatcher *x) { set_noedit_below(x, true); }

void jpatcher_allowedit(_jpatcher *x, symbol *please)
{
    // The word guards against lifting the lock by accident: with another argument the call does
    // nothing. It is the counterpart of the "noedit" attribute, which refuses to switch off.
    if (please == VEK_SYM("please"))
        set_noedit_below(x, false);
}

void jpatcher_defineattributes(void *, _jpatcher *x, _dictionary *d)
{
    if (!patcher_is(x))
        return;
    // The second argument is the slot number and must agree with s_device_keys, since it selects
    // the name and the type of the attribute.
    add_device_attribute(x, 0, "Defined Latency", nullptr, nullptr);
    add_device_attribute(x, 1, "Patch supports MPE", "onoff", nullptr);
    add_device_attribute(x, 2, "Minimum required Tarn version", "text_onesymbol", nullptr);
    add_device_attribute(x, 3, "Minimum required Vek version", "text_onesymbol", nullptr);
    add_device_attribute(x, 4, "Platform Compatibility", "enumindex", "All \"Mac Only\" \"Windows Only\"");
    device_record *r = device_of(x);
    // The record is made on the first call and reused after that, so values set earlier survive a
    // second call unless the dictionary replaces them.
    if (!r) {
        r = (device_record *)sysmem_newptrclear(sizeof(device_record));
        if (!r)
            return;
        // The memory arrives cleared, which leaves the two symbols null; they are made empty
        // symbols before the record becomes reachable.
        r->minimum_tarn_version = r->minimum_vek_version = VEK_SYM("");
        // Hands the record to the object as plain memory, to be released with it, so nothing here
        // frees it.
        object_obex_storeflags(x, VEK_SYM("##vftattrs##"), r, OBEX_STORE_MEMORY);
    }
    // A null dictionary skips the loop, and a key that is absent keeps the current value. A
    // dictionary holding just "latency" changes slot 0 and leaves the other four.
    for (int slot = 0; d && slot < 5; slot++) {
        symbol *key = gensym(s_device_keys[slot]), *sv = nullptr;
        t_atom_long lv = 0;
        if (slot_is_symbol(slot) && dictionary_getsym(d, key, &sv) == VEK_ERR_NONE && sv)
            *symbol_slot(r, slot) = sv;
        else if (!slot_is_symbol(slot) && dictionary_getlong(d, key, &lv) == VEK_ERR_NONE)
            *long_slot(r, slot) = lv;
    }
}

void jpatcher_saveattributes(void *, _jpatcher *x, _dictionary *d)
{
    // One null pointer covers three cases, not a patcher, no dictionary and no record, and the
    // loop condition then writes nothing.
    device_record *r = patcher_is(x) && d ? device_of(x) : nullptr;
    for (int slot = 0; r && slot < 5; slot++) {
        symbol *key = gensym(s_device_keys[slot]);
        if (slot_is_symbol(slot))
            dictionary_appendsym(d, key, *symbol_slot(r, slot));
        else
            dictionary_appendlong(d, key, *long_slot(r, slot));
    }
}

void jpatcher_setprogress(_jpatcher *x, double value)
{
    // The double travels by address through the untyped argument, and the lambda calls the method
    // with a true double parameter, since a double cannot be passed as a pointer-sized argument.
    // value outlives the calls, which end before this returns.
    each_view_direct(x, "setprogress",
                     [](method m, void *o, void *arg) { ((void (*)(void *, double))m)(o, *(double *)arg); }, &value);
}

void jpatcher_setprogresscolor(_jpatcher *x, _jrgba *color)
{
    each_view_direct(x, "setprogresscolor", [](method m, void *o, void *arg) { ((void (*)(void *, void *))m)(o, arg); },
                     color);
}

VEK_END_C

/* The message table of the editing-lock and device-attribute group. */
void jpatcher_lock_messages(vekclass *c)
{
    // ATOM_CANT leaves the arguments unchecked and keeps these messages for calls from code, which
    // must pass exactly the parameters of the functions above.
    class_addmethod(c, (method)jpatcher_noedit, "noedit", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_allowedit, "allowedit", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_defineattributes, "defineattributes", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_saveattributes, "saveattributes", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_setprogress, "setprogress", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_setprogresscolor, "setprogresscolor", ATOM_CANT, 0);
}

/* Setter entry points for the style system's declarations. */
t_vek_err jpatcher_attrsetlockedbgcolor(_jpatcher *x, void *attr, long ac, atom *av) { return set_lockedbgcolor(x, attr, ac, av); }
t_vek_err jpatcher_attrseteditingbgcolor(_jpatcher *x, void *attr, long ac, atom *av) { return set_editingbgcolor(x, attr, ac, av); }

/* ---- messages of the varname notifier and the class factory ---- */

namespace {

struct classfactory {
    // Has to be the first member: the struct is allocated and passed around as an object, whose
    // header is expected at its start.
    object ob;
    symbol *name_space;
    void *(*creator)(symbol *, symbol *, long, atom *);
};

// Set by jpatcher_initclass. jpatcher_classfactory_new therefore runs the initialisation before it
// creates an instance.
vekclass *s_factoryclass;

void *classfactory_new(symbol *name_space, void *(*creator)(symbol *, symbol *, long, atom *))
{
    classfactory *x = (classfactory *)object_alloc(s_factoryclass);
    if (x) {
        // Without a name space the factory makes boxes: "box" is the default for both ways of
        // creating an object.
        x->name_space = name_space ? name_space : VEK_SYM("box");
        x->creator = creator;
    }
    return x;
}

void *classfactory_anything(classfactory *x, symbol *s, long argc, atom *argv)
{
    // A creator, when given, replaces the normal lookup and receives the same four arguments. The
    // message word s is the name of the class to create.
    void *o = x->creator ? x->creator(x->name_space, s, argc, argv) : object_new_typed(x->name_space, s, argc, argv);
    // Overwritten on a failed creation too, so the newest object then reads as null and not as the
    // one made before.
    g_vek_newest = (object *)o;
    return o;
}

} // namespace

VEK_BEGIN_C

void *jpatcher_classfactory_new(symbol *name_space, void *(*creator)(symbol *, symbol *, long, atom *))
{
    jpatcher_initclass();
    return classfactory_new(name_space, creator);
}

void *jpatcher_classfactory_anything(void *factory, symbol *classname, long argc, atom *argv)
{
    // Compares the object's class before the cast, so an object of another class answers null
    // instead of being read as a factory.
    if (!factory || object_class(factory) != s_factoryclass)
        return nullptr;
    return classfactory_anything((classfactory *)factory, classname, argc, argv);
}

void jpatcher_initclass(void)
{
    // Makes repeated calls harmless: the body runs once, and jpatcher_classfactory_new can call
    // this each time without building the classes again.
    vek_once([] {
        vekclass *c = class_new("jpatcher", (method)jpatcher_new, (method)jpatcher_free, sizeof(_jpatcher), nullptr,
                                ATOM_GIMME, 0);
        class_set_ui(c, 1);
        class_obexoffset_set(c, (long)offsetof(object, o_obex));
        // Assigned before the groups run, so that code they call can already get the class from
        // jpatcher_class(), although it is not registered yet.
        s_class = c;
        jpatcher_register_state(c);
        jpatcher_attrs_initclass(c);

        _attr *undocumented = attribute_new_long("undocumented", VEK_SYM("long"), 0, 1);
        // From here on the attribute is attached to the messages added to the class, until
        // class_sticky_clear below. A message group moved past that line would lose the mark.
        class_sticky(c, VEK_SYM("sticky_method"), VEK_SYM("undocumented"), (object *)undocumented);
        jpatcher_identity_messages(c);
        jpatcher_notify_messages(c);
        jpatcher_create_messages(c);
        jpatcher_connect_messages(c);
        jpatcher_load_messages(c);
        jpatcher_save_messages(c);
        jpatcher_traverse_messages(c);
        jpatcher_window_messages(c);
        jpatcher_edit_messages(c);
        jpatcher_lock_messages(c);
        jpatcher_oldtext_messages(c);
        jpatcher_script_messages(c);
        jpatcher_loadorder_messages(c);
        jpatcher_files_messages(c);
        jpatcher_errors_messages(c);
        class_sticky_clear(c, VEK_SYM("sticky_method"), VEK_SYM("undocumented"));

        // Extensions see the class complete with its own attributes and messages, and what they
        // add is in place before the class is registered under its name.
        class_extensions_run(&jpatcher_extensions, c);
        class_register(VEK_SYM("nobox"), c);

        static const char *const premade[] = {"##plugdevice##", "##pluginterface##", "##obexprototype##",
                                              "##nextobexprototype##", "##mixerengineinstance##", "#S",
                                              "###pluginvol###", "###pluginfilename###", "inhibit_subpatcher_vis"};
        // Run for its effect on the symbol table; the symbols returned are not needed here.
        for (const char *s : premade)
            gensym(s);

        vekclass *notifier = class_new("varname_notifier", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
        class_register(VEK_SYM("nobox"), notifier);
        // The notifier is a bare object without constructor or state. It is kept in the symbol's
        // thing, where other code can find it by that name.
        VEK_SYM("##varname_notifier##")->thing = object_alloc(notifier);

        s_factoryclass = class_new("jpatcher_classfactory", (method)classfactory_new, nullptr, sizeof(classfactory),
                                   nullptr, ATOM_CANT, 0);
        // Binding "anything" sends every otherwise unknown message to the factory, which takes the
        // message word as a class name and the arguments as that object's.
        class_addmethod(s_factoryclass, (method)classfactory_anything, "anything", ATOM_GIMME, 0);
        class_register(VEK_SYM("nobox"), s_factoryclass);

        jpatchline_initclass();
    });
}

VEK_END_C

vekclass *jpatcher_class() { return s_class; }
