/* JSON text of dictionaries: the writer (nobox class "jsonwriter") and the
 * reader (nobox class "jsonreader"), both freed with object_free.
 *
 * The writer appends to a growing handle; "format" 1 (the default) writes
 * tab-indented lines, 0 one line. The reader makes read-only dictionaries
 * and atom arrays that own their objects; strings stay string objects. */
#ifndef VEK_KERNEL_DATA_JSON_H
#define VEK_KERNEL_DATA_JSON_H
#include "kernel/types.h"

typedef struct _jsonwriter _jsonwriter;
typedef struct _jsonreader _jsonreader;

VEK_BEGIN_C
/* The start-up step "json_initclass": the dictionary, writer and reader classes. */
VEK_API void json_initclass(void);

VEK_API void jsonwriter_initclass(void);
VEK_API _jsonwriter *jsonwriter_new(void);
VEK_API t_vek_err jsonwriter_writedictionary(_jsonwriter *x, _dictionary *d);
VEK_API t_vek_err jsonwriter_writeatomarray(_jsonwriter *x, _atomarray *a);
/* -1 for atoms JSON has no value for (the text stays valid JSON). */
VEK_API t_vek_err jsonwriter_writeatom(_jsonwriter *x, const atom *a);
/* The text so far; the writer keeps owning the handle unless detached. */
VEK_API t_vek_err jsonwriter_getoutput(_jsonwriter *x, t_handle *out);
/* Non-zero: the handle is the caller's (sysmem_freehandle) once the writer is freed. */
VEK_API t_vek_err jsonwriter_detachoutput(_jsonwriter *x, long flag);
/* Posts the dictionary's indented text as one console message. */
VEK_API void postdictionary(_dictionary *d);

VEK_API void jsonreader_initclass(void);
VEK_API _jsonreader *jsonreader_new(void);
/* 0 or -1. On success *result holds the top-level dictionary or atom array
 * (the caller's); a text that ends early gives 0 and leaves *result alone. */
VEK_API t_vek_err jsonreader_parse(_jsonreader *x, const char *text, atom *result);
VEK_API t_vek_err jsonreader_parse_len(_jsonreader *x, const char *text, long length, atom *result);
/* The last parse's failure ("error: none" after a success) into 256 bytes;
 * text must be the one parsed. */
VEK_API t_vek_err jsonreader_errorstring(_jsonreader *x, const char *text, char *buffer);

/* Deferred records. With deferring on, each dictionary among the elements
 * of the "boxes" and "lines" arrays of the top-level "patcher" dictionary
 * is checked as strictly as any value (a fault in it fails the parse with
 * the same description) but not built: its place in the array holds 0 and
 * its text is listed, to be parsed on its own when it is wanted. An array
 * of nothing but records is left empty: the list gives their places. A later
 * value for one of those keys starts its list afresh, as it replaces the
 * earlier one in the dictionary. */
typedef struct jsonreader_record {
    t_uint32 index;  /* in its array */
    t_uint32 start;  /* of its "{", in the text given to the parse */
    t_uint32 length; /* up to and with its "}" */
} jsonreader_record;
VEK_API void jsonreader_deferrecords(_jsonreader *x, long on);
/* The last successful parse's records of "boxes" (which 0) or "lines" (1),
 * in text order; the reader's, valid until it parses again or is freed. */
VEK_API long jsonreader_getrecords(_jsonreader *x, long which, const jsonreader_record **records);
VEK_END_C

#ifdef __cplusplus
#include <string>
/* Appends a text as the writer writes a symbol or string: a quoted JSON
 * string, escaped, that the reader gives back as the same text. */
VEK_API void json_appendtext(std::string &out, const char *text);
#endif
#endif
