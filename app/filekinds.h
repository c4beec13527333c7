/* Small services of the application for other layers and externals: file
 * kinds' icons (from the "fileicons" folder of the interface folder), the
 * patcher that takes notices, the external loader's security notice and
 * its hooks, a file-dialog match function and two legacy cursor calls. */
#ifndef VEK_APP_FILEKINDS_H
#define VEK_APP_FILEKINDS_H
#include "graphics/jgraphics.h"
#include "kernel/vek.h"

VEK_BEGIN_C
/* The kind's icon with one reference for the caller (release it with
 * jgraphics_surface_destroy), or null. Icons are cached by kind until
 * shutdown; one that failed to load is tried again the next time. */
VEK_API t_jsurface *filekind_nametoicon(symbol *kind);
/* The patcher notices go to: the visible front patcher, else the console's. */
VEK_API object *jpatcher_frontmost_or_vekwindow(void);
/* 1 when the folder lies outside the support folder: only such externals
 * are checked. */
VEK_API long external_bundleload_checkvalid(short path);
VEK_API void external_bundleload_markaschecked(short path);
/* The notice of an external the loader refused, queued for the main loop. */
VEK_API void external_bundleload_obtrusiveerror(void);
/* A text dialog with a check box whose state *toggle gives and receives;
 * 1 for the confirming button. */
VEK_API long install_showtext_withtoggle(const char *title, const char *message, const char *togglelabel,
                                         char *toggle);
VEK_API long fileutils_findpathkey(int *a, int *b, void *data);
VEK_API void wind_setcursor(short which);
VEK_API void movecursor(long point);
VEK_API void sparkle_checkforupdates(void);
/* Installs the loader's notice (a start-up step). */
VEK_API void filekinds_register(void);
VEK_END_C
#endif
