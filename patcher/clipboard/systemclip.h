/* The kernel's access to the system clipboard: text in and out as UTF-8 in
 * kernel memory handles, an image out as a drawing surface, and the change
 * count by which callers cache what they found on the clipboard.
 *
 * The calls go to one installed backend. Without one (no display, the
 * headless runner) the clipboard is a text kept in this process, so copy and
 * paste work the same within one program; the application installs the
 * desktop's clipboard at start-up. The change count grows with every put,
 * and with every change the backend sees made by other programs. Main
 * thread only. */
#ifndef VEK_PATCHER_CLIPBOARD_SYSTEMCLIP_H
#define VEK_PATCHER_CLIPBOARD_SYSTEMCLIP_H
#include "kernel/vek.h"

typedef struct _jsurface t_jsurface;

/* The most text a paste takes from another program; a larger text is
 * refused with this limit named, never cut. */
#define SYSTEMCLIP_TEXT_MAX (64L << 20)

/* A clipboard implementation; every slot must be set. */
typedef struct systemclip_backend {
    /* The clipboard text (a new block, sysmem_freeptr) and its byte length;
     * null when it holds no text. */
    char *(*gettext)(long *length);
    void (*puttext)(const char *text, long length);
    /* 0 when an image is there; with surface given, a new surface of it. */
    long (*getimage)(t_jsurface **surface);
    /* Grows with every change of the clipboard by any program. */
    long (*changenumber)(void);
} systemclip_backend;

VEK_BEGIN_C
/* Installs a backend (null: the in-process clipboard again). */
VEK_API void systemclip_setbackend(const systemclip_backend *backend);

VEK_API void systemclip_beginpatchercontext(void *patcher);
VEK_API void systemclip_endpatchercontext(void *patcher);
/* The patcher set around the controller's copy and paste, or null. */
VEK_API void *systemclip_getpatchercontext(void);

/* Writes the text's byte length to *length when given; with a handle, puts
 * the text and its terminating zero in it and answers 0; -1 without one. */
VEK_API long systemclip_gettext(long *length, t_handle handle);
/* Puts the first length bytes of text (an empty text for null); 0. */
VEK_API long systemclip_puttext(const char *text, long length);
VEK_API long systemclip_puttext_open(const char *text, long length);
VEK_API long systemclip_clear(void);   /* does nothing: -1 */
/* -1 without an image; 0, and with surface a new surface (the caller's). */
VEK_API long systemclip_getimage(t_jsurface **surface);
VEK_API long systemclip_changenumber(void);
VEK_API long systemclip_privatechangenumber(void);
VEK_END_C
#endif
