/* The window of an inspector: a locked patcher of a tab bar, a line under
 * it and an inspector box, and the record of the controller that shows it
 * ("inspectorcontroller" or "singleinspector"). */
#pragma once

#include "ui/inspector/inspector.h"
#include "patcher/jpatcher_files.h"
#include "patcher/objectlist.h"

namespace inspector {

const double kTabHeight = 30;
/* The last tab's name. */
extern const char *const kAll;

/* The controller of an inspector window: the global one, a window's drawer
 * inspector or a single inspector. */
struct inspector_window {
    object ob;
    _objectlist *inspectees;
    _jpatcher *patcher;
    object *view;
    t_jinspector *inspector;
    object *target;
    _jbox *tab, *line;
    char dragging, intransaction, changedduring, showpatcher;
    object *inspectedpatcher;
    long tabindex;
    double tabheight;
    symbol *category;   /* singleinspector: the current tab's name */
    char canshowattrs;
    char single;
    char sidebar;       /* one window's drawer inspector */
    object *holder;     /* the target's window: the key of the sidebar table */
    object *vekobj;     /* the application object, heard for "activewindow" */
    _dictionary *savedwidths;   /* the columns when the view was last hidden */
};

/* The window's patcher at the rectangle, attached. */
_jpatcher *make_patcher(inspector_window *x, const double *r, symbol *toolbarid);
/* The inspector box under the tab bar, on the objects. */
t_jinspector *make_inspector(inspector_window *x, long count, object **objects, long boxtarget, long attrvisible);
/* The tab bar (Basic, the common tab, Recent, All) and the line under it. */
void make_tab(inspector_window *x);
/* Takes the tab bar, the line and the inspector out of the window. */
void drop_boxes(inspector_window *x);
void layout(inspector_window *x);
/* "<name> inspector" after the inspectees, else "inspector". */
void set_title(inspector_window *x);
/* The first tab: the class's remembered view, the last-tab preference, else Basic (or the object's own). */
void choose_first_tab(inspector_window *x);
void show_window(inspector_window *x);
/* A drawer inspector: a view of the window patcher, without a window of
 * its own, shown in the drawer of the target's window. */
void show_sidebar(inspector_window *x);
/* Keeps the window's place: the global rectangle, or the single inspector's. */
void save_rect(inspector_window *x);

} // namespace inspector
