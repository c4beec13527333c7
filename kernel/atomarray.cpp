/* Atom arrays: the nobox class "atomarray", a growable block of atoms.
 *
 * av holds `capacity` atoms of which the first `ac` are in use; av is null
 * exactly when capacity is 0. Up to kInlineAtoms atoms live in room
 * allocated right after the record, more in a sysmem block. With flag 1 the array owns the objects of its
 * object atoms: an owned object is freed when its atom leaves the array
 * (cleared, overwritten, deleted, or the array freed) unless the atom that
 * replaces it holds the same object. With flag 2 the array has a read-write
 * lock; the functions without "_nolock" take it themselves.
 */
#include "kernel/atomarray.h"
#include "kernel/atom.h"
#include "kernel/noboxclass.h"
#include "kernel/object.h"
#include "kernel/sysmem.h"
#include "kernel/systhread.h"
#include "kernel/text.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Slot handed to kernel_nobox_class together with make_class. atomarray_initclass and
// atomarray_new both go through it, so they share one class pointer.
std::atomic<vekclass *> s_atomarray_class{nullptr};

/* Small arrays share the object's allocation. */
constexpr long kInlineAtoms = 4;

// x + 1 steps over the whole record to the room behind it. That room exists because make_class
// asks for kInlineAtoms extra atoms in the instance size; the two must stay in step.
atom *inline_atoms(_atomarray *x)
{
    return (atom *)(x + 1);
}

// The inline room is part of the object's own allocation, so it must not reach sysmem_freeptr.
// Capacity is left as it was: the caller has to set it to 0 to keep the rule that av is null
// exactly when capacity is 0.
void free_block(_atomarray *x)
{
    if (x->av != inline_atoms(x))
        sysmem_freeptr(x->av);
    x->av = nullptr;
}

// Holds the read lock for a scope, so early returns unlock too. The unlock tests the flag and the
// lock again, so the flags must not change while a guard is alive.
struct readguard {
    _atomarray *x;
    explicit readguard(_atomarray *a) : x(a) { atomarray_rdlock(x); }
    ~readguard() { atomarray_rdunlock(x); }
};

struct writeguard {
    _atomarray *x;
    explicit writeguard(_atomarray *a) : x(a) { atomarray_wrlock(x); }
    ~writeguard() { atomarray_wrunlock(x); }
};

bool owns(const _atomarray *x)
{
    return x->flags & ATOMARRAY_FLAG_FREECHILDREN;
}

// Compares pointers without looking into the objects, so it may be asked about an object that has
// already been freed. With ac 0, av may be null.
bool holds_object(long ac, const atom *av, const object *o)
{
    for (long i = 0; i < ac; i++)
        if (av[i].a_type == ATOM_OBJ && av[i].a_w.w_obj == o)
            return true;
    return false;
}

/* The objects the atoms hold, in address order. */
std::vector<object *> sorted_objects(long ac, const atom *av)
{
    std::vector<object *> v;
    for (long i = 0; i < ac; i++)
        if (av[i].a_type == ATOM_OBJ && av[i].a_w.w_obj)
            v.push_back(av[i].a_w.w_obj);
    // std::less gives pointers to unrelated objects one total order, which a plain < does not
    // promise. The binary search in release must use the same order.
    std::sort(v.begin(), v.end(), std::less<object *>());
    return v;
}

/* Frees the owned objects of atoms that leave the array, except those still
 * held by the atoms that stay or arrive (keepc/keepv). */
void release(_atomarray *x, long ac, const atom *av, long keepc = 0, const atom *keepv = nullptr)
{
    if (!owns(x))
        return;
    // The limit counts both lists: 12 atoms leaving with 4 arriving are scanned directly, 12 with
    // 5 go through the sorted lists.
    if (ac + keepc <= 16) {
        for (long i = 0; i < ac; i++) {
            object *o = av[i].a_type == ATOM_OBJ ? av[i].a_w.w_obj : nullptr;
            // The second scan covers the atoms before i. For leaving atoms A, B, A the third finds
            // A at position 0 and skips it, so A is freed once.
            if (o && !holds_object(keepc, keepv, o) && !holds_object(i, av, o)) /* each object once */
                object_free(o);
        }
        return;
    }
    /* large arrays: sorted lists instead of the quadratic scan */
    std::vector<object *> gone = sorted_objects(ac, av), keep = sorted_objects(keepc, keepv);
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end()); /* each object once */
    for (object *o : gone)
        if (!std::binary_search(keep.begin(), keep.end(), o, std::less<object *>()))
            object_free(o);
}

// Makes room for `needed` atoms in total, not for that many more. The count and the contents stay
// as they are.
bool grow(_atomarray *x, long needed)
{
    if (needed <= x->capacity)
        return true;
    // Starts at 4, which still fits the inline room, and doubles: a full array of 4 that needs 9
    // goes 4, 8, 16. Doubling keeps repeated appends from reallocating each time. After a shrink
    // to 5, a need of 6 gives 10.
    long cap = x->capacity > 0 ? x->capacity : 4;
    while (cap < needed)
        cap *= 2;
    return atomarray_realloc_nolock(x, cap) == VEK_ERR_NONE;
}

/* Copies of `ac` atoms at `index`, the atoms from there on moved up. */
bool insert_atoms(_atomarray *x, long index, long ac, const atom *av)
{
    if (ac <= 0)
        return true;
    // Appending an array to itself lands here. Growing may move the block and the memmove shifts
    // its atoms, so either would spoil the source. The copy lies outside the block, so the inner
    // call does not come back to this branch.
    if (av && x->av && av >= x->av && av < x->av + x->capacity) { /* its own atoms, which may move */
        std::vector<atom> copy(av, av + ac);
        return insert_atoms(x, index, ac, copy.data());
    }
    if (!grow(x, x->ac + ac))
        return false;
    // Source and target may overlap, hence memmove. Inserting 2 atoms at index 1 of a, b, c moves
    // b and c from 1..2 to 3..4. For an append index equals ac and nothing moves.
    std::memmove(x->av + index + ac, x->av + index, sizeof(atom) * (size_t)(x->ac - index));
    // A null av asks for zeroed atoms. That is reachable through atomarray_new with a count and no
    // atoms; the append, prepend and insert functions turn null away first.
    if (av)
        std::memcpy(x->av + index, av, sizeof(atom) * (size_t)ac);
    else
        std::memset(x->av + index, 0, sizeof(atom) * (size_t)ac);
    x->ac += ac;
    return true;
}

// Closes the gap without freeing the object the atom held; that is up to the caller, who must also
// have checked that index lies in 0..ac-1. The capacity stays.
void remove_at(_atomarray *x, long index)
{
    std::memmove(x->av + index, x->av + index + 1, sizeof(atom) * (size_t)(x->ac - index - 1));
    x->ac--;
}

/* Replaces the contents with the atoms; the block may not be the array's own. */
t_vek_err set_nolock(_atomarray *x, long ac, const atom *av)
{
    if (ac < 0 || (ac > 0 && !av))
        return VEK_ERR_GENERIC;
    // True when the new atoms are a stretch of the array's own block, as when a pointer from
    // atomarray_getatoms is passed back. Growing is then skipped, since it could move the block
    // away from under av.
    const bool own = ac > 0 && x->av && av >= x->av && av < x->av + x->capacity;
    // Room is made before anything is released, so running out of memory leaves the old contents
    // whole.
    if (!own && !grow(x, ac))
        return VEK_ERR_OUT_OF_MEMORY;
    // Must run before the copy: it still needs the old atoms to find the objects that leave.
    // Objects also present in the new atoms are kept.
    release(x, x->ac, x->av, ac, av);
    // memmove, because av may overlap the start of the block.
    if (ac)
        std::memmove(x->av, av, sizeof(atom) * (size_t)ac);
    x->ac = ac;
    return VEK_ERR_NONE;
}

/* A new block of copies of the array's atoms, objects cloned when asked. */
t_vek_err copy_out(_atomarray *x, long *ac, atom **av, bool clone)
{
    if (!x || !ac || !av)
        return VEK_ERR_GENERIC;
    readguard g(x);
    *ac = 0;
    *av = nullptr;
    // An empty array is a success with count 0 and a null block, so callers must not take null for
    // a failure.
    if (x->ac == 0)
        return VEK_ERR_NONE;
    if (clone) {
        long n = 0;
        atom *block = nullptr;
        // Cloning runs under the read lock. On an error the caller's count and block stay 0 and
        // null.
        t_vek_err err = cloneatoms(x->ac, x->av, &n, &block);
        if (err != VEK_ERR_NONE)
            return err;
        *ac = n;
        *av = block;
        return VEK_ERR_NONE;
    }
    // Object atoms are copied as pointers here, so the new block shares its objects with the
    // array. The caller frees the block with sysmem_freeptr.
    atom *block = (atom *)sysmem_newptr((long)sizeof(atom) * x->ac);
    if (!block)
        return VEK_ERR_OUT_OF_MEMORY;
    atom_copy(x->ac, x->av, block);
    *ac = x->ac;
    *av = block;
    return VEK_ERR_NONE;
}

/* ---- class --------------------------------------------------------- */

void *atomarray_construct(long ac, const atom *av)
{
    return atomarray_new(ac, av);
}

// Takes no lock, so no other thread may still be using the array. The objects go first, since
// release reads them from the block that is freed next.
void atomarray_destroy(_atomarray *x)
{
    release(x, x->ac, x->av);
    free_block(x);
    x->ac = x->capacity = 0;
    if (x->lock)
        systhread_rwlock_free(x->lock);
    x->lock = nullptr;
}

t_vek_err m_getatoms(_atomarray *x, long *ac, atom **av)
{
    return atomarray_getatoms(x, ac, av);
}

t_vek_err m_copyatoms(_atomarray *x, long *ac, atom **av)
{
    return atomarray_copyatoms(x, ac, av);
}

t_vek_err m_setatoms(_atomarray *x, long ac, const atom *av)
{
    return atomarray_setatoms(x, ac, av);
}

t_vek_err m_appendatoms(_atomarray *x, long ac, const atom *av)
{
    atomarray_appendatoms(x, ac, av);
    return VEK_ERR_NONE;
}

t_vek_err m_clear(_atomarray *x)
{
    atomarray_clear(x);
    return VEK_ERR_NONE;
}

// Copies the text into a string so that the sysmem block can be freed here, and the read lock ends
// with the call.
std::string text_of(_atomarray *x, long flags)
{
    readguard g(x);
    long size = 0;
    char *text = nullptr;
    std::string out;
    if (atom_gettext(x->ac, x->av, &size, &text, flags) == VEK_ERR_NONE && text)
        out = text;
    sysmem_freeptr(text);
    return out;
}

/* "serializeblob": a new handle with the text form "[ atoms ]" and its
 * terminator; "deserializeblob" reads that form (brackets optional). */
t_vek_err m_serializeblob(_atomarray *x, t_handle *out)
{
    if (!x || !out)
        return VEK_ERR_INVALID_PTR;
    std::string body = text_of(x, 0);
    // The atoms 1 and 2 give "[ 1 2 ]", 7 characters, and so a handle of 8 bytes with the
    // terminator.
    std::string text = body.empty() ? "[]" : "[ " + body + " ]";
    t_handle h = sysmem_newhandle((long)text.size() + 1);
    if (!h)
        return VEK_ERR_OUT_OF_MEMORY;
    std::memcpy(*h, text.c_str(), text.size() + 1);
    *out = h;
    return VEK_ERR_NONE;
}

t_vek_err m_deserializeblob(_atomarray *x, long length, const char *bytes)
{
    if (!x || (length > 0 && !bytes))
        return VEK_ERR_INVALID_PTR;
    // strnlen stops at a terminator inside `length`, so the length may count it, as the size of a
    // handle from m_serializeblob does.
    std::string text(bytes ? bytes : "", length > 0 ? strnlen(bytes, (size_t)length) : 0);
    size_t b = text.find_first_not_of(" \t\r\n");
    size_t e = text.find_last_not_of(" \t\r\n");
    // Trimming puts the brackets at the very ends of the text before debracket sees it. Text of
    // blanks alone becomes empty.
    text = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
    // Works on the string's buffer in place. Afterwards the text is read through c_str() up to its
    // terminator, so the string's own size no longer matters.
    debracket(&text[0]);
    long ac = 0;
    atom *av = nullptr;
    t_vek_err err = text_toatoms(text.c_str(), &ac, &av);
    if (err == VEK_ERR_NONE)
        err = atomarray_setatoms(x, ac, av);
    // atomarray_setatoms has copied the atoms, so the parsed block is freed whether or not it
    // succeeded.
    sysmem_freeptr(av);
    return err;
}

t_vek_err m_getvaluetext(_atomarray *x, long *size, char **text, long flags)
{
    if (!x || !size || !text)
        return VEK_ERR_INVALID_PTR;
    // The lock is held while the atoms are printed. Size and text are cleared first because that
    // is how atom_gettext is asked for a new block.
    readguard g(x);
    *size = 0;
    *text = nullptr;
    return atom_gettext(x->ac, x->av, size, text, flags);
}

vekclass *make_class()
{
    static const kernel_cant_method methods[] = {
        {kernel_method(m_getatoms), "getatoms"},
        {kernel_method(m_copyatoms), "copyatoms"},
        {kernel_method(m_setatoms), "setatoms"},
        {kernel_method(m_appendatoms), "appendatoms"},
        {kernel_method(m_clear), "clear"},
        {kernel_method(atomarray_clone), "object_clone"},
        {kernel_method(m_serializeblob), "serializeblob"},
        {kernel_method(m_deserializeblob), "deserializeblob"},
        {kernel_method(m_getvaluetext), "getvaluetext"},
    };
    // The instance size includes the inline room that inline_atoms points to.
    return kernel_class_make("atomarray", kernel_method(atomarray_construct), kernel_method(atomarray_destroy),
                             (long)sizeof(_atomarray) + kInlineAtoms * (long)sizeof(atom), methods);
}

} // namespace

VEK_BEGIN_C

void atomarray_initclass(void)
{
    kernel_nobox_class(&s_atomarray_class, make_class);
}

_atomarray *atomarray_new(long ac, const atom *av)
{
    vekclass *c = kernel_nobox_class(&s_atomarray_class, make_class);
    if (!c)
        return nullptr;
    _atomarray *x = (_atomarray *)object_alloc(c);
    if (!x)
        return nullptr;
    // All fields are set before the first insert: insert_atoms reads av and capacity, and on
    // failure object_free leads to atomarray_destroy, which reads the rest.
    x->ac = 0;
    x->av = nullptr;
    x->flags = 0;
    x->lock = nullptr;
    x->capacity = 0;
    if (ac > 0 && !insert_atoms(x, 0, ac, av)) {
        object_free(x);
        return nullptr;
    }
    return x;
}

// Replaces all flags at once, so pass the old ones along to keep them: going from 1 to 3 adds the
// lock and keeps ownership. Clearing flag 2 frees the lock, so nobody may hold it at that time.
void atomarray_flags(_atomarray *x, long flags)
{
    if (!x)
        return;
    bool had = x->flags & ATOMARRAY_FLAG_USELOCK, want = flags & ATOMARRAY_FLAG_USELOCK;
    // When no lock can be made the flag is dropped as well, and the array goes on unlocked.
    // atomarray_getflags shows whether it worked.
    if (want && !had && systhread_rwlock_new(&x->lock, 0) != 0) {
        x->lock = nullptr;
        flags &= ~ATOMARRAY_FLAG_USELOCK;
    }
    if (had && !want && x->lock) {
        systhread_rwlock_free(x->lock);
        x->lock = nullptr;
    }
    x->flags = flags;
}

long atomarray_getflags(_atomarray *x)
{
    return x ? x->flags : 0;
}

t_vek_err atomarray_getatoms(_atomarray *x, long *ac, atom **av)
{
    if (!x || !ac || !av)
        return VEK_ERR_GENERIC;
    // The lock covers just the reading of the two fields. The borrowed block may move or vanish
    // with the next call that grows, shrinks or clears the array; atomarray_copyatoms gives a
    // block that does not.
    readguard g(x);
    *ac = x->ac;
    *av = x->av;
    return VEK_ERR_NONE;
}

t_vek_err atomarray_copyatoms(_atomarray *x, long *ac, atom **av)
{
    return copy_out(x, ac, av, false);
}

t_vek_err atomarray_cloneatoms(_atomarray *x, long *ac, atom **av)
{
    return copy_out(x, ac, av, true);
}

long atomarray_getsize(_atomarray *x)
{
    if (!x)
        return 0;
    readguard g(x);
    return x->ac;
}

t_vek_err atomarray_getindex(_atomarray *x, long index, atom *av)
{
    if (!x || !av)
        return VEK_ERR_GENERIC;
    readguard g(x);
    if (index < 0 || index >= x->ac)
        return VEK_ERR_GENERIC;
    *av = x->av[index];
    return VEK_ERR_NONE;
}

t_vek_err atomarray_setatoms(_atomarray *x, long ac, const atom *av)
{
    if (!x)
        return VEK_ERR_GENERIC;
    writeguard g(x);
    return set_nolock(x, ac, av);
}

// For callers that already hold the write lock, or whose array has none.
t_vek_err atomarray_setatoms_nolock(_atomarray *x, long ac, const atom *av)
{
    return x ? set_nolock(x, ac, av) : (t_vek_err)VEK_ERR_GENERIC;
}

t_vek_err atomarray_setatoms_clone(_atomarray *x, long ac, const atom *av)
{
    if (!x || ac < 0 || (ac > 0 && !av))
        return VEK_ERR_GENERIC;
    // Releases the old contents but keeps the block for reuse.
    if (ac == 0)
        return atomarray_setatoms(x, 0, nullptr);
    long n = 0;
    atom *clones = nullptr;
    // The clones are made before the write lock is taken, and a failure leaves the array
    // untouched. After success the array holds the cloned objects, so just the block around them
    // is freed.
    t_vek_err err = cloneatoms(ac, av, &n, &clones);
    if (err == VEK_ERR_NONE)
        err = atomarray_setatoms(x, n, clones);
    sysmem_freeptr(clones);
    return err;
}

void atomarray_appendatom(_atomarray *x, const atom *a)
{
    atomarray_appendatoms(x, 1, a);
}

void atomarray_appendatoms(_atomarray *x, long ac, const atom *av)
{
    if (!x)
        return;
    writeguard g(x);
    atomarray_appendatoms_nolock(x, ac, av);
}

void atomarray_appendatoms_nolock(_atomarray *x, long ac, const atom *av)
{
    // Null atoms are refused here because insert_atoms would read them as a request for zeroed
    // ones.
    if (x && av && ac > 0)
        insert_atoms(x, x->ac, ac, av);
}

void atomarray_prependatoms(_atomarray *x, long ac, const atom *av)
{
    if (!x)
        return;
    writeguard g(x);
    atomarray_prependatoms_nolock(x, ac, av);
}

void atomarray_prependatoms_nolock(_atomarray *x, long ac, const atom *av)
{
    if (x && av && ac > 0)
        insert_atoms(x, 0, ac, av);
}

t_vek_err atomarray_insertatom_atindex_nolock(_atomarray *x, long index, const atom *a)
{
    // index equal to ac is allowed and appends.
    if (!x || !a || index < 0 || index > x->ac)
        return VEK_ERR_GENERIC;
    return insert_atoms(x, index, 1, a) ? VEK_ERR_NONE : VEK_ERR_OUT_OF_MEMORY;
}

t_vek_err atomarray_setindex_nolock(_atomarray *x, long index, const atom *a)
{
    if (!x || !a || index < 0 || index >= x->ac)
        return VEK_ERR_GENERIC;
    // The old atom is saved, the new one written, and then the whole updated array serves as the
    // keep list. In an owning array A, A, setting index 0 to a number does not free A, as index 1
    // still holds it.
    atom old = x->av[index];
    x->av[index] = *a;
    release(x, 1, &old, x->ac, x->av);
    return VEK_ERR_NONE;
}

// Takes the atom out without freeing its object, even when the array owns its objects; the object
// is then the caller's concern.
void atomarray_chuckindex(_atomarray *x, long index)
{
    if (!x)
        return;
    writeguard g(x);
    if (index >= 0 && index < x->ac)
        remove_at(x, index);
}

// Here freeobj decides about freeing, not the ownership flag.
void atomarray_deleteindex_nolock(_atomarray *x, long index, long freeobj)
{
    if (!x || index < 0 || index >= x->ac)
        return;
    atom old = x->av[index];
    // Removed first, so that the search below sees just the atoms that stay: deleting index 0 of
    // A, B, A leaves A alive.
    remove_at(x, index);
    if (freeobj && old.a_type == ATOM_OBJ && old.a_w.w_obj && !holds_object(x->ac, x->av, old.a_w.w_obj))
        object_free(old.a_w.w_obj);
}

void atomarray_dispose(_atomarray *x)
{
    if (!x)
        return;
    writeguard g(x);
    atomarray_dispose_nolock(x);
}

// Empties the array but keeps block and capacity for refilling; atomarray_clear also gives the
// block back.
void atomarray_dispose_nolock(_atomarray *x)
{
    if (!x)
        return;
    release(x, x->ac, x->av);
    x->ac = 0;
}

void atomarray_clear(_atomarray *x)
{
    if (!x)
        return;
    writeguard g(x);
    // The count must be 0 before the reallocation, which would otherwise raise the wanted capacity
    // back to ac and free nothing.
    atomarray_dispose_nolock(x);
    atomarray_realloc_nolock(x, 0);
}

void atomarray_shrink(_atomarray *x)
{
    if (!x)
        return;
    writeguard g(x);
    // Cuts the capacity to the atoms in use, 16 down to 5 for example. A sysmem block stays one
    // even when 4 or fewer atoms are left; an empty array gives its block back.
    atomarray_realloc_nolock(x, x->ac);
}

t_vek_err atomarray_realloc_nolock(_atomarray *x, long capacity)
{
    if (!x)
        return VEK_ERR_GENERIC;
    // Atoms in use are not cut off: a smaller request is raised to ac.
    if (capacity < x->ac)
        capacity = x->ac;
    if (capacity == x->capacity)
        return VEK_ERR_NONE;
    if (capacity == 0) {
        free_block(x);
        x->capacity = 0;
        return VEK_ERR_NONE;
    }
    atom *block;
    // No allocation is needed: an array without a block takes the inline room, and one already
    // there just gets a new capacity.
    if ((!x->av || x->av == inline_atoms(x)) && capacity <= kInlineAtoms) {
        block = inline_atoms(x);
    } else if (x->av == inline_atoms(x)) {
        // The inline room cannot be resized by sysmem, so its atoms are copied to a new block. The
        // new capacity is above 4 here and the old at most 4, so the copy fits.
        if ((block = (atom *)sysmem_newptr((long)sizeof(atom) * capacity)))
            std::memcpy(block, x->av, sizeof(atom) * (size_t)x->capacity);
    } else {
        // Also serves an array with no block yet whose first size is over 4: 9 atoms at creation
        // ask for 16 straight away.
        block = (atom *)sysmem_resizeptr(x->av, (long)sizeof(atom) * capacity);
    }
    // av and capacity are still unchanged at this point.
    if (!block)
        return VEK_ERR_OUT_OF_MEMORY;
    x->av = block;
    x->capacity = capacity;
    return VEK_ERR_NONE;
}

_atomarray *atomarray_clone(_atomarray *x)
{
    if (!x)
        return nullptr;
    _atomarray *y = atomarray_new(0, nullptr);
    if (!y)
        return nullptr;
    // Flags go first, so the clone has a lock of its own and, with flag 1, owns the cloned objects
    // it is about to receive.
    atomarray_flags(y, atomarray_getflags(x));
    if (atomarray_clone_to_existing(x, y) != VEK_ERR_NONE) {
        object_free(y);
        return nullptr;
    }
    return y;
}

t_vek_err atomarray_clone_to_existing(_atomarray *src, _atomarray *dst)
{
    if (!src || !dst)
        return VEK_ERR_GENERIC;
    if (src == dst)
        return VEK_ERR_NONE;
    long ac = 0;
    atom *av = nullptr;
    // The read lock on src ends with this call, before dst is locked for writing. The two locks
    // are not held together, so two threads cloning in opposite directions cannot block each
    // other.
    t_vek_err err = atomarray_cloneatoms(src, &ac, &av);
    if (err == VEK_ERR_NONE)
        err = atomarray_setatoms(dst, ac, av);
    sysmem_freeptr(av);
    return err;
}

_atomarray *atomarray_duplicate(_atomarray *x)
{
    if (!x)
        return nullptr;
    readguard g(x);
    // The new array has flags 0 and shares the object pointers: it neither owns nor locks, and its
    // object atoms are good for as long as the objects live elsewhere.
    return atomarray_new(x->ac, x->av);
}

void atomarray_rdlock(_atomarray *x)
{
    if (x && (x->flags & ATOMARRAY_FLAG_USELOCK) && x->lock)
        systhread_rwlock_rdlock(x->lock);
}

void atomarray_rdunlock(_atomarray *x)
{
    if (x && (x->flags & ATOMARRAY_FLAG_USELOCK) && x->lock)
        systhread_rwlock_rdunlock(x->lock);
}

// Does nothing for a null array or one without flag 2. The functions here that hold this lock go
// on to the "_nolock" forms, so the same thread does not ask for it twice; new code should do
// likewise.
void atomarray_wrlock(_atomarray *x)
{
    if (x && (x->flags & ATOMARRAY_FLAG_USELOCK) && x->lock)
        systhread_rwlock_wrlock(x->lock);
}

void atomarray_wrunlock(_atomarray *x)
{
    if (x && (x->flags & ATOMARRAY_FLAG_USELOCK) && x->lock)
        systhread_rwlock_wrunlock(x->lock);
}

VEK_END_C
