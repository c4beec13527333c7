/* Dynamic colours: colour attributes that can follow a named colour of the
 * registry. Each object keeps, per such attribute, a runtime entry (link
 * on or off, the colour's name, the regular colour shown while unlinked)
 * in the table "dynamiccolor" of its extension store.
 *
 * Style colours (names the global style holds, such as "bgcolor") never
 * link: they follow the theme through the style chain, so their entries
 * start unlinked with the empty name. Outside the host program no object
 * is in it, so host-only colours have no default there. */
#include "style/style_internal.h"
#include "style/defaults.h"
#include "style/jcolor.h"

#include "patcher/jrgba.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One entry per object and attribute. It is plain data: it comes zeroed from sysmem_newptrclear
// and its table frees it as raw memory, so a member that needs a constructor or destructor would
// not work here.
struct dcentry {
    char on;
    // Kept non-null: the empty symbol stands for "no named colour". Several functions read
    // colorname->name without a test, so store VEK_SYM("") rather than nullptr.
    symbol *colorname;
    // Keeps its value while the link is on, so that switching the link off can bring this colour
    // back.
    _jrgba regular;
    int savedgradient;   /* -1, or while a fill is linked whether it was a gradient */
};

// Bits 24 to 26 of the class flags word. kClassHasDynamic lets the load functions skip other
// classes early; kClassBuildAll makes the runtime table fill itself when it is created.
constexpr long kClassHasDynamic = 1L << 24, kClassBuildAll = 1L << 25, kClassHostOnly = 1L << 26;

// The raw class setting, before the style and host-only rules of
// object_attr_dynamiccolor_getdefault. Null means the attribute is not a dynamic colour at all,
// and many functions here use it as that test.
symbol *class_default(void *o, symbol *attrname)
{
    vekclass *c = o ? object_class(o) : nullptr;
    _attr *a = c ? (_attr *)class_attr_get(c, attrname) : nullptr;
    return a ? vekstyle::setting_sym(a, VEK_SYM("dynamiccolor_default")) : nullptr;
}

// Only the presence of the attribute's name in the class table counts; the number stored with it
// is ignored.
bool hostonly(vekclass *c, symbol *attrname)
{
    _hashtab *t = (_hashtab *)class_extra_lookup(c, VEK_SYM("dynamiccolor_tarnonly"));
    t_atom_long v = 0;
    return t && hashtab_lookuplong(t, attrname, &v) == VEK_ERR_NONE;
}

// Fetches a per-class set of attribute names, making and storing it on first use. The values are
// plain numbers, hence HASHTAB_FLAG_DATA: the table must not treat them as pointers to free.
_hashtab *flag_table(vekclass *c, symbol *key)
{
    _hashtab *t = (_hashtab *)class_extra_lookup(c, key);
    if (!t) {
        t = vekstyle::unlocked_table(0, HASHTAB_FLAG_DATA);
        class_extra_store(c, key, t);
    }
    return t;
}

/* The patcher keeps one of "patchlinecolor" and "default_plcolor". */
bool patcher_refuses(void *o, _hashtab *list, symbol *attrname)
{
    // This is more than a test. Asking about "patchlinecolor" removes an entry for
    // "default_plcolor", while asking about "default_plcolor" is refused once "patchlinecolor" has
    // an entry, so "patchlinecolor" wins whichever comes first. Call it only when an entry is
    // really about to be made.
    if (object_classname(o) != VEK_SYM("jpatcher"))
        return false;
    void *v = nullptr;
    if (attrname == VEK_SYM("patchlinecolor")) {
        hashtab_delete(list, VEK_SYM("default_plcolor"));
        return false;
    }
    return attrname == VEK_SYM("default_plcolor") &&
           hashtab_lookup(list, VEK_SYM("patchlinecolor"), &v) == VEK_ERR_NONE && v;
}

// Makes the entry in its default state. A default "accent" that the global style does not hold
// gives colorname "accent" and on 1; a null, empty or style-held default gives the empty name and
// on 0. An entry already stored under the name is not looked for here, so entry_of does that
// first.
dcentry *new_entry(_hashtab *list, symbol *attrname, symbol *dflt)
{
    dcentry *e = (dcentry *)sysmem_newptrclear(sizeof(dcentry));
    if (!e)
        return nullptr;
    bool stylecolor = !dflt || !dflt->name[0] || object_attr_get(style_getglobal(), dflt);
    e->colorname = stylecolor ? VEK_SYM("") : dflt;
    e->on = !stylecolor;
    // Done for a style-held name too: the entry starts unlinked but still gets that colour as its
    // regular one.
    if (dflt)
        jcolor_getcolor(dflt, &e->regular, nullptr);
    // Zero would mean "was a solid fill", so the cleared memory is not enough here.
    e->savedgradient = -1;
    // HASHTAB_FLAG_MEMORY gives the entry to the table, overriding the table's own object flag;
    // without it the struct would be released as if it were an object.
    hashtab_storeflags(list, attrname, e, HASHTAB_FLAG_MEMORY);
    return e;
}

// The way to an object's entry for the functions below. It returns null when the attribute is not
// dynamic, when the entry is absent and create is false, when the patcher refuses it, or when
// memory runs out. Even with create false the lookup may make the table, and for a build-all class
// its entries.
dcentry *entry_of(void *o, symbol *attrname, bool create)
{
    symbol *dflt = class_default(o, attrname);
    if (!dflt)
        return nullptr;
    _hashtab *list = object_dynamiccolor_runtimelist_get(o, nullptr);
    void *v = nullptr;
    // A stored null is a placeholder and counts as absent, so with create true it is replaced by a
    // real entry.
    if (hashtab_lookup(list, attrname, &v) == VEK_ERR_NONE && v)
        return (dcentry *)v;
    if (!create || patcher_refuses(o, list, attrname))
        return nullptr;
    long has = 0;
    return new_entry(list, attrname, object_attr_dynamiccolor_getdefault(o, attrname, &has));
}

// Accepts a label or a colour name and tries the label first. A name that matches no label passes
// through unchanged, so a link can name a colour that does not exist yet.
symbol *resolved_name(symbol *name)
{
    symbol *byname = dynamiccolor_humanname_to_colorname(name);
    return byname ? byname : name;
}

// Changes the name only; the new colour is not linked or shown until
// object_attr_dynamiccolor_apply runs.
void rename_entry(void *o, symbol *attrname, dcentry *e, symbol *name)
{
    // The unlink has to come before the assignment, because the old link is found by the old name.
    // Setting the same name again keeps the link, and an empty name has none to drop.
    if (e->colorname != name && e->colorname && e->colorname->name[0])
        jcolor_unlinkcolor_fromdynamic(o, e->colorname, attrname);
    e->colorname = name;
}

void set_setting_sym(void *o, symbol *attrname, const char *setting, symbol *value)
{
    atom a;
    atom_setsym(&a, value);
    object_attr_attr_setvalueof(o, attrname, gensym(setting), 1, &a);
}

/* The message named like the attribute: a colour name links, numbers unlink. */
void attr_message(void *o, symbol *sel, long argc, atom *argv)
{
    object_attr_dynamiccolor_setter_override(o, sel, argc, argv);
}

/* The per-object settings "dynamiccolor" and "expression" and the message
 * named like the attribute, made once. */
void dynamiccolor_attr_alloc(void *o, symbol *attrname)
{
    // The "dynamiccolor" setting doubles as the mark that all of this is done. has_own_settings
    // tests the same mark, so it must be stored together with the expression and the message.
    if (object_attr_attr_get(o, attrname, VEK_SYM("dynamiccolor")))
        return;
    long has = 0;
    symbol *d = object_attr_dynamiccolor_getdefault(o, attrname, &has);
    symbol *dn = d ? d : VEK_SYM("");
    set_setting_sym(o, attrname, "dynamiccolor", dn);
    // The settings start from the class default, not from the entry. Callers whose entry differs
    // have to follow with sync_expression, which overwrites the expression.
    std::string expr = dn->name[0] ? std::string("themecolor.") + dn->name : std::string();
    set_setting_sym(o, attrname, "expression", gensym(expr.c_str()));
    object_addmethod(o, (method)attr_message, attrname->name, ATOM_GIMME, 0);
}

bool is_fill(void *o, symbol *attrname) { return vekstyle::has_setting(o, attrname, VEK_SYM("fill")); }

// Shows the regular colour and drops the link. The colour comes through
// object_attr_dynamiccolor_getregular, which may first refresh it from the style.
void apply_regular(void *o, symbol *attrname, dcentry *e)
{
    long ac = 4;
    atom buf[4], *av = buf;
    if (object_attr_dynamiccolor_getregular(o, attrname, &ac, &av) != VEK_ERR_NONE)
        return;
    jcolor_unlinkcolor_fromdynamic(o, e->colorname, attrname);
    _fillspec fs;
    // A fill is read whole, given the regular colour and written back as a dictionary, so its
    // other fields survive the change.
    if (is_fill(o, attrname) && object_attr_getfillspec(o, attrname, &fs) == VEK_ERR_NONE) {
        _dictionary *d = dictionary_new();
        atomstojrgba(4, av, &fs.color);
        // Restores the fill type remembered when the link went on: 1 makes it a gradient again, 0
        // leaves it solid. Going back to -1 makes this happen once, so later calls keep whatever
        // type the fill has then.
        if (e->savedgradient != -1) {
            fs.isgradient = (char)e->savedgradient;
            e->savedgradient = -1;
        }
        fillspec_setdictionary(&fs, d);
        atom one;
        atom_setobj(&one, d);
        object_attr_setvalueof(o, attrname, 1, &one);
        // The dictionary is a temporary owned here, freed once the setter has returned.
        object_free(d);
        return;
    }
    object_attr_setvalueof(o, attrname, ac, av);
}

/* Links on: a fill shows the named colour as a solid colour. */
void link_now(void *o, symbol *attrname, dcentry *e)
{
    if (is_fill(o, attrname)) {
        // The type is set before the colour. The atom inside the lambda is static so that the
        // returned pointer stays valid during the call.
        object_style_setfillattribute(o, attrname, VEK_SYM("type"), 1,
                                      [] { static atom a; atom_setsym(&a, VEK_SYM("color")); return &a; }());
        _jrgba c;
        // If the name is not a known colour, the fill turns solid but keeps the colour it has.
        if (jcolor_getcolor(e->colorname, &c, nullptr) == VEK_ERR_NONE) {
            atom av[4];
            jrgba_to_atoms(&c, av);
            object_style_setfillattribute(o, attrname, VEK_SYM("color"), 4, av);
        }
        return;
    }
    jcolor_linkcolor_fromdynamic(o, e->colorname, attrname);
}

/* The link's saved form, "expression": "themecolor.<name>" while linked to
 * a named colour, empty while off. The class declares it with its own
 * default, so a link on its default is not written. */
symbol *expression_of(dcentry *e)
{
    if (!e->on || !e->colorname || !e->colorname->name[0])
        return VEK_SYM("");
    std::string text = std::string("themecolor.") + e->colorname->name;
    return gensym(text.c_str());
}

// Must run after the attribute is in the host-only table and carries "dynamiccolor_default", since
// both decide the text. A style or host-only colour declares the empty expression, which matches
// the unlinked entry such attributes start with.
void declare_expression(vekclass *c, _attr *a)
{
    symbol *dflt = vekstyle::setting_sym(a, VEK_SYM("dynamiccolor_default"));
    bool stylecolor = !dflt || !dflt->name[0] || hostonly(c, a->name) || object_attr_get(style_getglobal(), dflt);
    symbol *text = stylecolor ? VEK_SYM("") : gensym((std::string("themecolor.") + dflt->name).c_str());
    _attr *expr = attribute_new_sym("expression", VEK_SYM("symbol"), 0, text);
    if (!expr)
        return;
    expr->settings = hashtab_new(0);
    hashtab_flags(expr->settings, HASHTAB_FLAG_OBJECTS);
    // "save" and "default" work as a pair: the expression is marked for saving, and the default
    // holds the same text as the initial value so that an untouched link can be recognised.
    hashtab_store(expr->settings, VEK_SYM("save"), attribute_new_long("save", VEK_SYM("long"), 0, 1));
    hashtab_store(expr->settings, VEK_SYM("default"), attribute_new_sym("default", VEK_SYM("symbol"), 0, text));
    class_attr_addattr(c, a->name->name, expr);
}

/* Keeps the per-object "expression" in step with the entry, making the
 * per-object settings once the link leaves its default. */
void sync_expression(void *o, symbol *attrname, dcentry *e)
{
    long has = 0;
    symbol *dflt = object_attr_dynamiccolor_getdefault(o, attrname, &has);
    // At default means the same name and the matching link state. For a default "accent" that is
    // colorname "accent" with on 1; for an empty default it is the empty name with on 0. "accent"
    // with on 0 is a change and gets written.
    bool atdefault = dflt && e->colorname == (dflt->name[0] ? dflt : VEK_SYM("")) && e->on == (dflt->name[0] != 0);
    // Settings are not made for an object at its default, but once made they stay. Going back to
    // the default then still updates the expression, so no old text is left behind.
    if (!object_attr_attr_get(o, attrname, VEK_SYM("dynamiccolor"))) {
        if (atdefault)
            return;
        dynamiccolor_attr_alloc(o, attrname);
    }
    set_setting_sym(o, attrname, "expression", expression_of(e));
}

bool has_own_settings(void *o, symbol *attrname)
{
    return object_attr_attr_get(o, attrname, VEK_SYM("dynamiccolor")) != nullptr;
}

/* ---- the extended accessors of the attribute system ---- */

t_vek_err dynamiccolor_get_ext(_attr *a, void *o, long *ac, atom **av)
{
    if (!ac || !av)
        return VEK_ERR_GENERIC;
    // Without settings of its own the object answers with its plain value, so the length of the
    // answer tells the two cases apart.
    if (!has_own_settings(o, a->name))
        return object_attr_getvalueof(o, a->name, ac, av);
    dcentry *e = entry_of(o, a->name, true);
    if (!e)
        return VEK_ERR_GENERIC;
    if (vekstyle::make_room(6, ac, av) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    // The six-atom form: four atoms of the regular colour, then the colour name, then the link
    // state. The colour is the regular one even while the named colour is showing, so both survive
    // a round trip through dynamiccolor_set_ext.
    jrgba_to_atoms(&e->regular, *av);
    atom_setsym(*av + 4, e->colorname ? e->colorname : VEK_SYM(""));
    atom_setlong(*av + 5, e->on);
    *ac = 6;
    return VEK_ERR_NONE;
}

/* A fill dictionary given whole: its "color" becomes the regular colour. */
bool set_ext_fill(void *o, symbol *attrname, const atom *av)
{
    if (!vekstyle::is_fill_attr(o, attrname) || av->a_type != ATOM_OBJ ||
        object_classname(av->a_w.w_obj) != VEK_SYM("dictionary"))
        return false;
    // A dictionary without a usable "color" (missing, or fewer than three values) leaves opaque
    // black as the regular colour.
    _jrgba c = {0, 0, 0, 1};
    long n = 0;
    atom *cv = nullptr;
    if (dictionary_getatoms((_dictionary *)av->a_w.w_obj, VEK_SYM("color"), &n, &cv) == VEK_ERR_NONE && n >= 3)
        atomstojrgba(n, cv, &c);
    object_attr_dynamiccolor_setregularrgba(o, attrname, &c);
    // The link goes off before the dictionary is stored, so the entry already says "unlinked" when
    // the attribute's setter runs.
    object_attr_dynamiccolor_seton(o, attrname, 0);
    object_attr_setvalueof(o, attrname, 1, av);
    return true;
}

// Takes four atoms (a colour, link off), six atoms (the form dynamiccolor_get_ext gives) or one
// fill dictionary; other counts are an error. Each branch only updates the entry, and the apply at
// the end makes it visible.
t_vek_err dynamiccolor_set_ext(_attr *a, void *o, long ac, atom *av)
{
    symbol *name = a->name;
    if (!has_own_settings(o, name)) {
        // Only the six-atom form carries link data, so only that form gives an object its own
        // settings; anything else is an ordinary value.
        if (ac != 6)
            return object_attr_setvalueof(o, name, ac, av);
        dynamiccolor_attr_alloc(o, name);
    }
    dcentry *e = entry_of(o, name, true);
    if (!e || ac < 1 || !av)
        return VEK_ERR_GENERIC;
    if (ac == 4) {
        object_attr_dynamiccolor_setregular(o, name, 4, av);
        object_attr_dynamiccolor_seton(o, name, 0);
    } else if (ac == 6) {
        object_attr_dynamiccolor_setregular(o, name, 4, av);
        // The name goes in before the link state, because object_attr_dynamiccolor_seton writes
        // the saved expression from the name the entry has at that moment. A fifth atom that is
        // not a symbol keeps the old name.
        if (av[4].a_type == ATOM_SYM)
            rename_entry(o, name, e, resolved_name(av[4].a_w.w_sym));
        object_attr_dynamiccolor_seton(o, name, atom_getlong(av + 5));
    } else if (ac != 1 || !set_ext_fill(o, name, av)) {
        return VEK_ERR_GENERIC;
    }
    object_attr_dynamiccolor_apply(o, name);
    return VEK_ERR_NONE;
}

/* The object whose dynamic colours a saved record describes: the object,
 * else its box (an object box itself). */
void *loaded_target(void *o)
{
    if (!object_valid(o))
        return nullptr;
    if (class_getflags(object_class(o)) & kClassHasDynamic)
        return o;
    void *box = nullptr;
    if (object_obex_lookup(o, VEK_SYM("#B"), &box) != VEK_ERR_NONE || !object_valid(box))
        return nullptr;
    return object_classname(box) == VEK_SYM("newobj") || (class_getflags(object_class(box)) & kClassHasDynamic)
               ? box
               : nullptr;
}

/* The link as the saved "expression" left it. */
void take_saved_link(void *o, symbol *attrname, dcentry *e)
{
    static const char prefix[] = "themecolor.";
    // Without settings of its own nothing was saved for this link, so the entry keeps the state it
    // was created in.
    if (!has_own_settings(o, attrname))
        return;
    long ac = 0;
    atom *av = nullptr;
    symbol *expr = nullptr;
    if (object_attr_attr_getvalueof(o, attrname, VEK_SYM("expression"), &ac, &av) == VEK_ERR_NONE && ac > 0 &&
        av->a_type == ATOM_SYM)
        expr = av->a_w.w_sym;
    // The atoms were allocated by the getter and belong to this function. The symbol taken from
    // them stays valid, as symbols are not part of that memory.
    sysmem_freeptr(av);
    if (!expr)
        return;
    const char *text = expr->name;
    // The prefix is 11 characters, and at least one more must follow. "themecolor.accent" links to
    // "accent"; an empty text or a bare "themecolor." turns the link off and keeps the name.
    if (!std::strncmp(text, prefix, sizeof(prefix) - 1) && text[sizeof(prefix) - 1]) {
        rename_entry(o, attrname, e, resolved_name(gensym(text + sizeof(prefix) - 1)));
        e->on = 1;
    } else {
        e->on = 0;
    }
}

/* The saved colour of an attribute in d: the patcher keeps its locked
 * background as "bgcolor" and its background as "default_bgcolor"; a fill
 * saved by an older version has only "bgcolor". */
std::vector<atom> saved_colour(void *o, _dictionary *d, symbol *attrname)
{
    symbol *key = attrname;
    if (object_classname(o) == VEK_SYM("jpatcher")) {
        if (attrname == VEK_SYM("locked_bgcolor"))
            key = VEK_SYM("bgcolor");
        else if (attrname == VEK_SYM("bgcolor"))
            key = VEK_SYM("default_bgcolor");
    }
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, key, &n, &av) != VEK_ERR_NONE && key == VEK_SYM("bgfillcolor"))
        dictionary_getatoms(d, VEK_SYM("bgcolor"), &n, &av);
    // Copied into a vector, so the caller can resize and overwrite the atoms without touching the
    // dictionary.
    return av && n > 0 ? std::vector<atom>(av, av + n) : std::vector<atom>();
}

// Compares each channel separately, allowing for the rounding of a colour that passed through
// single precision. A saved 0.200000003 matches 0.2, while 0.201 does not.
bool near_colour(const _jrgba &a, const _jrgba &b)
{
    const double tolerance = 1.1920928955078125e-07;   /* 2^-23 */
    return std::fabs(a.red - b.red) <= tolerance && std::fabs(a.green - b.green) <= tolerance &&
           std::fabs(a.blue - b.blue) <= tolerance && std::fabs(a.alpha - b.alpha) <= tolerance;
}

/* A saved colour that equals the host program's default of a "tarn_"
 * colour was saved while it followed that colour, before the host sent
 * colours of its own. The parameter layer keeps the defaults; it answers
 * "get_legacy_rgba" on the object bound to "param_global_instance". */
bool near_host_default(const dcentry *e)
{
    static const char prefix[] = "tarn_";
    const char *name = e->colorname ? e->colorname->name : "";
    void *global = VEK_SYM("param_global_instance")->thing;
    // With no valid object bound to the global symbol the answer is false, and the saved colour is
    // then judged against the named colour alone.
    if (std::strncmp(name, prefix, sizeof(prefix) - 1) || !object_valid(global))
        return false;
    // The name is passed without its prefix: "tarn_x" asks for "x". A null answer means no such
    // default and counts as no match.
    auto *legacy = (const double *)object_method(global, VEK_SYM("get_legacy_rgba"), name + sizeof(prefix) - 1);
    return legacy && near_colour(e->regular, _jrgba{legacy[0], legacy[1], legacy[2], legacy[3]});
}

/* Decides after a load whether a link stays: a saved colour other than the
 * named colour (or the host's default of a host colour) is the user's own
 * and ends it. */
void decide_link(void *o, _dictionary *d, symbol *attrname, dcentry *e)
{
    _jrgba named = {0, 0, 0, 0};
    jcolor_getcolor(e->colorname, &named, nullptr);
    std::vector<atom> saved = saved_colour(o, d, attrname);
    if (saved.empty()) {
        // No colour was saved, but these keys show that a gradient was, so the fill is the user's
        // own and must not be replaced by a linked solid colour.
        if (attrname == VEK_SYM("bgfillcolor") &&
            (dictionary_hasentry(d, VEK_SYM("proportion")) || dictionary_hasentry(d, VEK_SYM("grad1"))))
            e->on = 0;
        _fillspec fs;
        bool linked = e->on && e->colorname && e->colorname->name[0];
        // For an unlinked fill the object's present fill stands in for the missing saved colour. A
        // gradient ends the decision at once; a solid colour goes through the same comparison as a
        // saved one.
        if (!linked && is_fill(o, attrname) && object_attr_getfillspec(o, attrname, &fs) == VEK_ERR_NONE) {
            if (fs.isgradient) {
                e->on = 0;
                return;
            }
            saved.resize(4);
            jrgba_to_atoms(&fs.color, saved.data());
        }
    }
    long has = 0;
    symbol *dflt = object_attr_dynamiccolor_getdefault(o, attrname, &has);
    // With nothing to compare, or with a link to another colour than the default, the saved colour
    // does not count against the link. The state from the saved expression stays as it is.
    if (saved.empty() || (has_own_settings(o, attrname) && dflt != e->colorname)) {
        e->regular = named;
        return;
    }
    atomstojrgba((long)saved.size(), saved.data(), &e->regular);
    // A value still at the registry's default is not a choice of the user, so the regular colour
    // follows the named one and the link is kept.
    if (defaults_comparevalue(o, attrname))
        e->regular = named;
    else if (!near_colour(e->regular, named) && !near_host_default(e))
        e->on = 0;
    // Reached only when the comparison above was made. A link to a colour other than the default
    // returned earlier and is connected by the apply in object_dynamiccolor_postprocess.
    if (e->on && e->colorname->name[0])
        jcolor_linkcolor_fromdynamic(o, e->colorname, attrname);
}

} // namespace

VEK_BEGIN_C

t_vek_err class_attr_dynamiccolor_init(vekclass *c, symbol *attrname, long flags)
{
    // The attribute must already exist in the class and carry its "dynamiccolor_default" setting,
    // because the declaration of the expression reads it.
    if (!c || !attrname)
        return VEK_ERR_INVALID_PTR;
    class_setflags(c, kClassHasDynamic | ((flags & DYNAMICCOLOR_FLAG_BUILDALL) ? kClassBuildAll : 0) |
                          ((flags & DYNAMICCOLOR_FLAG_HOSTONLY) ? kClassHostOnly : 0));
    _attr *a = (_attr *)class_attr_get(c, attrname);
    if (!a)
        return VEK_ERR_GENERIC;
    hashtab_storelong(flag_table(c, VEK_SYM("possible_dynamic_colors")), attrname, 1);
    // An alias loses its "dynamiccolor_default", so class_default answers null for it and only the
    // real attribute gets entries. The error return tells the caller that the alias was not set
    // up.
    if (vekstyle::setting_of(a, VEK_SYM("alias"))) {
        if (_hashtab *settings = attr_settings(a))
            hashtab_delete(settings, VEK_SYM("dynamiccolor_default"));
        return VEK_ERR_GENERIC;
    }
    if (flags & DYNAMICCOLOR_FLAG_HOSTONLY)
        hashtab_storelong(flag_table(c, VEK_SYM("dynamiccolor_tarnonly")), attrname, 1);
    class_attr_addattr_parse(c, attrname->name, "attr_attr_save", VEK_SYM("long"), 0, "1");
    declare_expression(c, a);
    // These go on the attribute object itself, not on the class, so other attributes of the class
    // keep their ordinary accessors.
    object_addmethod(a, (method)dynamiccolor_get_ext, "get_ext", ATOM_CANT, 0);
    object_addmethod(a, (method)dynamiccolor_set_ext, "set_ext", ATOM_CANT, 0);
    return VEK_ERR_NONE;
}

long object_attr_dynamiccolor_supported(void *o, symbol *attrname) { return class_default(o, attrname) != nullptr; }

// Three answers: null with hasdefault 0 when the attribute is not dynamic; the empty symbol with
// hasdefault 1 when it is dynamic but starts unlinked; otherwise the colour's name. Test for null
// and for an empty name separately.
symbol *object_attr_dynamiccolor_getdefault(void *o, symbol *attrname, long *hasdefault)
{
    if (hasdefault)
        *hasdefault = 0;
    symbol *d = class_default(o, attrname);
    if (!d)
        return nullptr;
    if (hasdefault)
        *hasdefault = 1;
    if (hostonly(object_class(o), attrname))
        return VEK_SYM("");   /* no object is inside the host program here */
    if (object_attr_get(style_getglobal(), attrname))
        return VEK_SYM("");
    return d;
}

_hashtab *object_dynamiccolor_runtimelist_get(void *o, _dictionary *)
{
    void *v = nullptr;
    if (object_obex_lookup(o, VEK_SYM("dynamiccolor"), &v) == VEK_ERR_NONE && v)
        return (_hashtab *)v;
    _hashtab *list = vekstyle::unlocked_table(0, HASHTAB_FLAG_OBJECTS);
    // Stored before it is filled, so that a lookup made while the entries are being built finds
    // this table instead of starting a second one.
    object_obex_store(o, VEK_SYM("dynamiccolor"), list);
    vekclass *c = object_class(o);
    _hashtab *possible = (_hashtab *)class_extra_lookup(c, VEK_SYM("possible_dynamic_colors"));
    /* Without the build-all flag entries are made when first asked for (the
     * saved attribute settings of a loaded object are applied elsewhere). */
    if (!possible || !(class_getflags(c) & kClassBuildAll))
        return list;
    long n = 0;
    symbol **names = nullptr;
    hashtab_getkeys(possible, &n, &names);
    for (long i = 0; i < n; i++) {
        long has = 0;
        symbol *d = object_attr_dynamiccolor_getdefault(o, names[i], &has);
        if (!has || patcher_refuses(o, list, names[i]))
            continue;
        if (!d->name[0] || hostonly(c, names[i])) {
            // The placeholder keeps the attribute's name in the table without an entry. It is
            // stored as a reference because there is nothing to free.
            hashtab_storeflags(list, names[i], nullptr, HASHTAB_FLAG_REFERENCE);   /* placeholder */
            continue;
        }
        if (new_entry(list, names[i], d))
            dynamiccolor_attr_alloc(o, names[i]);
    }
    sysmem_freeptr(names);
    return list;
}

symbol *object_attr_dynamiccolor_getname(void *o, symbol *attrname)
{
    dcentry *e = entry_of(o, attrname, false);
    return e ? e->colorname : nullptr;
}

// Updates the name and the saved expression but not what is shown; call
// object_attr_dynamiccolor_apply afterwards.
t_vek_err object_attr_dynamiccolor_setname(void *o, symbol *attrname, symbol *name)
{
    dcentry *e = entry_of(o, attrname, true);
    if (!e || !name)
        return VEK_ERR_GENERIC;
    rename_entry(o, attrname, e, resolved_name(name));
    sync_expression(o, attrname, e);
    return VEK_ERR_NONE;
}

long object_attr_dynamiccolor_geton(void *o, symbol *attrname)
{
    dcentry *e = entry_of(o, attrname, false);
    return e ? e->on : 0;
}

t_vek_err object_attr_dynamiccolor_seton(void *o, symbol *attrname, long on)
{
    dcentry *e = entry_of(o, attrname, true);
    if (!e)
        return VEK_ERR_GENERIC;
    _fillspec fs;
    // The fill type is remembered only on the step from off to on, before linking turns the fill
    // solid. Reading it again on a repeated "on" would record a gradient as solid and lose it. The
    // state is not shown until an apply.
    if ((bool)on != (bool)e->on && on && is_fill(o, attrname) && object_attr_getfillspec(o, attrname, &fs) == VEK_ERR_NONE)
        e->savedgradient = fs.isgradient ? 1 : 0;
    e->on = on != 0;
    sync_expression(o, attrname, e);
    return VEK_ERR_NONE;
}

t_vek_err object_attr_dynamiccolor_getregular(void *o, symbol *attrname, long *argc, atom **argv)
{
    dcentry *e = entry_of(o, attrname, true);
    if (!e)
        return VEK_ERR_GENERIC;
    _attr *a = (_attr *)object_attr_get(o, attrname);
    symbol *stylename = a ? vekstyle::setting_sym(a, VEK_SYM("stylemap")) : nullptr;
    if (!stylename)
        stylename = attrname;
    // While the link is off and the value still comes from the style, the stored colour may be out
    // of date, so it is refreshed from the attribute's current value. "stylemap" gives the name
    // under which the style holds the attribute, if that differs.
    if (!e->on && object_attr_isstyleattr(o, attrname) && object_attr_get(style_getglobal(), stylename) &&
        object_attr_getinherited(o, attrname)) {
        atom buf[4], *av = buf;
        long ac = 4;
        if (object_attr_getvalueof(o, attrname, &ac, &av) == VEK_ERR_NONE && ac >= 3)
            atomstojrgba(ac, av, &e->regular);
        // The getter may have allocated its own atoms instead of using the local buffer; only
        // those are freed.
        if (av != buf)
            sysmem_freeptr(av);
    }
    if (vekstyle::make_room(4, argc, argv) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    jrgba_to_atoms(&e->regular, *argv);
    return VEK_ERR_NONE;
}

t_vek_err object_attr_dynamiccolor_setregularrgba(void *o, symbol *attrname, const _jrgba *c)
{
    dcentry *e = entry_of(o, attrname, true);
    if (!e || !c)
        return VEK_ERR_GENERIC;
    e->regular = *c;
    // A colour set explicitly ends inheritance. If the flag stayed, the next
    // object_attr_dynamiccolor_getregular on an unlinked style attribute would overwrite this
    // colour with the style's.
    if (object_attr_getinherited(o, attrname))
        object_attr_setinherited(o, attrname, 0, 0);
    return VEK_ERR_NONE;
}

t_vek_err object_attr_dynamiccolor_setregular(void *o, symbol *attrname, long argc, atom *argv)
{
    _jrgba c = {0, 0, 0, 1};
    if (argc < 3 || !argv)
        return VEK_ERR_GENERIC;
    atomstojrgba(argc, argv, &c);
    return object_attr_dynamiccolor_setregularrgba(o, attrname, &c);
}

// Unlike object_attr_dynamiccolor_getregular, this neither creates an entry nor refreshes the
// colour from the style; without an entry it answers 0 0 0 0.
_jrgba object_attr_dynamiccolor_getregularrgba(void *o, symbol *attrname)
{
    dcentry *e = entry_of(o, attrname, false);
    return e ? e->regular : _jrgba{0, 0, 0, 0};
}

symbol *object_attr_dynamiccolor_gethumanname(void *o, symbol *attrname)
{
    dcentry *e = entry_of(o, attrname, false);
    return e ? dynamiccolor_colorname_to_humanname(e->colorname) : nullptr;
}

// Brings the object into line with its entry: a link that is on and has a name shows the named
// colour, everything else shows the regular one. The setters that only change the entry rely on a
// later call to this.
void object_attr_dynamiccolor_apply(void *o, symbol *attrname)
{
    dcentry *e = entry_of(o, attrname, true);
    if (!e)
        return;
    if (e->on && e->colorname->name[0]) {
        dynamiccolor_attr_alloc(o, attrname);
        set_setting_sym(o, attrname, "dynamiccolor", e->colorname);
        link_now(o, attrname, e);
    } else {
        apply_regular(o, attrname, e);
    }
    // Comes last because the settings made above start with the default expression, which has to
    // be replaced by the entry's real state.
    sync_expression(o, attrname, e);
}

t_vek_err object_attr_dynamiccolor_setter_override(void *o, symbol *attrname, long argc, atom *argv)
{
    if (argc < 1 || !argv || !class_default(o, attrname))
        return VEK_ERR_GENERIC;
    dcentry *e = entry_of(o, attrname, true);
    if (!e)
        return VEK_ERR_GENERIC;
    if (argc == 1 && argv->a_type == ATOM_SYM) {
        symbol *name = resolved_name(argv->a_w.w_sym);
        // An unknown colour is only a warning; the name is still stored and the link goes on.
        if (!jcolor_lookup(name))
            object_warn(o, "%s: no colour named %s; it follows the colour once one is made", attrname->name,
                        name->name);
        e->on = 1;
        rename_entry(o, attrname, e, name);
    } else {
        // Missing channels are 0, and alpha is 1 only when exactly three numbers come. "1 0 0"
        // gives opaque red, "0.5" gives 0.5 0 0 with alpha 0, and numbers after the fourth are
        // ignored.
        _jrgba c = {0, 0, 0, argc == 3 ? 1.0 : 0.0};
        double *v[4] = {&c.red, &c.green, &c.blue, &c.alpha};
        for (long i = 0; i < argc && i < 4; i++)
            *v[i] = atom_getfloat(argv + i);
        object_attr_dynamiccolor_seton(o, attrname, 0);
        object_attr_dynamiccolor_setregularrgba(o, attrname, &c);
    }
    object_attr_dynamiccolor_apply(o, attrname);
    return VEK_ERR_NONE;
}

// Handles the first colour name sent to an object without settings of its own and returns 1 when
// it took it. Making the settings also installs the message named like the attribute, which deals
// with later names, so from then on this returns 0.
long object_attr_dynamiccolor_setsym_setup(void *o, symbol *attrname, long argc, atom *argv)
{
    if (argc != 1 || !argv || argv->a_type != ATOM_SYM || !class_default(o, attrname))
        return 0;
    if (object_attr_attr_get(o, attrname, VEK_SYM("dynamiccolor")))
        return 0;
    dynamiccolor_attr_alloc(o, attrname);
    object_attr_dynamiccolor_setter_override(o, attrname, argc, argv);
    return 1;
}

symbol *object_attr_dynamiccolor_getexpression(void *o, symbol *attrname)
{
    dcentry *e = entry_of(o, attrname, false);
    // Null means there is no entry; the empty symbol means there is one but it is not linked.
    if (!e || !e->on)
        return e ? VEK_SYM("") : nullptr;
    if (!e->colorname->name[0])
        return VEK_SYM("");
    char text[512];
    snprintf_zero(text, sizeof(text), "themecolor.%s", e->colorname->name);
    return gensym(text);
}

t_vek_err object_attr_dynamiccolor_setexpression(void *o, symbol *attrname, symbol *expression)
{
    static const char prefix[] = "themecolor.";
    const char *text = expression ? expression->name : "";
    dcentry *e = entry_of(o, attrname, true);
    if (!e)
        return VEK_ERR_GENERIC;
    // This path does not call apply, so the colour on display is left alone.
    if (std::strncmp(text, prefix, sizeof(prefix) - 1)) {
        e->on = 0;   /* anything else: the link is off, the colour stays */
        set_setting_sym(o, attrname, "expression", VEK_SYM(""));
        return VEK_ERR_NONE;
    }
    // A bare prefix names no colour. It is refused before the name, the link state or the settings
    // are changed.
    if (!text[sizeof(prefix) - 1])
        return VEK_ERR_GENERIC;
    dynamiccolor_attr_alloc(o, attrname);
    set_setting_sym(o, attrname, "expression", expression);
    rename_entry(o, attrname, e, resolved_name(gensym(text + sizeof(prefix) - 1)));
    e->on = 1;
    // The apply ends in sync_expression, which rewrites the expression from the entry. A text that
    // used a colour's label is therefore kept with the colour's id.
    object_attr_dynamiccolor_apply(o, attrname);
    return VEK_ERR_NONE;
}

long object_attr_dynamiccolor_equalsdefault(void *o, symbol *attrname)
{
    long has = 0;
    symbol *d = object_attr_dynamiccolor_getdefault(o, attrname, &has);
    // Answers 0 for style and host-only colours, whose default name is empty, and also for an
    // attribute that has no entry yet, since none is made here.
    dcentry *e = d && d->name[0] ? entry_of(o, attrname, false) : nullptr;
    return e && e->on && e->colorname == d;
}

symbol *dynamiccolor_humanname_to_colorname(symbol *label)
{
    _jcolor *c = jcolor_lookup_label(label);
    return c ? c->id : nullptr;
}

symbol *dynamiccolor_colorname_to_humanname(symbol *name)
{
    _jcolor *c = jcolor_lookup(name);
    if (!c)
        return nullptr;
    // A colour without a label, or with an empty one, is shown under its id, so a registered
    // colour has a name to display.
    return c->label && c->label->name[0] ? c->label : c->id;
}

void dynamiccolor_rgba_from_colorname(_jrgba *out, symbol *name)
{
    if (!out)
        return;
    *out = _jrgba{0, 0, 0, 0};
    jcolor_getcolor(name, out, nullptr);
}

t_vek_err object_attr_dynamiccolor_getdefaultatoms(void *o, symbol *attrname, long *argc, atom **argv)
{
    symbol *d = object_attr_dynamiccolor_getdefault(o, attrname, nullptr);
    // Style and host-only colours have no default link to describe and give an error.
    if (!argc || !argv || !d || !d->name[0])
        return VEK_ERR_GENERIC;
    if (vekstyle::make_room(6, argc, argv) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    _jrgba c = {0, 0, 0, 1};
    dynamiccolor_rgba_from_colorname(&c, d);
    jrgba_to_atoms(&c, *argv);
    atom_setsym(*argv + 4, d);
    // The layout is that of dynamiccolor_get_ext with the link on, so dynamiccolor_set_ext can
    // take these atoms as they are to return the attribute to its default.
    atom_setlong(*argv + 5, 1);
    *argc = 6;
    return VEK_ERR_NONE;
}

// The number of atoms tells the reader the state of a dynamic attribute: 1 for a fill without
// settings of its own, 5 for a colour without them, 12 with them. An attribute that is not dynamic
// gives its plain value.
t_vek_err object_attr_dynamiccolor_getatomsforinspector(void *o, symbol *attrname, long *argc, atom **argv)
{
    if (!argc || !argv)
        return VEK_ERR_GENERIC;
    if (!class_default(o, attrname))
        return object_attr_getvalueof(o, attrname, argc, argv);
    if (!object_attr_attr_get(o, attrname, VEK_SYM("dynamiccolor"))) {
        if (is_fill(o, attrname)) {
            if (vekstyle::make_room(1, argc, argv) != VEK_ERR_NONE)
                return VEK_ERR_OUT_OF_MEMORY;
            atom_setsym(*argv, VEK_SYM("dynamiccolor"));
            *argc = 1;
            return VEK_ERR_NONE;
        }
        _jrgba c = {0, 0, 0, 1};
        object_attr_getcolor(o, attrname, &c);
        if (vekstyle::make_room(5, argc, argv) != VEK_ERR_NONE)
            return VEK_ERR_OUT_OF_MEMORY;
        jrgba_to_atoms(&c, *argv);
        atom_setsym(*argv + 4, VEK_SYM("dynamiccolor"));
        *argc = 5;
        return VEK_ERR_NONE;
    }
    dcentry *e = entry_of(o, attrname, true);
    if (!e)
        return VEK_ERR_GENERIC;
    if (vekstyle::make_room(12, argc, argv) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    atom *av = *argv;
    // Layout of the twelve atoms: 0 to 3 the regular colour, 4 the colour name, 5 the link state,
    // 6 to 9 the named colour, 10 its label, 11 the remembered fill type.
    jrgba_to_atoms(&e->regular, av);
    atom_setsym(av + 4, e->colorname ? e->colorname : VEK_SYM(""));
    atom_setlong(av + 5, e->on);
    _jrgba named = {0, 0, 0, 0};
    jcolor_getcolor(e->colorname, &named, nullptr);
    jrgba_to_atoms(&named, av + 6);
    _jcolor *c = e->colorname ? jcolor_lookup(e->colorname) : nullptr;
    symbol *label = c ? (c->label && c->label->name[0] ? c->label : c->id) : VEK_SYM("");
    atom_setsym(av + 10, label);
    atom_setlong(av + 11, e->savedgradient);
    *argc = 12;
    return VEK_ERR_NONE;
}

/* ---- after loading ---- */

void dynamiccolor_process_saved_attr_attributes(void *o, _dictionary *saved)
{
    void *target = loaded_target(o);
    long n = 0;
    symbol **keys = nullptr;
    if (!target || !saved || dictionary_getkeys(saved, &n, &keys) != VEK_ERR_NONE)
        return;
    // Keys that are not dynamic colours of the target are passed over. The others get an entry and
    // settings of their own, without which take_saved_link would ignore the attribute.
    for (long i = 0; i < n; i++)
        if (class_default(target, keys[i]) && entry_of(target, keys[i], true))
            dynamiccolor_attr_alloc(target, keys[i]);
    dictionary_freekeys(saved, n, keys);
}

// Settles each entry in a fixed order: the saved link is read, the saved colour then confirms or
// ends it, and the expression is rewritten last because both earlier steps change the entry
// directly.
void object_dynamiccolor_postprocess(void *o, _dictionary *d)
{
    if (!object_valid(o) || !d || !(class_getflags(object_class(o)) & kClassHasDynamic))
        return;
    _hashtab *list = object_dynamiccolor_runtimelist_get(o, d);
    long n = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(list, &n, &keys);
    for (long i = 0; i < n; i++) {
        void *v = nullptr;
        if (hashtab_lookup(list, keys[i], &v) != VEK_ERR_NONE || !v)
            continue;   /* a placeholder */
        dcentry *e = (dcentry *)v;
        take_saved_link(o, keys[i], e);
        decide_link(o, d, keys[i], e);
        sync_expression(o, keys[i], e);
        long has = 0;
        symbol *dflt = object_attr_dynamiccolor_getdefault(o, keys[i], &has);
        // A link to a colour other than the default left decide_link before it was connected, so
        // it is connected and shown here.
        if (e->on && e->colorname != dflt)
            object_attr_dynamiccolor_apply(o, keys[i]);
    }
    sysmem_freeptr(keys);
}

VEK_END_C
