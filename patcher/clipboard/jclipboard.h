/* The class "clipboard" ("nobox"): patcher content on the system clipboard
 * (jclipboard.cpp). Callers make one, send it one message and free it;
 * every message is a direct call. */
#ifndef VEK_PATCHER_CLIPBOARD_JCLIPBOARD_H
#define VEK_PATCHER_CLIPBOARD_JCLIPBOARD_H
#include "kernel/vek.h"

/* The bits of "datatypes". */
enum {
    CLIPBOARD_TEXT = 1,
    CLIPBOARD_OLDTEXT = 2,    /* begins with "vek v2;", "#P" or "#N" */
    CLIPBOARD_JSON = 4,       /* a patcher: "{" with "\"boxes\"", or the compressed form */
    CLIPBOARD_IMAGE = 8,
    CLIPBOARD_ATTRJSON = 16   /* "{" with "\"attributes\"" and no "\"boxes\"" */
};

typedef struct _jsurface t_jsurface;

VEK_BEGIN_C
VEK_API void jclipboard_initclass(void);
VEK_API void *jclipboard_new(void);
/* wrap: in, non-zero to wrap loose old text as a patcher; out, 1 when the
 * text had the "vek v2;" header. 0, or -1 without clipboard text. */
VEK_API long jclipboard_tobinbuf(void *x, binbuf *b, short *wrap);
VEK_API void jclipboard_frombinbuf(void *x, binbuf *b);
/* 0 and a new dictionary (the caller's); the reader's error, posted, for
 * text that does not parse; -1 without text or for JSON that is no object. */
VEK_API long jclipboard_todictionary(void *x, _dictionary **result);
VEK_API long jclipboard_fromdictionary(void *x, _dictionary *d);
VEK_API long jclipboard_fromdictionary_compress(void *x, _dictionary *d, long compress);
VEK_API void jclipboard_getcopytext(void *x, t_handle h);
VEK_API long jclipboard_objectcount(void *x);      /* 0, 1, or 2 for two or more */
VEK_API long jclipboard_clear(void *x);
VEK_API long jclipboard_hasdatatype(void *x, long mask);
VEK_API long jclipboard_datatypes_msg(void *x);
VEK_API long jclipboard_getdatasize(void *x, long type);
VEK_API long jclipboard_getdata(void *x, void **target, long type);
VEK_API long jclipboard_setdata(void *x, long size, long type, void *data);
VEK_API long jclipboard_getimage(void *x, t_jsurface **target);
/* "New From Clipboard": a new unlocked, dirty, untitled patcher window of
 * the clipboard's patcher content. */
VEK_API void jclipboard_newfrom(void *x);
VEK_END_C
#endif
