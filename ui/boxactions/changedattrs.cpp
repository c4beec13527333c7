/* The object box's standard transform, "Changed Attributes to Arguments":
 * the box's text gets, after what precedes its first "@", one " @name
 * value" for each attribute typed as an argument, changed since the object
 * was made, or frozen, with its current value. The new text stays within
 * a 2048-byte text: an argument that would not fit is left out, with all
 * that follow it. */
#include "ui/boxactions/boxactions.h"
#include "ui/inspector/inspector.h"
#include "patcher/jbox.h"

#include <cstring>
#include <string>

namespace {

// The limit counts the terminating zero, so both places that use it subtract one and the text
// holds at most 2047 characters.
constexpr size_t kTextMax = 2048;

// Compares the first seven characters of the raw box text, so "zvl.gl.probe" passes and "zvl.gl"
// does not.
bool is_gl(const char *text) { return std::strncmp(text, "zvl.gl.", 7) == 0; }

bool is_rotation(symbol *name)
{
    return name == gensym("rotate") || name == gensym("rotatexyz") || name == gensym("quat");
}

// Gives an empty string when the conversion fails, and releases the converted text on both paths.
std::string value_text(long ac, const atom *av)
{
    long size = 0;
    char *text = nullptr;
    std::string out;
    if (atom_gettext(ac, av, &size, &text, 0) == VEK_ERR_NONE && text)
        out = text;
    sysmem_freeptr(text);
    return out;
}

/* Takes the attribute's current value into d when it should be written. */
bool take_attribute(object *o, symbol *name, bool gl, _dictionary *d)
{
    // Attributes the user cannot set, or that are hidden, are skipped before d is touched. If such
    // a name was typed, its entry in d stays as parsed.
    if (!object_attr_usercanset(o, name) || object_attr_getinvisible(o, name))
        return false;
    if (gl && (name == gensym("boundcalc") || name == gensym("bounds")))
        return false;
    // One of three grounds is enough: d already holds the name because it was typed, the object
    // marks it dirty, or it is frozen. A typed attribute is thus refreshed with its current value
    // even when nothing changed.
    if (!dictionary_hasentry(d, name) && !object_attr_getdirty(o, name) && !object_attr_frozen(o, name))
        return false;
    long ac = 0;
    atom *av = nullptr;
    // A value that is empty or starts with the empty symbol is not written, yet the result is
    // still true.
    if (object_attr_getvalueof(o, name, &ac, &av) == VEK_ERR_NONE && ac > 0 &&
        !(atom_gettype(av) == ATOM_SYM && atom_getsym(av) == gensym("")))
        dictionary_appendatoms(d, name, ac, av);
    sysmem_freeptr(av);
    return true;
}

} // namespace

VEK_BEGIN_C

void ob3d_consolodate_rotation_attributes(object *o, _dictionary *d)
{
    // Reduces the three forms of rotation to rotatexyz. An entry already in d is kept, otherwise
    // the object's current value is read; rotate and quat are dropped without being converted
    // here.
    dictionary_deleteentry(d, gensym("rotate"));
    dictionary_deleteentry(d, gensym("quat"));
    if (dictionary_hasentry(d, gensym("rotatexyz")))
        return;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(o, gensym("rotatexyz"), &ac, &av) == VEK_ERR_NONE && ac > 0)
        dictionary_appendatoms(d, gensym("rotatexyz"), ac, av);
    sysmem_freeptr(av);
}

void object_transform_changedattrs(_jbox *box, void *, _dictionary **result)
{
    // Each lookup depends on the one before, so a null box ends at the single return below.
    // *result is not written on that path, so the caller has to initialise it.
    object *o = box ? (object *)jbox_get_object(box) : nullptr;
    void *field = box ? jbox_get_textfield(box) : nullptr;
    const char *text = field ? (const char *)object_method(field, gensym("getptr")) : nullptr;
    if (!o || !text || !result)
        return;
    const bool gl = is_gl(text);
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, text);
    _dictionary *args = dictionary_new();
    // For "print a @popup 1" the parse gives four atoms and an offset of 2, so the last two fill
    // args. Without typed attributes the offset is not below ac and args starts empty.
    const long offset = attr_args_offset((short)ac, av);
    if (offset < ac)
        attr_args_dictionary(args, (short)(ac - offset), av + offset);
    sysmem_freeptr(av);

    long count = 0;
    symbol **names = nullptr;
    bool rotation = false;
    object_attr_getnames(o, &count, &names);
    for (long i = 0; i < count; i++)
        if (take_attribute(o, names[i], gl, args) && gl && is_rotation(names[i]))
            rotation = true;
    sysmem_freeptr(names);
    // Runs after the loop, since a later name could put rotate or quat back into args.
    if (rotation)
        ob3d_consolodate_rotation_attributes(o, args);
    if (gl) { /* computed from the geometry: never arguments, typed or not */
        // take_attribute refuses these two for such objects, but typed ones entered args through
        // the parse and have to be removed here.
        dictionary_deleteentry(args, gensym("bounds"));
        dictionary_deleteentry(args, gensym("boundcalc"));
    }

    // The blank before the first "@" is kept and each entry starts with its own, so "print a
    // @popup 1" becomes "print a  @popup 0" with two blanks.
    const char *at = std::strchr(text, '@');
    std::string out(text, std::min(at ? (size_t)(at - text) : std::strlen(text), kTextMax - 1));
    long nkeys = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(args, &nkeys, &keys);
    for (long i = 0; i < nkeys; i++) {
        long vc = 0;
        atom *vv = nullptr;
        if (dictionary_getatoms(args, keys[i], &vc, &vv) != VEK_ERR_NONE)
            continue;
        const std::string entry = std::string(" @") + keys[i]->name + " " + value_text(vc, vv);
        // With 2040 characters in out, an entry of 7 still fits and one of 8 ends the loop.
        if (out.size() + entry.size() > kTextMax - 1)
            break;
        out += entry;
    }
    dictionary_freekeys(args, nkeys, keys);
    object_free(args);

    // The result describes a newobj box with the new text; the box itself is not changed. The
    // dictionary passes to the caller, who frees it.
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("vekclass"), gensym("newobj"));
    dictionary_appendstring(d, gensym("text"), out.c_str());
    *result = d;
}

void transform_changedattrs_enable(_jbox *box, void *, char *answer)
{
    if (!answer)
        return;
    object *patcher = nullptr;
    *answer = 1;
    if (box && object_obex_lookup(box, gensym("#P"), (void **)&patcher) == VEK_ERR_NONE && patcher &&
        object_attr_getsym(patcher, gensym("classnamespace")) == gensym("zepo"))
        *answer = 0;
}

void jnewobj_addstandardtransforms(vekclass *c)
{
    // The transform is registered with the name of its enabling method, which is added to the
    // class below under that same name. The two spellings have to stay equal.
    class_addtransform(c, (method)object_transform_changedattrs, gensym("transform_changedattrs"),
                       gensym("transform_changedattrs_enable"), gensym("Changed Attributes to Arguments"), nullptr);
    class_addmethod(c, (method)transform_changedattrs_enable, "transform_changedattrs_enable", ATOM_CANT, 0);
}

VEK_END_C
