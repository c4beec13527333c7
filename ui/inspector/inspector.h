/* The attribute inspector: the box class "inspector" (a data view whose
 * rows are the attributes common to its inspected objects), its rows
 * ("attreditor"), the controllers that show it in a window
 * ("inspectorcontroller" for a patcher view's selection, "singleinspector"
 * for one object such as the preferences), the window's "tab" and
 * "tarn.line" boxes, and the inspector's four preferences and recents.
 * Main thread only. */
#ifndef VEK_UI_INSPECTOR_INSPECTOR_H
#define VEK_UI_INSPECTOR_INSPECTOR_H
#include "kernel/vek.h"
#include "patcher/jpatcher.h"

typedef struct _jinspector t_jinspector;
typedef struct _attreditor t_attreditor;

VEK_BEGIN_C

/* Registration step (before vek_core_init): the patcher view's "inspector"
 * command and the `vek` messages "preferences", "savesingletonspref" and
 * "debugpanel". Each inspector's data view takes its cell components when
 * the inspector makes it. */
void vekinspector_register(void);
/* The classes, the global controller, the preferences and the recents
 * (once; before the preferences are read). */
VEK_API void jinspector_initclass(void);

/* ---- rows ---- */
/* The editor type of an attribute: its "style", "fontsize" for "enum" on
 * a font size, "flonum"/"number" for single numbers, else "text". */
VEK_API symbol *object_attr_geteditortype(void *o, symbol *name);
/* The row order: non-zero when a goes before b. */
VEK_API long attreditor_sort(t_attreditor *a, t_attreditor *b);
VEK_API symbol *attreditor_getname(t_attreditor *row);
/* 1 when the row has a revert value that the current value differs from. */
VEK_API long attreditor_changed(t_attreditor *row);
/* A message box "<name> $1" in the patcher (wired to the box's first inlet
 * when given), one undoable step; the new box or null. */
VEK_API _jbox *attreditor_makeobject(t_attreditor *row, _jpatcher *patcher, _jbox *box);

/* ---- the inspector ---- */
VEK_API object *jinspector_getdataview(t_jinspector *x);
/* The rows the current view shows, in display order. */
VEK_API long jinspector_getviewrows(t_jinspector *x, t_attreditor ***rows);
/* The row of an attribute, or null. */
VEK_API t_attreditor *jinspector_getrow(t_jinspector *x, symbol *name);
VEK_API symbol *jinspector_getviewname(t_jinspector *x);
VEK_API void jinspector_setfiltertext(t_jinspector *x, symbol *text);
/* A value edit of a row as a cell editor makes it: begin, set, end. */
VEK_API void jinspector_editvalue(t_jinspector *x, t_attreditor *row, long argc, atom *argv);
/* The name by which the title calls an object (a box's object with the flag). */
VEK_API symbol *jinspector_objectname(object *o, long fromboxobject);
/* The category names in category order ("#" names last). */
VEK_API long jinspector_getcategories(t_jinspector *x, symbol ***names);
/* The category popup's press on a tab segment: 1 when the menu was opened. */
VEK_API long jinspector_tabpress(t_jinspector *x, symbol *tabname);
/* Copies the row's value as {"attributes": {name: value}}. */
VEK_API void jinspector_copy(t_jinspector *x, t_attreditor *row);
/* Applies {"attributes": ...} to the row's objects, one undoable step. */
VEK_API void jinspector_paste(t_jinspector *x, t_attreditor *row, _dictionary *attributes);

/* ---- attribute services ---- */
VEK_API t_vek_err object_attr_freeze(void *o, symbol *name, long on);
VEK_API long frozen_comparevalue(void *o, symbol *name);
/* The attribute's text (frozen: its frozen value only); a new buffer the
 * caller frees with sysmem_freeptr. */
VEK_API long object_attr_gettext_frozen(void *o, symbol *name, long frozen, long *size, char **text);
/* 1 when the attribute differs from its "transform-defaults.json" default. */
VEK_API long object_attr_getdirty(void *o, symbol *name);
/* Forgets the transform defaults read (the next call looks again). */
VEK_API void transformdefaults_reset(void);
VEK_API long atoms_could_be_rgba(long count, atom *atoms);
/* The value of the dictionary that fits the object's attribute, set; -1 when none fits. */
VEK_API long dictionary_applyattributes(_dictionary *d, object *o, symbol *name);
/* The recents: box attributes (4) and the class's (10), newest first. */
VEK_API void jinspector_addrecent(object *o, symbol *name, long isboxattribute);
VEK_API long jinspector_getrecents(symbol *classname, symbol ***names);
VEK_API void jinspector_recents_load(short folder);
VEK_API void jinspector_recents_save(short folder);
VEK_API void jinspector_recents_clear(void);

/* ---- controllers and windows ---- */
/* The global controller's inspector for the view's selection (or the boxes
 * given), shown in its window; the inspector view. */
VEK_API object *inspectorcontroller_open(object *view, long count, atom *boxes);
VEK_API object *inspectorcontroller_global(void);
/* The drawer inspector of the view's window for the view's selection,
 * shown in that window's drawer; the inspector view. */
VEK_API object *inspectorcontroller_opensidebar(object *view);
/* The drawer inspector of a window, or null. */
VEK_API object *inspectorcontroller_sidebar(object *holder);
VEK_API t_jinspector *inspectorcontroller_getinspector(object *controller);
VEK_API _jpatcher *inspectorcontroller_getpatcher(object *controller);
/* The boxes of the window: 0 tab bar, 1 line, 2 inspector. */
VEK_API _jbox *inspectorcontroller_getbox(object *controller, long which);
/* A single inspector for the object (made or brought to the front). */
VEK_API object *singleinspector_new(object *target);
VEK_API t_jinspector *singleinspector_getinspector(object *single);
VEK_API _jpatcher *singleinspector_getpatcher(object *single);
/* The layout of an inspector window: tab bar, line, inspector. */
VEK_API void inspector_resized(_jpatcher *patcher, _jbox *inspector, _jbox *tab, _jbox *line, double tabheight);

VEK_END_C
#endif
