/* The symbol table, unique names, common symbols and translation. */
#ifndef VEK_KERNEL_SYMBOL_H
#define VEK_KERNEL_SYMBOL_H
#include "kernel/types.h"

VEK_BEGIN_C
VEK_API symbol *gensym(const char *text);              /* never null; thread-safe */
VEK_API symbol *gensym_tr(const char *text);           /* the translation's symbol, else the text's */
VEK_API symbol *symbol_unique(void);                   /* "u%03d%06d", never handed out before */
VEK_API void symbol_unique_release(symbol *s);         /* returns a unique name to the pool */
VEK_API long symbol_is_unique(symbol *s);              /* "u" and exactly nine digits */
VEK_API long symbolarray_sort(long count, symbol **symbols); /* ascending by bytes; 0 or -1 */
VEK_API long symbol_compare(symbol *a, symbol *b);     /* strcmp order */
VEK_API void symbol_stripquotes(symbol *s);            /* removes surrounding double quotes in place */
VEK_API long symbol_count(void);                       /* symbols made so far */

/* The empty symbol ("none"), "i" and "f", made at first use of the table. */
VEK_API symbol *vek_sym_empty(void);

VEK_API void common_symbols_init(void);
VEK_API symbol **common_symbols_gettable(void);       /* slot 0 holds the count */
VEK_API void jpatcher_kernel_syms_init(void);
VEK_API void jpatcher_syms_init(void);

/* Translation: a hash table of text symbol -> translated symbol. */
VEK_API void translation_core_map(_hashtab *table);
VEK_API const char *str_tr(const char *text);
VEK_API symbol *symbol_tr(symbol *s);
VEK_API long sprintf_tr(char *buffer, const char *fmt, ...);
VEK_END_C

/* A well-known symbol, interned once per use site: delivery paths never hash
 * the text again. The one rule for code of this tree: a constant name is
 * always VEK_SYM("text") (also where `_sym` has a slot for it), and gensym
 * is only for names made at run time. `_sym` below is the table externals
 * bind; the tree itself does not read it. */
#ifdef __cplusplus
#define VEK_SYM(text) ([]() -> symbol * { static symbol *const s_ = gensym(text); return s_; }())
#endif

/* Common symbols used by kernel code instead of repeated gensym calls. */
#ifdef __cplusplus
extern "C" {
#endif
typedef struct vek_common_symbols {
    symbol *s_nothing, *s_bang, *s_int, *s_float, *s_list, *s_anything, *s_symbol, *s_signal,
        *s_free, *s_willfree, *s_modified, *s_attr_modified, *s_attr_added, *s_attr_deleted,
        *s_attr_setdisabled, *s_notify, *s_getname, *s_object_clone, *s_dictionary, *s_array,
        *s_string, *s_atomarray, *s_box, *s_nobox, *s_dumpout, *s_hashtab_entry_new,
        *s_hashtab_entry_free, *s_hashtab_free, *s_i, *s_f, *s_long, *s_char, *s_float32,
        *s_float64, *s_atom, *s_atom_long, *s_atom_float, *s_object, *s_getvaluetext,
        *s_label, *s_category, *s_style, *s_default, *s_save, *s_getvalueof, *s_setvalueof,
        *s_in1, *s_in2, *s_in3, *s_in4, *s_in5, *s_in6, *s_in7, *s_in8, *s_in9, *s_set,
        *s_get, *s_P, *s_B, *s_S, *s_N, *s_D, *s_X, *s_rename, *s_add, *s_delete;
} vek_common_symbols;
VEK_API extern vek_common_symbols *_sym;              /* filled by common_symbols_init */
#ifdef __cplusplus
}
#endif
#endif
