/* The patcher view's record and the calls its files share; not for other
 * areas (they use patcherview.h, attributes and messages).
 *
 * The canvas exists from creation to freeing; the window only when the
 * view has one. Every change that menus would follow goes through
 * patcherview_schedulecommandupdate, so a batch of reports costs one. */
#ifndef VEK_UI_PATCHERVIEW_PATCHERVIEW_INTERNAL_H
#define VEK_UI_PATCHERVIEW_PATCHERVIEW_INTERNAL_H
#include "ui/patcherview/patcherview.h"
#include "patcher/jpatcher.h"

#include <cstddef>

class PatcherComponent;
namespace juce {
class Component;
}

struct _patcherview {
    object v_ob;
    void *v_obex;
    _jpatcher *v_patcher;
    object *v_owner;
    object *v_window;
    t_atom_long v_ownswindow;
    PatcherComponent *v_component;
    juce::Component *v_frame; /* a window of its own: the frame around the canvas (ui/patcherwindow) */
    t_jgraphics *v_jgraphics;
    symbol *v_title;
    char v_visible;
    char v_locked;
    char v_autolockunselected;
    char v_operateselected;
    char v_unlockedinteraction;
    char v_presentation;
    char v_ismappingenabled;
    char v_enablehscroll, v_enablevscroll;
    char v_skipactivenotify;
    char v_listwindow;
    char v_windowexec;
    char v_grid, v_gridsnap, v_snaptoobjects;
    char v_toolbarvisible;
    char v_active;
    char v_freeing;
    char v_showcpuusage;
    symbol *v_toolbarid;
    object *v_findmaster;
    t_atom_long v_drawerwidth;
    _rect v_minimumviewspan;
    object *v_drawercontroller;
    object *v_keydelegate;
    object *v_captionowner;
    char v_fitinwindow;
    char v_overridelockedcommandenable;
    qelem *v_commandupdater;
    object *v_mapping_ctx_box;
    char v_inhibitosboundsconstraints;
    char v_consolenotice, v_consoleerror, v_consolewarning;
    /* ---- the selection summary of one event (patcherview_editcommands.cpp) ---- */
    struct _pvselinfo *v_selinfo;  /* made on first use, freed with the view */
    t_atom_long v_selinfocontext;  /* the id of the event context it was made in, 0 for none */
    struct _linklist *v_tempwindows; /* shown and hidden with the view's activation; made on first use */
};
typedef struct _patcherview t_patcherview;
/* No context has this id: the summary is made again at its next use. */
constexpr t_atom_long kNoSelinfoContext = -1;

/* One direct-call message of the class. */
struct patcherview_message {
    const char *name;
    method fn;
};
void patcherview_addmessages(vekclass *c, const patcherview_message *rows, size_t count);
template <size_t N> void patcherview_addmessages(vekclass *c, const patcherview_message (&rows)[N])
{
    patcherview_addmessages(c, rows, N);
}

/* The class's attributes (patcherview_attrs.cpp) and messages of each file. */
void patcherview_addattributes(vekclass *c);
void patcherview_show_messages(vekclass *c);
void patcherview_geometry_messages(vekclass *c);
void patcherview_notify_messages(vekclass *c);
void patcherview_export_register(void); /* "vek": "exportimage" */
void patcherview_snippet_register(void); /* "jpatcher": "getsnippetinfo"; "patcherview": "savesnippetwithname" */
void patcherview_access_messages(vekclass *c);
void patcherview_export_messages(vekclass *c);
/* The owner's and the window's services (patcherview_owner.cpp), and an
 * owner's rectangle hook ("getrect", "setrect", "getwindowrect",
 * "setwindowrect"): non-zero when the owner did it. */
void patcherview_owner_messages(vekclass *c);
long patcherview_owner_rect(t_patcherview *x, const char *hook, _rect *r);

/* Menus and toolbars follow later, once per pass. */
void patcherview_schedulecommandupdate(t_patcherview *x);
/* The commands' messages: editing (patcherview_editcommands.cpp) and the
 * toolbar services (patcherview_toolbar.cpp). */
void patcherview_editcommand_messages(vekclass *c);
void patcherview_toolbar_messages(vekclass *c);
/* "insertobj": a new box at a point (patcherview_insertobj.cpp), and the
 * dictionary of a new box of a class at a point, in the view's mode (the
 * caller frees it). */
void patcherview_insertobj_messages(vekclass *c);
void patcherview_group_messages(vekclass *c); /* PatcherComponent_groups.cpp */
void patcherview_boxmenu_messages(vekclass *c);
void patcherview_menu_messages(vekclass *c);  /* patcherview_menus.cpp */
/* The reference item's text for the selection with the label; 1 when it is
 * enabled. The text alone: 1 with the text, 0 disabled with the label, -1
 * enabled with the text to stay as it is (the label given). */
long patcherview_referenceitem_enable(void *view, symbol *command, const char *label);
long patcherview_referencetext(void *view, symbol *command, const char *label, char *text, size_t size);
struct _dictionary *patcherview_newbox_at(t_patcherview *x, symbol *cls, _pt p);
/* The selection summary, computed once per event context (every time
 * without one); all zero without a canvas. */
const struct _pvselinfo &patcherview_selinfo(t_patcherview *x);
void patcherview_freeselinfo(t_patcherview *x);
/* Stores the locked state and lets the canvas and boxes follow it. */
void patcherview_setlocked(t_patcherview *x, char locked);
void patcherview_setpresentation(t_patcherview *x, long flag);
void patcherview_setscrollbars(t_patcherview *x);
void patcherview_getvisiblecanvasrect(t_patcherview *x, _rect *r);
void patcherview_setvisiblecanvasrect(t_patcherview *x, const _rect *r);
void patcherview_getviewspan(t_patcherview *x, _rect *r);
void patcherview_getrect(t_patcherview *x, _rect *r);
void patcherview_getwindowrect(t_patcherview *x, _rect *r);
/* The view of this view's window that has the window (itself without one). */
t_patcherview *patcherview_rootview(t_patcherview *x);
/* Sends the patcher a message it may not understand (nothing then). */
void patcherview_tellpatcher(t_patcherview *x, symbol *msg);
/* Notifies the view's clients that an attribute changed. */
void patcherview_touch(t_patcherview *x, const char *attribute);
#endif
