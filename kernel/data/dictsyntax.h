/* Dictionary message syntax: a dictionary flattened into atoms
 * ("a : 1 b : { c : x }") and atoms or text turned back into a dictionary
 * by way of a JSON text the JSON reader parses; key paths ("a::b",
 * "tags[1]") that address a value inside nested dictionaries. */
#ifndef VEK_KERNEL_DATA_DICTSYNTAX_H
#define VEK_KERNEL_DATA_DICTSYNTAX_H
#include "kernel/types.h"

VEK_BEGIN_C
/* The flat list of d. A non-zero *argc with a non-null *argv reuses that
 * block (its size sets the capacity), else a new block; the caller frees
 * it. 0, or -1 for an empty result or no block. */
VEK_API t_vek_err dictobj_dictionarytoatoms(_dictionary *d, long *argc, atom **argv);
/* The atoms as message text, read as syntax text. */
VEK_API t_vek_err dictobj_dictionaryfromatoms(_dictionary **d, long argc, const atom *argv);
/* Also takes JSON text ("{" first) and the compressed text form in the
 * first atom. 0 with a dictionary (the caller's); -1 for no atoms, a first
 * atom that is no symbol or string, or an empty decompression; otherwise
 * the reader's code when no dictionary resulted. */
VEK_API t_vek_err dictobj_dictionaryfromatoms_extended(_dictionary **d, symbol *unused, long argc, const atom *argv);
/* 0 with a new dictionary in *d (one held there before is freed); -2 for
 * a null d; else -1 or the reader's code, with its description in
 * errortext (256 bytes) when given, else in the log. */
VEK_API t_vek_err dictobj_dictionaryfromstring(_dictionary **d, const char *text, long isjson, char *errortext);
/* The JSON text of syntax text, a new block the caller frees; always 0.
 * Text that holds no key (only ":", "{" and "}", or a colon after one of
 * them) gives a text the JSON reader refuses. */
VEK_API t_vek_err dictobj_jsonfromstring(long *length, char **json, const char *text);
/* Walks a key path from d (creating missing dictionaries when asked) to
 * the dictionary holding the final key; a final "[i]" goes to *index when
 * it is given (callers preset -1). 0, or -1 with a console error (unless
 * quiet) for a missing segment, -1 silently for a key atom that is none. */
VEK_API t_vek_err dictobj_key_parse(void *x, _dictionary *d, const atom *key, long create, _dictionary **target,
                                    symbol **targetkey, long *index);
/* "{", "}", ":" symbols become the words "\"{\"", "\"}\"", "\":\"". 0. */
VEK_API t_vek_err dictobj_dictionarytoatoms_rewrite(long argc, atom *argv);
/* A symbol as is, an integer as its decimal text, a string its text's
 * symbol; null for anything else. */
VEK_API symbol *dictobj_atom_to_key(const atom *a);
/* The process-wide switch that silences dictobj_key_parse; the old value. */
VEK_API long dictobj_key_parse_setquiet(long quiet);
VEK_END_C
#endif
