/* The controller's clipboard edits (clipboardedits.cpp): copy, cut, paste,
 * paste over boxes, duplicate, and the pastes of a dictionary, of old
 * message text and of a patcher file at a point. Each edit that changes the
 * patcher is one undoable step; boxes are given as objects, monikers or
 * box ids. */
#ifndef VEK_PATCHER_CONTROLLER_CLIPBOARDEDITS_H
#define VEK_PATCHER_CONTROLLER_CLIPBOARDEDITS_H
#include "patcher/controller/jpatchercontroller.h"

/* What a pasted box costs in memory while it is pasted, with the
 * clipboard's text and dictionary, its undo record, its cords and what a
 * view shows of it (about 8 KB measured for 100,000 boxes, doubled); a
 * paste of more boxes than the machine's memory holds at that cost is
 * refused with the bound named. */
#define JPATCHERCONTROLLER_BOXBYTES (16L << 10)

/* Flags of new-object processing that the pastes use. */
enum {
    NEWOBJ_TOFRONT = 0x001,
    NEWOBJ_SCROLL = 0x002,
    NEWOBJ_TOOFFSET = 0x004,
    NEWOBJ_SELECT = 0x010,
    NEWOBJ_INTOVIEW = 0x040,
    NEWOBJ_NORECORD = 0x200,
    NEWOBJ_AUTOCONNECT = 0x400
};

VEK_BEGIN_C
/* Adds "copy", "copycompressed", "cut", "paste", "pastereplace",
 * "duplicate" and "pastedictobjat" to the controller class. */
VEK_API void jpatchercontroller_addclipboardmethods(vekclass *c);

/* The clipboard record of boxes: "boxes", the cords between them ("lines").
 * The caller frees it; -1 without boxes. */
VEK_API long jpatchercontroller_copytodictionary(_jpatchercontroller *x, long count, atom *boxes, _dictionary **out);

VEK_API long jpatchercontroller_copyboxes_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
VEK_API long jpatchercontroller_copyboxes(_jpatchercontroller *x, long count, atom *boxes, long compress);
VEK_API long jpatchercontroller_cutboxes_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
VEK_API long jpatchercontroller_cutboxes(_jpatchercontroller *x, long count, atom *boxes);
/* argv: optional new-object flags (default 0). */
VEK_API long jpatchercontroller_paste_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
VEK_API long jpatchercontroller_paste(_jpatchercontroller *x);                  /* flags 83 */
VEK_API long jpatchercontroller_pasteat(_jpatchercontroller *x, double px, double py); /* flags 23 at the point */
VEK_API long jpatchercontroller_pastereplaceboxes_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
VEK_API long jpatchercontroller_duplicateboxes_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
VEK_API long jpatchercontroller_duplicateboxes(_jpatchercontroller *x, long count, atom *boxes);
/* One step "pastefromdictionary"; the patcher paste's result. A dictionary
 * with a "group" pastes that instead. */
VEK_API long jpatchercontroller_pastefromdictionary(_jpatchercontroller *x, _dictionary *d, t_atom_long flags);
VEK_API long jpatchercontroller_pastefrombinbuf(_jpatchercontroller *x, binbuf *b, long format, t_atom_long flags);
VEK_API long jpatchercontroller_pastedictobjat(_jpatchercontroller *x, _dictionary *d, double px, double py);
VEK_API long jpatchercontroller_pastefileat(_jpatchercontroller *x, const char *name, double px, double py);
VEK_API long jpatchercontroller_pastefileintoobject(void *ignored, void *o, const char *name);
VEK_API long jpatchercontroller_dopastefileat(_jpatchercontroller *x, const char *name, void *ignored, long asgroup,
                                              double px, double py);

/* The most boxes a paste from the clipboard makes: the machine's physical
 * memory over JPATCHERCONTROLLER_BOXBYTES. */
VEK_API t_atom_long jpatchercontroller_pastemax(void);
/* While fn is set, the next paste from the clipboard ("paste", "pasteat")
 * reports its progress to it as it makes boxes and cords; when fn answers
 * non-zero the paste stops, the patcher is left as it was, nothing is
 * recorded and the paste answers -1. Null runs pastes whole. */
VEK_API void jpatchercontroller_setpasteprogress(jpatcher_pasteprogress_fn fn, void *ctx);

/* Places, selects and records the boxes of the patcher's new-object log as
 * the flags say; -1. */
VEK_API long jpatchercontroller_processnewobjects(_jpatchercontroller *x, void *view, t_atom_long flags);
VEK_END_C
#endif
