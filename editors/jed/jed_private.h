/* The jed's record and the calls its files share; not for other areas
 * (they use jed.h and messages). */
#pragma once
#include "editors/jed/jed.h"

#include <juce_core/juce_core.h>

class JedFrameComponent;
class JedTextEditor;

struct t_jed {
    object ob;
    void *obex;
    object *owner;            /* not owned, may be null */
    object *window;           /* the jwind, owned */
    JedFrameComponent *content; /* owned */
    symbol *filename;         /* file name or full path; "" when none */
    symbol *title;            /* "" when none */
    short path;               /* the file's folder; 0 when none */
    char dirty;
    char visible;             /* 255 while shown */
    char scratch;             /* closes without asking */
    symbol *syntax;           /* what the editor was last built with */
    _linklist *errors;        /* clones of the annotations received, owned */
    double rect[4];           /* x, y, width, height kept without a window */
    symbol *fontname;
    double fontsize;
    char fontface;            /* 1 bold, 2 italic, 3 both */
    double dummycolor[4];     /* setting it refreshes the colours */
};

/* Shows the built-in window: the remembered place, the window, the keys. */
void jed_showwindow(t_jed *x);
/* Remembers the window's place under the title and frees the jed. */
void jed_freewithlocation(t_jed *x);
void jed_savelocation(t_jed *x, symbol *key);
/* filename = name, path = path, and the title the file name. */
void jed_filename_set(t_jed *x, const char *name, short path);
/* The syntax: the owner's "getsyntax", else the file suffix's. */
symbol *jed_getsyntax(t_jed *x);
/* Fills the suffix table (once). */
void jed_syntax_init(void);
/* "openwindow": the built-in window or the external editor. */
void jed_openwindow(t_jed *x);
/* The "openexternaleditor" command: the file to the outside program, the jed freed. */
void jed_openexternaleditor(t_jed *x);
/* The frame's document wrapper. */
JedTextEditor &jed_texteditor(t_jed *x);
/* Replaces the text as a loaded one: no undo past it, the save point, "dirty" 0. */
void jed_resettext(t_jed *x, const juce::String &text);
/* Marks the text saved: the document's save point and "dirty" 0. */
void jed_setsavepoint(t_jed *x);
/* A new editor for a new syntax, keeping the text and the annotations. */
void jed_reconstructeditor(t_jed *x);
/* The whole text as a new NUL-terminated UTF-8 block (sysmem_freeptr): 0 or -1. */
long jed_gettext(t_jed *x, char **out);
