/* Styles: named sets of appearance values that boxes and patchers inherit,
 * the per-object inheritance flags, the resolution of a style attribute
 * through the chain box -> its style and the style's parents -> patcher
 * -> the patcher's styles -> style override -> global style, the global
 * style's defaults, dynamic colours, style attribute declarations and fill
 * attributes.
 *
 * Main thread for every write; reads run on the calling thread and take no
 * lock (fills take the object's attribute lock, because drawing reads them). */
#ifndef VEK_STYLE_STYLE_H
#define VEK_STYLE_STYLE_H
#include "kernel/types.h"
#include "style/fillcodec.h"

/* A style (nobox class "style"). */
typedef struct _style {
    object ob;
    t_atom_long multi;     /* non-zero: one value per box class */
    symbol *name;
    symbol *parentstyle;   /* empty: none; "global": the global style */
    symbol *classname;     /* class given with the most recent value (ordinary styles) */
    void *patcher;         /* the patcher whose local table holds it, null otherwise */
    _dictionary *values;   /* attribute -> {class key -> value} */
    char pastemark;
} _style;

/* Own-value bit of the inheritance flags. */
enum { INHERITAB_OWNVALUE = 1 };

/* Flag values of class_attr_dynamiccolor_init. */
enum { DYNAMICCOLOR_FLAG_NONE = 0, DYNAMICCOLOR_FLAG_BUILDALL = 1, DYNAMICCOLOR_FLAG_HOSTONLY = 2 };

/* One row of the default colour table. */
typedef struct style_defaultcolor {
    const char *name;
    const char *label;
    const char *preview;   /* null when none */
    _jrgba rgba;
} style_defaultcolor;

VEK_BEGIN_C
/* ---- styles and lookup ---- */
VEK_API void style_initclass(void);                  /* idempotent */
VEK_API _style *style_new(symbol *name);
VEK_API _style *style_getglobal(void);
VEK_API void *style_context(void *o);                /* the patcher an object's styles are local to */
VEK_API symbol *style_hash(void *context, symbol *name);
VEK_API _hashtab *style_gethashtab(void *patcher, long create);
VEK_API _style *style_lookup(void *context, symbol *name);
VEK_API void style_store(void *patcher, symbol *name, _style *s);
VEK_API void style_storefactory(symbol *name, _style *s, long greenroom);
VEK_API void style_remove(void *patcher, symbol *name, long deletefile);
VEK_API void style_getnames(void *context, long *count, symbol ***names);
VEK_API void style_getfactorynames(long *count, symbol ***names);
VEK_API t_vek_err style_setvalueof(_style *s, symbol *attrname, symbol *classname, long argc, atom *argv);
VEK_API t_vek_err style_getvalueof(_style *s, symbol *attrname, symbol *requested, symbol *classname, long *argc,
                                   atom **argv, void *box);
/* Sets a style's parent; a parent chain that would come back to the style
 * is refused with an error and -1. */
VEK_API t_vek_err style_setparent(_style *s, symbol *parent);
VEK_API long object_isstyle(void *o);
/* To be called after a change the layer cannot see (a patcher's
 * "styleoverride" stored or replaced, a style's fields written directly),
 * so that the next reads walk the chain again. */
VEK_API void style_touch(void);

VEK_API t_vek_err object_style_getter(void *o, void *attr, long *argc, atom **argv);
VEK_API t_vek_err object_style_setter(void *o, void *attr, long argc, atom *argv);
VEK_API long object_attr_getinherited(void *o, symbol *attrname);
VEK_API t_vek_err object_attr_setinherited(void *o, symbol *attrname, long inherit, long notify);
VEK_API t_atom_long inheritab_getflags(void *o, symbol *attrname);
VEK_API void inheritab_setflag(void *o, symbol *attrname, t_atom_long mask, long set, long notify);
VEK_API long object_attr_isstyleattr(void *o, symbol *attrname);
VEK_API long attribute_isstyleattr(void *attr);
VEK_API long object_hasstyle(void *o);
VEK_API void object_style_init(void *box);
VEK_API void jpatcher_initstyle(void *patcher);
VEK_API void object_updateinherited_forstyle(void *o);
VEK_API void object_attr_style_process(void *box, _dictionary *d);
/* The names of the class's style attributes, sorted (borrowed). */
VEK_API long class_stylenames(vekclass *c, symbol ***names);

/* ---- global style and default colours ---- */
VEK_API long style_defaultcolor_count(void);
VEK_API const style_defaultcolor *style_defaultcolor_get(long index);
VEK_API _dictionary *style_defaultgradient_new(void);   /* the caller frees it */
VEK_API void style_resetdefault(void);
VEK_API t_vek_err style_setdefaultvalue(symbol *attrname, long argc, atom *argv);

/* ---- dynamic colours ---- */
VEK_API t_vek_err class_attr_dynamiccolor_init(vekclass *c, symbol *attrname, long flags);
VEK_API long object_attr_dynamiccolor_supported(void *o, symbol *attrname);
VEK_API symbol *object_attr_dynamiccolor_getdefault(void *o, symbol *attrname, long *hasdefault);
VEK_API symbol *object_attr_dynamiccolor_getname(void *o, symbol *attrname);
VEK_API t_vek_err object_attr_dynamiccolor_setname(void *o, symbol *attrname, symbol *name);
VEK_API long object_attr_dynamiccolor_geton(void *o, symbol *attrname);
VEK_API t_vek_err object_attr_dynamiccolor_seton(void *o, symbol *attrname, long on);
VEK_API t_vek_err object_attr_dynamiccolor_getregular(void *o, symbol *attrname, long *argc, atom **argv);
VEK_API t_vek_err object_attr_dynamiccolor_setregular(void *o, symbol *attrname, long argc, atom *argv);
VEK_API t_vek_err object_attr_dynamiccolor_setregularrgba(void *o, symbol *attrname, const _jrgba *c);
VEK_API _jrgba object_attr_dynamiccolor_getregularrgba(void *o, symbol *attrname);
VEK_API symbol *object_attr_dynamiccolor_gethumanname(void *o, symbol *attrname);
VEK_API void object_attr_dynamiccolor_apply(void *o, symbol *attrname);
VEK_API long object_attr_dynamiccolor_setsym_setup(void *o, symbol *attrname, long argc, atom *argv);
VEK_API t_vek_err object_attr_dynamiccolor_setter_override(void *o, symbol *attrname, long argc, atom *argv);
VEK_API long object_attr_dynamiccolor_equalsdefault(void *o, symbol *attrname);
/* {the default colour's R G B A, its name, 1}; -1 without a default. */
VEK_API t_vek_err object_attr_dynamiccolor_getdefaultatoms(void *o, symbol *attrname, long *argc, atom **argv);
/* What the inspector shows: the plain value; or the value and "dynamiccolor"
 * before the object has its link settings; else twelve atoms (regular
 * colour, name, on, the named colour, its label, the saved gradient state). */
VEK_API t_vek_err object_attr_dynamiccolor_getatomsforinspector(void *o, symbol *attrname, long *argc, atom **argv);
/* The link as the text "themecolor.<name>" (empty while off), and setting
 * it: that text links to the name (refused with nothing after the dot),
 * any other text switches the link off. */
VEK_API symbol *object_attr_dynamiccolor_getexpression(void *o, symbol *attrname);
VEK_API t_vek_err object_attr_dynamiccolor_setexpression(void *o, symbol *attrname, symbol *expression);
VEK_API _hashtab *object_dynamiccolor_runtimelist_get(void *o, _dictionary *d);
/* Before saved attribute settings are applied: the per-object settings of
 * every dynamic colour they name (of the object, else of its box). */
VEK_API void dynamiccolor_process_saved_attr_attributes(void *o, _dictionary *saved);
/* After an object is made from its saved dictionary: a saved colour equal
 * to the linked named colour keeps the link, any other is the user's own
 * and ends it; links saved explicitly ("expression") are restored. */
VEK_API void object_dynamiccolor_postprocess(void *o, _dictionary *d);
VEK_API symbol *dynamiccolor_humanname_to_colorname(symbol *label);
VEK_API symbol *dynamiccolor_colorname_to_humanname(symbol *name);
VEK_API void dynamiccolor_rgba_from_colorname(_jrgba *out, symbol *name);

/* ---- declaring style attributes ---- */
VEK_API t_vek_err class_attr_setstyle(vekclass *c, const char *attrname);
VEK_API void class_addstyleattr(vekclass *c);
VEK_API t_vek_err class_attr_stylemap(vekclass *c, const char *attrname, const char *stylename);
VEK_API symbol *object_attr_attrname_forstylemap(void *o, symbol *stylename);
VEK_API symbol *object_attr_stylemapname(void *o, symbol *attrname);
VEK_API t_vek_err class_attr_style_alias(vekclass *c, const char *targetname, const char *aliasname, long legacy);

/* ---- fill attributes ---- */
VEK_API t_vek_err class_attr_setfill(vekclass *c, const char *attrname, long flags);
VEK_API long object_attr_getfill(void *o, symbol *attrname);
VEK_API t_vek_err object_style_setfillattribute(void *o, symbol *attrname, symbol *key, long argc, atom *argv);
VEK_API t_vek_err object_attr_getfillcolor_atposition(void *o, symbol *attrname, _jrgba *out, double position);
VEK_API t_vek_err object_attr_getfillspec(void *o, symbol *attrname, _fillspec *fs);
VEK_API t_vek_err object_style_fill_setvalueof(void *o, symbol *attrname, long argc, atom *argv);
VEK_API void fill_appendtodictionary(_dictionary *fill, symbol *attrname, _dictionary *d);
VEK_API void fill_fromdictionary(void *o, symbol *attrname, _dictionary *d, long check);
VEK_API void fill_jsave(void *o, _dictionary *d);
VEK_API long fill_isvek7default(_dictionary *d);
/* ---- styles as dictionaries, pasting and libraries ---- */
VEK_API void style_appendtodictionary(_style *s, _dictionary *d);
VEK_API _style *style_fromdictionary(_dictionary *d);   /* the caller owns it until stored */
VEK_API long style_equal(_style *a, _style *b);
VEK_API long style_color_equal(const atom *a, const atom *b);
/* Takes a loaded style into the patcher's table; a same-named style in
 * force stays, and *conflict is 1 when its values differ. */
VEK_API void style_mergetopatcher(void *patcher, _dictionary *d, long *conflict);
VEK_API void style_applydifferences(void *patcher, void *box, symbol *stylename, _dictionary *d);
VEK_API void style_copy(void *context, _style *source, _style *target);
VEK_API void style_copy_internal(void *context, _style *source, _style *target, long replace);
VEK_API void style_removeunused(void *patcher, long onlyunmarked);
VEK_API void jpatcher_prepastestyles(void *patcher);
VEK_API void jpatcher_postpastestyles(void *patcher);
VEK_API long jpatcher_ispastingstyles(void *patcher);
/* The paste's side of a style conflict, between the two calls above: the
 * pasted "styles" are merged (the answer, which the caller frees, maps each
 * style name that conflicted to its pasted dictionary), and then every
 * pasted box naming such a style is made to look as it did where it was
 * copied (style_applydifferences). */
VEK_API _dictionary *style_pastemerge(void *patcher, long count, atom *styles);
VEK_API void style_pasteboxes(void *patcher, _dictionary *conflicts, long count, void **boxes);
/* Library folders (path ids, 0 when none), their migration, reading every
 * ".vekstyle" file of a folder and its sub-folders into the library table
 * (factory: the factory table; factory and greenroom: the greenroom table;
 * a sub-folder named "greenroom" sets greenroom for itself), loading every
 * style folder at start-up, and deleting a library style's file. */
VEK_API short style_getlibrarypath(void);
VEK_API short style_prefslibrarypath(void);
VEK_API void style_fixup(short folder);
VEK_API void style_loadstylesfromfolder(short folder, long factory, long greenroom);
VEK_API void style_restorelibrary(void);
/* Start-up steps: the layer's class-registration hooks and patcher links,
 * filed before the classes are made; the interface colour file, the
 * interface file's menus and the installed themes. */
VEK_API void vek_style_register(void);
VEK_API void style_interface_init(void);
VEK_API t_vek_err style_deletelibraryfile(symbol *name);
/* ---- a patcher's own colours and the theme's default colours ---- */
/* The style attributes of the patcher class, declared while the patcher
 * class declares its own (after its fonts and its two backgrounds). */
VEK_API void jpatcher_class_style_init(vekclass *c);
VEK_API void jpatcher_stylecolors_appendtodictionary(void *patcher, _dictionary *d);
VEK_API void jpatcher_stylecolors_fromdictionary(void *patcher, _dictionary *d);
VEK_API void jpatcher_style_attrchanged(void *patcher, symbol *attrname);
VEK_API void style_defaultcolors_appendtodictionary(_dictionary *d);
VEK_API void style_defaultcolors_fromdictionary(_dictionary *d);
/* Points the kernel's style and defaults interfaces (kernel/appinterfaces.h)
 * at this layer; before the patcher classes are made. */
VEK_API void style_install_interfaces(void);
VEK_END_C
#endif
