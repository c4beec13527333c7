/* "vekviewerbox": the box that shows console rows. The console window and
 * every console sidebar hold one bound to the global console model; placed
 * in a patcher with "globalvekwindow" off it owns a private model fed only
 * by its inlet. It holds the list model, makes the on-screen list for each
 * patcher view, answers the list's colour questions and turns the console
 * model's notifications into updates of every list it made. */
#pragma once

#include "patcher/jbox.h"
#include "ui/console/view/VekWindowEventViewerModel.h"

class EventViewerComponent;

struct vekviewerbox {
    _jbox box;
    _jrgba bgcolor, stripe2, errorbg1, errorbg2, warntext, bugtext, warnbg1, warnbg2, selectionbg, posttext,
        postobject, hilitetext, errortext;
    VekWindowEventViewerModel *model;
    EventViewerComponent *component; /* the list made last: its selection is the box's */
    std::vector<juce::Component::SafePointer<EventViewerComponent>> *lists; /* one per view, as they live */
    vekwindow *console;
    object *controller;
    object *tinged;
    void *tingehandle;
    double fontsize;
    symbol *fontname;
    char focused;
    char autoscroll;
    char showcontextmenu;
    char globalvekwindow;
};

void vekviewerbox_initclass();
/* The shown rows at the list's selected indexes, in index order. */
std::vector<Postrow *> vekviewerbox_makeselectedarray(vekviewerbox *x);
/* The shown rows about obj (null: the shown rows without a live referent). */
std::vector<Postrow *> vekviewerbox_selectbyreferent(vekviewerbox *x, object *obj);
/* The console text of the rows to the clipboard (nothing when empty). */
void vekviewerbox_copyfromrows(vekviewerbox *x, const std::vector<Postrow *> &rows);
void vekviewerbox_reveal(vekviewerbox *x);
void vekviewerbox_clearfilterlist(vekviewerbox *x);
void vekviewerbox_setfont(vekviewerbox *x, symbol *name, double size);
void vekviewerbox_refresh(vekviewerbox *x);
/* Rebuilds the shown rows after a filter change. */
void vekviewerbox_rebuild(vekviewerbox *x);
/* The on-screen list made for a view without a patcher view of its own
 * (the console window's stand-alone frame). */
EventViewerComponent *vekviewerbox_makecomponent(vekviewerbox *x);

/* The clipboard the console copies to (the system clipboard unless a test replaces it). */
void console_setclipboard(void (*put)(const char *text));
void console_puttext(const char *text);
