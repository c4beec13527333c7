/* What every box answers about itself: its description, its help and
 * reference names, the "help" and "reference" messages, and the patcher
 * grid snap of a point. */
#include "patcher/patcher_private.h"
#include "kernel/appinterfaces.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Text that doesn't fit is cut to size - 1 bytes, so "metro" with size 4 becomes "met". A null
// buffer or a size of zero or less is left untouched, which lets callers pass on optional outputs
// unchecked.
void copy_to(char *out, long size, const std::string &text)
{
    if (!out || size <= 0)
        return;
    std::strncpy(out, text.c_str(), (size_t)size - 1);
    // strncpy writes no terminator when the text fills the whole count, so it is added here.
    out[size - 1] = 0;
}

/* The first word of the box's text, or nothing. */
std::string first_word(_jbox *b)
{
    void *tf = jbox_get_textfield(b);
    char *text = nullptr;
    if (!tf || !zgetfn((object *)tf, VEK_SYM("gettextptr")))
        return {};
    object_method(tf, VEK_SYM("gettextptr"), &text, nullptr);
    if (!text)
        return {};
    const char *s = text + std::strspn(text, " \t\n");
    // "  metro 500" skips two blanks and takes five characters, giving "metro"; text made only of
    // blanks gives an empty string.
    return std::string(s, std::strcspn(s, " \t\n"));
}

/* A method's symbol answer written into a 512-byte buffer, or nothing. */
std::string answer_of(void *o, const char *message)
{
    if (!o || !zgetfn((object *)o, gensym(message)))
        return {};
    // Starts empty so that a method which writes nothing reads as no answer.
    char buffer[512] = "";
    object_method(o, gensym(message), buffer);
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}

bool is_patcher(void *o) { return o && object_classname(o) == VEK_SYM("jpatcher"); }

t_vek_err get_description(_jbox *b, void *, long *ac, atom **av) { return atom_answer_sym(ac, av, jbox_getdescription(b)); }

/* The help of the box's object (of the box itself without one). */
void box_help(_jbox *b)
{
    void *o = jbox_get_object(b);
    interface_refpage_object_openhelp((object *)(o ? o : b));
}

/* No reference pages are installed, so every class answers none. */
void box_reference(_jbox *b)
{
    void *o = jbox_get_object(b);
    symbol *cls = o ? object_classname(o) : nullptr;
    error("no reference for %s", cls && *cls->name ? cls->name : jbox_getdescription(b)->name);
}

void box_openquery(_jbox *) {}

} // namespace

// Returns the empty symbol for a null box. Otherwise the box's object is described, or the box
// itself when it has none.
symbol *jbox_getdescription(_jbox *b)
{
    if (!b)
        return VEK_SYM("");
    void *o = jbox_get_object(b);
    if (!o)
        o = b;
    if (is_patcher(o)) {
        symbol *file = object_attr_getsym(o, VEK_SYM("filename"));
        symbol *name = object_attr_getsym(o, VEK_SYM("name"));
        std::string text = jbox_getclassname(b) == VEK_SYM("bpatcher") ? "bpatcher" : "patcher";
        // The file name wins over the name, as in "patcher - synth"; with neither, the bare word
        // stands alone.
        if (file && *file->name)
            text += std::string(" - ") + file->name;
        else if (name && *name->name)
            text += std::string(" - ") + name->name;
        char out[512];
        copy_to(out, sizeof out, text);
        return gensym(out);
    }
    symbol *cls = object_classname(o);
    if (cls == VEK_SYM("jbogus")) {
        const std::string help = answer_of(o, "helpname");
        return help.empty() ? cls : gensym(help.c_str());
    }
    // With a count above one the class symbol is the last resort: the object's own help name comes
    // first, then the first word typed in the box.
    if (nametab_objectcount(cls) > 1) {
        const std::string help = answer_of(o, "helpname");
        if (!help.empty())
            return gensym(help.c_str());
        const std::string word = first_word(b);
        if (!word.empty())
            return gensym(word.c_str());
    }
    return cls;
}

// Both buffers share one size and are emptied first, so every early return leaves valid strings.
// The display name is filled only for objects other than patchers in the "box" and "zepo" name
// spaces.
void jbox_get_helpname_for_namespace(_jbox *b, symbol *name_space, char *helpname, char *displayname, long size)
{
    if (displayname && size > 0)
        displayname[0] = 0;
    if (helpname && size > 0)
        helpname[0] = 0;
    void *o = b ? jbox_get_object(b) : nullptr;
    if (!b || !o)
        return;
    if (name_space == VEK_SYM("box") || name_space == VEK_SYM("zepo")) {
        // A patcher without a help name leaves the result empty; it doesn't fall back to its
        // description.
        if (is_patcher(o)) {
            copy_to(helpname, size, answer_of(o, "helpname"));
            return;
        }
        copy_to(displayname, size, answer_of(o, "helpdisplayname"));
        // The test is for the method, not its answer: an object that answers with an empty name
        // keeps it, and only one lacking the method gets the description.
        if (zgetfn((object *)o, VEK_SYM("helpname")))
            copy_to(helpname, size, answer_of(o, "helpname"));
        else
            copy_to(helpname, size, jbox_getdescription(b)->name);
        return;
    }
    const std::string word = b->b_textfield || jbox_get_textfield(b) ? first_word(b) : std::string();
    copy_to(helpname, size, word.empty() ? object_classname(o)->name : word);
}

void jbox_register_editor(vekclass *c)
{
    // Must come before the two calls below, which attach their settings to this attribute by name.
    class_addattr(c, attribute_new("description", VEK_SYM("symbol"), 0x302, (method)get_description, nullptr));
    atom one;
    atom_setlong(&one, 1);
    class_attr_addattr_atoms(c, "description", "jboxattr", VEK_SYM("long"), 0, 1, &one);
    class_attr_addattr_atoms(c, "description", "invisible", VEK_SYM("long"), 0, 1, &one);
    class_addmethod(c, (method)box_help, "help", 0);
    class_addmethod(c, (method)box_reference, "reference", 0);
    class_addmethod(c, (method)box_openquery, "openquery", 0);
    gensym("helpdisplayname");
    gensym("zepo");
}

// Moves each coordinate to the nearest grid multiple, halves going away from zero. A null
// coordinate or a grid step that isn't positive skips that axis alone.
void jpatcher_snappointtogrid(_jpatcher *p, double *x, double *y)
{
    double g[2] = {0, 0};
    if (jpatcher_get_gridsize(p, &g[0], &g[1]) != VEK_ERR_NONE)
        return;
    double *v[2] = {x, y};
    for (int i = 0; i < 2; ++i) {
        if (!v[i] || !(g[i] > 0))
            continue;
        // fmod keeps the sign of its first argument, so the subtraction cuts towards zero and the
        // half step must follow the coordinate's sign. With a step of 15, 23 becomes 30.5 and then
        // 30, while -8 becomes -15.5 and then -15.
        const double shifted = *v[i] + (*v[i] < 0 ? -g[i] / 2 : g[i] / 2);
        *v[i] = shifted - std::fmod(shifted, g[i]);
    }
}
