/* Records and helpers private to the patcher layer (patcher/ only).
 * The patcher owns its boxes and cords; views are referenced, not owned.
 * The box list runs back to front: background boxes first, then the
 * foreground ones; the box-id and scripting-name tables are caches of the
 * box list and follow it through link, unlink and the box notifications. */
#ifndef VEK_PATCHER_PRIVATE_H
#define VEK_PATCHER_PRIVATE_H
#include "kernel/vek.h"
#include "kernel/data/dictionary.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatchline.h"
#include "patcher/preobj.h"

#include <string>
#include <vector>

/* The old-form font record: name, font id (-1 none), size, reserved. */
struct jpatcher_legacyfont {
    symbol *name;
    t_atom_long id;
    double size;
    t_atom_long reserved;
};

/* Box id -> box (jpatcher_boxids.cpp): slots of boxes, each found under
 * its box's id key; capacity 0 or a power of two. A slot is a box's address
 * in 32 bits (its 4 GB window's number and its offset there in 8 bytes)
 * while the boxes lie in few windows, else the address whole. */
enum { JPATCHER_BOXIDS_WINDOWS = 7 };
struct jpatcher_boxids {
    void *slots;                    /* uint32_t codes, or _jbox pointers once wide */
    t_int32 count;
    t_int32 capacity;
    t_int32 wide;
    t_int32 windowcount;
    uintptr_t windows[JPATCHER_BOXIDS_WINDOWS + 1]; /* from 1: the upper halves of the addresses, in place */
};

/* Bits of p_construction. */
enum { JPATCHER_CONSTRUCTING = 1, JPATCHER_VARNAME_INLOAD = 16, JPATCHER_VARNAME_SEEN = 32 };

struct _jpatcher {
    object p_ob;                    /* o_obex is the patcher's extension store */
    _linklist *p_boxes;             /* owned boxes, back to front */
    _linklist *p_lines;             /* owned cords */
    void *p_lineindex;              /* cords by their ends, for duplicate checks (jpatcher_lineindex.cpp) */
    _linklist *p_views;             /* not owned */
    _jbox *p_box;                   /* containing box */
    t_atom_long p_loadbangserial;
    object *p_nextloadbang;
    double p_rect[4];               /* stored window rectangle */
    symbol *p_title;
    symbol *p_name;
    symbol *p_filename;
    t_atom_long p_path;
    t_atom_long p_nextboxnum;
    _jrgba p_locked_bgcolor;
    object *p_controller;           /* owned */
    object *p_redrawtask;           /* owned "sysqelem", null without a display queue */
    _hashtab *p_varnames;           /* scripting name -> box, not owned */
    struct jpatcher_namehints *p_namehints; /* owned, see jpatcher_uniqueboxname; null until needed */
    void *p_pastestate;
    _linklist *p_newobjlog;
    object *p_creationparent;
    object *p_creationbox;
    object *p_lastcreated;
    jpatcher_legacyfont *p_legacyfont; /* owned */
    object *p_lastline;
    t_atom_long p_hiddencreation;
    t_atom_long p_linecount;
    double p_offset[2];             /* paste offset */
    _linklist *p_pendingwindow;
    char p_freeingcontents;
    char p_locked;
    char p_noedit;
    char p_abstraction;
    char p_cansave;
    char p_bglocked;
    char p_compiled;
    char p_freed;
    object *p_assoc;
    double p_gridsize[2];
    double p_boxscale;
    double p_fontscale;
    double p_inlettargetwidth;
    double p_inletscaleratio;
    double p_inletheight;
    _jrgba p_locked_iocolor;
    _jrgba p_unlocked_iocolor;
    double p_drawparams[7];         /* inlet h, inlet voffset, outlet h, outlet voffset, corner, border, reserved */
    _jrgba p_boxbordercolor;
    _jrgba p_boxfillcolor;
    t_atom_long p_boxanimatetime;    /* declared int32; kept in 64 bits, the attribute layouts have no 32-bit integer */
    char p_presentation;
    char p_windowstate[2];
    char p_enablehscroll;
    char p_enablevscroll;
    char p_openinpresentation;
    char p_toolbarvisible;
    symbol *p_toolbarid;
    symbol *p_fontname;
    double p_fontsize;
    t_atom_long p_fontface;
    symbol *p_globalpatchername;
    symbol *p_patcherid;
    object *p_collective;
    symbol *p_defaultfocusbox;
    _jrgba p_editing_bgcolor;
    _jrgba p_default_plcolor;
    char p_editedabstraction;
    char p_viewdrag;
    char p_gridonopen;
    char p_gridsnaponopen;
    char p_importing;
    char p_oldformat;
    char p_visited;
    char p_save_frozen_text;
    char p_bulkupdate;
    char p_outletsdisabled;
    double p_inletinset;
    _jrgba p_default_sigplcolor;
    _jrgba p_default_matrixplcolor;
    symbol *p_oldformatfilename;
    _linklist *p_obtrusiveerrors;
    void *p_savingstate;
    double p_openrect[4];
    _linklist *p_boxlisteners;
    t_atom_long p_fileversion;
    t_atom_long p_tempbit;
    object *p_dspchain;
    struct jpatcher_deprecords *p_dependencies; /* the explicit records, made on the first */
    object *p_dependencylist;                   /* the computed list, made on first use */
    double p_zoomfactor;
    double p_devicewidth;
    double p_deviceheight;
    object *p_filewatcher;
    t_atom_long p_workspacevalue;
    symbol *p_classnamespace;
    _linklist *p_tabs;
    char p_showrootpatcherontab;
    object *p_tabowner;
    object *p_mixerownertask;
    char p_lockededit;
    char p_statusbarvisible;
    char p_linedrawflag;
    double p_linedrawvalues[12];
    object *p_project;
    char p_ownsproject;
    char p_showcpuusage;
    symbol *p_description;
    symbol *p_digest;
    symbol *p_tags;
    object *p_saver;
    short p_savingpath;
    char p_ishelpfile;
    char p_construction;            /* JPATCHER_* bits */
    char p_newviewdisabled;
    char p_workspacedisabled;
    _dictionary *p_snippetinfo;
    symbol *p_stylename;
    _linklist *p_toolbarexclude;
    _linklist *p_toolbarinclude;
    _jrgba p_color, p_bgcolor, p_elementcolor, p_selectioncolor, p_textcolor, p_textcolor_inverse,
        p_accentcolor, p_clearcolor, p_stripecolor;
    char p_textjustification;
    char p_isolateaudio;
    char p_toolbarpinned[4];        /* left, top, right, bottom */
    char p_toolbars_unpinned_last_save;
    char p_tallnewobj;
    symbol *p_subpatcher_template;
    char p_drag;
    char p_objectsnaponopen;
    jpatcher_boxids p_boxids;       /* box id -> box, boxes not owned */
    t_atom_long p_boxremovals;      /* counts boxes leaving the list or their id entry (jpatcher_heldbox_alive) */
    struct jpatcher_boxwalk *p_boxwalks; /* box walks in progress, innermost first */
    t_atom_long p_boxchanges;       /* counts changes to the box list, its order, the id table or a box's object */
    struct jpatcher_boxarray *p_boxarray; /* the boxes and their objects in list order, for box walks; made on demand */
    _jrgba p_default_multichannelplcolor;
    object *p_styleoverride;
    char p_helpsidebarclosed;
    char p_assistshowspatchername;
    symbol *p_boxidprefix;
    char p_enabletransparentbgwithtitlebar;
    char p_pastingstyles;
    char p_integercoordinates;
    _jrgba p_bubble_bgcolor;
    _jrgba p_bubble_outlinecolor;
    char p_dirty;                   /* changed outside the controller, or "dirty" set */
    t_atom_long p_savedserial;      /* the controller's serial at the last save */
    char p_freebangsent;            /* the objects of its tree have had "freebang" */
};

/* What a cord holds beyond its ends, made on the first change away from
 * the defaults (a colour, midpoints, straightened ends, edit highlighting,
 * a wiretap, the view layer's drawing state); owned by the cord. Without
 * it: no view, no trail, no wiretap, the patcher's colour, threshold 6. */
struct jpatchline_more {
    jpatchline_view *view;          /* the view layer's drawing state: owned, made when first asked for */
    void *trail;                    /* count, capacity, then capacity points; null until a first midpoint */
    object *wiretap;
    t_atom_long wiretapflags;
    t_atom_long wiretapid;
    t_atom_long temp;
    t_atom_long messagestamp;
    double straightthresh;
    _jrgba color;
    char owncolor;
    char editactive;
    char straightstart;
    char straightend;
    t_int32 outletnum, inletnum, order; /* the cord's numbers too wide for its own fields */
    _jpatcher *patcher;             /* the cord's patcher when it is not its boxes' (jpatchline_patcher) */
};

/* The outlet and inlet numbers and the fan order are kept narrow in the
 * cord; a value outside the narrow range is kept in its own record, the
 * narrow field then holding the mark. Read and written through
 * jpatchline_outletnum and the functions beside it. */
enum : short { JPATCHLINE_WIDENUM = -32768 };
enum : signed char { JPATCHLINE_WIDEORDER = -128 };

/* A cord's header: a full object's, whose words of further inlets and
 * outlets, which a cord has none of (CLASS_FLAG_NOIOLETS), hold the outlet
 * and the inlet it joins. */
struct jpatchline_header {
    messlist *o_messlist;
    t_ptr_int o_magic;
    outlet *l_outlet;
    void *l_inlet;
    struct obexrecord *o_obex;
    t_int32 o_refcount;
    t_int32 o_flags;
};
static_assert(sizeof(jpatchline_header) == sizeof(object) && offsetof(jpatchline_header, l_outlet) == offsetof(object, o_inlet) &&
                  offsetof(jpatchline_header, o_obex) == offsetof(object, o_obex) &&
                  offsetof(jpatchline_header, o_flags) == offsetof(object, o_flags),
              "a cord's header is a full one but for the inlet and outlet words");

struct _jpatchline {
    jpatchline_header l_ob;
    _jbox *l_box1;
    _jbox *l_box2;
    short l_outletnum16;            /* -1 .. 32767, else JPATCHLINE_WIDENUM */
    short l_inletnum16;
    signed char l_order8;           /* -1 .. 127, else JPATCHLINE_WIDEORDER */
    char l_disabled;
    unsigned char l_connected : 1;
    unsigned char l_unlinked : 1;   /* never linked into a patcher: it has none */
    unsigned char l_hasmore : 1;    /* it has its own record, kept by cord (jpatchline_more_of) */
    char l_hidden;
};
static_assert(sizeof(_jpatchline) == 72, "a cord's narrow fields end its record on 8 bytes");

/* The cords' own records by cord, which few cords have, so a cord spends no
 * word on it. Looked up under a lock of their own: found only while the
 * cord's l_hasmore is set. */
jpatchline_more *jpatchline_more_find(const _jpatchline *x);
/* The cord's own record, null while every field of it has its default. */
inline jpatchline_more *jpatchline_more_of(const _jpatchline *x)
{
    return x->l_hasmore ? jpatchline_more_find(x) : nullptr;
}

/* The patcher a cord was made in: its source box's (else its destination
 * box's, for a cord with one end), unless its own record names another;
 * null for a cord never linked. */
inline _jpatcher *jpatchline_patcher(const _jpatchline *x)
{
    if (x->l_unlinked)
        return nullptr;
    if (const jpatchline_more *m = jpatchline_more_of(x))
        if (m->patcher)
            return m->patcher;
    return x->l_box1 ? x->l_box1->b_patcher : x->l_box2 ? x->l_box2->b_patcher : nullptr;
}

inline t_int32 jpatchline_outletnum(const _jpatchline *x)
{
    return x->l_outletnum16 != JPATCHLINE_WIDENUM ? x->l_outletnum16 : jpatchline_more_find(x)->outletnum;
}
inline t_int32 jpatchline_inletnum(const _jpatchline *x)
{
    return x->l_inletnum16 != JPATCHLINE_WIDENUM ? x->l_inletnum16 : jpatchline_more_find(x)->inletnum;
}
inline t_int32 jpatchline_order(const _jpatchline *x)
{
    return x->l_order8 != JPATCHLINE_WIDEORDER ? x->l_order8 : jpatchline_more_find(x)->order;
}
/* False, the number unchanged, when a wide value finds no memory for the record. */
bool jpatchline_setoutletnum(_jpatchline *x, t_int32 n);
bool jpatchline_setinletnum(_jpatchline *x, t_int32 n);
bool jpatchline_setorder(_jpatchline *x, t_int32 n);

/* The old form's preset data: a collector bound to "#X" holds one record
 * per slot (numbered from 1). */
struct vpreset_rec {
    object ob;
    _linklist *slots; /* owned preobj_rec records */
};
/* The collector's slots (the caller's from now on); frees the collector. */
_linklist *vpreset_takeslots(vpreset_rec *x);

/* The "window" messages kept while the patcher had no view, sent to the view. */
void jpatcher_flushpendingwindow(_jpatcher *x, void *view);

/* The midpoint buffer of a cord. */
struct jpatchline_trail {
    t_atom_long count;
    t_atom_long capacity;
    _pt points[1];
};

/* The layout of a box's "boxtextinfo" extension-store entry: the text
 * sizing kept for the first view (plain memory, owned by the store). */
struct jbox_textinfo_record {
    t_atom_long fixwidth;
    t_atom_long linecount;
    t_atom_long presentation_linecount;
};

/* Parses text into b in the old atom-reading mode (the mode is restored after). */
t_vek_err jpatcher_oldtext_parse(binbuf *b, const std::string &text);

/* A copy of the box list for walks that call out: a callback may free
 * boxes (a script run by a load bang deletes or replaces some), so each
 * box is checked before the walk reaches it. The id key (a number or a symbol)
 * outlives its box, so a freed box is recognised without touching it. */
struct jpatcher_heldbox {
    _jbox *box;
    t_ptr_uint id; /* its id key (jbox_idkey) */
};
/* Those of the boxes keep accepts when given, all boxes otherwise. */
std::vector<jpatcher_heldbox> jpatcher_heldboxes(_jpatcher *x, bool (*keep)(_jbox *) = nullptr);
std::vector<jpatcher_heldbox> jpatcher_heldboxes(_jpatcher *x, bool (*keep)(_jbox *, void *), void *context);
bool jpatcher_heldbox_alive(_jpatcher *x, const jpatcher_heldbox &h);
/* The same, for boxes held while the patcher's p_boxremovals read since:
 * while no box has left, every box held is alive without a lookup. */
inline bool jpatcher_heldbox_alive(_jpatcher *x, const jpatcher_heldbox &h, t_atom_long since)
{
    return x->p_boxremovals == since || jpatcher_heldbox_alive(x, h);
}

/* A box walk ("iterate") in progress: it goes over the box pointers the
 * list held when it began, with no lookups while the list and the id table
 * stay as they were; just before either changes it takes the id keys of
 * the box in hand and those it has still to reach (rest) and checks each. */
struct jpatcher_boxwalk {
    jpatcher_boxwalk *outer = nullptr;
    _jbox *const *boxes = nullptr;      /* the list's boxes when the walk began */
    long next = 0;                      /* index of the next box to reach */
    long end = 0;
    char held = 0;                      /* rest holds boxes[heldfrom..end) with their ids: the box in hand on */
    long heldfrom = 0;
    t_atom_long since = 0;              /* p_boxremovals once rest was taken */
    std::vector<jpatcher_heldbox> rest;
};
void jpatcher_boxwalks_hold(_jpatcher *x);
/* Called before anything changes the box list (order included), the id
 * table or the object of a box in the list. */
inline void jpatcher_boxes_changing(_jpatcher *x)
{
    x->p_boxchanges++;
    if (x->p_boxwalks)
        jpatcher_boxwalks_hold(x);
}
/* The same, for a change of the box's object (its patcher's, if any). */
void jpatcher_boxobject_changing(_jbox *b);
/* Drops the patcher's box array. */
void jpatcher_boxarray_free(_jpatcher *x);

/* A box id as a word: "obj-N" (N from 1 below 2^62, no leading zeros) is
 * 2N+1, which needs no symbol; any other id is its symbol (even, as symbols
 * are aligned); 0 is none. The box keeps the key and answers the symbol
 * (made on first asking), so readers see the same ids as ever. */
t_ptr_uint jbox_idkey(symbol *id);            /* 0 for null */
t_ptr_uint jbox_idkey_text(const char *text); /* makes the symbol only of an id not of the compact form */
symbol *jbox_idsym(t_ptr_uint key);           /* null for 0 */
inline symbol *jbox_id(const _jbox *b) { return jbox_idsym(b->b_idkey); }
bool jbox_hasid(const _jbox *b);              /* an id other than "" */

/* The box-id table: linked boxes with an id enter it, unlinked ones leave;
 * a box whose id another box took is replaced in it. */
void jpatcher_boxids_add(_jpatcher *x, _jbox *box);
void jpatcher_boxids_remove(_jpatcher *x, _jbox *box);
_jbox *jpatcher_boxids_find(_jpatcher *x, symbol *id); /* null when absent */
_jbox *jpatcher_boxids_findkey(_jpatcher *x, t_ptr_uint key);
extern "C" _jbox *jpatcher_getboxfromidkey(_jpatcher *x, t_ptr_uint key); /* jpatcher_getboxfromid by key */
void jpatcher_boxids_free(_jpatcher *x);
/* Forgets the temporary marks of a box being freed (jpatcher_box_settemp). */
extern "C" void jpatcher_box_droptemp(_jbox *box);
/* Forgets what jpatcher_uniqueboxname learnt of the taken names: a name was
 * given up (or the patcher goes). */
void jpatcher_namehints_free(_jpatcher *x);

/* sel (no arguments) on the box when its class has it, else on its object. */
void jpatcher_callboxorobject(_jbox *b, symbol *sel);

/* Helpers shared between the patcher sources. */
extern "C" void *jpatcher_gethub(_jpatcher *x);             /* the parameter hub, null without parameters */
long patcher_target_runtime();                   /* kernel target flag 4 */
bool patcher_is(void *o);                        /* a live object of class "jpatcher" */
bool jbox_is(void *o);                           /* a live object whose class was set up by jbox_initclass */
bool jpatchline_is(void *o);                     /* a live patch cord */
jpatchline_more *jpatchline_more_make(_jpatchline *x); /* the cord's own record, made on first need */
void jpatchline_addprobemethods(vekclass *c);   /* probes and the watchpoint (jpatchline_probe.cpp) */
void jpatchline_stamp_probe(_jpatchline *x);    /* the creation serial of a newly plugged cord */
void jbox_apply_own_attributes(_jbox *b, _dictionary *d);
/* The "paint" setting of the attribute record attr of o (as object_attr_attr_getlong), remembered. */
long jbox_attr_paints(void *o, void *attr);
long jpatcher_countbgboxes_now(_jpatcher *x);
long jpatcher_boxindex(_jpatcher *x, _jbox *b);
bool jpatcher_iterating(_jpatcher *x);           /* the box list is being walked */
void jpatcher_iterate_begin(_jpatcher *x);
void jpatcher_iterate_end(_jpatcher *x);
void jpatchline_updateifconnected(_jpatchline *line, _jbox *box);
void jpatchline_updateifboxmarked(_jpatchline *line, _jpatcher *x);
void jpatcher_freelinesofbox(_jpatcher *x, _jbox *box);
void jbox_geometry_initclass(vekclass *c, long flags);
void jbox_text_initclass(vekclass *c, long flags);
void jbox_geometry_init(_jbox *b);
void patcher_defer(void *receiver, method fn, symbol *sel, long argc, atom *argv);
void patcher_defer_low(void *receiver, method fn, symbol *sel, long argc, atom *argv);
void jpatcher_attrs_initclass(vekclass *c);
/* Exactly count (at most 16) atoms of an attribute into out; an error otherwise. */
t_vek_err patcher_attr_getatoms(void *o, symbol *name, long count, atom *out);
/* An object's attribute names in order: its class's, then its own. */
std::vector<symbol *> patcher_attribute_names(void *o);
/* Marks a dictionary that only the main thread uses as needing no lock. */
void patcher_dictionary_readonly(_dictionary *d);
void jpatcher_messages_initclass(vekclass *c);
/* A copy of the box list, front of the list first, for walks that may change it. */
std::vector<_jbox *> jpatcher_boxvector(_jpatcher *x);
/* The cords for which keep(cord) holds, in list order, from one locked walk
 * of the list (no look-up a cord): for walks on every step of a drag. */
template <class Keep> std::vector<_jpatchline *> jpatcher_lineswhere(_jpatcher *x, Keep keep)
{
    struct walk {
        Keep &keep;
        std::vector<_jpatchline *> found;
    } w{keep, {}};
    linklist_funall(x->p_lines, [](void *item, void *arg) {
        auto *w = (walk *)arg;
        if (w->keep((_jpatchline *)item))
            w->found.push_back((_jpatchline *)item);
    }, &w);
    return w.found;
}
/* Puts an abstraction's arguments into box atoms parsed from text, keeping
 * the text as written for saving; 1 when anything was replaced. */
/* Cords by (source box, outlet, destination box, inlet). The index follows
 * jpatcher_linkline/unlinkline; anything else that changes the cord list or
 * a cord's ends marks it stale and the next lookup rebuilds it. */
void jpatcher_lineindex_add(_jpatcher *x, _jpatchline *line);
void jpatcher_lineindex_remove(_jpatcher *x, _jpatchline *line);
void jpatcher_lineindex_stale(_jpatcher *x);
void jpatcher_lineindex_free(_jpatcher *x);
/* The cord with those ends; sets *sure to 0 when the index cannot tell
 * (several cords share the ends), and the caller scans the list. */
_jpatchline *jpatcher_lineindex_find(_jpatcher *x, _jbox *box1, long outletnum, _jbox *box2, long inletnum, bool *sure);
/* The cords with the box at an end, in no order; null when the index
 * cannot tell, and the caller scans the list. */
const std::vector<_jpatchline *> *jpatcher_lineindex_cordsat(_jpatcher *x, _jbox *box);
extern "C" long jbox_replace_poundargs(_jbox *b, _jpatcher *p, atombuf *atoms, const char *text);
/* "bfixwidth" that never makes the box narrower than floor (jbox_bfixwidth is floor 0). */
void jbox_bfixwidth_atleast(_jbox *b, long argc, atom *argv, double floor);
/* Drops a loaded box's pending text sizing ("boxtextinfo"): its first view
 * then leaves the box's size as it stands. */
void jbox_droptextinfo(_jbox *b);
/* A box's rarely given settings; a box without the record holds these
 * defaults: no presentation rectangle, white, no hint or annotation, no
 * scripting or prototype name (""). */
struct jbox_rare {
    _rect presentation_rect;
    _jrgba color;
    char *hint;                 /* owned, sysmem */
    char *annotation;           /* owned, sysmem */
    symbol *varname;
    symbol *prototypename;
    _jrgba *objectfill;         /* an object box's background, owned, sysmem; null while white */
    symbol *fontname;           /* the box's font name and size when the table of fonts had no room for them */
    double fontsize;
    _rect patching_rect;        /* the patching rectangle when a float of the box does not hold a value exactly */
};
/* Stores the box's patching rectangle: four floats in the box, the exact
 * values in its rare record when a float does not hold one of them. False,
 * the rectangle unchanged, when out of memory. */
bool jbox_setpatchingrect(_jbox *b, const _rect &r);
/* A box keeps its font name and size as one number in a table of the fonts
 * boxes have had, which few patches make more than a handful of; a font
 * past the table's room is kept with the box's rare settings. */
symbol *jbox_fontname(const _jbox *b);
double jbox_fontsize(const _jbox *b);
bool jbox_setfont(_jbox *b, symbol *name, double size); /* false, the font unchanged, when out of memory */
bool jbox_setfontname(_jbox *b, symbol *name);          /* the same, at the box's size */
const jbox_rare &jbox_rarefields(const _jbox *b);  /* the record, else the defaults */
jbox_rare *jbox_rarefields_make(_jbox *b);         /* made on first call; null when out of memory */
void jbox_rarefields_free(_jbox *b);
inline symbol *jbox_varname(const _jbox *b) { return jbox_rarefields(b).varname; }
/* The box's one-bit flags, each the field of its attribute (hidden,
 * background, ...): read and written by number, or as the attribute's
 * getter and default setter (which takes any value above 0 as 1). */
enum {
    JBOX_BIT_HIDDEN, JBOX_BIT_BACKGROUND, JBOX_BIT_IGNORECLICK, JBOX_BIT_PRESENTATION, JBOX_BIT_OPAQUE,
    JBOX_BIT_USEIMAGEBUFFER, JBOX_BIT_PAINTOVERCHILDREN, JBOX_BIT_MOUSEDRAGDELTA, JBOX_BIT_EDITACTIVE,
    JBOX_BIT_CANHILITE, JBOX_BIT_DRAWFIRSTIN, JBOX_BIT_GROWY, JBOX_BIT_GROWBOTH, JBOX_BIT_NOGROW,
    JBOX_BIT_DRAWINLAST, JBOX_BIT_COUNT
};
bool jbox_getbit(const _jbox *b, long bit);
void jbox_setbit(_jbox *b, long bit, bool v);
t_vek_err jbox_get_bitattr(_jbox *b, void *attr, long *ac, atom **av);
t_vek_err jbox_set_bitattr(_jbox *b, void *attr, long ac, atom *av);

/* The box's text field, made on first use (a text box keeps its text in its
 * atoms until something asks for the field); null for a box without one. */
object *jbox_textfield(_jbox *b);
/* Makes the text field of a text box now, holding text. */
object *jbox_maketextfield(_jbox *b, const char *text);
/* The text the box shows (its field's, or what its field will hold when
 * made); false for a box without a text field. */
bool jbox_shown_text(_jbox *b, std::string *text);
/* The box atoms as text (empty without atoms). */
std::string jbox_atoms_text(_jbox *b);
/* Box atoms may be held by several object boxes of one text: they are never
 * changed in place once the box is made. An object box takes the atoms of
 * the last object box made with the same first word when their texts are
 * the same; a box lets go of its atoms with jbox_textatoms_release (null
 * allowed) and takes new ones from text with jbox_textatoms_set (as
 * atombuf_text_flags; the atoms unchanged on failure). */
void jbox_textatoms_share(_jbox *b);
void jbox_textatoms_release(atombuf *ab);
t_vek_err jbox_textatoms_set(_jbox *b, const char *text, long length, long flags);
/* Attribute settings from "key=value|flag" text: labels and categories
 * translated, "values" the enumerated values, a bare key set to 1. */
void jpatcher_attr_settings(vekclass *c, const char *name, const char *desc);
#endif
