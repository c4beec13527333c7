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
#include "style/jcolor.h"

#include "patcher/jrgba.h"

#include <cstring>
#include <string>

namespace {

struct dcentry {
    char on;
    symbol *colorname;
    _jrgba regular;
    int savedgradient;   /* -1, or while a fill is linked whether it was a gradient */
};

constexpr long kClassHasDynamic = 1L << 24, kClassBuildAll = 1L << 25, kClassHostOnly = 1L << 26;

symbol *class_default(void *o, symbol *attrname)
{
    vekclass *c = o ? object_class(o) : nullptr;
    _attr *a = c ? (_attr *)class_attr_get(c, attrname) : nullptr;
    return a ? vekstyle::setting_sym(a, VEK_SYM("dynamiccolor_default")) : nullptr;
}

bool hostonly(vekclass *c, symbol *attrname)
{
    _hashtab *t = (_hashtab *)class_extra_lookup(c, VEK_SYM("dynamiccolor_tarnonly"));
    t_atom_long v = 0;
    return t && hashtab_lookuplong(t, attrname, &v) == VEK_ERR_NONE;
}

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

dcentry *new_entry(_hashtab *list, symbol *attrname, symbol *dflt)
{
    dcentry *e = (dcentry *)sysmem_newptrclear(sizeof(dcentry));
    if (!e)
        return nullptr;
    bool stylecolor = !dflt || !dflt->name[0] || object_attr_get(style_getglobal(), dflt);
    e->colorname = stylecolor ? VEK_SYM("") : dflt;
    e->on = !stylecolor;
    if (dflt)
        jcolor_getcolor(dflt, &e->regular, nullptr);
    e->savedgradient = -1;
    hashtab_storeflags(list, attrname, e, HASHTAB_FLAG_MEMORY);
    return e;
}

dcentry *entry_of(void *o, symbol *attrname, bool create)
{
    symbol *dflt = class_default(o, attrname);
    if (!dflt)
        return nullptr;
    _hashtab *list = object_dynamiccolor_runtimelist_get(o, nullptr);
    void *v = nullptr;
    if (hashtab_lookup(list, attrname, &v) == VEK_ERR_NONE && v)
        return (dcentry *)v;
    if (!create || patcher_refuses(o, list, attrname))
        return nullptr;
    long has = 0;
    return new_entry(list, attrname, object_attr_dynamiccolor_getdefault(o, attrname, &has));
}

symbol *resolved_name(symbol *name)
{
    symbol *byname = dynamiccolor_humanname_to_colorname(name);
    return byname ? byname : name;
}

void rename_entry(void *o, symbol *attrname, dcentry *e, symbol *name)
{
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
    if (object_attr_attr_get(o, attrname, VEK_SYM("dynamiccolor")))
        return;
    long has = 0;
    symbol *d = object_attr_dynamiccolor_getdefault(o, attrname, &has);
    symbol *dn = d ? d : VEK_SYM("");
    set_setting_sym(o, attrname, "dynamiccolor", dn);
    std::string expr = dn->name[0] ? std::string("themecolor.") + dn->name : std::string();
    set_setting_sym(o, attrname, "expression", gensym(expr.c_str()));
    object_addmethod(o, (method)attr_message, attrname->name, ATOM_GIMME, 0);
}

bool is_fill(void *o, symbol *attrname) { return vekstyle::has_setting(o, attrname, VEK_SYM("fill")); }

void apply_regular(void *o, symbol *attrname, dcentry *e)
{
    long ac = 4;
    atom buf[4], *av = buf;
    if (object_attr_dynamiccolor_getregular(o, attrname, &ac, &av) != VEK_ERR_NONE)
        return;
    jcolor_unlinkcolor_fromdynamic(o, e->colorname, attrname);
    _fillspec fs;
    if (is_fill(o, attrname) && object_attr_getfillspec(o, attrname, &fs) == VEK_ERR_NONE) {
        _dictionary *d = dictionary_new();
        atomstojrgba(4, av, &fs.color);
        if (e->savedgradient != -1) {
            fs.isgradient = (char)e->savedgradient;
            e->savedgradient = -1;
        }
        fillspec_setdictionary(&fs, d);
        atom one;
        atom_setobj(&one, d);
        object_attr_setvalueof(o, attrname, 1, &one);
        object_free(d);
        return;
    }
    object_attr_setvalueof(o, attrname, ac, av);
}

/* Links on: a fill shows the named colour as a solid colour. */
void link_now(void *o, symbol *attrname, dcentry *e)
{
    if (is_fill(o, attrname)) {
        object_style_setfillattribute(o, attrname, VEK_SYM("type"), 1,
                                      [] { static atom a; atom_setsym(&a, VEK_SYM("color")); return &a; }());
        _jrgba c;
        if (jcolor_getcolor(e->colorname, &c, nullptr) == VEK_ERR_NONE) {
            atom av[4];
            jrgba_to_atoms(&c, av);
            object_style_setfillattribute(o, attrname, VEK_SYM("color"), 4, av);
        }
        return;
    }
    jcolor_linkcolor_fromdynamic(o, e->colorname, attrname);
}

} // namespace

VEK_BEGIN_C

t_vek_err class_attr_dynamiccolor_init(vekclass *c, symbol *attrname, long flags)
{
    if (!c || !attrname)
        return VEK_ERR_INVALID_PTR;
    class_setflags(c, kClassHasDynamic | ((flags & DYNAMICCOLOR_FLAG_BUILDALL) ? kClassBuildAll : 0) |
                          ((flags & DYNAMICCOLOR_FLAG_HOSTONLY) ? kClassHostOnly : 0));
    _attr *a = (_attr *)class_attr_get(c, attrname);
    if (!a)
        return VEK_ERR_GENERIC;
    hashtab_storelong(flag_table(c, VEK_SYM("possible_dynamic_colors")), attrname, 1);
    if (vekstyle::setting_of(a, VEK_SYM("alias"))) {
        if (a->settings)
            hashtab_delete(a->settings, VEK_SYM("dynamiccolor_default"));
        return VEK_ERR_GENERIC;
    }
    if (flags & DYNAMICCOLOR_FLAG_HOSTONLY)
        hashtab_storelong(flag_table(c, VEK_SYM("dynamiccolor_tarnonly")), attrname, 1);
    class_attr_addattr_parse(c, attrname->name, "attr_attr_save", VEK_SYM("long"), 0, "1");
    return VEK_ERR_NONE;
}

long object_attr_dynamiccolor_supported(void *o, symbol *attrname) { return class_default(o, attrname) != nullptr; }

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

t_vek_err object_attr_dynamiccolor_setname(void *o, symbol *attrname, symbol *name)
{
    dcentry *e = entry_of(o, attrname, true);
    if (!e || !name)
        return VEK_ERR_GENERIC;
    rename_entry(o, attrname, e, resolved_name(name));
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
    if ((bool)on != (bool)e->on && on && is_fill(o, attrname) && object_attr_getfillspec(o, attrname, &fs) == VEK_ERR_NONE)
        e->savedgradient = fs.isgradient ? 1 : 0;
    e->on = on != 0;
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
    if (!e->on && object_attr_isstyleattr(o, attrname) && object_attr_get(style_getglobal(), stylename) &&
        object_attr_getinherited(o, attrname)) {
        atom buf[4], *av = buf;
        long ac = 4;
        if (object_attr_getvalueof(o, attrname, &ac, &av) == VEK_ERR_NONE && ac >= 3)
            atomstojrgba(ac, av, &e->regular);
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

void object_attr_dynamiccolor_apply(void *o, symbol *attrname)
{
    dcentry *e = entry_of(o, attrname, true);
    if (!e)
        return;
    if (e->on && e->colorname->name[0]) {
        dynamiccolor_attr_alloc(o, attrname);
        set_setting_sym(o, attrname, "dynamiccolor", e->colorname);
        link_now(o, attrname, e);
        return;
    }
    apply_regular(o, attrname, e);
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
        if (!jcolor_lookup(name))
            object_warn(o, "%s: no colour named %s; it follows the colour once one is made", attrname->name,
                        name->name);
        e->on = 1;
        rename_entry(o, attrname, e, name);
    } else {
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
    if (std::strncmp(text, prefix, sizeof(prefix) - 1)) {
        e->on = 0;   /* anything else: the link is off, the colour stays */
        set_setting_sym(o, attrname, "expression", VEK_SYM(""));
        return VEK_ERR_NONE;
    }
    if (!text[sizeof(prefix) - 1])
        return VEK_ERR_GENERIC;
    dynamiccolor_attr_alloc(o, attrname);
    set_setting_sym(o, attrname, "expression", expression);
    rename_entry(o, attrname, e, resolved_name(gensym(text + sizeof(prefix) - 1)));
    e->on = 1;
    object_attr_dynamiccolor_apply(o, attrname);
    return VEK_ERR_NONE;
}

long object_attr_dynamiccolor_equalsdefault(void *o, symbol *attrname)
{
    long has = 0;
    symbol *d = object_attr_dynamiccolor_getdefault(o, attrname, &has);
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
    if (!argc || !argv || !d || !d->name[0])
        return VEK_ERR_GENERIC;
    if (vekstyle::make_room(6, argc, argv) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    _jrgba c = {0, 0, 0, 1};
    dynamiccolor_rgba_from_colorname(&c, d);
    jrgba_to_atoms(&c, *argv);
    atom_setsym(*argv + 4, d);
    atom_setlong(*argv + 5, 1);
    *argc = 6;
    return VEK_ERR_NONE;
}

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

VEK_END_C
