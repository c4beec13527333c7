/* Attribute defaults, class prototypes and saved attribute-attributes:
 * what an object saves only when it differs from a default, and how the
 * settings a user changed on one attribute travel in the document. */
#ifndef VEK_PATCHER_ATTRDEFAULTS_H
#define VEK_PATCHER_ATTRDEFAULTS_H
#include "kernel/types.h"

VEK_BEGIN_C
/* 1 when the attribute holds its default (0 for an unknown name). */
VEK_API long object_isdefaultattribute(void *o, symbol *name);
VEK_API long jbox_isdefaultattribute(void *box, symbol *name);
VEK_API void object_removedefaultattributes(void *o, _dictionary *d);
VEK_API void object_append_saved_attr_attributes(void *o, _dictionary *d);
/* The attributes flagged with `flag` as one sub-dictionary under `key`
 * (with `frozen` set, only the frozen ones, at their freeze values). */
VEK_API void object_appendobjectattributes(void *o, _dictionary *d, symbol *flag, long frozen, symbol *key);
/* 1 when the dictionary has "saved_attribute_attributes" (applied). */
VEK_API long object_process_saved_attr_attributes(void *o, _dictionary *d);
VEK_API long object_sortdictionary_bykeys_cmpfn(void *a, void *b);
/* context: {dictionary, object}, for dictionary_funall over a placeholder box's dictionary. */
typedef struct { _dictionary *dictionary; void *object; } attrdefaults_context;
VEK_API void object_addattrs_fromdictionary_cb(_dictionary_entry *entry, void *context);
VEK_API long dictionary_copyunique_defaults(_dictionary *d, vekclass *c);
VEK_API long class_buildprototype(vekclass *c);
VEK_API void class_attr_prototype_cb(void *attr, vekclass *c);
VEK_API _dictionary *class_cloneprototype(vekclass *c);

/* Key order of the document (signed bytes; on a common prefix the shorter
 * first): 1 when a sorts before b or equals it. */
VEK_API long jpatcher_string_cmpfn(const char *a, const char *b);
/* The same order as a strict one, in one pass: 1 when a sorts before b and
 * differs from it (jpatcher_string_cmpfn(a, b) && !jpatcher_string_cmpfn(b, a)). */
VEK_API long jpatcher_string_precedes(const char *a, const char *b);
/* Puts a dictionary's entries in that key order, values untouched. */
VEK_API void patcher_dictionary_sortkeys(_dictionary *d);
/* The attribute's value as frozen ("freezevalue") when it is frozen; else
 * -1 with frozenonly, the current value without. The block is the caller's. */
VEK_API t_vek_err patcher_attr_getvalue_frozen(void *o, symbol *name, long frozenonly, long *ac, atom **av);
VEK_END_C
#endif
