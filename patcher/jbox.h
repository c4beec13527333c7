/* Boxes: the record every user-interface object begins with, the creation
 * flags, the class set-up and life cycle, geometry, inlets and outlets.
 * A user-interface class embeds _jbox at the start of its own record, so
 * box and object are one allocation; the object box ("newobj") keeps the
 * object it made in b_object. Outside the patcher layer a box is read and
 * written by attribute name. */
#ifndef VEK_PATCHER_JBOX_H
#define VEK_PATCHER_JBOX_H
#include "kernel/types.h"
#include "patcher/jpatcher.h"
#include "patcher/jrgba.h"

/* Creation flags: class-level bits are read by jbox_initclass, instance
 * bits by jbox_new. */
enum {
    BOXFLAG_DRAWFIRSTIN = 0x1,
    BOXFLAG_NOBORDER = 0x2,
    BOXFLAG_DRAWINLAST = 0x4,
    BOXFLAG_NOGROW = 0x10,
    BOXFLAG_GROWY = 0x20,
    BOXFLAG_GROWBOTH = 0x40,
    BOXFLAG_IGNORECLICK = 0x80,
    BOXFLAG_HILITE = 0x100,
    BOXFLAG_BACKGROUND = 0x200,
    BOXFLAG_TEXTFIELD = 0x800,
    BOXFLAG_MOUSEDRAGDELTA = 0x1000,
    BOXFLAG_COLOR = 0x2000,
    BOXFLAG_BOXATOMS = 0x4000,
    BOXFLAG_LOCKEDIOLETS = 0x8000,
    BOXFLAG_BGFILL = 0x10000,
    BOXFLAG_FONTATTR = 0x40000,
    BOXFLAG_FIXWIDTH = 0x80000,
    BOXFLAG_TEXTJUSTIFICATION = 0x200000,
    BOXFLAG_LEGACYCOLOR = 0x400000,
    BOXFLAG_CONTAININGVIEW = 0x800000,
    BOXFLAG_MULTITOUCH = 0x4000000
};

/* Bits of b_state. TEXTINFO: a loaded box waiting for its first view sizes
 * its text then; its "boxtextinfo" record is kept only when a value is not 0.
 * LAZYTEXT: a text box whose text field is made when first asked for;
 * TEXTREADY: its field is ready from then on (jbox_ready has begun). */
enum {
    JBOX_STATE_READY = 1,
    JBOX_STATE_DEFERRED = 2,
    JBOX_STATE_VALIDATING = 4,
    JBOX_STATE_FREETOLD = 8,
    JBOX_STATE_TEXTINFO = 16,
    JBOX_STATE_LAZYTEXT = 32,
    JBOX_STATE_TEXTREADY = 64
};

/* The settings few boxes give (presentation rectangle, colour, hint,
 * annotation, scripting and prototype names): patcher-private, made on
 * first set, reached by attribute or the jbox_get_/jbox_set_ functions. */
struct jbox_rare;

struct _jbox {
    object b_ob;                    /* o_obex is the box's extension store */
    _jpatcher *b_patcher;
    float b_patching_rect[4];       /* x, y, width, height; read through jbox_patchingrect */
    t_ptr_uint b_idkey;             /* the id (jbox_id, patcher_private.h): "obj-N" as 2N+1, else its symbol */
    object *b_object;               /* the object whose inlets and outlets the box shows */
    object *b_textfield;            /* owned; made on first use (jbox_get_textfield) */
    struct jbox_rare *b_rare;       /* owned; null while every such setting is its default */
    atombuf *b_boxatoms;            /* owned */
    char b_redrawpending;           /* 0 none, 1 contents, 2 whole box; atomic (jbox.cpp) */
    char b_fontface;
    char b_state;                   /* JBOX_STATE_* */
    char b_textjustification;
    unsigned char b_fontnum;        /* the font name and size, by number (jbox_fontname, patcher_private.h) */
    /* set while the box is made and read after */
    unsigned char b_bogus : 1;      /* a placeholder for an object that could not be made */
    unsigned char b_border : 1;
    unsigned char b_lockediolets : 1;
    unsigned char b_bgfill : 1;
    unsigned char b_newobj : 1;     /* the text of an object box ("newobj") */
    /* flags, 0 or 1: attributes of the box, set by its class, the editor or a user */
    unsigned char b_hidden : 1;
    unsigned char b_background : 1;
    unsigned char b_ignoreclick : 1;
    unsigned char b_presentation : 1;
    unsigned char b_opaque : 1;
    unsigned char b_useimagebuffer : 1;
    unsigned char b_paintoverchildren : 1;
    unsigned char b_mousedragdelta : 1;
    unsigned char b_editactive : 1;
    unsigned char b_canhilite : 1;
    unsigned char b_drawfirstin : 1;
    unsigned char b_growy : 1;
    unsigned char b_growboth : 1;
    unsigned char b_nogrow : 1;
    unsigned char b_drawinlast : 1;
    unsigned char b_draghover : 1;  /* a drag hovers over the box */
    unsigned char b_rectaside : 1;  /* the patching rectangle is kept exact in the rare record */
    unsigned char b_lentrecord : 1; /* made from a record it borrows until jbox_ready */
};

VEK_BEGIN_C
VEK_API _rect jbox_patchingrect_aside(const _jbox *b); /* the exact rectangle of a box with b_rectaside */
VEK_END_C

/* The box's patching rectangle. */
static inline _rect jbox_patchingrect(const _jbox *b)
{
    if (b->b_rectaside)
        return jbox_patchingrect_aside(b);
    _rect r = {b->b_patching_rect[0], b->b_patching_rect[1], b->b_patching_rect[2], b->b_patching_rect[3]};
    return r;
}

typedef struct _jboxdrawparams {
    float d_inletheight;
    float d_inletvoffset;
    float d_outletheight;
    float d_outletvoffset;
    float d_cornersize;
    float d_borderthickness;
    _jrgba d_bordercolor;
    _jrgba d_boxfillcolor;
} _jboxdrawparams;

VEK_BEGIN_C
/* Class set-up and life cycle. */
VEK_API t_vek_err jbox_initclass(vekclass *c, long flags);
/* Run for every box class by jbox_initclass: the attribute "description"
 * and the messages "help", "reference" and "openquery". */
VEK_API void jbox_register_editor(vekclass *c);
/* A box above the inlet that sends it `name` ("bang", "int" and "float"
 * give a button, number or float box; an attribute an attribute box; any
 * other a message box), connected, in one undoable step. */
VEK_API void jbox_quickref_makeobject(_jbox *box, void *view, long inlet, symbol *name);
/* The class name, or what tells boxes of a shared name apart (the object's
 * help name, else the first word of the text); "patcher - file" for a
 * patcher. */
VEK_API symbol *jbox_getdescription(_jbox *b);
/* The help name and display name of a box for a class name space ("box"
 * and "zepo" ask the object; others take the first word of the text). */
VEK_API void jbox_get_helpname_for_namespace(_jbox *b, symbol *name_space, char *helpname, char *displayname,
                                             long size);
VEK_API long jbox_classflags(vekclass *c);          /* the flags a class was set up with */
VEK_API t_vek_err jbox_new(_jbox *b, long flags, long argc, atom *argv);
VEK_API void jbox_ready(_jbox *b);
/* Whether saa, the saved attribute settings in box b's store, are lent:
 * those of the loader's record b is made from, read where they stand and
 * never changed or freed (until jbox_ready, when the store forgets them). */
VEK_API long jbox_savedsettings_lent(void *b, _dictionary *saa);
VEK_API void jbox_free(_jbox *b);
/* Tells the views "free" (which drops the box's cords) once; jbox_free does it too. */
VEK_API void jbox_notifyfree(_jbox *b);
VEK_API void *jbox_notify(_jbox *b, symbol *s, symbol *msg, void *sender, void *data);
/* The box record of the patcher document ("appendtodictionary"), and its attribute part. */
VEK_API t_vek_err jbox_appendtodictionary(_jbox *b, _dictionary *d);
VEK_API void jbox_appendattributes(_jbox *b, _dictionary *d);

/* Services. */
VEK_API void *jbox_getobject(_jbox *b);             /* the wrapped object, else the box */
VEK_API symbol *jbox_getclassname(_jbox *b);
VEK_API void *jbox_get_jboxview(_jbox *b);
VEK_API t_vek_err jbox_setname(_jbox *b, symbol *name);
VEK_API void jbox_swapme(_jbox *b, _dictionary *d);
VEK_API void jbox_grabfocus(_jbox *b);
VEK_API void jbox_show_caption(_jbox *b);
VEK_API void jbox_hide_caption(_jbox *b);
VEK_API long jbox_get_bogus(_jbox *b);
VEK_API symbol *jbox_get_boxpath(_jbox *b);
VEK_API long jbox_containsbpatcher(_jbox *b);
VEK_API long jbox_containsvsttilde(_jbox *b);
VEK_API long jbox_containsvektilde(_jbox *b);
/* Whether o is a live box (made by a class that jbox_initclass set up). */
VEK_API long jbox_isbox(void *o);
VEK_API void jbox_redraw(_jbox *b);
VEK_API void jbox_redrawcontents(_jbox *b);
VEK_API void jbox_redrawpeers(_jbox *b);
VEK_API void jbox_boxnotifyredrawifspooled(_jbox *b);

/* Geometry. */
VEK_API void jbox_setrect(_jbox *b, symbol *name, double x, double y, double width, double height);
VEK_API void jbox_getrect(_jbox *b, symbol *name, _rect *r);
VEK_API t_vek_err jbox_setrect_fromatoms(_jbox *b, symbol *name, long argc, atom *argv);
VEK_API void jbox_checksize(_jbox *b, symbol *name, _rect *r);
VEK_API void jbox_validaterects(_jbox *b);
VEK_API long jbox_hiddenforview(_jbox *b, void *view);
VEK_API long jbox_intersectspt(_jbox *b, symbol *name, _pt *pt);
VEK_API void *jbox_get_dragtarget(_jbox *b, long locked);

/* Z-order: 0, or -1 when the box is not in its patcher's list or has no such neighbour. */
VEK_API long jbox_bringtofront(_jbox *b);
/* Boxes brought to the front one after the other, as jbox_bringtofront
 * does for each, in one pass over the patcher's boxes when they are boxes
 * of one patcher in its foreground. */
VEK_API long jbox_bringtofront_boxes(long count, _jbox **boxes);
VEK_API long jbox_sendtoback(_jbox *b);
VEK_API long jbox_bringforward(_jbox *b);
VEK_API long jbox_sendbackward(_jbox *b);
VEK_API long jbox_canmoveforward(_jbox *b);
VEK_API long jbox_canmovebackward(_jbox *b);
VEK_API long jbox_orderafter(_jbox *b, _jbox *other);
VEK_API long jbox_orderbefore(_jbox *b, _jbox *other);
VEK_API long jbox_orderincrement(_jbox *b);
VEK_API long jbox_orderdecrement(_jbox *b);

/* Inlets and outlets. */
VEK_API void jbox_io(_jbox *b);
VEK_API void jbox_setinlet(_jbox *b, void *o);
/* The inlets and outlets of an object that shows a subpatcher follow the
 * left-to-right order of the inlet and outlet boxes inside it. */
VEK_API void jbox_inlet(_jbox *b, void *in);
VEK_API void jbox_outlet(_jbox *b, void *out);
VEK_API void jbox_moveinlet(_jbox *b, void *in);
VEK_API void jbox_moveoutlet(_jbox *b, void *out);
VEK_API void *jbox_getinlet(_jbox *b, long n);      /* inlet 0 with drawfirstin is the object itself */
VEK_API void *jbox_getoutlet(_jbox *b, long n);
VEK_API long jbox_numinlets(_jbox *b);
VEK_API long jbox_numoutlets(_jbox *b);
VEK_API long jbox_getinletindex(_jbox *b, void *in);   /* 1-based in the inlet chain, 0 when absent */
VEK_API long jbox_getoutletindex(_jbox *b, void *out);
VEK_API t_vek_err jbox_ioplacement(_jbox *b, void *ignored, long index, _rect *r, double *value, long isoutlet);
VEK_API void jbox_getdrawparams(_jbox *b, void *view, _jboxdrawparams *params);
VEK_API void jbox_sort_outlet(_jbox *b, void *out);
VEK_API long jbox_io_isconnected(_jbox *b, long index, long isoutlet);
/* From the index of each box's cords: inlets[i] (i < ninlets) and outlets[i]
 * (i < noutlets) set to 1 where a cord reaches that port, 0 elsewhere. */
VEK_API void jbox_io_connections(_jbox *b, char *inlets, long ninlets, char *outlets, long noutlets);
VEK_API long jbox_outletcanconnecttoinlet(_jbox *dest, _jbox *src, long outletnum, long inletnum);
VEK_API long jbox_outletcanconnect(_jbox *dest, _jbox *src, long outletnum);
VEK_API long jbox_inletcanconnect(_jbox *src, _jbox *dest, long inletnum);
VEK_API void jbox_dynlet_begin(_jbox *b);
VEK_API void jbox_dynlet_end(_jbox *b);
VEK_API void jbox_dynlet_update(_jbox *b);

/* Accessors by attribute. */
VEK_API char jbox_get_hidden(_jbox *b);
VEK_API t_vek_err jbox_set_hidden(_jbox *b, char c);
VEK_API char jbox_get_background(_jbox *b);
VEK_API t_vek_err jbox_set_background(_jbox *b, char c);
VEK_API char jbox_get_ignoreclick(_jbox *b);
VEK_API t_vek_err jbox_set_ignoreclick(_jbox *b, char c);
VEK_API char jbox_get_presentation(_jbox *b);
VEK_API char jbox_get_drawfirstin(_jbox *b);
VEK_API char jbox_get_drawinlast(_jbox *b);
VEK_API char jbox_get_growy(_jbox *b);
VEK_API char jbox_get_growboth(_jbox *b);
VEK_API char jbox_get_nogrow(_jbox *b);
VEK_API char jbox_get_canhilite(_jbox *b);
VEK_API void *jbox_get_patcher(_jbox *b);
VEK_API void *jbox_get_nextobject(_jbox *b);
VEK_API void *jbox_get_prevobject(_jbox *b);
VEK_API void *jbox_get_textfield(_jbox *b);
VEK_API void *jbox_get_object(_jbox *b);
VEK_API symbol *jbox_get_vekclass(_jbox *b);
VEK_API symbol *jbox_get_varname(_jbox *b);
VEK_API t_vek_err jbox_set_varname(_jbox *b, symbol *s);
VEK_API symbol *jbox_get_id(_jbox *b);
VEK_API symbol *jbox_get_hint(_jbox *b);
VEK_API double jbox_get_fontsize(_jbox *b);
VEK_API symbol *jbox_get_fontname(_jbox *b);
VEK_API t_vek_err jbox_get_patching_rect(_jbox *b, _rect *r);
VEK_API t_vek_err jbox_set_patching_rect(_jbox *b, const _rect *r);
VEK_API t_vek_err jbox_get_presentation_rect(_jbox *b, _rect *r);
VEK_API t_vek_err jbox_set_presentation_rect(_jbox *b, const _rect *r);
VEK_API t_vek_err jbox_set_rect(_jbox *b, const _rect *r);  /* presentation, then patching */
VEK_API t_vek_err jbox_get_rect_for_view(_jbox *b, void *view, _rect *r);
VEK_API t_vek_err jbox_set_rect_for_view(_jbox *b, void *view, const _rect *r);
VEK_API t_vek_err jbox_get_rect_for_sym(_jbox *b, symbol *name, _rect *r);
VEK_API t_vek_err jbox_set_rect_for_sym(_jbox *b, symbol *name, const _rect *r);
VEK_API t_vek_err jbox_get_color(_jbox *b, _jrgba *c);
VEK_API t_vek_err jbox_set_color(_jbox *b, const _jrgba *c);
VEK_API const char *jbox_get_hintstring(_jbox *b);
VEK_API void jbox_set_hintstring(_jbox *b, const char *text);
VEK_API const char *jbox_get_annotation(_jbox *b);
VEK_API void jbox_set_annotation(_jbox *b, const char *text);
VEK_API void jbox_set_prototypename(_jbox *b, symbol *name);

VEK_API long jbox_instancecount(void);

/* Text and fonts. */
VEK_API void jbox_setfontsize(_jbox *b, double size);
VEK_API void jbox_prepareforfontchanges(_jbox *b);
VEK_API void jbox_updatesizeafterfontchanges(_jbox *b);
VEK_API void jbox_fontchanged(_jbox *b, symbol *name);
VEK_API void jbox_measuretext(_jbox *b, symbol *name, long *lines, double *ratio);
VEK_API void jbox_reline(_jbox *b, symbol *name, long lines);
VEK_API void jbox_fontfixwidth(_jbox *b, symbol *name, long lines, double ratio);
VEK_API void *jbox_bfixwidth(_jbox *b, symbol *s, long argc, atom *argv);
VEK_API void *jbox_set_to_defaultsize(_jbox *b, symbol *s, long argc, atom *argv);
VEK_API t_vek_err jbox_setrect_scalefontsize(_jbox *b, symbol *name, const _rect *r);
VEK_API void jbox_settextjustification(_jbox *b, long value);
VEK_API void jbox_bfont(_jbox *b, long size, long number);
VEK_API void jbox_settext(_jbox *b, const char *text);
/* Gives the text field the box's text atoms: mode 0 directly, otherwise
 * under the mutex, or the timer lock of the box's scheduler without one. */
VEK_API void jbox_updatetextfield_lock(_jbox *b, long mode, systhread_mutex mutex);
VEK_API void jbox_updatetextfield(_jbox *b);
VEK_API void jbox_updatetextfield_lockmutex(_jbox *b, systhread_mutex mutex);
VEK_API void jbox_updatetextfield_safe(_jbox *b, long mode);

/* Attribute access by name for 4-value attributes. */
VEK_API t_vek_err object_attr_get_rect(void *o, symbol *name, _rect *r);
VEK_API t_vek_err object_attr_set_rect(void *o, symbol *name, const _rect *r);
VEK_API void object_attr_set_xywh(void *o, symbol *name, double x, double y, double w, double h);
VEK_END_C
#endif
