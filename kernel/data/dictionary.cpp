/* Dictionaries: the nobox classes "dictionary" and "dictionary_entry",
 * storing, reading (key paths included), keys, removal and read-only mode.
 *
 * Every store ends in store(): one entry per key, found through its slot
 * chain (on the list while the dictionary is small), kept in the list in
 * the order keys were first stored. Entries come
 * from blocks the dictionary owns and go back to its spare list, so a
 * dictionary costs a few allocations however many keys it holds. A
 * replaced value is freed by its old flags after the lock is released,
 * unless the new value holds the same object. Readers that convert turn
 * string objects into symbols in place, so a value read once as a symbol
 * stays one. */
#include "kernel/data/dictionary_private.h"
#include "kernel/data/json.h"
#include "kernel/noboxclass.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Both classes are made on first use through kernel_nobox_class. s_made only grows, while s_live
// falls again in dictionary_destroy, so the difference between them is the number of dictionaries
// destroyed.
std::atomic<vekclass *> s_dictionary_class{nullptr};
std::atomic<vekclass *> s_entry_class{nullptr};
std::atomic<long> s_live{0}, s_made{0};

/* ---- entries ---- */

_dictionary_entry *entry_construct(symbol *key, const atom *a);
// This serves entries that are objects of their own. Entries inside a dictionary's blocks are not
// freed one by one: entry_remove and contents_free deal with their values, and their memory goes
// with the block.
void entry_destroy(_dictionary_entry *e)
{
    dictionary_freevalue(&e->e_value, e->e_flags);
}

vekclass *make_entry_class()
{
    static const kernel_cant_method methods[] = {
        {kernel_method(dictionary_entry_getkey), "getkey"},
        {kernel_method(dictionary_entry_getvalue), "getvalue"},
        {kernel_method(dictionary_entry_getvalues), "getvalues"},
    };
    vekclass *c = kernel_class_make("dictionary_entry", kernel_method(entry_construct),
                                    kernel_method(entry_destroy), (long)sizeof(_dictionary_entry), methods);
    if (c)
        class_setflags(c, CLASS_FLAG_SMALLHEADER);
    return c;
}

/* A standalone entry (made by name); the dictionaries make their own. */
_dictionary_entry *entry_make(symbol *key, const atom *a, t_atom_long flags)
{
    vekclass *c = kernel_nobox_class(&s_entry_class, make_entry_class);
    auto *e = c ? (_dictionary_entry *)object_alloc(c) : nullptr;
    if (!e)
        return nullptr;
    e->e_key = key;
    if (a)
        e->e_value = *a;
    else
        e->e_value.a_type = ATOM_NOTHING;
    e->e_flags = flags;
    return e;
}

_dictionary_entry *entry_construct(symbol *key, const atom *a)
{
    return entry_make(key, a, 0);
}

/* ---- the dictionary class ---- */

void dictionary_destroy(_dictionary *d);

/* "getvaluetext": the compact JSON text, which is what a dictionary looks
 * like inside message text. */
t_vek_err dictionary_getvaluetext(_dictionary *d, long *size, char **text, long)
{
    if (!d || !size || !text)
        return VEK_ERR_INVALID_PTR;
    _jsonwriter *w = jsonwriter_new();
    if (!w)
        return VEK_ERR_OUT_OF_MEMORY;
    // The format has to be set before the dictionary is written, since the text is produced by
    // that call.
    object_attr_setlong(w, VEK_SYM("format"), 0);
    jsonwriter_writedictionary(w, d);
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    const char *json = h && *h ? *h : "";
    size_t n = std::strlen(json);
    while (n && json[n - 1] == ' ')
        n--;
    // The text is copied out before the writer is freed. The size handed back counts the closing
    // zero, so a text of 2 characters gives *size 3.
    char *out = (char *)sysmem_newptr((long)n + 1);
    if (out) {
        std::memcpy(out, json, n);
        out[n] = 0;
    }
    object_free(w);
    if (!out)
        return VEK_ERR_OUT_OF_MEMORY;
    *text = out;
    *size = (long)n + 1;
    return VEK_ERR_NONE;
}

void *dictionary_compare_method(_dictionary *d1, _dictionary *d2, long unordered)
{
    // The result travels through the method's pointer-sized return value, so callers by name cast
    // it back to a number.
    return (void *)(t_ptr_int)dictionary_compare(d1, d2, unordered);
}

vekclass *make_dictionary_class()
{
    // These names are how code without the C functions reaches a dictionary. "object_clone" and
    // "newcopy" run the same function, and "compare" goes through a wrapper that adapts the return
    // type.
    static const kernel_cant_method methods[] = {
        {kernel_method(dictionary_appendlong), "appendlong"},
        {kernel_method(dictionary_appendfloat), "appendfloat"},
        {kernel_method(dictionary_appendsym), "appendsym"},
        {kernel_method(dictionary_appendatom), "appendatom"},
        {kernel_method(dictionary_appendattribute), "appendattribute"},
        {kernel_method(dictionary_appendatoms), "appendatoms"},
        {kernel_method(dictionary_appendatomarray), "appendatomarray"},
        {kernel_method(dictionary_appenddictionary), "appenddictionary"},
        {kernel_method(dictionary_getlong), "getlong"},
        {kernel_method(dictionary_getfloat), "getfloat"},
        {kernel_method(dictionary_getsym), "getsym"},
        {kernel_method(dictionary_getatom), "getatom"},
        {kernel_method(dictionary_getattribute), "getattribute"},
        {kernel_method(dictionary_getatoms), "getatoms"},
        {kernel_method(dictionary_copyatoms), "copyatoms"},
        {kernel_method(dictionary_getatomarray), "getatomarray"},
        {kernel_method(dictionary_getdictionary), "getdictionary"},
        {kernel_method(dictionary_get_ex), "get_ex"},
        {kernel_method(dictionary_getentrycount), "getentrycount"},
        {kernel_method(dictionary_getkeys), "getkeys"},
        {kernel_method(dictionary_getkeys_ordered), "getorderedkeys"},
        {kernel_method(dictionary_freekeys), "freekeys"},
        {kernel_method(dictionary_deleteentry), "deleteentry"},
        {kernel_method(dictionary_clear), "clear"},
        {kernel_method(dictionary_funall), "funall"},
        {kernel_method(dictionary_readonly), "readonly"},
        {kernel_method(dictionary_copyunique), "copyunique"},
        {kernel_method(dictionary_clone), "object_clone"},
        {kernel_method(dictionary_clone), "newcopy"},
        {kernel_method(dictionary_compare_method), "compare"},
        {kernel_method(dictionary_getvaluetext), "getvaluetext"},
    };
    return kernel_class_make("dictionary", kernel_method(dictionary_new), kernel_method(dictionary_destroy),
                             (long)sizeof(_dictionary), methods);
}

} // namespace

/* Blocks of entries, aligned so that each entry is one cache line; a
 * dictionary's blocks double in size as it grows. */
/* The entries follow the header at once: a dictionary of a few keys (most
 * of a document's) pays no alignment padding per block. */
struct dictionary_entryblock {
    // entries stands for capacity entries; block_add allocates the room behind the header. used
    // counts entries ever handed out from the block and never goes down, because recycled entries
    // go to the spare list instead.
    dictionary_entryblock *next;
    long capacity, used;
    _dictionary_entry entries[1];
};
static_assert(sizeof(_dictionary_entry) == 64, "an entry is one cache line's size");

namespace {

constexpr long kFirstBlock = 8;
// Up to 8 keys are searched along the order list. Storing a ninth makes store_entry build the slot
// table, and removing keys later does not take the table away again.
constexpr long kListedKeys = 8;

long odd_slots(long slots)
{
    if (slots <= 0)
        return DICTIONARY_DEFAULT_SLOTS;
    // Keys are hashed by address, and addresses of symbols share their low zero bits. With 32
    // slots, addresses that are multiples of 8 would reach only 4 of them; 33 has no factor in
    // common with 8 and can use them all.
    return slots % 2 ? slots : slots + 1;
}

/* The slot heads are allocated only when the keys outgrow kListedKeys;
 * until then keys are found on the order list. */
void table_init(dictionary_table *t, long slots)
{
    // The slot count is fixed here and does not follow the number of keys; more keys simply make
    // longer chains.
    t->nslots = odd_slots(slots);
    t->slots = nullptr;
    t->count = 0;
}

inline t_ptr_uint slot_index(const dictionary_table *t, symbol *key)
{
    // Hashing the pointer works because a name has one symbol, so equal keys are equal addresses.
    // It also makes slot order depend on where symbols lie in memory, so it can differ from run to
    // run.
    return (t_ptr_uint)key % (t_ptr_uint)t->nslots;
}

inline _dictionary_entry **slot_of(dictionary_table *t, symbol *key)
{
    return t->slots + slot_index(t, key);
}

// Returns the address of the null link rather than the last entry, so the caller stores through it
// in the same way for an empty slot and for a longer chain.
_dictionary_entry **chain_end(_dictionary_entry **link)
{
    while (*link)
        link = &(*link)->e_chain;
    return link;
}

/* Chains the live entries in list order, which is the order stores into a
 * table would have chained them. */
bool table_build(_dictionary *d)
{
    dictionary_table *t = &d->d_table;
    // calloc gives empty chains. On failure slots stays null and the dictionary goes on working
    // from its list.
    t->slots = (_dictionary_entry **)std::calloc((size_t)t->nslots, sizeof(_dictionary_entry *));
    if (!t->slots)
        return false;
    for (_dictionary_entry *e = d->d_entries.first; e; e = e->e_next) {
        // Entries removed during a walk are still on the list with a null key and must not be
        // chained.
        if (e->e_key) {
            e->e_chain = nullptr;
            *chain_end(slot_of(t, e->e_key)) = e;
        }
    }
    return true;
}

_dictionary_entry *listed_find(_dictionary *d, symbol *key)
{
    // A dead entry's null key cannot match, since callers refuse a null key beforehand.
    _dictionary_entry *e = d->d_entries.first;
    while (e && e->e_key != key)
        e = e->e_next;
    return e;
}

/* A full dictionary grows by half what it holds (at least two entries), so
 * one key added to a dictionary reserved to its exact size costs a small
 * block while a growing one still makes few. */
long next_capacity(const dictionary_entrylist &l)
{
    // From a first block of 8 the additions are 4, 6 and 9, for totals of 12, 18 and 27. A
    // dictionary reserved for a single key gets 2 more, because half of 1 rounds down to 0.
    long total = 0;
    for (const dictionary_entryblock *b = l.blocks; b; b = b->next)
        total += b->capacity;
    return std::max(2L, total / 2);
}

bool block_add(dictionary_entrylist &l, long capacity)
{
    // The size is counted from where entries begins, so the one declared element is not paid for
    // twice: capacity 8 takes the header and 8 times 64 bytes. The memory is not cleared, so
    // entry_new has to set each field it relies on.
    size_t bytes = offsetof(dictionary_entryblock, entries) + (size_t)capacity * sizeof(_dictionary_entry);
    auto *fresh = (dictionary_entryblock *)std::malloc(bytes);
    if (!fresh)
        return false;
    fresh->next = l.blocks;
    fresh->capacity = capacity;
    fresh->used = 0;
    l.blocks = fresh;
    return true;
}

// Takes a recycled entry first, then the next unused one of the newest block, then a new block.
// Only the newest block can have unused entries, as another is added only when it is full. Putting
// the entry on the list and its chain is left to store_entry.
_dictionary_entry *entry_new(_dictionary *d, symbol *key, const atom &value, t_atom_long flags)
{
    dictionary_entrylist &l = d->d_entries;
    _dictionary_entry *e = l.spare;
    if (e) {
        l.spare = e->e_next;
    } else {
        dictionary_entryblock *b = l.blocks;
        if (!b || b->used == b->capacity) {
            if (!block_add(l, b ? next_capacity(l) : kFirstBlock))
                return nullptr;
            b = l.blocks;
        }
        e = b->entries + b->used++;
    }
    // Block entries do not pass through object_alloc, so the class pointer and magic that make
    // them valid objects are set by hand, for recycled ones too.
    e->ob.o_messlist = &kernel_nobox_class(&s_entry_class, make_entry_class)->c_head;
    e->ob.o_magic = VEK_OBJECT_MAGIC;
    e->e_chain = e->e_next = nullptr;
    e->e_key = key;
    e->e_value = value;
    e->e_flags = flags;
    return e;
}

/* Back to the spare list; stale pointers to it fail the validity check. */
void entry_recycle(_dictionary *d, _dictionary_entry *e)
{
    // The entry must already be off the order list and its value taken out: e_next is reused here
    // to link the spare list, and the next new key overwrites the rest.
    e->ob.o_magic = VEK_OBJECT_FREED;
    e->e_next = d->d_entries.spare;
    d->d_entries.spare = e;
}

/* Out of the order list; prev is the entry before it, null for the first. */
void entry_unlist(_dictionary *d, _dictionary_entry *prev, _dictionary_entry *e)
{
    dictionary_entrylist &l = d->d_entries;
    (prev ? prev->e_next : l.first) = e->e_next;
    // Removing the only entry leaves both first and last null, which store_entry relies on to
    // start the list again.
    if (l.last == e)
        l.last = prev;
}

// The list has no backward links, so a removal outside a walk costs a pass from the start up to
// the entry.
_dictionary_entry *entry_before(_dictionary *d, _dictionary_entry *e)
{
    _dictionary_entry *prev = nullptr;
    for (_dictionary_entry *at = d->d_entries.first; at && at != e; at = at->e_next)
        prev = at;
    return prev;
}

/* Takes an entry out of its chain and, unless a walk needs it, out of the
 * list; its value is freed, or left alone when chucked. */
void entry_remove(_dictionary *d, _dictionary_entry *e, bool freevalue)
{
    // Without a slot table link is null and the loop is skipped. The chain is looked up by e_key,
    // so this must come before the key is cleared below.
    for (_dictionary_entry **link = d->d_table.slots ? slot_of(&d->d_table, e->e_key) : nullptr; link && *link;
         link = &(*link)->e_chain) {
        if (*link == e) {
            *link = e->e_chain;
            break;
        }
    }
    // The count falls at once even during a walk, so it gives the live keys, while the list may
    // still hold dead ones.
    d->d_table.count--;
    atom value = e->e_value;
    t_atom_long flags = e->e_flags;
    // The value is moved out and replaced by a plain 0, so a walk that still holds the entry
    // cannot reach the object about to be freed.
    atom_setlong(&e->e_value, 0);
    e->e_flags = 0;
    // A walk may be standing on this entry and still needs its e_next, so the entry stays linked.
    // The null key marks it dead, and dictionary_walk_end recycles it later.
    if (d->d_walking) {
        e->e_key = nullptr;
        d->d_entries.dead++;
    } else {
        entry_unlist(d, entry_before(d, e), e);
        entry_recycle(d, e);
    }
    // Freed last, when chain, list and count already agree, so an object whose destructor comes
    // back to this dictionary finds it consistent.
    if (freevalue)
        dictionary_freevalue(&value, flags);
}

/* Every entry's value freed and the storage released; the walks' dead
 * entries have lost their values already. */
void contents_free(dictionary_table *t, dictionary_entrylist *l)
{
    for (_dictionary_entry *e = l->first; e; e = e->e_next)
        if (e->e_key)
            dictionary_freevalue(&e->e_value, e->e_flags);
    // Values go first because the entries holding them lie inside these blocks; the spare entries
    // lie in them too and need no pass of their own.
    while (dictionary_entryblock *b = l->blocks) {
        l->blocks = b->next;
        std::free(b);
    }
    // Both structures are reset so nothing points into the released memory. A dictionary that
    // lives on needs its slot count set again, which dictionary_clear does.
    std::free(t->slots);
    *t = dictionary_table();
    *l = dictionary_entrylist();
}

void dictionary_destroy(_dictionary *d)
{
    {
        dictionary_guard g(d);
        contents_free(&d->d_table, &d->d_entries);
    }
    s_live.fetch_sub(1, std::memory_order_relaxed);
}

// Handles three cases under the lock: an existing key gets the new value, a new key is appended to
// a listed dictionary, or it is also linked into a chain. On failure the value has not been taken
// and still belongs to the caller.
t_vek_err store_entry(_dictionary *d, symbol *key, const atom &value, t_atom_long flags)
{
    atom old;
    t_atom_long oldflags = 0;
    {
        dictionary_guard g(d);
        dictionary_table *t = &d->d_table;
        _dictionary_entry **link = nullptr, *e;
        // link ends on the entry or on the null link where a new one belongs, so one search serves
        // both replacing and adding. It stays null while there is no table.
        if (t->slots) {
            link = slot_of(t, key);
            while (*link && (*link)->e_key != key)
                link = &(*link)->e_chain;
            e = *link;
        } else {
            e = listed_find(d, key);
        }
        if (!e) {
            // With 8 keys listed and a ninth coming, the table is built from the existing entries
            // first. The key is known to be absent, so its place is simply the end of its chain.
            if (!link && t->count >= kListedKeys) {
                if (!table_build(d))
                    return VEK_ERR_OUT_OF_MEMORY;
                link = chain_end(slot_of(t, key));
            }
            e = entry_new(d, key, value, flags);
            if (!e)
                return VEK_ERR_OUT_OF_MEMORY;
            if (link)
                *link = e;
            // New entries go to the tail, which keeps the list in the order of first storing; with
            // an empty list the new entry becomes first as well.
            dictionary_entrylist &l = d->d_entries;
            (l.last ? l.last->e_next : l.first) = e;
            l.last = e;
            t->count++;
            return VEK_ERR_NONE;
        }
        // The entry keeps its place in the list and its chain. Only the value and flags are
        // swapped, and the old pair is carried out of the guarded block to be freed.
        old = e->e_value;
        oldflags = e->e_flags;
        e->e_value = value;
        e->e_flags = flags;
    }
    // Storing the object a key already holds, perhaps with other flags, must not free it, or the
    // entry would point to a dead object. The new flags then decide who owns it.
    bool same = old.a_type == ATOM_OBJ && value.a_type == ATOM_OBJ && old.a_w.w_obj == value.a_w.w_obj;
    if (!same)
        dictionary_freevalue(&old, oldflags);
    return VEK_ERR_NONE;
}

/* Every successful store, of a new key or over an old one, tells the
 * dictionary's clients "hashtab_entry_new" with the key, after the lock is
 * released; a dictionary nobody watches pays one flag test. */
t_vek_err store(_dictionary *d, symbol *key, const atom &value, t_atom_long flags)
{
    t_vek_err err = store_entry(d, key, value, flags);
    if (err == VEK_ERR_NONE && (__atomic_load_n(&d->ob.o_flags, __ATOMIC_RELAXED) & OBJFLAG_HASCLIENTS))
        object_notify(d, VEK_SYM("hashtab_entry_new"), key);
    return err;
}

atom objatom(void *o)
{
    atom a;
    atom_setobj(&a, o);
    return a;
}

bool is_string_atom(const atom &a)
{
    return a.a_type == ATOM_OBJ && dict_isa(a.a_w.w_obj, VEK_SYM("string"));
}

symbol *string_symbol(object *s)
{
    const char *t = string_getptr((_string *)s);
    return gensym(t ? t : "");
}

_atomarray *array_of(const atom &a)
{
    return a.a_type == ATOM_OBJ && dict_isa(a.a_w.w_obj, VEK_SYM("atomarray")) ? (_atomarray *)a.a_w.w_obj : nullptr;
}

/* Replaces the string objects among an array's atoms by the symbols of
 * their texts, freeing them when the array owns them (each object once). */
void convert_array(_atomarray *arr)
{
    // A first pass under the read lock lets arrays without strings, the usual case on repeated
    // reads, go without the write lock.
    atomarray_rdlock(arr);
    bool any = false;
    for (long i = 0; i < arr->ac && !any; i++)
        any = is_string_atom(arr->av[i]);
    atomarray_rdunlock(arr);
    if (!any)
        return;
    std::vector<object *> strings;
    // The lock was let go between the two passes and the array may have changed, so each atom is
    // tested again.
    atomarray_wrlock(arr);
    for (long i = 0; i < arr->ac; i++) {
        if (is_string_atom(arr->av[i])) {
            strings.push_back(arr->av[i].a_w.w_obj);
            atom_setsym(&arr->av[i], string_symbol(arr->av[i].a_w.w_obj));
        }
    }
    bool owned = arr->flags & ATOMARRAY_FLAG_FREECHILDREN;
    atomarray_wrunlock(arr);
    if (!owned)
        return;
    // One string object may stand at several places in the array. Sorting brings equal pointers
    // together so that unique leaves each once and none is freed twice. This happens after the
    // write lock is released.
    std::sort(strings.begin(), strings.end());
    strings.erase(std::unique(strings.begin(), strings.end()), strings.end());
    for (object *s : strings)
        object_free(s);
}

/* Conversion on reading; with arrays set the elements of an array value too. */
void convert_entry(_dictionary_entry *e, bool arrays)
{
    if (is_string_atom(e->e_value)) {
        atom old = e->e_value;
        // The symbol is made while the string still exists, then the string is freed by its old
        // flags, so one stored with DICTIONARY_FLAG_NOFREE survives. The flags are then cleared,
        // as a symbol has nothing to own.
        atom_setsym(&e->e_value, string_symbol(old.a_w.w_obj));
        dictionary_freevalue(&old, e->e_flags);
        e->e_flags = 0;
    } else if (arrays) {
        if (_atomarray *arr = array_of(e->e_value))
            convert_array(arr);
    }
}

/* The value a getter read, or the default when it failed; its result either way. */
template <class T, class D> t_vek_err or_default(t_vek_err err, T *value, D def)
{
    // The default also overwrites what a failed getter left, such as the 0 from a value that is no
    // number. The error is still returned, so callers can tell a default from a stored value.
    if (err != VEK_ERR_NONE)
        *value = def;
    return err;
}

/* Runs fn on the entry of a key with the dictionary locked; -1 when the
 * dictionary or the key is null or the key is missing. */
template <class F> t_vek_err with_entry(_dictionary *d, symbol *key, F fn)
{
    if (!d || !key)
        return VEK_ERR_GENERIC;
    // fn runs with the lock held, and the entry pointer is good only inside it. A removal made by
    // fn may recycle the entry, so fn must not touch it afterwards.
    dictionary_guard g(d);
    _dictionary_entry *e = dictionary_findentry(d, key);
    return e ? fn(e) : (t_vek_err)VEK_ERR_GENERIC;
}

/* An entry's atoms, borrowed: an atom array's (opened when expand is set)
 * read under its read lock, or the entry's own atom. */
void entry_atoms(_dictionary_entry *e, bool expand, long *argc, atom **argv)
{
    // The pointers lead into the dictionary or its array and stay good only until either is
    // changed. The read lock covers just the reading of the count and pointer, not the caller's
    // later use of the atoms.
    if (_atomarray *arr = expand ? array_of(e->e_value) : nullptr) {
        atomarray_rdlock(arr);
        *argc = arr->ac;
        *argv = arr->av;
        atomarray_rdunlock(arr);
    } else {
        *argc = 1;
        *argv = &e->e_value;
    }
}

/* String objects of a copy become symbols; the objects stay where they are. */
void convert_copy(long ac, atom *av)
{
    // Nothing is freed here, because the copy shares its objects with the dictionary.
    for (long i = 0; i < ac; i++)
        if (is_string_atom(av[i]))
            atom_setsym(&av[i], string_symbol(av[i].a_w.w_obj));
}

/* Numbers from symbols, as the message-text reader would take them: a
 * leading number counts; none, or one that does not fit, is a bad number. */
bool parse_number(symbol *s, t_atom_long *out)
{
    char *end = nullptr;
    // strtoll reports overflow only by setting errno, so an old value must be cleared. "12abc"
    // gives 12 and "3.7" gives 3, while "abc" leaves end at the start and fails.
    errno = 0;
    *out = (t_atom_long)std::strtoll(s->name, &end, 10);
    return end != s->name && errno != ERANGE;
}

bool parse_number(symbol *s, double *out)
{
    char *end = nullptr;
    errno = 0;
    *out = std::strtod(s->name, &end);
    // ERANGE alone does not refuse the number, since underflow may set it too: "1e-400" is taken
    // as the tiny or zero result, while "1e999" becomes infinite and is refused.
    return end != s->name && !(errno == ERANGE && std::isinf(*out));
}

t_atom_long truncate_float(double f)
{
    // The limit lies a little inside the 64-bit range, so the cast below is always defined. 1e19
    // gives INT64_MAX, minus infinity INT64_MIN and NaN 0; the negated test is what catches NaN.
    if (!(f > -9.2e18 && f < 9.2e18)) /* NaN, infinities and what a long cannot hold */
        return std::isnan(f) ? 0 : f < 0 ? INT64_MIN : INT64_MAX;
    return (t_atom_long)f;
}

// The unnamed pointer carries only the wanted result type, so that overloading picks the
// conversion inside atom_tonumber; it is not read.
t_atom_long number_from(t_atom_long v, t_atom_long *) { return v; }
t_atom_long number_from(double f, t_atom_long *) { return truncate_float(f); }
double number_from(t_atom_long v, double *) { return (double)v; }
double number_from(double f, double *) { return f; }

/* A long or a double from a number or a symbol; 0 and -1 for anything else. */
template <class T> t_vek_err atom_tonumber(const atom &a, T *value)
{
    switch (a.a_type) {
    case ATOM_LONG: *value = number_from(a.a_w.w_long, value); return VEK_ERR_NONE;
    case ATOM_FLOAT: *value = number_from(a.a_w.w_float, value); return VEK_ERR_NONE;
    case ATOM_SYM:
        // A null symbol takes the same way out as a non-number, but without the warning, which
        // needs a name to print.
        if (!a.a_w.w_sym)
            break;
        if (parse_number(a.a_w.w_sym, value))
            return VEK_ERR_NONE;
        warn("%s: bad number", a.a_w.w_sym->name);
        break;
    default: break;
    }
    *value = 0;
    return VEK_ERR_GENERIC;
}

/* Borrowed text of the message-text atoms and dollar arguments. */
const char *special_text(const atom &a)
{
    // Callers keep the returned pointer, so each text must outlive the call: these are literals,
    // and the ATOM_DOLLSYM case goes through gensym for a lasting name. An index outside 0 to 9
    // shows as "$0".
    static const char *const dollars[] = {"$0", "$1", "$2", "$3", "$4", "$5", "$6", "$7", "$8", "$9"};
    switch (a.a_type) {
    case ATOM_SEMI: return ";";
    case ATOM_COMMA: return ",";
    case ATOM_DOLLAR: return a.a_w.w_long >= 0 && a.a_w.w_long <= 9 ? dollars[a.a_w.w_long] : dollars[0];
    case ATOM_DOLLSYM: return gensym((std::string("$") + (a.a_w.w_sym ? a.a_w.w_sym->name : "")).c_str())->name;
    default: return "";
    }
}

} // namespace

/* ---- shared with the other dictionary sources ---- */

symbol *dict_classname(const void *o)
{
    // The magic is read from the object itself, so o may be null or a recycled entry but must
    // point to readable memory.
    if (!o || ((const smallobject *)o)->o_magic != VEK_OBJECT_MAGIC)
        return nullptr;
    return vek_class_of(o)->c_sym;
}

void dictionary_freevalue(const atom *value, t_atom_long flags)
{
    if (value->a_type != ATOM_OBJ || !value->a_w.w_obj)
        return;
    // Not owning wins over the other flags: with either of these bits set nothing is released,
    // even a plain memory block.
    if (flags & (DICTIONARY_FLAG_NOFREE | DICTIONARY_FLAG_REFERENCE))
        return;
    void *o = value->a_w.w_obj;
    // Such a value is a raw block without an object header, so it must be given back as memory and
    // must not reach the test of o_messlist below.
    if (flags & DICTIONARY_FLAG_MEMORY)
        sysmem_freeptr(o);
    else if (((smallobject *)o)->o_messlist)
        object_free(o);
}

_dictionary *dictionary_new_slots(long slots)
{
    vekclass *c = kernel_nobox_class(&s_dictionary_class, make_dictionary_class);
    auto *d = c ? (_dictionary *)object_alloc(c) : nullptr;
    if (!d)
        return nullptr;
    // object_alloc runs no C++ constructors, so the lock is constructed in place before anything
    // can take it.
    new (&d->d_lock) recursive_quicklock();
    d->d_locking = 1;
    s_live.fetch_add(1, std::memory_order_relaxed);
    s_made.fetch_add(1, std::memory_order_relaxed);
    table_init(&d->d_table, slots);
    return d;
}

t_vek_err dictionary_setslots(_dictionary *d, long slots)
{
    dictionary_guard g(d);
    // Entries are chained by the old slot count, so it may change only while there are none. A
    // table left over from removed keys is freed, and the next one is built with the new count.
    if (d->d_table.count)
        return VEK_ERR_GENERIC;
    dictionary_table t;
    table_init(&t, slots);
    std::free(d->d_table.slots);
    d->d_table = t;
    return VEK_ERR_NONE;
}

t_vek_err dictionary_readonly(_dictionary *d, long flag)
{
    if (!d)
        return VEK_ERR_NONE;
    dictionary_guard g(d);
    // The mode is just this switch of d_locking; the stores and removals in this source do not
    // test it themselves.
    d->d_locking = flag ? 0 : 1;
    return VEK_ERR_NONE;
}

long dictionary_slotcount(_dictionary *d)
{
    return d ? d->d_table.nslots : 0;
}

// Takes no lock and does not check d, so callers hold the dictionary's guard, as with_entry does,
// and use the entry only while they do.
_dictionary_entry *dictionary_findentry(_dictionary *d, symbol *key)
{
    if (!key)
        return nullptr;
    if (!d->d_table.slots)
        return listed_find(d, key);
    _dictionary_entry *e = *slot_of(&d->d_table, key);
    while (e && e->e_key != key)
        e = e->e_chain;
    return e;
}

t_vek_err dictionary_reserve(_dictionary *d, long count)
{
    dictionary_guard g(d);
    dictionary_entrylist &l = d->d_entries;
    // Works only on a dictionary that has no storage yet; otherwise it does nothing and still
    // returns 0. Reserving 20 makes one block of 20, and a 21st key then adds a block of 10.
    if (count <= 0 || l.blocks || l.spare)
        return VEK_ERR_NONE;
    return block_add(l, count) ? VEK_ERR_NONE : VEK_ERR_OUT_OF_MEMORY;
}

void dictionary_walk_begin(_dictionary *d)
{
    // A count rather than a flag, because a walk's callback may start another walk over the same
    // dictionary.
    d->d_walking++;
}

/* The last walk out takes the dead entries off the list. */
void dictionary_walk_end(_dictionary *d)
{
    if (--d->d_walking || !d->d_entries.dead)
        return;
    _dictionary_entry *prev = nullptr;
    for (_dictionary_entry *e = d->d_entries.first, *next; e; e = next) {
        // The successor is read before recycling, which reuses e_next for the spare list. prev
        // moves only over live entries, so several dead ones in a row are unlinked from the same
        // place.
        next = e->e_next;
        if (!e->e_key) {
            entry_unlist(d, prev, e);
            entry_recycle(d, e);
        } else {
            prev = e;
        }
    }
    d->d_entries.dead = 0;
}

void dictionary_counts(long *live, long *made)
{
    if (live)
        *live = s_live.load();
    if (made)
        *made = s_made.load();
}

t_vek_err dictionary_getatom_unchanged(_dictionary *d, symbol *key, atom *value)
{
    return dictionary_getatom_ext(d, key, 0, value);
}

// Lends the atoms without copying. Conversion changes the stored value itself, so it comes before
// the pointers are taken. On failure *argc and *argv are left as they were.
t_vek_err dictionary_getatoms_ext2(_dictionary *d, symbol *key, long convert, long *argc, atom **argv, long expand)
{
    if (!d || !key || !argc || !argv)
        return VEK_ERR_GENERIC;
    return with_entry(d, key, [&](_dictionary_entry *e) -> t_vek_err {
        if (convert)
            convert_entry(e, expand);
        entry_atoms(e, expand, argc, argv);
        return VEK_ERR_NONE;
    });
}

// *argc and *argv are inputs too: a positive count with a non-null pointer means the caller's own
// buffer, anything else asks for a new block the caller frees. Callers must therefore set both
// beforehand.
t_vek_err dictionary_copyatoms_ext2(_dictionary *d, symbol *key, long convert, long *argc, atom **argv, long expand)
{
    if (!d || !key || !argc || !argv)
        return VEK_ERR_GENERIC;
    return with_entry(d, key, [&](_dictionary_entry *e) -> t_vek_err {
        _atomarray *arr = expand ? array_of(e->e_value) : nullptr;
        if (arr)
            atomarray_rdlock(arr);
        long n = arr ? arr->ac : 1;
        const atom *src = arr ? arr->av : &e->e_value;
        t_vek_err err = VEK_ERR_NONE;
        if (*argc > 0 && *argv) {
            // A short buffer cuts the list without an error: room for 4 and an array of 10 copies
            // 4 and returns 0. An empty array also returns 0 with a buffer, but -1 and a null
            // block without one.
            n = std::min(n, *argc);
        } else if (n == 0) {
            *argv = nullptr;
            err = VEK_ERR_GENERIC;
        } else if (!(*argv = (atom *)sysmem_newptr(n * (long)sizeof(atom)))) {
            n = 0;
            err = VEK_ERR_OUT_OF_MEMORY;
        }
        // Copied while the array is read-locked. The copy is shallow, so objects in it still
        // belong to the dictionary and must not be freed by the caller.
        if (n > 0)
            std::memcpy(*argv, src, (size_t)n * sizeof(atom));
        if (arr)
            atomarray_rdunlock(arr);
        *argc = n;
        // Only the copy is converted; the stored strings stay objects, unlike in
        // dictionary_getatoms_ext2.
        if (convert && n > 0)
            convert_copy(n, *argv);
        return err;
    });
}

// A non-negative index removes one atom from an array of two or more. With a negative index, a
// value that is no array, or an array of fewer than two atoms, the whole entry goes.
t_vek_err dictionary_deleteentry_ex(_dictionary *d, symbol *key, long index)
{
    return with_entry(d, key, [&](_dictionary_entry *e) -> t_vek_err {
        _atomarray *arr = index >= 0 ? array_of(e->e_value) : nullptr;
        if (arr && atomarray_getsize(arr) >= 2) {
            atomarray_wrlock(arr);
            // The size was read before the write lock was taken, so the index is checked against
            // the count as it is now. An index past the end removes nothing and gives -1.
            bool inside = index < arr->ac;
            if (inside)
                atomarray_deleteindex_nolock(arr, index, arr->flags & ATOMARRAY_FLAG_FREECHILDREN);
            atomarray_wrunlock(arr);
            return inside ? VEK_ERR_NONE : VEK_ERR_GENERIC;
        }
        entry_remove(d, e, true);
        return VEK_ERR_NONE;
    });
}

VEK_BEGIN_C

void dictionary_initclass(void)
{
    kernel_nobox_class(&s_dictionary_class, make_dictionary_class);
    kernel_nobox_class(&s_entry_class, make_entry_class);
    dictcompare_initclass();
}

void json_initclass(void)
{
    dictionary_initclass();
    jsonwriter_initclass();
    jsonreader_initclass();
}

_dictionary *dictionary_new(void)
{
    return dictionary_new_slots(DICTIONARY_DEFAULT_SLOTS);
}

/* ---- storing ---- */

t_vek_err dictionary_appendatom_flags(_dictionary *d, symbol *key, const atom *a, long flags)
{
    if (!d || !key || !a)
        return VEK_ERR_GENERIC;
    atom v = *a;
    object *clone = nullptr;
    // The flags must equal DICTIONARY_FLAG_CLONE exactly for a clone to be made; combined with
    // another bit, the object itself is stored.
    if (flags == DICTIONARY_FLAG_CLONE && v.a_type == ATOM_OBJ) {
        clone = v.a_w.w_obj ? (object *)object_clone(v.a_w.w_obj) : nullptr;
        if (clone) {
            v.a_w.w_obj = clone;
        } else {
            cpost("dictionary_appendatom_flags: non-clonable object; class is %s",
                  object_classname(v.a_w.w_obj)->name);
            // The object itself goes in when it cannot be cloned. It still belongs to the caller,
            // so the flag keeps the dictionary from freeing it.
            flags = DICTIONARY_FLAG_NOFREE;
        }
    }
    t_vek_err err = store(d, key, v, flags);
    // After a failed store only the clone made here is freed; an object passed in remains the
    // caller's.
    if (err != VEK_ERR_NONE && clone)
        object_free(clone);
    return err;
}

t_vek_err dictionary_appendatom(_dictionary *d, symbol *key, const atom *a)
{
    return dictionary_appendatom_flags(d, key, a, 0);
}

t_vek_err dictionary_appendlong(_dictionary *d, symbol *key, t_atom_long value)
{
    atom a;
    atom_setlong(&a, value);
    return dictionary_appendatom_flags(d, key, &a, 0);
}

t_vek_err dictionary_appendfloat(_dictionary *d, symbol *key, double value)
{
    atom a;
    atom_setfloat(&a, value);
    return dictionary_appendatom_flags(d, key, &a, 0);
}

t_vek_err dictionary_appendsym(_dictionary *d, symbol *key, symbol *value)
{
    atom a;
    atom_setsym(&a, value);
    return dictionary_appendatom_flags(d, key, &a, 0);
}

t_vek_err dictionary_appendatoms_flags(_dictionary *d, symbol *key, long argc, const atom *argv, long flags)
{
    // A count of 0 is accepted, even with null atoms, and stores an empty array under the key.
    if (!d || !key || argc < 0 || (argc > 0 && !argv))
        return VEK_ERR_GENERIC;
    atom *clones = nullptr;
    if (flags == DICTIONARY_FLAG_CLONE && argc > 0) {
        long n = 0;
        if (cloneatoms(argc, argv, &n, &clones) != VEK_ERR_NONE)
            return VEK_ERR_GENERIC;
        argv = clones;
    }
    _atomarray *arr = atomarray_new(argc, argv);
    // Only the block is freed; the cloned objects in it now belong to the array, which holds its
    // own atoms.
    sysmem_freeptr(clones);
    if (!arr)
        return VEK_ERR_GENERIC;
    // Ownership of the elements is recorded on the array, not on the entry. The entry is stored
    // with flags 0 below, because the array itself belongs to the dictionary in any case.
    if (!(flags & (DICTIONARY_FLAG_NOFREE | DICTIONARY_FLAG_REFERENCE)))
        atomarray_flags(arr, ATOMARRAY_FLAG_FREECHILDREN);
    if (store(d, key, objatom(arr), 0) != VEK_ERR_NONE) {
        // The ownership flag is cleared first, so that freeing the array leaves the elements the
        // caller passed in alone.
        atomarray_flags(arr, 0);
        object_free(arr);
        return VEK_ERR_GENERIC;
    }
    return VEK_ERR_NONE;
}

t_vek_err dictionary_appendatoms(_dictionary *d, symbol *key, long argc, const atom *argv)
{
    return dictionary_appendatoms_flags(d, key, argc, argv, 0);
}

/* An object of one class, owned from now on. */
static t_vek_err append_classed(_dictionary *d, symbol *key, object *o, symbol *classname)
{
    // An object of another class is refused, and whenever the result is not 0 the object still
    // belongs to the caller.
    if (!d || !key || !dict_isa(o, classname))
        return VEK_ERR_GENERIC;
    return store(d, key, objatom(o), 0);
}

t_vek_err dictionary_appendatomarray(_dictionary *d, symbol *key, object *array)
{
    return append_classed(d, key, array, VEK_SYM("atomarray"));
}

t_vek_err dictionary_appenddictionary(_dictionary *d, symbol *key, object *dict)
{
    return append_classed(d, key, dict, VEK_SYM("dictionary"));
}

t_vek_err dictionary_appendobject_flags(_dictionary *d, symbol *key, object *o, long flags)
{
    atom a = objatom(o);
    return dictionary_appendatom_flags(d, key, &a, flags);
}

t_vek_err dictionary_appendobject(_dictionary *d, symbol *key, object *o)
{
    return dictionary_appendobject_flags(d, key, o, 0);
}

t_vek_err dictionary_appendstring(_dictionary *d, symbol *key, const char *text)
{
    if (!d || !key)
        return VEK_ERR_GENERIC;
    // Kept as a string object, so no symbol is made for the text until a converting read such as
    // dictionary_getsym asks for one.
    _string *s = string_new(text ? text : "");
    if (!s)
        return VEK_ERR_GENERIC;
    if (store(d, key, objatom(s), 0) != VEK_ERR_NONE) {
        object_free(s);
        return VEK_ERR_GENERIC;
    }
    return VEK_ERR_NONE;
}

t_vek_err dictionary_appendbinbuf(_dictionary *d, symbol *key, binbuf *b)
{
    long n = 0;
    atom *v = nullptr;
    // An empty binbuf counts as a failure and stores nothing, unlike an empty list given to
    // dictionary_appendatoms.
    if (!d || !key || !b || binbuf_getatoms(b, &n, &v) != 0 || n == 0)
        return VEK_ERR_GENERIC;
    t_vek_err err = dictionary_appendatoms_flags(d, key, n, v, 0);
    sysmem_freeptr(v);
    return err;
}

/* ---- reading one value ---- */

t_vek_err dictionary_getatom_ext(_dictionary *d, symbol *key, long convert, atom *value)
{
    if (!d || !key || !value)
        return VEK_ERR_GENERIC;
    return with_entry(d, key, [&](_dictionary_entry *e) -> t_vek_err {
        // With false only a string that is the value itself is converted; an array comes back as
        // one object atom with its string elements untouched. Objects handed out still belong to
        // the dictionary.
        if (convert)
            convert_entry(e, false);
        *value = e->e_value;
        return VEK_ERR_NONE;
    });
}

t_vek_err dictionary_getatom(_dictionary *d, symbol *key, atom *value)
{
    return dictionary_getatom_ext(d, key, 1, value);
}

t_vek_err dictionary_getlong(_dictionary *d, symbol *key, t_atom_long *value)
{
    atom a;
    // A missing key leaves *value as it was, while a value that is no number sets it to 0; both
    // return -1. The read has already turned a string into its symbol, so a stored string "42"
    // reads as 42.
    if (!value || dictionary_getatom(d, key, &a) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    return atom_tonumber(a, value);
}

t_vek_err dictionary_getfloat(_dictionary *d, symbol *key, double *value)
{
    atom a;
    if (!value || dictionary_getatom(d, key, &a) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    return atom_tonumber(a, value);
}

t_vek_err dictionary_getsym(_dictionary *d, symbol *key, symbol **value)
{
    atom a;
    if (!value)
        return VEK_ERR_GENERIC;
    // Only symbols, and strings by way of the conversion, succeed. A number is not turned into
    // text: it gives the empty symbol and -1, like a missing key.
    if (dictionary_getatom(d, key, &a) == VEK_ERR_NONE && a.a_type == ATOM_SYM && a.a_w.w_sym) {
        *value = a.a_w.w_sym;
        return VEK_ERR_NONE;
    }
    *value = VEK_SYM("");
    return VEK_ERR_GENERIC;
}

t_vek_err dictionary_getobject_ext(_dictionary *d, symbol *key, long convert, object **value)
{
    atom a;
    if (!value)
        return VEK_ERR_GENERIC;
    // With convert set, a string value has just become a symbol, so asking for it as an object
    // fails and the stored string is gone. Use convert 0 to get at string objects.
    if (dictionary_getatom_ext(d, key, convert, &a) == VEK_ERR_NONE && a.a_type == ATOM_OBJ) {
        *value = a.a_w.w_obj;
        return VEK_ERR_NONE;
    }
    *value = nullptr;
    return VEK_ERR_GENERIC;
}

t_vek_err dictionary_getobject(_dictionary *d, symbol *key, object **value)
{
    return dictionary_getobject_ext(d, key, 1, value);
}

t_vek_err dictionary_getstring(_dictionary *d, symbol *key, const char **value)
{
    if (!d || !key || !value)
        return VEK_ERR_GENERIC;
    // The value is not converted, so a string stays an object. The text is borrowed and lasts no
    // longer than the value it came from. Any key that exists returns 0, with "" for numbers and
    // other objects.
    return with_entry(d, key, [&](_dictionary_entry *e) -> t_vek_err {
        const atom &a = e->e_value;
        if (a.a_type == ATOM_SYM)
            *value = a.a_w.w_sym ? a.a_w.w_sym->name : "";
        else if (is_string_atom(a))
            *value = string_getptr((_string *)a.a_w.w_obj);
        else
            *value = special_text(a);
        return VEK_ERR_NONE;
    });
}

/* An object value of one class, read without conversion. */
static t_vek_err get_classed(_dictionary *d, symbol *key, symbol *classname, object **value)
{
    atom a;
    if (!value)
        return VEK_ERR_GENERIC;
    // On failure *value is not touched, unlike in dictionary_getobject_ext, which sets it to null.
    if (dictionary_getatom_ext(d, key, 0, &a) == VEK_ERR_NONE && a.a_type == ATOM_OBJ &&
        dict_isa(a.a_w.w_obj, classname)) {
        *value = a.a_w.w_obj;
        return VEK_ERR_NONE;
    }
    return VEK_ERR_GENERIC;
}

t_vek_err dictionary_getatomarray(_dictionary *d, symbol *key, object **value)
{
    return get_classed(d, key, VEK_SYM("atomarray"), value);
}

t_vek_err dictionary_getdictionary(_dictionary *d, symbol *key, object **value)
{
    return get_classed(d, key, VEK_SYM("dictionary"), value);
}

long dictionary_hasentry(_dictionary *d, symbol *key)
{
    if (!d || !key)
        return 0;
    dictionary_guard g(d);
    return dictionary_findentry(d, key) ? 1 : 0;
}

static long entry_is(_dictionary *d, symbol *key, long convert, symbol *classname)
{
    atom a;
    return dictionary_getatom_ext(d, key, convert, &a) == VEK_ERR_NONE && a.a_type == ATOM_OBJ &&
           dict_isa(a.a_w.w_obj, classname);
}

long dictionary_entryisstring(_dictionary *d, symbol *key)
{
    // Must read without conversion: converting would replace the string by a symbol and the answer
    // would be 0. The two tests below do convert, so asking them about a string value leaves a
    // symbol in its place.
    return entry_is(d, key, 0, VEK_SYM("string"));
}

long dictionary_entryisatomarray(_dictionary *d, symbol *key)
{
    return entry_is(d, key, 1, VEK_SYM("atomarray"));
}

long dictionary_entryisdictionary(_dictionary *d, symbol *key)
{
    return entry_is(d, key, 1, VEK_SYM("dictionary"));
}

t_atom_long dictionary_getentrycount(_dictionary *d)
{
    if (!d)
        return 0;
    dictionary_guard g(d);
    return d->d_table.count;
}

/* ---- reading with a default ---- */

t_vek_err dictionary_getdeflong(_dictionary *d, symbol *key, t_atom_long *value, t_atom_long def)
{
    if (!value)
        return VEK_ERR_GENERIC;
    return or_default(dictionary_getlong(d, key, value), value, def);
}

t_vek_err dictionary_getdeffloat(_dictionary *d, symbol *key, double *value, double def)
{
    if (!value)
        return VEK_ERR_GENERIC;
    return or_default(dictionary_getfloat(d, key, value), value, def);
}

t_vek_err dictionary_getdefsym(_dictionary *d, symbol *key, symbol **value, symbol *def)
{
    if (!value)
        return VEK_ERR_GENERIC;
    return or_default(dictionary_getsym(d, key, value), value, def);
}

t_vek_err dictionary_getdefatom(_dictionary *d, symbol *key, atom *value, const atom *def)
{
    if (!value)
        return VEK_ERR_GENERIC;
    t_vek_err err = dictionary_getatom(d, key, value);
    // A null def leaves *value as the failed read left it.
    return def ? or_default(err, value, *def) : err;
}

t_vek_err dictionary_getdefstring(_dictionary *d, symbol *key, const char **value, const char *def)
{
    if (!value)
        return VEK_ERR_GENERIC;
    // The default covers only a missing key or a null argument; a key holding a number succeeds
    // with "" and the default is not used.
    return or_default(dictionary_getstring(d, key, value), value, def);
}

t_vek_err dictionary_getdefatoms(_dictionary *d, symbol *key, long *argc, atom **argv, atom *def)
{
    if (!argv)
        return VEK_ERR_GENERIC;
    // On a miss only *argv gets the default; *argc keeps the number the caller put there.
    return or_default(dictionary_getatoms(d, key, argc, argv), argv, def);
}

t_vek_err dictionary_copydefatoms(_dictionary *d, symbol *key, long *argc, atom **argv, atom *def)
{
    // Lends the same atoms as dictionary_getdefatoms, so there is no new block for the caller to
    // free.
    return dictionary_getdefatoms(d, key, argc, argv, def);
}

/* ---- lists ---- */

t_vek_err dictionary_getatoms_ext(_dictionary *d, symbol *key, long convert, long *argc, atom **argv)
{
    return dictionary_getatoms_ext2(d, key, convert, argc, argv, 1);
}

t_vek_err dictionary_getatoms(_dictionary *d, symbol *key, long *argc, atom **argv)
{
    return dictionary_getatoms_ext2(d, key, 1, argc, argv, 1);
}

t_vek_err dictionary_copyatoms_ext(_dictionary *d, symbol *key, long convert, long *argc, atom **argv)
{
    return dictionary_copyatoms_ext2(d, key, convert, argc, argv, 1);
}

t_vek_err dictionary_copyatoms(_dictionary *d, symbol *key, long *argc, atom **argv)
{
    return dictionary_copyatoms_ext2(d, key, 1, argc, argv, 1);
}

VEK_END_C

/* Key paths. Each component but the last names a nested dictionary, the
 * last the value; "name[N]" picks the N-th atom of a list. */
namespace {

struct pathpart {
    std::string key;
    bool indexed = false;
    long index = 0;
};

// "list[2]" gives the key "list" and index 2, "list[-1]" index -1, and "list[x]" index 0, since
// strtol finds no digits. Text not ending in "]" is a plain key, so "list[2" is looked up whole.
pathpart split_index(const std::string &text)
{
    pathpart p;
    p.key = text;
    size_t open = text.find('[');
    if (!text.empty() && text.back() == ']' && open != std::string::npos && open + 1 < text.size()) {
        p.key = text.substr(0, open);
        p.indexed = true;
        p.index = std::strtol(text.c_str() + open + 1, nullptr, 10);
    }
    return p;
}

void path_error(char *errtext, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void path_error(char *errtext, const char *fmt, ...)
{
    if (!errtext)
        return;
    va_list args;
    va_start(args, fmt);
    // The caller's error buffer must hold 2048 characters; longer messages are cut.
    std::vsnprintf(errtext, 2048, fmt, args);
    va_end(args);
}

struct pathreader {
    long copy, expand;
    t_vek_err read(_dictionary *d, symbol *key, long *ac, atom **av, long open) const
    {
        *ac = 0;
        *av = nullptr;
        // Both outputs were set to zero just above, which makes the copying reader allocate a new
        // block instead of writing into a buffer. Strings are not converted on this way.
        return copy ? dictionary_copyatoms_ext2(d, key, 0, ac, av, open)
                    : dictionary_getatoms_ext2(d, key, 0, ac, av, open);
    }
    void done(atom *av) const
    {
        if (copy)
            sysmem_freeptr(av);
    }
};

/* The dictionary a non-final component names, or null after an error text. */
_dictionary *descend(const pathreader &r, _dictionary *d, const std::string &component, char *errtext)
{
    pathpart p = split_index(component);
    if (!p.indexed) {
        object *sub = nullptr;
        if (dictionary_getdictionary(d, gensym(p.key.c_str()), &sub) != VEK_ERR_NONE) {
            path_error(errtext, "no dictionary named %s, cannot get value", component.c_str());
            return nullptr;
        }
        return (_dictionary *)sub;
    }
    long ac = 0;
    atom *av = nullptr;
    // The array is always opened here, whatever the reader's expand says, because the index counts
    // its elements.
    if (r.read(d, gensym(p.key.c_str()), &ac, &av, 1) != VEK_ERR_NONE) {
        path_error(errtext, "no dictionary named %s, cannot get value", p.key.c_str());
        return nullptr;
    }
    _dictionary *sub = nullptr;
    // A negative index is an error inside a path, while for the last component it counts from the
    // end.
    if (p.index < 0 || p.index >= ac)
        path_error(errtext, "index %ld out of range for dictionary named %s", p.index, p.key.c_str());
    else if (!atomisdictionary(av + p.index))
        path_error(errtext, "index %ld for dictionary named %s is not itself a dictionary", p.index, p.key.c_str());
    else
        sub = (_dictionary *)av[p.index].a_w.w_obj;
    // In copy mode this frees only the shallow block; the nested dictionary found in it belongs to
    // its parent and stays valid.
    r.done(av);
    return sub;
}

} // namespace

VEK_BEGIN_C

t_vek_err dictionary_getatoms_direct(_dictionary *d, symbol *key, long *argc, atom **argv, char *errtext, long expand,
                                     long copy)
{
    if (!d || !key || !argc || !argv)
        return VEK_ERR_GENERIC;
    pathreader r{copy, expand};
    std::string last = key->name;
    if (last.find("::") != std::string::npos) {
        // A path is read up to 2047 characters. A key without "::" skips this block and is used at
        // full length.
        std::string text(key->name, strnlen(key->name, 2047));
        std::vector<std::string> parts;
        for (size_t from = 0;;) {
            size_t at = text.find("::", from);
            // "a::b[1]::c" becomes "a", "b[1]" and "c"; the loop below descends through the first
            // two and leaves "c" to be read as the value.
            parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
            if (at == std::string::npos)
                break;
            from = at + 2;
        }
        for (size_t i = 0; i + 1 < parts.size(); i++)
            if (!(d = descend(r, d, parts[i], errtext)))
                return VEK_ERR_GENERIC;
        last = parts.back();
    }
    pathpart p = split_index(last);
    long ac = 0;
    atom *av = nullptr;
    t_vek_err err = r.read(d, gensym(p.key.c_str()), &ac, &av, expand);
    if (err != VEK_ERR_NONE)
        return err;
    if (!p.indexed) {
        *argc = ac;
        *argv = av;
        return VEK_ERR_NONE;
    }
    // Without expand an array arrives as a single object atom, so it is opened here for the index
    // to count its elements. The array belongs to the dictionary and outlives the block that done
    // releases.
    if (ac == 1 && atomisatomarray(av)) {
        _atomarray *arr = (_atomarray *)av[0].a_w.w_obj;
        r.done(av);
        ac = 0;
        av = nullptr;
        if (copy)
            atomarray_copyatoms(arr, &ac, &av);
        else
            atomarray_getatoms(arr, &ac, &av);
    }
    // Counts from the end: with 5 atoms, -1 gives 4 and -5 gives 0, while -6 gives -1 and is out
    // of range.
    long index = p.index < 0 ? p.index + ac : p.index;
    *argc = 0;
    *argv = nullptr;
    // An index out of range is not an error: the result is 0 with no atoms and a null pointer, so
    // callers must look at *argc.
    if (index >= 0 && index < ac) {
        if (!copy) {
            *argc = 1;
            *argv = av + index;
        } else if ((*argv = (atom *)sysmem_newptr((long)sizeof(atom)))) {
            **argv = av[index];
            *argc = 1;
        }
    }
    // In copy mode the chosen atom has its own small block by now, so the whole list can go;
    // borrowed atoms are left alone.
    r.done(av);
    return VEK_ERR_NONE;
}

t_vek_err dictionary_get_ex(_dictionary *d, symbol *key, long *argc, atom **argv, char *errtext)
{
    // Lends the value without opening arrays: a list comes back as one atom holding the array
    // object, unless the path ends in an index.
    return dictionary_getatoms_direct(d, key, argc, argv, errtext, 0, 0);
}

/* ---- keys and entries ---- */

/* A new block of the keys, in table or in insertion order. */
static t_vek_err keys_block(_dictionary *d, long *numkeys, symbol ***keys, bool ordered)
{
    if (!d || !numkeys || !keys)
        return VEK_ERR_GENERIC;
    dictionary_guard g(d);
    *numkeys = 0;
    *keys = nullptr;
    long n = d->d_table.count;
    // An empty dictionary succeeds with no block, so a null *keys is not by itself an error.
    if (n == 0)
        return VEK_ERR_NONE;
    symbol **block = (symbol **)sysmem_newptr(n * (long)sizeof(symbol *));
    if (!block)
        return VEK_ERR_OUT_OF_MEMORY;
    symbol **at = block;
    if (ordered) {
        dictionary_foreach(d, [&](_dictionary_entry *e) { *at++ = e->e_key; });
    } else if (d->d_table.slots) {
        for (long i = 0; i < d->d_table.nslots; i++)
            for (_dictionary_entry *e = d->d_table.slots[i]; e; e = e->e_chain)
                *at++ = e->e_key;
    } else {
        /* the order a table would give: by slot, in list order within one */
        dictionary_foreach(d, [&](_dictionary_entry *e) { *at++ = e->e_key; });
        const dictionary_table *t = &d->d_table;
        // The sort must be stable: chains grow at their end, so keys sharing a slot have to stay
        // in list order. The keys then come in the same order before and after the slot table is
        // built.
        std::stable_sort(block, at, [t](symbol *a, symbol *b) { return slot_index(t, a) < slot_index(t, b); });
    }
    *numkeys = n;
    *keys = block;
    return VEK_ERR_NONE;
}

t_vek_err dictionary_getkeys(_dictionary *d, long *numkeys, symbol ***keys)
{
    return keys_block(d, numkeys, keys, false);
}

t_vek_err dictionary_getkeys_ordered(_dictionary *d, long *numkeys, symbol ***keys)
{
    return keys_block(d, numkeys, keys, true);
}

void dictionary_freekeys(_dictionary *, long, symbol **keys)
{
    sysmem_freeptr(keys);
}

void dictionary_funall(_dictionary *d, dictionary_entry_fn fn, void *arg)
{
    if (!d || !fn)
        return;
    dictionary_guard g(d);
    // fn runs with the dictionary locked. It must not keep the entry pointer beyond the key's
    // removal, because the entry's storage is used again for another key.
    dictionary_foreach(d, [fn, arg](_dictionary_entry *e) { fn(e, arg); });
}

symbol *dictionary_entry_getkey(_dictionary_entry *entry)
{
    return entry ? entry->e_key : nullptr;
}

void dictionary_entry_getvalue(_dictionary_entry *entry, atom *value)
{
    if (entry && value)
        *value = entry->e_value;
}

void dictionary_entry_getvalues(_dictionary_entry *entry, long *argc, atom **argv)
{
    if (!entry || !argc || !argv)
        return;
    // This may change the stored value and takes no dictionary lock itself; inside a
    // dictionary_funall callback the lock is already held. The atoms are borrowed.
    convert_entry(entry, true);
    entry_atoms(entry, true, argc, argv);
}

/* ---- removing ---- */

t_vek_err dictionary_deleteentry(_dictionary *d, symbol *key)
{
    return dictionary_deleteentry_ex(d, key, -1);
}

t_vek_err dictionary_chuckentry(_dictionary *d, symbol *key)
{
    return with_entry(d, key, [&](_dictionary_entry *e) -> t_vek_err {
        // The entry goes but its value is not freed, so whoever holds the object must free it from
        // now on. Read it before chucking the key, as it cannot be found afterwards.
        entry_remove(d, e, false);
        return VEK_ERR_NONE;
    });
}

t_vek_err dictionary_clear(_dictionary *d)
{
    if (!d)
        return VEK_ERR_GENERIC;
    dictionary_guard g(d);
    dictionary_table fresh;
    // The slot count returns to the default, even for a dictionary made with another number of
    // slots.
    table_init(&fresh, DICTIONARY_DEFAULT_SLOTS);
    if (d->d_walking) {
        /* the walks go on over dead entries; their memory stays until then */
        dictionary_foreach(d, [d](_dictionary_entry *e) { entry_remove(d, e, true); });
        // Freed only after the removals, since entry_remove still unlinks each entry from its
        // chain.
        std::free(d->d_table.slots);
    } else {
        contents_free(&d->d_table, &d->d_entries);
    }
    // Installed last in both cases, so the count is 0 and the next stores start again on the list
    // without a table.
    d->d_table = fresh;
    return VEK_ERR_NONE;
}

/* ---- the transaction lock ---- */

t_vek_err dictionary_transaction_lock(_dictionary *d)
{
    if (!d)
        return VEK_ERR_INVALID_PTR;
    // The lock is recursive, so its holder can go on calling the functions here. Holding it across
    // a read and the use of borrowed atoms keeps other threads that take the lock from changing
    // them. Each lock needs its own unlock.
    d->d_lock.lock();
    return VEK_ERR_NONE;
}

/* A thread that does not hold the lock is refused, as by an owner-checked mutex. */
t_vek_err dictionary_transaction_unlock(_dictionary *d)
{
    if (!d)
        return VEK_ERR_INVALID_PTR;
    if (!d->d_lock.held())
        return (t_vek_err)EPERM;
    d->d_lock.unlock();
    return VEK_ERR_NONE;
}

VEK_END_C
