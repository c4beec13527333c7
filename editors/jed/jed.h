/* The text editor window "jed": a nobox object owning one document window
 * that shows its text in a code editor with a status line, for the user
 * (files, untitled texts, the clipboard) or for an owner object that hands
 * it a text and takes it back in "edclose" when the window goes.
 *
 * The text inside is always UTF-8; texts coming in that the kernel calls
 * binary, or that claim UTF-8 and are not, are refused and the old text
 * stays. Saving writes atomically, with LF line ends. */
#ifndef VEK_EDITORS_JED_JED_H
#define VEK_EDITORS_JED_JED_H
#include "kernel/vek.h"

typedef struct t_jed t_jed;

VEK_BEGIN_C
/* Makes the class "jed" in "nobox" (once; again does nothing). */
VEK_API void jed_initclass(void);
/* A new window: hidden while bit 0 of flags is set; owner may be null. */
VEK_API t_jed *jed_new(object *owner, long flags);
/* The open dialog, then jed_openfile. */
VEK_API void jed_open(void);
/* A new window holding the file's text: the result of setting it, or -1. */
VEK_API long jed_openfile(const char *name, short path);
/* A new window holding the buffer as text. */
VEK_API void jed_binbuf(void *binbuf);
/* Replaces the whole text (length 0: up to the NUL; encoding null: UTF-8
 * when valid, else macroman): 0, or -1 when refused. */
VEK_API long jed_settextwithlength(t_jed *x, const char *text, long length, symbol *encoding);
/* Writes the text to the file: 0, or an error. */
VEK_API long jed_saveto(t_jed *x, const char *name, short path);
/* The external text editor's choice file in the preferences folder. */
VEK_API const char *jed_exttextprefs_filename(void);
/* The remembered answer in such a file (native path): 1 save first, 2 the
 * built-in window; 0, ask, for anything else, a missing or damaged file. */
VEK_API long jed_exttextprefs_read(const char *native);
VEK_END_C
#endif
