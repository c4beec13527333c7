/* "vekwindowcontroller": runs one console window, the stand-alone "Vek
 * Console" or a patcher window's console sidebar. It makes the window's
 * patcher with its list box "thevekviewer", answers the window's commands
 * (copy, clear, reveal, show only errors, time stamps, Follow), saves the
 * shown console text, keeps the window's font and frame and defines the
 * console window's preferences.
 *
 * The stand-alone console is a window of a view of that patcher, whose
 * list box holds the list; without a patcher view class it shows the list
 * in a desktop window of its own. */
#pragma once

#include "ui/console/view/vekviewerbox.h"

class ConsoleWindow;
class VekWindowControllerComponentListener;
struct searchrow;

struct vekwindowcontroller {
    object ob;
    _jpatcher *patcher;
    object *patcherview;
    object *rootpatcher;
    object *rootpatcherview;
    vekviewerbox *listbox;
    _clock *saveclock;
    char showonlyerrors;
    char currentpatcheronly;
    char menuflag;
    char now; /* Follow */
    char showtimestamps;
    char sidebar;
    char rootattached; /* heard: the drawer's window's root view */
    char hearsvek;     /* the stand-alone console hears the application's "activewindow" */
    std::vector<searchrow *> *searchrows; /* top to bottom */
    ConsoleWindow *window;
    VekWindowControllerComponentListener *listener; /* the stand-alone view's window */
};

extern vekwindowcontroller *s_vekwindowcontroller_standalone;

void vekwindowcontroller_initclass();
vekwindowcontroller *vekwindowcontroller_new(long sidebar);
/* The view of a new sidebar console (its controller is the view's owner),
 * for a patcher window's drawer; null when none could be made. */
object *vekwindowcontroller_drawer();
/* Makes (once) and shows the stand-alone console; its list component. */
void *vekwindowcontroller_showstandalone();
_jpatcher *vekwindowcontroller_getstandalonepatcher();
void vekwindowcontroller_shutdown();
/* Filters the window's list to one object (criterion 3). */
void vekwindowcontroller_filter_helper(vekwindowcontroller *x, long criterion, object *obj);
/* Rebuilds the list's filters from the search rows. */
void vekwindowcontroller_searchchanged(vekwindowcontroller *x);
/* A new search row after the given one (at the top for null). */
searchrow *vekwindowcontroller_insertsearchrow(vekwindowcontroller *x, searchrow *after);
/* -1 for a row not in the list. */
long vekwindowcontroller_deletesearchrow(vekwindowcontroller *x, searchrow *row);
/* Search rows that follow the current tab take its patcher. */
void vekwindowcontroller_updateactivepatcher(vekwindowcontroller *x, object *patcher);
void vekwindowcontroller_resized(vekwindowcontroller *x);
/* Writes the shown console text to the file; 0 always (nothing for no text). */
long vekwindowcontroller_saveto(vekwindowcontroller *x, const char *filename, short path);
/* The stand-alone window's desktop component (the view's window or the
 * window of its own), or null. */
juce::Component *vekwindowcontroller_getwindow(vekwindowcontroller *x);
/* Registers the console's interface classes with the console model's class. */
void vekconsoleui_init();
