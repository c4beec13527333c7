/* The layer under the string box and the "string." operators, the text
 * twin of arrayops.h: string inlets and registered string outlets, the
 * input stage (atoms become message text for an inlet), locking while
 * computing, output by name, and the shared character search.
 *
 * Lock order: the instance mutex, inlet texts in index order, outlet texts
 * in index order; all are released before anything is sent. */
#ifndef VEK_KERNEL_DATA_STRINGOPS_H
#define VEK_KERNEL_DATA_STRINGOPS_H
#include "kernel/types.h"

enum {
    STRINGOBJ_MASK_DICTIONARY_UNSUPPORTED = 0x100000,
    STRINGOBJ_MASK_ARRAY_UNSUPPORTED = 0x200000
};

VEK_BEGIN_C
VEK_API void stringobj_support_init(void);
/* The handlers not masked (the array layer's bits; 0x100000 and 0x200000
 * make "dictionary" and "array" warn as unsupported), the counts, and
 * stringobj_freeobject in front of the class's destructor. */
VEK_API void stringobj_setupclass(vekclass *c, long incount, long outcount, long mask);
/* Inlet texts, registered outlet texts with their outlets and the mutex. */
VEK_API t_vek_err stringobj_setupobject_direct(void *o, long incount, long outcount);
/* The atoms (selector first), "emptystring" as the empty text, to the
 * class's "atomproc" (or the default). -1 for no atoms. */
VEK_API t_vek_err stringobj_setatoms(void *o, symbol *sel, long argc, const atom *argv, long kind);
VEK_API void stringobj_atomproc_default(void *o, long argc, atom *argv, long kind);
/* Replaces the text of the inlet the message came in by; bangs for inlet 0. */
VEK_API void stringobj_stringproc_default(void *o, const char *text);
VEK_API void stringobj_lock_direct(void *o, _string **table, long incount, long outcount);
VEK_API void stringobj_unlock(void *o, _string **table);
/* The same with the counts the texts were locked with (the table's layout
 * and size are those of arrayobj_locktable_size). */
VEK_API void stringobj_unlock_direct(void *o, _string **table, long incount, long outcount);
VEK_API _string *stringobj_inletvalue(void *o, long index);
VEK_API _string *stringobj_outletvalue(void *o, long index);
VEK_API void stringobj_outlet_send(void *o, long index);
VEK_API void stringobj_method_unsupported(void *o, symbol *sel);
/* The byte length of the character at p: 0 at the end and at a byte that
 * cannot start one, and never reaching past the terminating NUL. */
VEK_API long stringobj_charlength(const char *p);
/* Bytes of text before the first byte that cannot start a character (the
 * part the character operations see). */
VEK_API long stringobj_walkable(const char *text);
/* The number of ASCII bytes (1 to 0x7f) at the start of the n bytes at p,
 * none of which may be the terminator: the walk's fast path, a word at a
 * time. */
VEK_API long stringobj_asciirun(const char *p, long n);
/* The characters of text (of length bytes before its terminator, or -1 to
 * measure) as the walk steps them, and in *bytes (when not null) the bytes
 * they span (stringobj_walkable), in one pass. */
VEK_API long stringobj_countchars(const char *text, long length, long *bytes);
/* The byte offset k characters after byte offset from (fewer at the end of
 * what the walk sees); reads no further than the k-th character. */
VEK_API long stringobj_skipchars(const char *text, long from, long k);
/* The character position of sought in text at or after start, or -1. */
VEK_API long stringobj_indexof_impl(const char *text, const char *sought, long start);
VEK_API void stringobj_freeobject(void *o);
/* The shared empty string of "emptystring" (made once, never freed). */
VEK_API _string *stringobj_emptystring(void);
/* Registers the "string." operator classes (after the string box). */
VEK_API void string_internals_init(void);
VEK_END_C
#endif
