/* The patcher: the document object that owns boxes and patch cords, knows
 * its views and tells them of every change. Outside the patcher layer the
 * record is opaque; it is read and written by attribute name, by message
 * and through these functions. */
#ifndef VEK_PATCHER_JPATCHER_H
#define VEK_PATCHER_JPATCHER_H
#include "kernel/types.h"

typedef struct _jpatcher _jpatcher;
typedef struct _jbox _jbox;
typedef struct _jpatchline _jpatchline;
typedef struct _patcherview _patcherview;

VEK_BEGIN_C
/* Class set-up (the patcher layer's start-up calls it; idempotent). */
VEK_API void jpatcher_initclass(void);

/* Construction forms: a patcher dictionary as the one object atom, the
 * legacy x y width height locked visible, or nothing. */
VEK_API void *jpatcher_new(symbol *s, long argc, atom *argv);
VEK_API void jpatcher_free(_jpatcher *x);
VEK_API void *jpatcher_preparetofree(_jpatcher *x);
VEK_API void jpatcher_getdefaultcolor(_jpatcher *x, symbol *attrname, _jrgba *out);

/* Identity and the upward walks. */
VEK_API symbol *jpatcher_get_patcherid(_jpatcher *x);          /* "pat-%ld" */
VEK_API _jpatcher *jpatcher_getbyid(symbol *id);               /* the live patcher with that id, or null */
VEK_API _jpatcher *jpatcher_get_parentpatcher(_jpatcher *x);
VEK_API _jpatcher *jpatcher_get_toppatcher(_jpatcher *x);
VEK_API _jpatcher *jpatcher_get_hubholder(_jpatcher *x);
VEK_API void *jpatcher_getdspchain(_jpatcher *x);
VEK_API void *jpatcher_get_box_loadsafe(_jpatcher *x);
VEK_API long jpatcher_is_patcher(void *o);
VEK_API _patcherview *jpatcher_getfirstview(_jpatcher *x);
VEK_API void jpatcher_getassoc(_jpatcher *x, void **assoc);
VEK_API void jpatcher_setassoc(_jpatcher *x, void *assoc);

/* Whole-process flags and counters. */
VEK_API long jpatcher_get_dontshowsubpatcher(void);
VEK_API void jpatcher_set_dontshowsubpatcher(void *x, long flag);
VEK_API long jpatcher_inc_veksendcontext(void);
VEK_API long jpatcher_instancecount(void);

/* Host tests (0 or 1). */
VEK_API long jpatcher_is_in_tarn(_jpatcher *x);
VEK_API long jpatcher_is_in_vektilde(_jpatcher *x);
VEK_API long jpatcher_holdstvkd(_jpatcher *x);
VEK_API long jpatcher_is_oru_patcher(_jpatcher *x);
VEK_API long jpatcher_is_zepo_patcher(_jpatcher *x);
/* Whether the user added the command to the patcher's toolbars, or removed it. */
VEK_API long jpatcher_toolbarcommand_added(_jpatcher *x, symbol *command);
/* "excludetoolbaritem" and "includetoolbaritem": the user removed or added a toolbar item. */
VEK_API void jpatcher_excludetoolbaritem(_jpatcher *x, symbol *item);
VEK_API void jpatcher_includetoolbaritem(_jpatcher *x, symbol *item);
VEK_API long jpatcher_toolbarcommand_removed(_jpatcher *x, symbol *command);
VEK_API long jpatcher_is_inside_zepo_patcher(_jpatcher *x);
VEK_API long jpatcher_is_box_namespace(_jpatcher *x);
VEK_API long jpatcher_wantsquickref(_jpatcher *x);
VEK_API long jpatcher_candisplayview(_jpatcher *x);

/* Box and cord lists. */
VEK_API long jpatcher_getboxfont(_jpatcher *x, short fontid, short *size, symbol **name);
VEK_API void jpatcher_swapboxlist(_jpatcher *x, _linklist *list);
VEK_API void jpatcher_swaplinelist(_jpatcher *x, _linklist *list);
VEK_API symbol *jpatcher_newobjid(_jpatcher *x);
VEK_API _jbox *jpatcher_getboxfromid(_jpatcher *x, symbol *id);
VEK_API _jbox *jpatcher_getjboxfromobj(_jpatcher *x, void *o); /* the box that is or wraps o */
VEK_API _jbox *jpatcher_boxfromatom(_jpatcher *x, const atom *a); /* a box or its object, or a box id */
VEK_API _jbox *jpatcher_getnamedbox(_jpatcher *x, symbol *name);
VEK_API symbol *jpatcher_uniqueboxname(_jpatcher *x, symbol *name);
VEK_API void jpatcher_appendnamechange(_jpatcher *x, symbol *oldname, symbol *newname);
VEK_API symbol *jpatcher_getnamechange(_jpatcher *x, symbol *name);
VEK_API void jpatcher_setoffset(_jpatcher *x, double dx, double dy);
VEK_API void jpatcher_getoffset(_jpatcher *x, _pt *offset);
VEK_API void jpatcher_applytolines(_jpatcher *x, void (*fn)(_jpatchline *line, void *arg), void *arg);
VEK_API void *jpatcher_getclassfactory(_jpatcher *x);
VEK_API long jpatcher_getvisibleviewcount(_jpatcher *x);

/* Making boxes ("newobject"): a box dictionary (or {"box": {...}}) or a
 * selector with arguments; the new object in *result. */
VEK_API t_vek_err jpatcher_newobject(_jpatcher *x, symbol *s, long argc, atom *argv, atom *result);
VEK_API _jbox *newobject_fromboxtext(_jpatcher *x, const char *text);
VEK_API void jpatcher_deleteobj(_jpatcher *x, _jbox *box);
VEK_API t_vek_err jpatcher_remove(_jpatcher *x, symbol *s, long argc, atom *argv);
VEK_API void *jpatcher_makejuibogus(_jpatcher *x, symbol *classname, _dictionary *d);

/* Change notification (all three defer to the main thread). */
VEK_API void jpatcher_boxnotify(_jpatcher *x, _jbox *box, symbol *name);
VEK_API void jpatcher_linenotify(_jpatcher *x, _jpatchline *line, symbol *name);
VEK_API void jpatcher_patchernotify(_jpatcher *x, symbol *name);
VEK_API void jpatcher_doboxnotify(_jpatcher *x, symbol *name, long argc, atom *argv);
VEK_API void jpatcher_dolinenotify(_jpatcher *x, symbol *name, long argc, atom *argv);
VEK_API void jpatcher_dopatchernotify(_jpatcher *x, symbol *name, long argc, atom *argv);
VEK_API void jpatcher_redraw(_jpatcher *x);
VEK_API void jpatcher_doredraw(_jpatcher *x);
VEK_API void jpatcher_dorefresh(_jpatcher *x);
VEK_API void jpatcher_redrawqfn(_jpatcher *x);
VEK_API void jpatcher_redrawpendingnow(_jpatcher *x);
VEK_API void jpatcher_updatelines(_jpatcher *x);
VEK_API void jpatcher_linkview(_jpatcher *x, void *view);
VEK_API void jpatcher_unlinkview(_jpatcher *x, void *view);
VEK_API void jpatcher_linkbox(_jpatcher *x, _jbox *box);
VEK_API void jpatcher_unlinkbox(_jpatcher *x, _jbox *box);
VEK_API void jpatcher_linkline(_jpatcher *x, _jpatchline *line);
VEK_API void jpatcher_unlinkline(_jpatcher *x, _jpatchline *line);
VEK_API void jpatcher_viewnotify(_jpatcher *x, void *view, symbol *name);
VEK_API void jpatcher_dirty(_jpatcher *x);
VEK_API void jpatcher_clean(_jpatcher *x);
VEK_API void jpatcher_updatedirty(_jpatcher *x);
/* The editing controller's serial number at the last save (0 for a new
 * patcher); "dirty" reads 1 while the controller's current serial differs. */
VEK_API t_atom_long jpatcher_get_savedserial(_jpatcher *x);
/* The folder a save is writing the patcher into, for that save; else 0. */
VEK_API short jpatcher_get_savefolder(_jpatcher *x);
VEK_API void jpatcher_set_savedserial(_jpatcher *x, t_atom_long serial);
VEK_API void jpatcher_beginbulkupdate(_jpatcher *x);
VEK_API void jpatcher_finishbulkupdate(_jpatcher *x);
VEK_API void jpatcher_notifybegintransaction(_jpatcher *x, void *client);
VEK_API void jpatcher_notifyendtransaction(_jpatcher *x, void *client);
VEK_API void jpatcher_box_pushtemp(_jpatcher *x);
VEK_API void jpatcher_box_poptemp(_jpatcher *x);
VEK_API void jpatcher_box_cleartemp(_jpatcher *x);
VEK_API void jpatcher_box_settemp(_jpatcher *x, _jbox *box, long flag);
VEK_API long jpatcher_box_checktemp(_jpatcher *x, _jbox *box);
VEK_API void jpatcher_box_marktemp(_jpatcher *x, long argc, atom *argv);
VEK_API long jpatcher_addboxlistener(_jpatcher *x, void *listener);
VEK_API void jpatcher_removeboxlistener(_jpatcher *x, void *listener);
/* Whether the patcher has box listeners. */
VEK_API long jpatcher_hasboxlisteners(_jpatcher *x);
/* Sends every box listener, first added first, the message (box, view,
 * point, modifiers). A listener removed during the walk (by itself or
 * another) is not called after its removal, and the walk never reads a
 * list freed meanwhile. */
VEK_API void jpatcher_boxlisteners_send(_jpatcher *x, symbol *message, _jbox *box, void *view, _pt *point,
                                        long modifiers);
VEK_API void *jpatcher_notify(_jpatcher *x, symbol *s, symbol *msg, void *sender, void *data);
VEK_API void jpatcher_notifypreview(_jpatcher *x, long value);

/* Accessors by attribute. */
VEK_API char jpatcher_get_locked(_jpatcher *x);
VEK_API t_vek_err jpatcher_set_locked(_jpatcher *x, char c);
VEK_API char jpatcher_get_presentation(_jpatcher *x);
VEK_API t_vek_err jpatcher_set_presentation(_jpatcher *x, char c);
VEK_API char jpatcher_get_dirty(_jpatcher *x);
VEK_API t_vek_err jpatcher_set_dirty(_jpatcher *x, char c);
VEK_API char jpatcher_get_noedit(_jpatcher *x);
VEK_API char jpatcher_get_bglocked(_jpatcher *x);
VEK_API t_atom_long jpatcher_get_count(_jpatcher *x);
VEK_API void *jpatcher_get_box(_jpatcher *x);
VEK_API void *jpatcher_get_firstobject(_jpatcher *x);
VEK_API void *jpatcher_get_lastobject(_jpatcher *x);
VEK_API void *jpatcher_get_firstline(_jpatcher *x);
VEK_API void *jpatcher_get_firstview(_jpatcher *x);
VEK_API void *jpatcher_get_controller(_jpatcher *x);
VEK_API symbol *jpatcher_get_title(_jpatcher *x);
VEK_API t_vek_err jpatcher_set_title(_jpatcher *x, symbol *s);
VEK_API symbol *jpatcher_get_name(_jpatcher *x);
VEK_API symbol *jpatcher_get_filename(_jpatcher *x);
VEK_API symbol *jpatcher_get_vekclass(_jpatcher *x);
VEK_API symbol *jpatcher_get_parentclass(_jpatcher *x);
VEK_API t_vek_err jpatcher_get_rect(_jpatcher *x, _rect *r);
VEK_API t_vek_err jpatcher_set_rect(_jpatcher *x, const _rect *r);
VEK_API t_vek_err jpatcher_get_gridsize(_jpatcher *x, double *gx, double *gy);
VEK_API t_vek_err jpatcher_set_gridsize(_jpatcher *x, double gx, double gy);
/* Moves each given coordinate to the nearest multiple of the grid size of
 * its axis, halves away from zero; an axis without a positive size stays. */
VEK_API void jpatcher_snappointtogrid(_jpatcher *x, double *px, double *py);
VEK_API symbol *jpatcher_get_default_fontname(_jpatcher *x);
VEK_API float jpatcher_get_default_fontsize(_jpatcher *x);
VEK_API long jpatcher_get_default_fontface(_jpatcher *x);
VEK_API long jpatcher_get_currentfileversion(void);
VEK_API char jpatcher_get_outletsdisabled(_jpatcher *x);
VEK_API void jpatcher_set_outletsdisabled(_jpatcher *x, char c);

/* Cross-file names the other pieces call. */
VEK_API void *jpatcher_vis(_jpatcher *x);
VEK_API void *jpatcher_vis_imp(_jpatcher *x, long check);
VEK_API void *jpatcher_makeview(_jpatcher *x, void *parentview);

/* ---- making, connecting and replacing ---- */
VEK_API _jbox *newobject_sprintf(_jpatcher *x, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
VEK_API void *newobject_fromdictionary(_jpatcher *x, _dictionary *d);
VEK_API long jnewobj_stdargs(_dictionary *d, symbol *classname, long argc, atom *argv);
VEK_API void jpatcher_forceboxname(_jpatcher *x, _jbox *box, symbol *name);
VEK_API t_vek_err jpatcher_connect(_jpatcher *x, symbol *s, long argc, atom *argv);
VEK_API t_vek_err jpatcher_connectobj(_jpatcher *x, _jbox *box1, long outletnum, _jbox *box2, long inletnum, long flag,
                                      long colorindex, long hidden);
VEK_API t_vek_err jpatcher_connectobj_withlineformat(_jpatcher *x, _jbox *box1, long outletnum, _jbox *box2,
                                                     long inletnum, _dictionary *format);
VEK_API t_vek_err jpatcher_disconnect(_jpatcher *x, symbol *s, long argc, atom *argv);
VEK_API t_vek_err jpatcher_sendpatchline(_jpatcher *x, symbol *s, long argc, atom *argv);
VEK_API t_vek_err jpatcher_newpatchline(_jpatcher *x, symbol *s, long argc, atom *argv, atom *result);
VEK_API long jpatcher_findline(_jpatchline *line, atom *argv);
VEK_API t_vek_err jpatcher_replace(_jpatcher *x, symbol *s, long argc, atom *argv);
VEK_API void *jpatcher_linefromobjects(_jpatcher *x, void *src, void *dst, long outletnum);
VEK_API long jpatcher_linefromobjects_cb(_jpatchline *line, void *key);
VEK_API t_vek_err jpatcher_baglines(_jpatcher *x, _jbox *box, long *count, atom **dictionaries);
VEK_API void jpatcher_restorelines(_jpatcher *x, long count, atom *dictionaries);
VEK_API void jpatcher_freelinesconnectedto(_jpatcher *x, _jbox *box, long freeit, void *record);
VEK_API long jpatcher_freelineifattached(_jpatchline *line, atom *record);
VEK_API t_vek_err jpatcher_nearestconnectableio(_jpatcher *x, void *view, _jbox *from, long fromindex, long outlets,
                                                long inlets, double px, double py, long count, atom *boxes,
                                                _jbox **box, long *index, long *kind);
VEK_API t_vek_err jpatcher_nearestinlet(_jpatcher *x, void *view, long count, atom *boxes, _jbox **box, long *index,
                                        double px, double py);
VEK_API t_vek_err jpatcher_nearestoutlet(_jpatcher *x, void *view, long count, atom *boxes, _jbox **box, long *index,
                                         double px, double py);
VEK_API long jclipboard_datatypes(void); /* the clipboard's data type bits; 0 without a clipboard */
VEK_API void jpatcher_beginlognewobjects(_jpatcher *x);
VEK_API t_vek_err jpatcher_getnewobjects(_jpatcher *x, long *count, atom **objects);  /* the caller frees them */
VEK_API long jpatcher_getnewobjectssize(_jpatcher *x);
VEK_API void jpatcher_endlognewobjects(_jpatcher *x);
VEK_API void *jpatcher_classfactory_new(symbol *name_space, void *(*creator)(symbol *, symbol *, long, atom *));
VEK_API void *jpatcher_classfactory_anything(void *factory, symbol *classname, long argc, atom *argv);
VEK_API void *jpatcher_getnextobexprototype(void);
VEK_API void *jpatcher_setnextobexprototype(void *table);   /* the previous one */
VEK_API void *jpatcher_imbed(_jpatcher *x, _jbox *box);
VEK_API void jpatcher_imbedboxes(_jbox *box, _jbox *holder);

/* ---- the document: loading (fromdictionary, paste) ---- */
VEK_API t_vek_err jpatcher_fromdictionary(_jpatcher *x, _dictionary *d);
VEK_API t_vek_err jpatcher_pastefromdictionary(_jpatcher *x, _dictionary *d);
/* A paste that reports, as it makes its boxes and then its cords, how many
 * are made of all there are; when fn answers non-zero it stops there (the
 * boxes and cords made stay) and answers VEK_ERR_GENERIC. */
typedef long (*jpatcher_pasteprogress_fn)(void *ctx, long done, long total);
VEK_API t_vek_err jpatcher_pastefromdictionary_progress(_jpatcher *x, _dictionary *d, jpatcher_pasteprogress_fn fn,
                                                        void *ctx);
VEK_API t_vek_err jpatcher_pastefrompatcher(_jpatcher *x, _jpatcher *other);
VEK_API t_vek_err jpatcher_pastefrombinbuf(_jpatcher *x, binbuf *b, long flag);
/* Clipboard text into the patcher: a JSON document, plain or compressed, or
 * old patcher text (wrapped as a patcher when it has no "vek v2;" header). */
VEK_API t_vek_err jpatcher_pastefromtext(_jpatcher *x, const char *text, long length);
/* Old patcher text: begins, after white space, with "vek v2;", "#P" or "#N". */
VEK_API long clipboard_ishandlebinbuf(const char *text);
/* Clipboard text into a message buffer in the old atom-reading mode; text
 * without "vek v2;" is wrapped as a patcher; *hadheader tells which. */
VEK_API t_vek_err clipboard_tobinbuf(const char *text, long length, binbuf *out, long *hadheader);
/* Old patcher text into a message buffer in the old atom-reading mode, as it is. */
VEK_API t_vek_err clipboard_parsebinbuf(const char *text, long length, binbuf *out);
VEK_API long jpatcher_definestylesfromdictionary(_jpatcher *x, _dictionary *pd, long *conflicts);
VEK_API void jpatcher_unfreeze(_jpatcher *x);
VEK_API long jpatcher_dictionary_version(void);
VEK_API long jpatcher_dictionary_modernui(_dictionary *d);    /* null: the dictionary bound to "#PD" */
VEK_API _dictionary *jpatcher_fallback_version(void);         /* the caller owns it */
VEK_API void jpatcher_filename(_jpatcher *x, const char *name, long path);

/* ---- the document: saving ---- */
VEK_API t_vek_err jpatcher_appendtodictionary(_jpatcher *x, _dictionary *d);
VEK_API t_vek_err jpatcher_appendboxesandlines(_jpatcher *x, _dictionary *d);
VEK_API t_vek_err jpatcher_appendboxestodictionary(_jpatcher *x, _dictionary *d, long count, atom *boxes);
VEK_API t_vek_err jpatcher_appendlinestodictionary(_jpatcher *x, _dictionary *d, long count, atom *cords);
VEK_API t_vek_err jpatcher_linestodictionaries(_jpatcher *x, long count, atom *cords, atom **result);
VEK_API t_vek_err jpatcher_appendclassnamespacetodictionary(_jpatcher *x, _dictionary *d);
VEK_API t_vek_err jpatcher_appendappversiontodictionary(_dictionary *d);
VEK_API void jpatcher_boxstyles_appendtodictionary(_jpatcher *x, _dictionary *d);
VEK_API void jpatcher_relevant_boxstyles_appendtodictionary(_jpatcher *x, long count, atom *boxes, _dictionary *d);
VEK_API long jpatcher_sortdictionary(_dictionary *doc);
VEK_API long jpatcher_sortnameddictionary(_dictionary *doc, symbol *key);
VEK_API t_vek_err jpatcher_savetohandle(_jpatcher *x, t_handle *out);   /* the caller owns the handle */
VEK_API t_vek_err jpatcher_dosavetohandle(_jpatcher *x, t_handle *out);
/* 0, else the error of the write (the patcher then keeps its name and dirty state). */
VEK_API t_vek_err jpatcher_saveto(_jpatcher *x, void *view, const char *name, long path, long flags);
VEK_API void jpatcher_write(_jpatcher *x);
VEK_API void jpatcher_writeas(_jpatcher *x);
VEK_API void jpatcher_dowrite(_jpatcher *x);
VEK_API void jpatcher_dowriteas(_jpatcher *x);
VEK_API symbol *jpatcher_getfiletype(_jpatcher *x);
VEK_API t_fourcc jpatcher_filetype(_jpatcher *x);
VEK_API void jpatcher_registerfileformats(void);
VEK_API extern char g_vek_sort_patcher_dict_on_save;  /* canonical order before writing (default on) */
VEK_API extern long g_vek_savedependencies;          /* the "savedependencies" preference (default on) */
VEK_API extern short g_vek_defaultpatcherwidth;      /* size of a new patcher window (600 by 400); */
VEK_API extern short g_vek_defaultpatcherheight;     /* the application's settings change it */

/* ---- walks and load bangs ---- */
typedef long (*jpatcher_traverse_fn)(_jpatcher *p, void *context);
/* flags: 1 skip subpatchers with a file of their own, 2 children before
 * parents, 4 a non-zero answer only skips that patcher's children. */
VEK_API long jpatcher_traverse_flags(_jpatcher *x, jpatcher_traverse_fn fn, void *context, long *result, long flags);
VEK_API long jpatcher_traverse(_jpatcher *x, jpatcher_traverse_fn fn, void *context, long *result);
VEK_API void *jpatcher_loadbang(_jpatcher *x);
VEK_API void jpatcher_loadbang_parameter(void *patcher);
VEK_API void *jpatcher_getnextloadbang(_jpatcher *x, void **out);
VEK_API void jpatcher_setnextloadbang(_jpatcher *x, void *next);
/* phase 0 "preset", 1 ordinary objects, 2 "loadbang", "loadmess", "patcherargs" */
VEK_API long jpatcher_loadbangfun(_jbox *b, long phase);
VEK_API void jpatcher_loadbang_parameter_prepare(_jpatcher *x);
VEK_API void *jpatcher_closebang(_jpatcher *x);
VEK_API long jpatcher_closebangfun(void *context, void *o);
VEK_API void jpatcher_freebang(_jpatcher *x);
VEK_API long jpatcher_freebang_traversefn(_jpatcher *x);
VEK_API long jpatcher_freebang_iterfn(void *context, void *o);
VEK_API long jpatcher_in_toplevel_load(_jpatcher *x);
VEK_API long jpatcher_loading_eventcontext(void);

/* ---- exported accessors ---- */
VEK_API char jpatcher_get_imprint(_jpatcher *x);
VEK_API char jpatcher_get_fileversion(_jpatcher *x);
VEK_API void *jpatcher_get_collective(_jpatcher *x);
VEK_API symbol *jpatcher_get_filepath(_jpatcher *x);
VEK_API t_vek_err jpatcher_get_defrect(_jpatcher *x, _rect *r);
VEK_API t_vek_err jpatcher_set_defrect(_jpatcher *x, const _rect *r);
VEK_API t_vek_err jpatcher_get_locked_bgcolor(_jpatcher *x, _jrgba *c);
VEK_API t_vek_err jpatcher_get_bgcolor(_jpatcher *x, _jrgba *c);
VEK_API t_vek_err jpatcher_set_bgcolor(_jpatcher *x, const _jrgba *c);
VEK_API t_vek_err jpatcher_get_editing_bgcolor(_jpatcher *x, _jrgba *c);
/* ---- windows, views and names ---- */
/* flags: 1 a visible view, 2 a view with a frame, 4 else ask the parent patcher */
VEK_API void *jpatcher_getview(_jpatcher *x, long flags);
VEK_API long jpatcher_canbevisible(_jpatcher *x);
/* The window rectangle (saved: the view's rectangle to save); -1 for a missing patcher or output. */
VEK_API t_vek_err jpatcher_getrect_imp(_jpatcher *x, _rect *r, long saved);
VEK_API void jpatcher_update_boxes_before_vis(_jpatcher *x);
VEK_API void jpatcher_update_box_before_vis(_jbox *b);
VEK_API void jpatcher_clearifunlocked(void *view, char *flag);
/* With drag set, a list of (view, answer) pairs for jpatcher_fadetinges, else null. */
VEK_API _linklist *jpatcher_checktinge(_jpatcher *x, void *source, long viewcount, long sourceindex, long drag);
VEK_API void jpatcher_fadetinges(_linklist *pairs);
VEK_API long jpatcher_forbidclose(_jpatcher *x);        /* non-zero: the close is refused */
VEK_API void jpatcher_close_canceled(_jpatcher *x);
#define JPATCHER_NAMESTRING_SIZE 512
VEK_API void jpatcher_namestring(_jpatcher *x, char *text); /* text holds JPATCHER_NAMESTRING_SIZE bytes */
VEK_API symbol *jpatcher_get_windowtitle(_jpatcher *x, long *istitle);

/* ---- editing a patcher as a whole or a set of its boxes ---- */
VEK_API t_vek_err jpatcher_moveboxes(_jpatcher *x, symbol *s, long argc, atom *argv);
VEK_API t_vek_err jpatcher_sizeboxes(_jpatcher *x, symbol *s, long argc, atom *argv);
VEK_API void jpatcher_scale(_jpatcher *x, double factor);
VEK_API void jpatcher_scalefonts(_jpatcher *x, double factor);
VEK_API void jpatcher_allowmod(_jpatcher *x);
VEK_API void jpatcher_lockdown(_jpatcher *x);
VEK_API void jpatcher_pupdate(_jpatcher *x, void *object);
VEK_API void jpatcher_offsetobject(_jpatcher *x, _jbox *box);
VEK_API t_vek_err jpatcher_excludeboxes(_jpatcher *x, long count, atom *boxes, long *length, atom *objects);
VEK_API t_vek_err jpatcher_excludemarkedboxes(_jpatcher *x, long *length, atom *objects);
/* flags: 1 class name, 2 box text, 4 scripting name; 0x10000 keep case, 0x20000 whole text */
VEK_API t_vek_err jpatcher_find(_jpatcher *x, const char *pattern, long flags, long *count, atom **ids, long *count2,
                                atom **pairs);
VEK_API void jpatcher_getdescription(_jpatcher *x, char *text, long size);
VEK_API void jpatcher_embedproject(_jpatcher *x, void *project);
VEK_API void jpatcher_setcoll(_jpatcher *x, void *collective); /* drops the old reference, takes one on the new */

/* ---- editing locks and device attributes ---- */
VEK_API void jpatcher_noedit(_jpatcher *x);
VEK_API void jpatcher_allowedit(_jpatcher *x, symbol *please);
VEK_API void jpatcher_defineattributes(void *definer, _jpatcher *x, _dictionary *d);
VEK_API void jpatcher_saveattributes(void *definer, _jpatcher *x, _dictionary *d);

/* ---- scripting ---- */
/* A stored typed message, as jpatcher_call_object_method_typed sends it. */
typedef struct jpatcher_typedmessage {
    symbol *sel;
    long argc;
    atom *argv;
} jpatcher_typedmessage;
VEK_API void jpatcher_script(_jpatcher *x, symbol *s, long argc, atom *argv);
VEK_API long jpatcher_script_replace(_jpatcher *x, long argc, atom *argv);
/* 1 when the atoms start with exactly the n atom types that follow (ints). */
VEK_API long jpatcher_script_validate_args(long argc, atom *argv, long n, ...);
VEK_API _jbox *jpatcher_nthintobox(_jpatcher *x, void *reserved, atom *argv); /* class name, n (from 1) */
VEK_API long jpatcher_classintobox_iterfun(_jbox *b, void *search);
VEK_API long jpatcher_nthintobox_iterfun(_jbox *b, void *search);
VEK_API void jpatcher_movebox(void *reserved, _jbox *box, symbol *rectname, t_atom_long dx, t_atom_long dy);
VEK_API void jpatcher_sendmessage(void *o, long argc, atom *argv);
VEK_API long jpatcher_call_object_method_typed(void *o, jpatcher_typedmessage *m);

/* ---- walks, parents and box queries ---- */
/* flags: 1 into subpatchers, 2 skip boxes without an object, 4 pass boxes,
 * 8 only "box" name-space subpatchers, 16 call for each patcher first,
 * 32 runs (below). */
typedef long (*jpatcher_iterate_fn)(void *context, void *item);
/* Flag 32: fn is handed runs (vek_iterate_run *) in place of items. It
 * takes items[*at] for *at up to end, adding 1 to *at before each item it
 * takes, and stops at a null item or once *held is nonzero; the walk goes
 * on from *at. 1: stopped, at the item *at - 1. (kernel/core.h) */
VEK_API long jpatcher_iterate(_jpatcher *x, jpatcher_iterate_fn fn, void *context, long flags, _jbox **stopped);
/* visited: patcher id -> patcher; what it holds is skipped, what is walked is entered. */
VEK_API long jpatcher_traverseunique(_jpatcher *x, jpatcher_traverse_fn fn, void *context, _hashtab *visited,
                                     long *result);
VEK_API void jpatcher_traverseclear(_jpatcher *x);
VEK_API void jpatcher_clearvisited(_jpatcher *x);
VEK_API _jpatcher *jpatcher_getparentpatcher(_jpatcher *x);
VEK_API _jpatcher *jpatcher_gettoppatcher(_jpatcher *x);
VEK_API long jpatcher_containedwithin(_jpatcher *x, symbol *classname, long direct);
VEK_API long jpatcher_getboxes(_jpatcher *x, long *count, atom **boxes);      /* the caller frees the array */
VEK_API _jbox *jpatcher_getnthobject(_jpatcher *x, long n);
VEK_API long jpatcher_getboxconnectioncounts(_jpatcher *x, _jbox *box, long *incoming, long *outgoing);
VEK_API t_vek_err jpatcher_findconnected(_jpatcher *x, long count, atom *boxes, long *n, atom **out);
/* excluded: class names ended by the empty symbol, or null. */
VEK_API t_vek_err jpatcher_getneighbors(_jpatcher *x, _jbox *box, long flags, long n, symbol **excluded, long *count,
                                        atom **out);

/* ---- identity and sorting ---- */
VEK_API _dictionary *jpatcher_monikerforobject(_jpatcher *x, void *o);     /* the caller frees it */
VEK_API void *jpatcher_objectformoniker(_jpatcher *x, void *moniker);
VEK_API long jpatcher_comparemonikers(void *reserved, void *a, void *b);
VEK_API long jpatcher_compareboxatoms(void *reserved, atom *a, atom *b);
VEK_API _jpatcher *jpatcher_frompatcherid(symbol *id);
/* compare(a, b) gets two boxes; non-zero keeps a first. */
VEK_API long jpatcher_sortboxes(_jpatcher *x, long count, atom *boxes, long (*compare)(void *a, void *b));
VEK_API long jpatcher_sortboxes_byxpos_sym(_jpatcher *x, symbol *rectname, long ascending, long count, atom *boxes);
VEK_API long jpatcher_sortboxes_byypos_sym(_jpatcher *x, symbol *rectname, long ascending, long count, atom *boxes);
VEK_API long jpatcher_sortlines(_jpatcher *x, long count, atom *cords);
VEK_API long jbox_cmpfn_patching_rect_leftright(void *a, void *b);
VEK_API long jbox_cmpfn_patching_rect_rightleft(void *a, void *b);
VEK_API long jbox_cmpfn_patching_rect_topbottom(void *a, void *b);
VEK_API long jbox_cmpfn_patching_rect_bottomtop(void *a, void *b);
VEK_API long jbox_cmpfn_presentation_rect_leftright(void *a, void *b);
VEK_API long jbox_cmpfn_presentation_rect_rightleft(void *a, void *b);
VEK_API long jbox_cmpfn_presentation_rect_topbottom(void *a, void *b);
VEK_API long jbox_cmpfn_presentation_rect_bottomtop(void *a, void *b);

/* ---- names and box paths ---- */
VEK_API _jbox *jpatcher_getnamedbox_ex(_jpatcher *x, symbol *name, _jpatcher **instance);
VEK_API t_vek_err jpatcher_getboxnames(_jpatcher *x, long *count, symbol ***names); /* the caller frees the array */
/* The words of a name path in a new null-ended array the caller frees; the number of words. */
VEK_API long jpatcher_namepath_symarray_new(symbol *name, symbol ***words);
VEK_API _jbox *jpatcher_resolvebox_symarray_ex(_jpatcher *x, symbol **words, symbol **attr, _jpatcher **patcher);
VEK_API _jbox *jpatcher_resolvebox(_jpatcher *x, symbol *name, symbol **attr);
VEK_API _jbox *jpatcher_resolvebox_ex(_jpatcher *x, symbol *name, symbol **attr, _jpatcher **patcher);
VEK_API void *jpatcher_resolveobj(_jpatcher *x, symbol *name, symbol **attr);
VEK_API _jpatcher *jpatcher_resolvepatcher(_jpatcher *x, symbol *name);
VEK_API _jbox *jpatcher_getboxfromid_ex(_jpatcher *x, symbol *id, _jpatcher **instance);
VEK_API _jbox *jpatcher_resolvebox_boxpath(_jpatcher *x, symbol *path);
VEK_API void *jpatcher_resolveobj_boxpath(_jpatcher *x, symbol *path);
VEK_API _jbox *jpatcher_resolvebox_boxpath_symarray(_jpatcher *x, symbol **ids);
VEK_API void jpatcher_varname_set(_jbox *box, symbol *name);
VEK_API void jpatcher_varname_unset(void *reserved, symbol *name);
VEK_API symbol *jpatcher_uniqueglobalpatchername(_jpatcher *x, symbol *name);
VEK_END_C
#endif
