/* Dictionaries: nobox class "dictionary", an ordered map from symbol keys to
 * atom values. A list of atoms is always stored as one atom array, a single
 * atom in the entry itself. Freed with object_free.
 *
 * Ownership flags of a stored value (the _flags functions): 0 the
 * dictionary owns an object value and frees it with the entry; bit 0x1 or
 * 0x2 never freed; bit 0x4 a memory block, freed with sysmem_freeptr;
 * exactly 0x2000 the object is cloned on store and the clone owned.
 *
 * Readers return borrowed values, valid until the entry changes or the
 * dictionary is freed; a caller sharing the dictionary with other threads
 * holds the transaction lock while it uses them. Key and copy blocks are
 * memory blocks the caller frees. Results are 0 for success and -1 for
 * failure unless a comment says otherwise. Every store tells the
 * dictionary's attached clients "hashtab_entry_new" with the key. */
#ifndef VEK_KERNEL_DATA_DICTIONARY_H
#define VEK_KERNEL_DATA_DICTIONARY_H
#include "kernel/types.h"

enum {
    DICTIONARY_FLAG_NOFREE = 0x1,
    DICTIONARY_FLAG_REFERENCE = 0x2,
    DICTIONARY_FLAG_MEMORY = 0x4,
    DICTIONARY_FLAG_CLONE = 0x2000 /* only when the flags equal it */
};

VEK_BEGIN_C
typedef void (*dictionary_entry_fn)(_dictionary_entry *entry, void *arg);

/* Start-up: registers "dictionary", "dictionary_entry" and the box
 * "dict.compare"; idempotent, and called lazily by dictionary_new. */
VEK_API void dictionary_initclass(void);
VEK_API _dictionary *dictionary_new(void);

/* Storing. An existing key keeps its place and gets the new value (its old
 * value freed by its old flags); a new key goes to the end. */
VEK_API t_vek_err dictionary_appendlong(_dictionary *d, symbol *key, t_atom_long value);
VEK_API t_vek_err dictionary_appendfloat(_dictionary *d, symbol *key, double value);
VEK_API t_vek_err dictionary_appendsym(_dictionary *d, symbol *key, symbol *value);
VEK_API t_vek_err dictionary_appendatom(_dictionary *d, symbol *key, const atom *a);
VEK_API t_vek_err dictionary_appendatom_flags(_dictionary *d, symbol *key, const atom *a, long flags);
/* A new atom array of copies; with flags 0 it owns the objects among them. */
VEK_API t_vek_err dictionary_appendatoms(_dictionary *d, symbol *key, long argc, const atom *argv);
VEK_API t_vek_err dictionary_appendatoms_flags(_dictionary *d, symbol *key, long argc, const atom *argv, long flags);
/* These take ownership of the object; -1 when it is null or of another class. */
VEK_API t_vek_err dictionary_appendatomarray(_dictionary *d, symbol *key, object *array);
VEK_API t_vek_err dictionary_appenddictionary(_dictionary *d, symbol *key, object *dict);
VEK_API t_vek_err dictionary_appendobject(_dictionary *d, symbol *key, object *o);
VEK_API t_vek_err dictionary_appendobject_flags(_dictionary *d, symbol *key, object *o, long flags);
VEK_API t_vek_err dictionary_appendstring(_dictionary *d, symbol *key, const char *text); /* a string object */
VEK_API t_vek_err dictionary_appendbinbuf(_dictionary *d, symbol *key, binbuf *b);       /* its atoms as a list */

/* Reading one value; -1 when the key is missing. The readers that convert
 * turn a string-object value into the symbol of its text in the dictionary
 * itself (the elements of an atom-array value too) and free the string. */
VEK_API t_vek_err dictionary_getatom(_dictionary *d, symbol *key, atom *value);
VEK_API t_vek_err dictionary_getatom_ext(_dictionary *d, symbol *key, long convert, atom *value);
/* Numbers: a long as is, a float truncated, a symbol parsed (a leading
 * number is taken; none or one that does not fit posts "%s: bad number");
 * -1 with 0 for a symbol that is no number and for every other kind. */
VEK_API t_vek_err dictionary_getlong(_dictionary *d, symbol *key, t_atom_long *value);
VEK_API t_vek_err dictionary_getfloat(_dictionary *d, symbol *key, double *value);
VEK_API t_vek_err dictionary_getsym(_dictionary *d, symbol *key, symbol **value);   /* -1 and the empty symbol for a non-symbol */
VEK_API t_vek_err dictionary_getobject(_dictionary *d, symbol *key, object **value); /* -1 and null for a non-object */
VEK_API t_vek_err dictionary_getobject_ext(_dictionary *d, symbol *key, long convert, object **value);
/* Borrowed text of a symbol, a string object, ";", ",", "$N" or "$name";
 * the empty text for anything else. Never converts. */
VEK_API t_vek_err dictionary_getstring(_dictionary *d, symbol *key, const char **value);
VEK_API t_vek_err dictionary_getatomarray(_dictionary *d, symbol *key, object **value);
VEK_API t_vek_err dictionary_getdictionary(_dictionary *d, symbol *key, object **value);
VEK_API long dictionary_hasentry(_dictionary *d, symbol *key);
VEK_API long dictionary_entryisstring(_dictionary *d, symbol *key);
VEK_API long dictionary_entryisatomarray(_dictionary *d, symbol *key);
VEK_API long dictionary_entryisdictionary(_dictionary *d, symbol *key);
VEK_API t_atom_long dictionary_getentrycount(_dictionary *d);

/* Reading with a default: the default when the key is missing or the value
 * unusable, with the result -1. */
VEK_API t_vek_err dictionary_getdeflong(_dictionary *d, symbol *key, t_atom_long *value, t_atom_long def);
VEK_API t_vek_err dictionary_getdeffloat(_dictionary *d, symbol *key, double *value, double def);
VEK_API t_vek_err dictionary_getdefsym(_dictionary *d, symbol *key, symbol **value, symbol *def);
VEK_API t_vek_err dictionary_getdefatom(_dictionary *d, symbol *key, atom *value, const atom *def);
VEK_API t_vek_err dictionary_getdefstring(_dictionary *d, symbol *key, const char **value, const char *def);
/* On failure only *argv is set (to def); *argc is left alone. Borrowed, both. */
VEK_API t_vek_err dictionary_getdefatoms(_dictionary *d, symbol *key, long *argc, atom **argv, atom *def);
VEK_API t_vek_err dictionary_copydefatoms(_dictionary *d, symbol *key, long *argc, atom **argv, atom *def);

/* Lists. Borrowed: an atom-array value gives the array's atoms, any other
 * value count 1 and the entry's own atom. */
VEK_API t_vek_err dictionary_getatoms(_dictionary *d, symbol *key, long *argc, atom **argv);
VEK_API t_vek_err dictionary_getatoms_ext(_dictionary *d, symbol *key, long convert, long *argc, atom **argv);
/* Copies: into the caller's block (at most *argc atoms) when *argc and *argv
 * are both given, else into a new block the caller frees. A string object
 * becomes a symbol in the copy only; the dictionary is left as it was. */
VEK_API t_vek_err dictionary_copyatoms(_dictionary *d, symbol *key, long *argc, atom **argv);
VEK_API t_vek_err dictionary_copyatoms_ext(_dictionary *d, symbol *key, long convert, long *argc, atom **argv);
/* Key paths "a::b[1]::c", "list[-1]"; errors are written into errtext
 * (2048 bytes, may be null). With copy set the atoms are a new block. */
VEK_API t_vek_err dictionary_getatoms_direct(_dictionary *d, symbol *key, long *argc, atom **argv, char *errtext, long expand, long copy);
VEK_API t_vek_err dictionary_get_ex(_dictionary *d, symbol *key, long *argc, atom **argv, char *errtext);

/* Keys: a new block, in table order (slot by slot) or insertion order;
 * count 0 and a null block for an empty dictionary. */
VEK_API t_vek_err dictionary_getkeys(_dictionary *d, long *numkeys, symbol ***keys);
VEK_API t_vek_err dictionary_getkeys_ordered(_dictionary *d, long *numkeys, symbol ***keys);
VEK_API void dictionary_freekeys(_dictionary *d, long numkeys, symbol **keys);
/* fn(entry, arg) in insertion order with the dictionary locked. */
VEK_API void dictionary_funall(_dictionary *d, dictionary_entry_fn fn, void *arg);
VEK_API symbol *dictionary_entry_getkey(_dictionary_entry *entry);
VEK_API void dictionary_entry_getvalue(_dictionary_entry *entry, atom *value);
VEK_API void dictionary_entry_getvalues(_dictionary_entry *entry, long *argc, atom **argv);

/* Removing. Delete frees the value by its flags, chuck leaves it alone. */
VEK_API t_vek_err dictionary_deleteentry(_dictionary *d, symbol *key);
VEK_API t_vek_err dictionary_chuckentry(_dictionary *d, symbol *key);
/* index >= 0 on an atom-array value of two or more atoms removes only that atom. */
VEK_API t_vek_err dictionary_deleteentry_ex(_dictionary *d, symbol *key, long index);
VEK_API t_vek_err dictionary_clear(_dictionary *d);

/* The dictionary's recursive lock, taken even in read-only mode; nests. */
VEK_API t_vek_err dictionary_transaction_lock(_dictionary *d);
VEK_API t_vek_err dictionary_transaction_unlock(_dictionary *d);

/* Deep copies. The two locks of a copy are taken in address order, so
 * copies in opposite directions between two dictionaries cannot deadlock. */
VEK_API _dictionary *dictionary_clone(_dictionary *d);
VEK_API t_vek_err dictionary_clone_to_existing(_dictionary *src, _dictionary *dst);   /* dst becomes an exact copy */
VEK_API t_vek_err dictionary_merge_to_existing(_dictionary *src, _dictionary *dst);   /* every entry of src into dst */
VEK_API t_vek_err dictionary_copy_nonunique_to_existing(_dictionary *src, _dictionary *dst); /* only keys dst has */
VEK_API t_vek_err dictionary_copyunique(_dictionary *dst, _dictionary *src);          /* only keys dst lacks (note the order) */
VEK_API t_vek_err dictionary_copyentries(_dictionary *src, _dictionary *dst, symbol **keys); /* keys null-terminated */

/* Attributes: store an object's attribute value under a key; set an
 * attribute from a key, falling back to the class prototype. */
VEK_API t_vek_err dictionary_appendattribute(_dictionary *d, symbol *key, symbol *attrname, void *o);
VEK_API t_vek_err dictionary_getattribute(_dictionary *d, symbol *key, symbol *attrname, void *o);
/* The class's prototype dictionary (read-only mode), made on first call; the class owns it. */
VEK_API _dictionary *dictionary_prototypefromclass(vekclass *c);
VEK_END_C

#ifdef __cplusplus
/* Dictionaries in existence and ever made (diagnostics). */
VEK_API void dictionary_counts(long *live, long *made);
/* Replaces the marker arguments ("#1".. for marker '#') of the value under
 * key from argv, in place (keep leaves unmatched ones as they are). When
 * anything changed: 1, with the value as it was before in outc/outv (free
 * it with sysmem_freeptr); else 0. */
VEK_API long dictionary_replaceargs(_dictionary *d, symbol *key, long argc, const atom *argv, char marker, long keep,
                                    long *outc, atom **outv);
#endif
#endif
