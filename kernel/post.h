/* Posting to the console and quit tasks. Lines are formatted into 2048
 * bytes and posted with a kind through the core interface. */
#ifndef VEK_KERNEL_POST_H
#define VEK_KERNEL_POST_H
#include "kernel/types.h"

enum { POST_KIND_POST = 0, POST_KIND_ERROR = 1, POST_KIND_WARNING = 2, POST_KIND_BUG = 3 };
#define POST_MAXTEXT 2048

VEK_BEGIN_C
VEK_API void post(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
VEK_API void error(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
VEK_API void warn(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
VEK_API void bug(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
VEK_API void object_post(void *o, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
VEK_API void object_warn(void *o, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
VEK_API void object_error(void *o, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
VEK_API void object_bug(void *o, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
VEK_API void object_post_va(void *o, long kind, const char *fmt, va_list args);
VEK_API void object_postdictionary(void *o, _dictionary *d, long kind);
VEK_API void object_postatomarray(void *o, _atomarray *a, long kind);
VEK_API void object_poststringobj(void *o, _string *s, long kind);
VEK_API void postatom(const atom *a);
VEK_API void postargs(long argc, const atom *argv);
VEK_API long utils_usecontext(long flag);
VEK_API void utils_setcontext(long n, char *code);
VEK_API extern long g_vek_debug;                       /* the kernel's debug switch */

/* Where lines go when no core interface is installed: the log, and standard
 * output when this is set (headless programs). */
VEK_API void post_setstdout(long flag);
/* The default output of a posted line: the log, standard output when set, then the error dispatch for errors. */
VEK_API void post_default_output(object *o, long kind, long flags, const char *text);
/* A listener that sees every posted line (tests, the headless runner). */
typedef void (*post_listener_fn)(void *arg, object *o, long kind, const char *text);
VEK_API void post_setlistener(post_listener_fn fn, void *arg);
/* Posts a finished line (no formatting, any length) attributed to the
 * object with the caller's flags: the listener sees it, then the core
 * interface's object_poststring. */
VEK_API void object_poststring_flags(void *o, long kind, long flags, const char *text);
/* The name a line of the object is posted under: its "postname" answer
 * (called with one symbol out-argument) when not empty, else its class
 * name; the empty symbol without a valid object. */
VEK_API symbol *object_postname(void *o);
/* Where the default output hands every line of kind error, with the
 * poster and its post name (the error listeners of the built-in objects). */
typedef void (*post_errordispatch_fn)(object *o, symbol *name, const char *text);
VEK_API void post_seterrordispatch(post_errordispatch_fn fn);

VEK_API void quittask_install(method fn, void *arg);
VEK_API void quittask_remove(method fn, void *arg);
VEK_API void quittask_exec(void);
VEK_END_C
#endif
