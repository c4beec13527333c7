/* Declaring style attributes: a class hands an attribute to the style
 * layer, which keeps the attribute's own accessors for the object's own
 * value and installs the resolving ones; the class gains "style",
 * "parentstyle" and the chain messages. Also the style mapping of an
 * attribute onto another style entry, legacy aliases, a box's "style"
 * attribute and the two diagnostics. */
#include "style/style_internal.h"

#include "kernel/data/dicttext.h"
#include "kernel/files/itemname.h"
#include "kernel/files/path.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace vekstyle;

namespace {

// Gives a class its style-aware attributes, and reads, writes and reports an object's style name.
// class_attr_setstyle sets aside the accessors an attribute has, installs the resolving pair and
// then calls class_addstyleattr, which equips the class the first time and does nothing after
// that. Code that needs an object's style takes the name from stylename_of and resolves it with
// style_lookup at the time of use, so only the name is kept on the object. A style mapping is
// recorded twice, as a setting on the attribute and as a table on the class, one for each
// direction of lookup.
t_vek_err box_style_get(void *o, void *, long *ac, atom **av)
{
    if (make_room(1, ac, av) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    symbol *s = stylename_of(o);
    atom_setsym(*av, s ? s : VEK_SYM(""));
    return VEK_ERR_NONE;
}

void redraw_patcher(void *p)
{
    for (void *b = jpatcher_get_firstobject((_jpatcher *)p); b; b = jbox_get_nextobject((_jbox *)b))
        jbox_redraw((_jbox *)b);
    jpatcher_updatelines((_jpatcher *)p);
}

t_vek_err box_style_set(void *o, void *, long ac, atom *av)
{
    // A missing argument or an atom that is not a symbol becomes the empty name, which clears the
    // style. Setting the number 3 therefore has the same effect as setting nothing.
    symbol *name = ac > 0 && av->a_type == ATOM_SYM ? av->a_w.w_sym : VEK_SYM("");
    symbol *old = stylename_of(o);
    // Clearing an object that has no style changes nothing, so it returns before the own-value
    // mark and the redraw. Clearing an object that has a style goes through all the steps below.
    if (!name->name[0] && (!old || !old->name[0]))
        return VEK_ERR_NONE;
    // The two font calls must stay on either side of the change: the first runs while the box
    // still has its old style, the second once the new name is stored and the inherited values are
    // updated.
    bool box = is_box(o);
    if (box)
        jbox_prepareforfontchanges((_jbox *)o);
    // An unknown name only brings a warning and is stored all the same. Readers look the name up
    // each time, so a style that is added under it later can still be found.
    if (name->name[0] && !style_lookup(o, name))
        object_warn(o, "style %s: no such style; the object keeps its own values", name->name);
    // The name is stored before the two notifications, so that anything that asks for the object's
    // style while they run gets the new name and not the old one.
    object_obex_storesym(o, VEK_SYM("style"), name);
    style_changed();
    object_updateinherited_forstyle(o);
    // The mark is set for an empty name too, so an explicit clear counts as the object's own
    // choice.
    set_ownvalue(o, VEK_SYM("style"), true);
    if (box)
        jbox_updatesizeafterfontchanges((_jbox *)o);
    else if (is_patcher(o))
        redraw_patcher(o);
    return VEK_ERR_NONE;
}

// There are three answers. A style that is found gives its parent's name, a name that finds no
// style gives that name itself, and no name gives the empty symbol. With style "a" whose parent is
// "b" the answer is "b"; if "a" can't be found it is "a".
t_vek_err box_parentstyle_get(void *o, void *, long *ac, atom **av)
{
    if (make_room(1, ac, av) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    symbol *name = stylename_of(o);
    _style *s = name && name->name[0] ? style_lookup(o, name) : nullptr;
    atom_setsym(*av, s ? s->parentstyle : name ? name : VEK_SYM(""));
    return VEK_ERR_NONE;
}

// Returns the object that holds the value, not the value. That is o itself when it has an own
// value and an attribute of this name, otherwise its style. Null means that there is no style name
// or that the name finds nothing.
void *box_attrlookup(void *o, symbol *name)
{
    if (has_ownvalue(o, name) && object_attr_get(o, name))
        return o;
    symbol *sn = stylename_of(o);
    return sn && sn->name[0] ? style_lookup(o, sn) : nullptr;
}

// The parent goes back through out. The returned pointer is really a status number and must not be
// dereferenced: 0 when a patcher was found, -1 when there is none.
void *box_getparent(void *o, void *, void **out)
{
    *out = patcher_of(o);
    return (void *)(t_ptr_int)(*out ? 0 : -1);
}

// Walks outward from the patcher and takes the first "styleoverride" it meets, so an override also
// covers the patchers nested inside unless a nearer one has its own. The global style ends the
// chain when no level has one. The null result is the same 0 status that box_getparent uses for
// success.
void *patcher_getparent(void *o, void *, void **out)
{
    *out = nullptr;
    for (void *q = o; q && !*out; q = jpatcher_get_parentpatcher((_jpatcher *)q))
        object_obex_lookup(q, VEK_SYM("styleoverride"), out);
    if (!*out)
        *out = style_getglobal();
    return nullptr;
}

/* Attributes of o whose "style" is "rgba", sorted, at most 100. */
std::vector<symbol *> rgba_attributes(void *o)
{
    long n = 0;
    symbol **names = nullptr;
    object_attr_getnames(o, &n, &names);
    symbolarray_sort(n, names);
    std::vector<symbol *> out;
    // The limit counts the colours collected and not the names looked at, so an object with
    // hundreds of other attributes still gets its first 100 colours in sorted order.
    for (long i = 0; i < n && out.size() < 100; i++)
        if (_attr *a = (_attr *)object_attr_get(o, names[i]))
            if (setting_sym(a, VEK_SYM("style")) == VEK_SYM("rgba"))
                out.push_back(names[i]);
    sysmem_freeptr(names);
    return out;
}

// Cuts by bytes and leaves no sign of it: a line of 1200 keeps its first 1007 and may end in the
// middle of a name.
std::string clipped(std::string s) { return s.size() > 1007 ? s.substr(0, 1007) : s; }

void write_lines(const std::vector<std::string> &lines, symbol *filename)
{
    const char *fn = filename ? filename->name : "";
    // The name is joined to the default path below, so it has to be a plain one. "sub/colors.txt"
    // is replaced by the empty name here, and the blank test that follows then sends the lines to
    // the console.
    if (std::strchr(fn, '/') || !std::strcmp(fn, "..") || !std::strcmp(fn, ".")) {
        error("dumpcolors: %s: not a plain file name; the lines go to the console", fn);
        fn = "";
    }
    if (!path_blankname(fn)) {
        short path = path_getdefault();
        char native[512];
        // If the path can't be built or the file can't be opened, control falls through to the
        // console loop and the lines still appear. The return after closing keeps them from being
        // written twice.
        if (path_toabsolutesystempath(path, fn, native) == VEK_ERR_NONE)
            if (FILE *f = std::fopen(native, "w")) {
                for (const std::string &l : lines)
                    std::fprintf(f, "%s\n", l.c_str());
                std::fclose(f);
                return;
            }
    }
    for (const std::string &l : lines)
        post("%s", l.c_str());
}

// Covers each box of the patcher that holds o, not just o. A box gives two lines with matching
// columns, names in the first and labels in the second, and a missing label leaves its column
// empty. A box of class "foo" with "bgcolor" labelled "Background" gives "foo,bgcolor" and
// "foo,Background".
void box_dumpcolors(void *o, symbol *filename)
{
    void *p = patcher_of(o);
    std::vector<std::string> lines;
    for (void *b = p ? jpatcher_get_firstobject((_jpatcher *)p) : nullptr; b; b = jbox_get_nextobject((_jbox *)b)) {
        std::string names = jbox_getclassname((_jbox *)b)->name, labels = names;
        for (symbol *n : rgba_attributes(b)) {
            names += std::string(",") + n->name;
            symbol *label = setting_sym((_attr *)object_attr_get(b, n), VEK_SYM("label"));
            labels += std::string(",") + (label ? label->name : "");
        }
        lines.push_back(clipped(names));
        lines.push_back(clipped(labels));
    }
    write_lines(lines, filename);
}

void box_dumpstyle(void *o)
{
    symbol *name = stylename_of(o);
    _style *s = name && name->name[0] ? style_lookup(o, name) : nullptr;
    if (!s)
        return;
    cpost("style object %s:\n", s->name->name);
    if (s->parentstyle && s->parentstyle->name[0])
        cpost(" parent style %s\n", s->parentstyle->name);
    symbol **names = nullptr;
    long n = class_stylenames(object_class(s), &names);
    for (long i = 0; i < n; i++) {
        object *sub = nullptr;
        // A value is printed only when the own-value mark and a stored sub-dictionary are both
        // there. An attribute with just one of them is listed as inherited.
        if (has_ownvalue(s, names[i]) && dictionary_getdictionary(s->values, names[i], &sub) == VEK_ERR_NONE && sub) {
            cpost("%s: style value:\n", names[i]->name);
            dictionary_dump((_dictionary *)sub, 1, 0);
        } else
            cpost(" %s: <inherited>\n", names[i]->name);
    }
}

// The alias holds no value of its own: a read is passed to the target attribute by name, and the
// target fills ac and av. Without a target there is nothing to read, so the result is an error and
// not an empty value.
t_vek_err alias_get(void *o, void *attr, long *ac, atom **av)
{
    symbol *target = setting_sym((_attr *)attr, VEK_SYM("stylealias"));
    if (!target)
        return VEK_ERR_GENERIC;
    return object_attr_getvalueof(o, target, ac, av);
}

t_vek_err alias_set(void *o, void *attr, long ac, atom *av)
{
    _attr *a = (_attr *)attr;
    symbol *target = setting_sym(a, VEK_SYM("stylealias"));
    // Both settings are needed before a write can be ignored. class_attr_style_alias adds
    // "aliaslegacy" alone, so such an alias is obeyed in all cases until the class also sets
    // "setlegacyonly".
    bool legacyonly = setting_long_of(a, VEK_SYM("aliaslegacy")) && setting_long_of(a, VEK_SYM("setlegacyonly"));
    /* ignored only while a modern document loads: set directly, outside any
     * load, the alias is obeyed */
    bool loading = object_valid(VEK_SYM("#PD")->thing);
    // An ignored write still returns no error, so the load goes on as if it had been taken. If the
    // modern check answers 0 or less, the value is passed on even during a load.
    if (target && !(legacyonly && loading && jpatcher_dictionary_modernui(nullptr) > 0))
        object_attr_setvalueof(o, target, ac, av);
    return VEK_ERR_NONE;
}

void add_setting_sym(vekclass *c, const char *attrname, const char *setting, const char *value)
{
    atom a;
    atom_setsym(&a, gensym(value));
    class_attr_addattr_atoms(c, attrname, setting, VEK_SYM("symbol"), 0, 1, &a);
}

/* Keeps a custom accessor as the "get" or "set" setting; the standard
 * accessor is not kept there. */
void override_custom_accessor(vekclass *c, _attr *a, const char *selector)
{
    symbol *sel = gensym(selector);
    // An existing setting is left alone, so a custom accessor recorded by an earlier call is not
    // replaced by the style accessor installed since then.
    if (setting_of(a, sel) || object_method(a, VEK_SYM("get_filterset")))
        return;
    if (sel == VEK_SYM("get") ? a->get == nullptr : a->set == nullptr)
        return;   /* the standard accessor (an installed one is never null) */
    method current = (method)object_method(a, VEK_SYM("getmethod"), sel);
    atom p;
    atom_setobj(&p, (void *)current);
    class_attr_addattr_atoms(c, a->name->name, selector, VEK_SYM("pointer"), 0, 1, &p);
}

} // namespace

VEK_BEGIN_C

void class_addstyleattr(vekclass *c)
{
    // The "style" attribute itself shows that the class has been done. class_attr_setstyle comes
    // here for each attribute it is given, and this test keeps the attributes and messages from
    // being added again.
    if (!c || class_attr_get(c, VEK_SYM("style")))
        return;
    class_addattr(c, attribute_new("style", VEK_SYM("symbol"), 0, (method)box_style_get, (method)box_style_set));
    add_setting_sym(c, "style", "style", "style");
    class_attr_addattr_parse(c, "style", "paint", VEK_SYM("long"), 0, "1");
    add_setting_sym(c, "style", "label", gensym_tr("Style")->name);
    add_setting_sym(c, "style", "category", gensym_tr("Appearance")->name);
    class_attr_addattr_parse(c, "style", "save", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, "style", "default", VEK_SYM("symbol"), 0, "\"\"");
    // There is no setter because the parent belongs to the style, not to the object; the getter
    // works it out from the current style name.
    class_addattr(c, attribute_new("parentstyle", VEK_SYM("symbol"), 770, (method)box_parentstyle_get, nullptr));
    add_setting_sym(c, "parentstyle", "category", gensym_tr("Appearance")->name);
    class_attr_addattr_parse(c, "parentstyle", "paint", VEK_SYM("long"), 0, "1");
    add_setting_sym(c, "parentstyle", "label", gensym_tr("Parent Style")->name);
    _attr *undocumented = attribute_new_long("undocumented", VEK_SYM("long"), 0, 1);
    // Methods added between this call and the clear pick up the "undocumented" attribute. The two
    // lookup methods are added after the clear so that they stay without it.
    class_sticky(c, VEK_SYM("sticky_method"), VEK_SYM("undocumented"), (object *)undocumented);
    class_addmethod(c, (method)box_dumpcolors, "dumpcolors", ATOM_DEFSYM, 0);
    class_addmethod(c, (method)box_dumpstyle, "dumpstyle", 0);
    class_sticky_clear(c, VEK_SYM("sticky_method"), VEK_SYM("undocumented"));
    class_addmethod(c, (method)box_attrlookup, "style_attrlookup", ATOM_CANT, 0);
    // The class name decides the next step of the chain. A box goes to its patcher, while a
    // patcher goes to the nearest override or to the global style.
    class_addmethod(c, class_nameget(c) == VEK_SYM("jpatcher") ? (method)patcher_getparent : (method)box_getparent,
                    "style_getparent", ATOM_CANT, 0);
}

t_vek_err class_attr_setstyle(vekclass *c, const char *attrname)
{
    if (!c || !attrname)
        return VEK_ERR_INVALID_PTR;
    _attr *a = (_attr *)class_attr_get(c, gensym(attrname));
    t_vek_err result = VEK_ERR_NONE;
    if (a) {
        // These calls and keep_accessors must run before the two fields are overwritten.
        // Afterwards the fields hold the style accessors, and those would be recorded as the
        // attribute's own.
        override_custom_accessor(c, a, "get");
        override_custom_accessor(c, a, "set");
        keep_accessors(a);
        a->get = (method)object_style_getter;
        a->set = (method)object_style_setter;
        class_attr_addattr_parse(c, attrname, "paint", VEK_SYM("long"), 0, "1");
        // A "save" setting that is already there is kept whatever its value, so a class can turn
        // saving off before this call. "paint" is set without such a test.
        if (!setting_of(a, VEK_SYM("save")))
            class_attr_addattr_parse(c, attrname, "save", VEK_SYM("long"), 0, "1");
    }
    class_addstyleattr(c);
    // The attribute must already carry the "rgba" style when this runs, or it gets no dynamic
    // default here. A default name given earlier by class_attr_stylemap is kept; otherwise the
    // attribute's own name is used.
    if (a && setting_sym(a, VEK_SYM("style")) == VEK_SYM("rgba") && !setting_of(a, VEK_SYM("dynamiccolor_default"))) {
        add_setting_sym(c, attrname, "dynamiccolor_default", attrname);
        result = class_attr_dynamiccolor_init(c, gensym(attrname), 0);
    }
    dynamiccolor_class_declared(c, gensym(attrname));
    return result;
}

t_vek_err class_attr_stylemap(vekclass *c, const char *attrname, const char *stylename)
{
    if (!c || !attrname || !stylename)
        return VEK_ERR_INVALID_PTR;
    add_setting_sym(c, attrname, "stylemap", stylename);
    _hashtab *t = (_hashtab *)class_extra_lookup(c, VEK_SYM("stylemaptab"));
    if (!t) {
        t = unlocked_table(0, HASHTAB_FLAG_DATA);
        class_extra_store(c, VEK_SYM("stylemaptab"), t);
    }
    // The table is keyed by style name, the reverse of the setting above. Mapping attribute
    // "fillcolor" onto "bgcolor" stores "fillcolor" under "bgcolor", so
    // object_attr_attrname_forstylemap turns "bgcolor" into "fillcolor".
    hashtab_storesym(t, gensym(stylename), gensym(attrname));
    _attr *a = (_attr *)class_attr_get(c, gensym(attrname));
    if (a && setting_sym(a, VEK_SYM("style")) == VEK_SYM("rgba")) {
        // This has to be read before the setting is replaced. If class_attr_setstyle ran first,
        // only the default's name changes; if not, the initialisation happens here and
        // class_attr_setstyle will skip it. Either order runs it once.
        bool had = setting_of(a, VEK_SYM("dynamiccolor_default")) != nullptr;
        add_setting_sym(c, attrname, "dynamiccolor_default", stylename);
        if (!had)
            return class_attr_dynamiccolor_init(c, gensym(attrname), 0);
    }
    return VEK_ERR_NONE;
}

// A name without a mapping comes back unchanged, also for a null object or a class that has no
// table, so callers can pass any style name without testing it first.
symbol *object_attr_attrname_forstylemap(void *o, symbol *stylename)
{
    _hashtab *t = o ? (_hashtab *)class_extra_lookup(object_class(o), VEK_SYM("stylemaptab")) : nullptr;
    symbol *attr = nullptr;
    if (t && hashtab_lookupsym(t, stylename, &attr) == VEK_ERR_NONE && attr)
        return attr;
    return stylename;
}

// Returns null when nothing is mapped, unlike the lookup in the other direction, which returns the
// name it was given.
symbol *object_attr_stylemapname(void *o, symbol *attrname)
{
    _attr *a = o ? (_attr *)object_attr_get(o, attrname) : nullptr;
    return a ? setting_sym(a, VEK_SYM("stylemap")) : nullptr;
}

t_vek_err class_attr_style_alias(vekclass *c, const char *targetname, const char *aliasname, long legacy)
{
    if (!c || !targetname || !aliasname)
        return VEK_ERR_INVALID_PTR;
    class_addattr(c, attribute_new(aliasname, VEK_SYM("atom"), 0, (method)alias_get, (method)alias_set));
    // The target is kept by name and looked up at each access, so it may be declared after its
    // alias.
    add_setting_sym(c, aliasname, "stylealias", targetname);
    if (legacy)
        class_attr_addattr_parse(c, aliasname, "aliaslegacy", VEK_SYM("long"), 0, "1");
    return VEK_ERR_NONE;
}

VEK_END_C
