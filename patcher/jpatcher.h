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
VEK_API symbol *jclipboard_datatypes(void);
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
VEK_API t_vek_err jpatcher_pastefrompatcher(_jpatcher *x, _jpatcher *other);
VEK_API t_vek_err jpatcher_pastefrombinbuf(_jpatcher *x, binbuf *b, long flag);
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
VEK_END_C
#endif
