/* The browser window class: its registration, the kinds' rectangles and
 * style records, and the preferences that save them. */
#include "browser/unibrowser/unibrowser.h"
#include "environment/preferences.h"

#include <cstring>

namespace {

/* A kind's style record: the kind, a copy of its rectangle, the kind's own
 * rectangle, a long and a second block of four numbers. */
struct unistyle {
    // The object header has to stay the first member: the record is used through object pointers,
    // in object_alloc and in the style table.
    object ob;
    symbol *kind;
    _rect rect;
    // Points into s_rects and so follows every change by itself, whereas rect is a copy that
    // rect_set must refresh.
    _rect *kindrect;
    long zero;
    double second[4];
};

/* The class's interface, kept for the window object; no instance exists. */
struct t_unibrowser {
    object ob;
    object *view;
};

// The position in this list is the kind's index everywhere: kKinds[1], s_rects[1] and the style
// made by unistyle_new(1) all belong to "file". Each name has four letters, which pref_kind relies
// on.
const char *const kKinds[] = {"docs", "file", "pman"};

_rect s_rects[3] = {{100, 100, 800, 600}, {100, 100, 800, 600}, {100, 100, 800, 600}};
_hashtab *s_styles = nullptr;
// The "docs" record, handed out by style_of for a kind that has none of its own.
unistyle *s_default = nullptr;
// Also tells whether unibrowser_initclass has run.
vekclass *s_style_class = nullptr;

// Comparing pointers is enough because gensym gives one symbol for a name. A null or unknown kind
// gives -1.
int kind_index(symbol *kind)
{
    for (int i = 0; i < 3; i++)
        if (kind == gensym(kKinds[i]))
            return i;
    return -1;
}

/* The kind a preference name "unibrowser_KIND<suffix>" is about, or -1. */
int pref_kind(void *attr, const char *suffix)
{
    symbol *name = attr ? attr_getname(attr) : nullptr;
    const char *prefix = "unibrowser_";
    if (!name || std::strncmp(name->name, prefix, std::strlen(prefix)))
        return -1;
    const char *rest = name->name + std::strlen(prefix);
    // For "unibrowser_filerect" the rest is "filerect": its first four letters match kKinds[1],
    // and what follows must equal the suffix exactly, so the result is 1 for "rect" and -1 for
    // "open".
    for (int i = 0; i < 3; i++)
        if (!std::strncmp(rest, kKinds[i], 4) && !std::strcmp(rest + 4, suffix))
            return i;
    return -1;
}

// Drops the table entry and the default pointer along with the record, so that style_of cannot
// return freed memory.
void unistyle_free(unistyle *x)
{
    if (s_styles && x->kind)
        hashtab_chuckkey(s_styles, x->kind);
    if (x == s_default)
        s_default = nullptr;
}

// Takes an index from 0 to 2, and needs both the style class and the table to exist already.
unistyle *unistyle_new(int kind)
{
    auto *x = (unistyle *)object_alloc(s_style_class);
    if (!x)
        return nullptr;
    x->kind = gensym(kKinds[kind]);
    x->rect = s_rects[kind];
    x->kindrect = &s_rects[kind];
    x->zero = 0;
    for (double &d : x->second)
        d = 1;
    hashtab_store(s_styles, x->kind, (object *)x);
    return x;
}

// An unknown kind gets the "docs" record, not null; null comes back only while there is no
// default.
unistyle *style_of(symbol *kind)
{
    void *found = nullptr;
    if (s_styles && hashtab_lookup(s_styles, kind, &found) == VEK_ERR_NONE && found)
        return (unistyle *)found;
    return s_default;
}

// The parameters match the three argument types given to class_new. Returning null is what makes
// object_new_typed answer null to its caller.
void *unibrowser_new(symbol *fragment, symbol *kind, long newwindow)
{
    veklogger_log(nullptr, VEKLOG_TRACE, "unibrowser: no browser window for kind \"%s\" at \"%s\"%s",
                  kind ? kind->name : "", fragment ? fragment->name : "", newwindow ? " (new window)" : "");
    return nullptr;
}

void unibrowser_free(t_unibrowser *) {}
void unibrowser_notify(t_unibrowser *, symbol *, symbol *, void *, void *) {}
void unibrowser_updatecommand(t_unibrowser *, symbol *, void *) {}

/* The window's commands: they never run, and are never enabled. */
t_vek_err unibrowser_command(t_unibrowser *, symbol *, long, atom *, atom *) { return VEK_ERR_NONE; }
long unibrowser_enabled(t_unibrowser *, symbol *) { return 0; }

t_vek_err rect_get(object *, void *attr, long *ac, atom **av)
{
    // One getter serves all three rectangles, so the attribute's name decides which is meant. It
    // is checked first, so that an unknown name allocates nothing.
    const int k = pref_kind(attr, "rect");
    char alloc = 0;
    if (k < 0 || atom_alloc_array(4, ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    const _rect &r = s_rects[k];
    atom_setfloat(*av, r.x);
    atom_setfloat(*av + 1, r.y);
    atom_setfloat(*av + 2, r.width);
    atom_setfloat(*av + 3, r.height);
    *ac = 4;
    return VEK_ERR_NONE;
}

t_vek_err rect_set(object *, void *attr, long ac, atom *av)
{
    const int k = pref_kind(attr, "rect");
    // Too few numbers leave the rectangle as it was and still count as success. Atoms after the
    // fourth are not read.
    if (k < 0 || ac < 4 || !av)
        return VEK_ERR_NONE;
    _rect &r = s_rects[k];
    r = {(float)atom_getfloat(av), (float)atom_getfloat(av + 1), (float)atom_getfloat(av + 2),
         (float)atom_getfloat(av + 3)};
    // The style holds its own copy, which would keep the former rectangle without this line.
    if (unistyle *s = style_of(gensym(kKinds[k])))
        s->rect = r;
    return VEK_ERR_NONE;
}

t_vek_err open_get(object *, void *attr, long *ac, atom **av)
{
    char alloc = 0;
    if (pref_kind(attr, "open") < 0 || atom_alloc_array(1, ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    atom_setlong(*av, 0);
    *ac = 1;
    return VEK_ERR_NONE;
}

// The kind travels in the symbol argument of the deferred call, so no atoms have to be kept until
// it runs.
void open_later(void *, symbol *kind, long, atom *) { unibrowser_newbrowser(kind); }

t_vek_err open_set(object *, void *attr, long ac, atom *av)
{
    const int k = pref_kind(attr, "open");
    if (k < 0)
        return VEK_ERR_GENERIC;
    // Only the first atom counts; an empty or zero setting queues nothing.
    if (ac > 0 && av && atom_getlong(av))
        defer_low(nullptr, (method)open_later, gensym(kKinds[k]), 0, nullptr);
    return VEK_ERR_NONE;
}

} // namespace

VEK_BEGIN_C

void unibrowser_initclass(void)
{
    // A second call would otherwise replace the style table and define the preferences again.
    if (s_style_class)
        return;
    vekclass *c = class_new("unibrowser", (method)unibrowser_new, (method)unibrowser_free, sizeof(t_unibrowser),
                            nullptr, ATOM_DEFSYM, ATOM_DEFSYM, ATOM_DEFLONG, 0);
    class_addmethod(c, (method)unibrowser_notify, "notify", ATOM_CANT, 0);
    class_addmethod(c, (method)unibrowser_updatecommand, "updatecommand", ATOM_CANT, 0);
    for (const char *command : {"browser_fwd", "browser_back", "find", "findnext", "findprev", "browser_home"})
        class_addcommand(c, (method)unibrowser_command, (method)unibrowser_enabled, nullptr, gensym(command));
    class_addattr(c, attr_offset_new("view", VEK_SYM("object"), 0, nullptr, nullptr, offsetof(t_unibrowser, view)));
    class_register(VEK_SYM("nobox"), c);

    // The class and the table come before the first unistyle_new, which allocates from one and
    // stores into the other.
    s_style_class = class_new("unistyle", nullptr, (method)unistyle_free, sizeof(unistyle), nullptr, ATOM_NOTHING, 0);
    s_styles = hashtab_new(0);
    s_default = unistyle_new(0);
    unistyle_new(1);
    unistyle_new(2);

    // The names must be "unibrowser_", a kind from kKinds, then "rect" or "open": the shared
    // accessors have only the name to find the kind by.
    static const struct {
        const char *rect, *rectlabel, *open, *openlabel;
    } kPrefs[] = {
        {"unibrowser_docsrect", "Documents Browser Window Location", "unibrowser_docsopen",
         "Documents Browser Open State"},
        {"unibrowser_filerect", "File Browser Window Location", "unibrowser_fileopen", "File Browser Open State"},
        {"unibrowser_pmanrect", "Package Manager Window Location", "unibrowser_pmanopen",
         "Package Manager Open State"},
    };
    // Defined after the styles, so that a rectangle set from here on finds its style record.
    for (const auto &p : kPrefs) {
        preferences_define(p.rect, "atom", p.rectlabel, "rect", "", 0, (method)rect_get, (method)rect_set,
                           PREFERENCES_FLAG_INVISIBLE);
        preferences_define(p.open, "long", p.openlabel, nullptr, "", 0, (method)open_get, (method)open_set,
                           PREFERENCES_FLAG_INVISIBLE);
    }
}

/* The communicator speaks for a browser window, which this system never
 * makes: its class registers nothing and its shutdown has nothing to free. */
void unibrowser_communicator_initclass(void) {}
void unibrowser_communicator_shutdown(void) {}

object *unibrowser_newbrowser(symbol *kind)
{
    atom a[2];
    // Only the fragment and the kind are passed; the new-window flag is left to its default.
    atom_setsym(a, VEK_SYM(""));
    atom_setsym(a + 1, kind ? kind : VEK_SYM(""));
    return (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("unibrowser"), 2, a);
}

// The pointer leads into the static table, so a later preference change shows through it. Unlike
// unibrowser_stylerect, there is no fallback for an unknown kind.
const _rect *unibrowser_kindrect(symbol *kind)
{
    const int k = kind_index(kind);
    return k < 0 ? nullptr : &s_rects[k];
}

// Asked for "other", this gives the rectangle of "docs", so a result does not prove that the kind
// exists.
const _rect *unibrowser_stylerect(symbol *kind)
{
    unistyle *s = style_of(kind);
    return s ? &s->rect : nullptr;
}

VEK_END_C
