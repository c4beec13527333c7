/* The clue window: a small floating window that explains what the pointer
 * rests on, a bold headline over a text. Callers write into it whether or
 * not it is open; the last headline, text and kind are kept for the whole
 * run and shown again whenever it opens. Texts come from the caller or
 * from the clue table read from "vekclues.json" in the interfaces folder
 * (class name -> key -> headline and text).
 *
 * The window is a patcher of the "nobox" name space holding two comment
 * boxes, shown by the one object of the class `jclue` (at most one lives).
 * Two preferences of the `vek` object remember whether it opens at start-up
 * ("cluewindow_startup") and where it was ("cluewindow_rect"). Main thread
 * only. */
#ifndef VEK_UI_CLUE_JCLUE_H
#define VEK_UI_CLUE_JCLUE_H
#include "kernel/vek.h"

typedef struct _jbox _jbox;
typedef struct _jpatcher _jpatcher;

VEK_BEGIN_C
/* The start-up step: the class, the clue table, the preferences and the
 * `vek` object's "showclue". Later calls do nothing. */
VEK_API void jclue_init(void);
VEK_API void jclue_initclass(void);
/* Opens the window (made when there is none) with the last texts, and
 * turns the start-up option on. */
VEK_API void jclue_show(void);
/* usertext 1: user text (user background), 0: system text, negative: the
 * last kind. Without a window the texts are only kept. */
VEK_API void jclue_writetext(long usertext, const char *headline, const char *text);
/* Shows the clue of the class and key as system text, when both are found. */
VEK_API void jclue_writemessage(const char *classname, const char *key);
/* The clue's headline and text; the outputs are left alone when there is none. */
VEK_API void jclue_getmessage(const char *classname, const char *key, const char **headline, const char **text);
/* Reads the clue table again from a file: entries that are not
 * dictionaries or lack their key are skipped; a damaged file leaves the
 * table empty with one error naming it. */
VEK_API t_vek_err jclue_readclues(const char *name, short path);
/* The last headline and text written (shown when the window opens). */
VEK_API void jclue_getlast(const char **headline, const char **text);
/* Empty texts, keeping the kind. */
VEK_API void jclue_clear(void);
/* The window's object, or null when it is not open. */
VEK_API object *jclue_get(void);
/* The open window's patcher and its two boxes (null when it is not open). */
VEK_API _jpatcher *jclue_getpatcher(void);
VEK_API void jclue_getboxes(_jbox **headline, _jbox **text);
/* Whether the window opens at start-up. */
VEK_API long jclue_startupoption(void);
/* The quit task: frees the window when it is open. */
VEK_API void jclue_shutdown(void);
VEK_END_C
#endif
