/* What the patcher layer asks of layers that a program may not link (styles
 * and colours, parameters and snapshots, the editing controller, the recent
 * list and the interface, debug counters, the application's switches).
 *
 * Each tie is one slot of the table below. The owning layer fills its slots
 * at start-up, on the main thread and before the first patcher is made;
 * the patcher reads them wherever it needs them. An empty slot means the
 * owner is absent: the call site skips the step (or answers as documented),
 * so the patcher runs alone and picks the work up once the owner is linked. */
#ifndef VEK_PATCHER_LINKS_H
#define VEK_PATCHER_LINKS_H
#include "kernel/types.h"

typedef struct patcher_links {
    /* start-up of neighbouring classes, run by vek_patcher_init and friends */
    void (*style_initclass)(void);
    void (*jcolor_initclass)(void);
    void (*jcolorlistener_initclass)(void);
    void (*parameter_init)(void);
    /* styles and registered defaults */
    t_vek_err (*defaults_attr_getvalueof)(void *o, symbol *attrname, long *ac, atom **av, char *mustfree);
    void (*jpatcher_class_style_init)(vekclass *c);
    void (*jpatcher_initstyle)(void *patcher);
    long (*object_attr_isstyleattr)(void *o, symbol *name);
    long (*object_attr_getinherited)(void *o, symbol *name);
    long (*object_attr_setinherited)(void *o, symbol *name, long flag);
    long (*object_attr_dynamiccolor_equalsdefault)(void *o, symbol *name);
    long (*defaults_comparevalue)(void *o, symbol *name);
    void (*defaults_register)(vekclass *c, void *attr);
    /* the defaults registry a patcher attaches to, and its answer to the
     * registry's "defaultvaluechanged" and "defaultupdatetransaction" */
    void *(*defaults_getinstance)(void);
    void (*defaults_patcher_notify)(void *patcher, symbol *msg, void *sender, void *data);
    void (*dynamiccolor_process_saved_attr_attributes)(void *o, _dictionary *d);
    /* what the core interface offers the kernel of the style layer */
    long (*attribute_isstyleattr)(void *attr);
    t_vek_err (*class_attr_dynamiccolor_init)(vekclass *c, symbol *attrname, long flags);
    void (*object_dynamiccolor_postprocess)(void *o, _dictionary *d);
    long (*style_mergetopatcher)(void *patcher, _dictionary *style, long *conflict);
    void (*style_applydifferences)(void *patcher, void *box, symbol *stylename, _dictionary *style);
    /* a paste's styles: the bracket that drops pasted styles nothing uses,
     * the merge of the pasted "styles" (answering the conflicts, owned by
     * the caller) and the boxes that keep their look where a style differs */
    void (*jpatcher_prepastestyles)(void *patcher);
    void (*jpatcher_postpastestyles)(void *patcher);
    _dictionary *(*style_pastemerge)(void *patcher, long count, atom *styles);
    void (*style_pasteboxes)(void *patcher, _dictionary *conflicts, long count, void **boxes);
    /* the patcher document's "styles" and the patcher's own colours */
    void (*style_writestyles)(void *patcher, _dictionary *pd);
    void (*jpatcher_stylecolors_appendtodictionary)(void *patcher, _dictionary *pd);
    void (*jpatcher_stylecolors_fromdictionary)(void *patcher, _dictionary *pd);
    long (*object_hasstyle)(void *o);
    symbol *(*object_attr_attrname_forstylemap)(void *o, symbol *name);
    /* a box made from its dictionary: its inheritance record, then its "style" entry */
    void (*object_style_init)(void *box);
    void (*object_attr_style_process)(void *box, _dictionary *d);
    /* parameters and their snapshots */
    void *(*parameter_get_hub_for_patcher)(void *patcher);
    void *(*snapshotlist_setup)(void *owner, symbol *name, symbol *classname, long typecount, symbol **types,
                                _dictionary *d, long flags);
    t_vek_err (*snapshotlist_appendtodictionary)(void *list, _dictionary *d);
    void (*snapshotlist_rewriteorigin)(void *list, symbol *name);
    /* the editing controller's undoable setters */
    void (*jpatchercontroller_setattr)(void *controller, long count, object **items, symbol *name, long argc,
                                       atom *argv);
    void (*jpatchercontroller_dictionary_setattr)(void *controller, long count, object **items, symbol *name,
                                                  _dictionary *d);
    void (*jpatchercontroller_setpatcherattr)(void *controller, void *patcher, symbol *name, long argc, atom *argv);
    /* the user history: calls fn with each entry of the class whose text
     * contains text (its text and date, larger is more recent), in history
     * order */
    void (*userhistory_foreach)(symbol *historyclass, const char *text,
                                void (*fn)(symbol *entrytext, t_atom_long date, void *arg), void *arg);
    /* records a text the user entered under its history class */
    void (*userhistory_add)(symbol *historyclass, symbol *text, symbol *kind, symbol *othertext);
    /* the recent-files list and the interface's folder of new patchers */
    void (*vekpatcher_recent_add)(const char *name, short path, t_fourcc type, long flags);
    short (*interface_getfolder)(short *path);
    /* debug counters and the application's safe mode */
    long (*vekdebug_isenabled)(void);
    void (*vekdebug_setformat)(const char *name, const char *fmt, ...);
    long (*vek_safemode_get)(void);
} patcher_links;

VEK_BEGIN_C
/* The table; never null. Owners write their slots, the patcher reads them. */
VEK_API patcher_links *patcher_links_table(void);
VEK_END_C

#ifdef __cplusplus
/* The slot of one link, null when its owner is absent. */
#define patcher_link(slot) (patcher_links_table()->slot)
#endif
#endif
