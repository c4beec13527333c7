/* String objects: nobox class "string", UTF-8 text with an optional lock. */
#ifndef VEK_KERNEL_STRINGOBJ_H
#define VEK_KERNEL_STRINGOBJ_H
#include "kernel/types.h"

struct _string {
    object ob;
    char *s_text;        /* inline after the record, or a sysmem block; always NUL-terminated */
    long s_size;         /* bytes allocated */
    long s_length;       /* bytes of text before the terminator */
    systhread_rwlock s_lock; /* null without one */
};

/* Messages (private arguments): "getptr" -> the text; "serializeblob"
 * (t_handle *out) -> 0 and a new handle with the text and its terminator;
 * "deserializeblob" (long length, const char *bytes); "object_clone";
 * "getvaluetext" (long *size, char **text, long flags). object_new makes
 * one from (const char *text). */
VEK_BEGIN_C
VEK_API void string_initclass(void);
VEK_API _string *string_new(const char *text);
VEK_API _string *string_new_lock(const char *text);
VEK_API _string *string_new_fromcstring(const char *text, long length);
VEK_API const char *string_getptr(_string *x);
VEK_API char *string_copycstr(_string *x);             /* caller frees with sysmem_freeptr */
VEK_API _string *string_clone(_string *x);
VEK_API void string_clone_to_existing(_string *src, _string *dst);
VEK_API void string_replace(_string *x, const char *text);
VEK_API void string_clear(_string *x);
VEK_API void string_append(_string *x, const char *text);
VEK_API void string_append_len(_string *x, const char *text, long length);
VEK_API void string_chop(_string *x, long count);
VEK_API void string_reserve(_string *x, long size);
VEK_API void string_replace_nolock(_string *x, const char *text);
VEK_API void string_clear_nolock(_string *x);
VEK_API void string_append_nolock(_string *x, const char *text);
VEK_API void string_append_len_nolock(_string *x, const char *text, long length);
VEK_API void string_rdlock(_string *x);
VEK_API void string_rdunlock(_string *x);
VEK_API void string_wrlock(_string *x);
VEK_API void string_wrunlock(_string *x);
VEK_END_C
#endif
