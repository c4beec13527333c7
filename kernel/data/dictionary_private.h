/* Kernel-private side of dictionaries: the records, the lock, and the
 * internal operations the JSON code, copying, comparison and the attribute
 * bridge share. C++ only; not part of the host API.
 *
 * Entries are small-header objects of class "dictionary_entry", one cache
 * line each, that the dictionary allocates from its own blocks. Each live
 * entry is in the list of insertion order and, once the slot heads exist
 * (they are made when the keys outgrow a few), in exactly one slot chain
 * (key address modulo the odd slot count, in storing order). An entry
 * removed while a walk is in progress loses its key (that marks it dead)
 * and stays in the order list, out of its chain, until the last walk ends,
 * so a walk may remove any entry, its own included. While `d_locking` is 0
 * no operation takes `d_lock`. */
#ifndef VEK_KERNEL_DATA_DICTIONARY_PRIVATE_H
#define VEK_KERNEL_DATA_DICTIONARY_PRIVATE_H
#include "kernel/data/dictionary.h"
#include "kernel/internal.h"
#include "kernel/quicklock.h"

struct _dictionary_entry {
    smallobject ob;
    symbol *e_key;                      /* null: dead */
    atom e_value;
    t_atom_long e_flags;
    _dictionary_entry *e_chain;         /* next of the same slot */
    _dictionary_entry *e_next;          /* insertion order */
};

struct dictionary_entryblock;

enum { DICTIONARY_DEFAULT_SLOTS = 59 };

/* The key index: slot heads, and the live entries. */
struct dictionary_table {
    _dictionary_entry **slots;          /* nslots chain heads */
    long nslots;
    long count;
};

/* The entries in insertion order and the blocks they come from. */
struct dictionary_entrylist {
    _dictionary_entry *first, *last;
    long dead;                          /* dead entries still listed */
    dictionary_entryblock *blocks;
    _dictionary_entry *spare;           /* entries to reuse */
};

/* Exchanging d_table and d_entries together moves all the contents from
 * one dictionary to another; lock, locking flag and walks stay. */
struct _dictionary {
    object ob;
    dictionary_table d_table;
    dictionary_entrylist d_entries;
    recursive_quicklock d_lock;
    char d_locking;                     /* 0 in read-only mode */
    long d_walking;                     /* walks in progress */
};

/* Holds a dictionary's lock for a scope, unless it is in read-only mode. */
class dictionary_guard {
public:
    explicit dictionary_guard(_dictionary *d) : d_(d && d->d_locking ? d : nullptr)
    {
        if (d_)
            d_->d_lock.lock();
    }
    ~dictionary_guard()
    {
        if (d_)
            d_->d_lock.unlock();
    }
    dictionary_guard(const dictionary_guard &) = delete;
    dictionary_guard &operator=(const dictionary_guard &) = delete;

private:
    _dictionary *d_;
};

/* Both locks of a copy, lower address first, so that two threads copying in
 * opposite directions take them in the same order. */
class dictionary_pairguard {
public:
    dictionary_pairguard(_dictionary *a, _dictionary *b)
        : first_(a < b ? a : b), second_(a < b ? b : a)
    {
    }

private:
    dictionary_guard first_, second_;
};

/* The symbols the dictionary code compares class names with. */
/* The class name of a valid object, else null. */
symbol *dict_classname(const void *o);
inline bool dict_isa(const void *o, symbol *classname) { return o && dict_classname(o) == classname; }

/* A dictionary with a given slot count (0 or less: 59; an even count one more). */
_dictionary *dictionary_new_slots(long slots);
/* Room for count entries in one block, when none has been made yet. */
t_vek_err dictionary_reserve(_dictionary *d, long count);
/* Gives an empty dictionary another slot count. */
t_vek_err dictionary_setslots(_dictionary *d, long slots);
/* Non-zero: read-only mode (no locking anywhere); 0: locking again. */
t_vek_err dictionary_readonly(_dictionary *d, long flag);
long dictionary_slotcount(_dictionary *d);
/* The stored atom, never converted. */
t_vek_err dictionary_getatom_unchanged(_dictionary *d, symbol *key, atom *value);
/* As getatoms_ext / copyatoms_ext; with expand 0 an atom-array value is not opened. */
t_vek_err dictionary_getatoms_ext2(_dictionary *d, symbol *key, long convert, long *argc, atom **argv, long expand);
t_vek_err dictionary_copyatoms_ext2(_dictionary *d, symbol *key, long convert, long *argc, atom **argv, long expand);
/* The same as dictionary_merge_to_existing. */
t_vek_err dictionary_copy_to_existing(_dictionary *src, _dictionary *dst);
/* The entry of a key, the dictionary locked by the caller; null when missing. */
_dictionary_entry *dictionary_findentry(_dictionary *d, symbol *key);
/* A walk over the live entries in insertion order; fn may store and remove. */
void dictionary_walk_begin(_dictionary *d);
void dictionary_walk_end(_dictionary *d);
template <class F> void dictionary_foreach(_dictionary *d, F fn)
{
    dictionary_walk_begin(d);
    for (_dictionary_entry *e = d->d_entries.first; e; e = e->e_next)
        if (e->e_key)
            fn(e);
    dictionary_walk_end(d);
}
/* Frees a stored value as its flags say. */
void dictionary_freevalue(const atom *value, t_atom_long flags);

/* Comparison: 0 equivalent, 1 different; the low byte of unordered counts. */
long dictionary_compare(_dictionary *d1, _dictionary *d2, long unordered);
long dictionary_atoms_compare(long ac1, const atom *av1, long ac2, const atom *av2, long unordered);
long dictionary_atoms_compare_unordered(long ac1, const atom *av1, long ac2, const atom *av2, long unordered);
long dictionary_atoms_compare_objatom(const atom *a1, const atom *a2, long unordered);
void dictcompare_initclass();

/* Attribute bridge. */
t_vek_err dictionary_appendattribute_frozen(_dictionary *d, symbol *key, symbol *attrname, long frozen, void *o);
t_vek_err object_attr_getvalueof_frozen(void *o, symbol *attrname, long frozenonly, long *argc, atom **argv);
object *atom_getobjclass(const atom *a, symbol *classname);
#endif
