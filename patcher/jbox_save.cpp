/* The box record of the patcher document: what every box class writes when
 * its patcher is saved ("appendtodictionary"), and the attribute side of it.
 *
 * Attributes are written only when flagged "save" (or frozen) and, unless
 * the patcher imprints every value, only when they differ from their
 * defaults; a placeholder box also writes back every key of the record it
 * was made from, so a missing class's settings survive a save. */
#include "patcher/attrdefaults.h"
#include "kernel/appinterfaces.h"
#include "patcher/patcher_private.h"
#include "patcher/textfield.h"

#include <vector>

namespace {


bool nonempty(const char *text) { return text && *text; }
bool nonempty(symbol *s) { return s && s != VEK_SYM("") && *s->name; }

bool imprinting(_jbox *b)
{
    _jpatcher *p = b->b_patcher;
    return p && object_attr_get(p, VEK_SYM("imprint")) && object_attr_getlong(p, VEK_SYM("imprint"));
}

bool flagged(void *o, symbol *name, symbol *setting) { return object_attr_attr_getlong(o, name, setting) != 0; }

/* Step 4 of the attribute rules: the value unless it is a default. */
void append_unless_default(_dictionary *d, void *o, symbol *name, bool imprint)
{
    if (!imprint && (object_isdefaultattribute(o, name) ||
                     interface_object_attr_dynamiccolor_equalsdefault(o, name)))
        return;
    dictionary_appendattribute(d, name, name, o);
}

/* Steps 3 and 4: a frozen attribute at its freeze value (listed unless it
 * froze by itself), any other by the default rule. */
void append_attribute(_dictionary *d, void *o, symbol *name, bool imprint, std::vector<symbol *> &frozen)
{
    if (flagged(o, name, VEK_SYM("frozen"))) {
        long ac = 0;
        atom *av = nullptr;
        if (patcher_attr_getvalue_frozen(o, name, 1, &ac, &av) == VEK_ERR_NONE && ac > 0) {
            _attr *a = (_attr *)object_attr_get(o, name);
            if (ac > 1 || (a && object_classname(a) == VEK_SYM("attr_offset_array")))
                dictionary_appendatoms_flags(d, name, ac, av, DICTIONARY_FLAG_CLONE);
            else
                dictionary_appendatom_flags(d, name, av, DICTIONARY_FLAG_CLONE);
        }
        sysmem_freeptr(av);
        if (!flagged(o, name, VEK_SYM("autofrozen")))
            frozen.push_back(name);
        return;
    }
    append_unless_default(d, o, name, imprint);
}

std::vector<symbol *> names_of(long n, symbol **names)
{
    std::vector<symbol *> v(names, names + n);
    sysmem_freeptr(names);
    return v;
}

/* Instance attributes: the object's attributes that its class does not declare. */
std::vector<symbol *> instance_names(_jbox *b)
{
    long n = 0;
    symbol **names = nullptr;
    std::vector<symbol *> out;
    if (object_attr_getnames(b, &n, &names) != VEK_ERR_NONE)
        return out;
    for (symbol *s : names_of(n, names))
        if (!class_attr_get(object_class(b), s))
            out.push_back(s);
    return out;
}

void append_attributes(_jbox *b, _dictionary *d)
{
    bool imprint = imprinting(b);
    std::vector<symbol *> frozen;
    long n = 0;
    symbol **names = nullptr;
    if (class_attr_getnames(object_class(b), &n, &names) == VEK_ERR_NONE)
        for (symbol *name : names_of(n, names)) {
            if (name == VEK_SYM("valueof") ||
                (!flagged(b, name, VEK_SYM("frozen")) && !flagged(b, name, VEK_SYM("save"))))
                continue;
            append_attribute(d, b, name, imprint, frozen);
        }
    std::vector<symbol *> inst = instance_names(b);
    _dictionary *instance = nullptr;
    for (symbol *name : inst)
        if (flagged(b, name, VEK_SYM("instanceattr"))) {
            if (!instance)
                instance = dictionary_new();
            append_attribute(instance, b, name, imprint, frozen);
        }
    if (instance) {
        patcher_dictionary_readonly(instance);
        dictionary_appenddictionary(d, VEK_SYM("instance_attributes"), (object *)instance);
    }
    if (b->b_bogus)
        for (symbol *name : inst)
            if (flagged(b, name, VEK_SYM("bogus")))
                append_unless_default(d, b, name, imprint);
    if (!frozen.empty()) {
        std::vector<atom> av(frozen.size());
        for (size_t i = 0; i < frozen.size(); i++)
            atom_setsym(&av[i], frozen[i]);
        dictionary_appendatoms(d, VEK_SYM("frozen_box_attributes"), (long)av.size(), av.data());
    }
    if (object_attr_get(b, VEK_SYM("valueof")) && flagged(b, VEK_SYM("valueof"), VEK_SYM("save")) &&
        !flagged(b, VEK_SYM("valueof"), VEK_SYM("frozen")))
        dictionary_appendattribute(d, VEK_SYM("valueof"), VEK_SYM("valueof"), b);
    object_append_saved_attr_attributes(b, d);
}

/* Rows 7 and 8: the box's text atoms, else its text field's text. */
void append_text(_jbox *b, _dictionary *d)
{
    if (b->b_boxatoms) {
        void *frozen = object_attr_get(b, VEK_SYM("frozen_text")) ? object_attr_getobj(b, VEK_SYM("frozen_text")) : nullptr;
        if (object_valid(frozen) && b->b_patcher && b->b_patcher->p_save_frozen_text) {
            dictionary_appendsym(d, VEK_SYM("text"), gensym(string_getptr((_string *)frozen)));
            return;
        }
        const std::string text = jbox_atoms_text(b);
        if (!text.empty())
            dictionary_appendsym(d, VEK_SYM("text"), gensym(text.c_str()));
        return;
    }
    object *tf = b->b_textfield; /* a field not made yet holds no text of its own */
    if (object_valid(tf) && !object_attr_getchar(tf, VEK_SYM("dontsave")) && nonempty(textfield_gettext(tf)))
        dictionary_appendsym(d, VEK_SYM("text"), gensym(textfield_gettext(tf)));
}

} // namespace

VEK_BEGIN_C

void jbox_appendattributes(_jbox *b, _dictionary *d)
{
    if (jbox_is(b) && d)
        append_attributes(b, d);
}

t_vek_err jbox_appendtodictionary(_jbox *b, _dictionary *d)
{
    if (!jbox_is(b) || !d)
        return VEK_ERR_GENERIC;
    symbol *cls = object_attr_get(b, VEK_SYM("realclass")) ? object_attr_getsym(b, VEK_SYM("realclass")) : nullptr;
    dictionary_appendsym(d, VEK_SYM("vekclass"), nonempty(cls) ? cls : object_classname(b));
    const jbox_rare &rare = jbox_rarefields(b);
    if (nonempty(rare.hint))
        dictionary_appendsym(d, VEK_SYM("hint"), gensym(rare.hint));
    if (nonempty(rare.annotation))
        dictionary_appendsym(d, VEK_SYM("annotation"), gensym(rare.annotation));
    if (nonempty(rare.varname))
        dictionary_appendsym(d, VEK_SYM("varname"), rare.varname);
    if (nonempty(rare.prototypename))
        dictionary_appendsym(d, VEK_SYM("prototypename"), rare.prototypename);
    append_text(b, d);
    if (b->b_presentation)
        dictionary_appendattribute(d, VEK_SYM("presentation_rect"), VEK_SYM("presentation_rect"), b);
    append_attributes(b, d);
    if (jbox_get_jboxview(b))
        interface_jboxview_dictionary_appendattributes(b, d);
    symbol *painter = object_attr_getsym(b, VEK_SYM("jspainterfile"));
    if (nonempty(painter))
        dictionary_appendsym(d, VEK_SYM("jspainterfile"), painter);
    if (method jsave = zgetfn(b, VEK_SYM("jsave")))
        ((void *(*)(void *, _dictionary *))jsave)(b, d);
    return VEK_ERR_NONE;
}

VEK_END_C
