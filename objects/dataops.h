/* What the "array." and "string." operator boxes share: the head of every
 * instance (creation name, help name, mode, hints), the one way a class is
 * declared, the computing guard over the operator layers' locks, and the
 * element and text helpers of both families.
 *
 * Computing<V> holds the instance mutex and the value locks from
 * construction until release(); every operator computes inside it and
 * sends only after release(), so output that comes back into the same
 * object never meets a lock it holds. */
#ifndef VEK_OBJECTS_DATAOPS_H
#define VEK_OBJECTS_DATAOPS_H
#include "objects/common.h"
#include "kernel/data/arrayops.h"
#include "kernel/data/stringops.h"

#include <array>
#include <string>
#include <vector>

namespace vekobj {

/* Fixed hint texts of one mode of a class. */
struct Hints {
    std::vector<const char *> in, out;
};

/* The head of every operator instance. */
struct t_dataop {
    object ob;
    symbol *created;     /* the name it was made under */
    symbol *help;        /* its help name when not the creation name */
    const Hints *hints;  /* assist texts, when fixed */
    long mode;           /* which alias, for classes that have them */
};

/* The mode of a creation name: its index in names, 0 when absent. */
long mode_of(symbol *created, const std::vector<const char *> &names);

/* Declares and registers an operator class in "box": the layer's input
 * handlers (mask as the layer takes it), the counts, "bang", "assist" from
 * the instance's hints and, with aliases, "helpname". text: a string
 * operator. */
vekclass *dataop_class(bool text, const char *name, method make, method free, long size, long in, long out,
                       long mask, method bang, std::vector<const char *> aliases = {});
/* Allocates an instance of c and fills the head; null on failure. */
t_dataop *dataop_alloc(vekclass *c, symbol *created, long mode, const Hints *hints);

/* The ports of an "array" or "string" box (its script twin has none): the
 * dump outlet (also its "dumpout"), the atoms outlet and the data outlet,
 * right to left, and the proxy of inlet 1. */
struct t_handleports {
    outlet *atomsout;
    outlet *dataout;
    void *proxy;
    long inletnum;
    outlet *dumpout;
};
void handleports_new(object *x, t_handleports *p);
void handleports_free(t_handleports *p);

/* The values an operator family computes on. */
template <class V> struct values;
template <> struct values<_atomarray> {
    static constexpr const char *incount = "arrayobj_incount", *outcount = "arrayobj_outcount";
    static void lock(void *o, _atomarray **t, long in, long out) { arrayobj_lock_direct(o, t, in, out); }
    static void unlock(void *o, _atomarray **t, long in, long out) { arrayobj_unlock_direct(o, t, in, out); }
    static void wrunlock(_atomarray *v) { atomarray_wrunlock(v); }
};
template <> struct values<_string> {
    static constexpr const char *incount = "stringobj_incount", *outcount = "stringobj_outcount";
    static void lock(void *o, _string **t, long in, long out) { stringobj_lock_direct(o, t, in, out); }
    static void unlock(void *o, _string **t, long in, long out) { stringobj_unlock_direct(o, t, in, out); }
    static void wrunlock(_string *v) { string_wrunlock(v); }
};

long class_count(void *o, const char *key);

/* The instance mutex and the value locks for one computation. */
template <class V> class Computing {
public:
    explicit Computing(void *o)
        : Computing(o, class_count(o, values<V>::incount), class_count(o, values<V>::outcount))
    {
    }
    Computing(void *o, long in, long out) : o_(o), in_(in), out_(out)
    {
        long n = arrayobj_locktable_size(in, out);
        if (n > (long)fixed_.size())
            more_.assign(n, nullptr);
        fixed_.fill(nullptr);
        values<V>::lock(o_, table(), in_, out_);
    }
    ~Computing() { release(); }
    Computing(const Computing &) = delete;
    Computing &operator=(const Computing &) = delete;
    /* Inlet value i and outlet value i, null when missing. */
    V *in(long i) { return i < in_ ? table()[i] : nullptr; }
    V *out(long i) { return i < out_ ? table()[(in_ > 8 ? in_ : 8) + i] : nullptr; }
    void release()
    {
        if (locked_)
            values<V>::unlock(o_, table(), in_, out_);
        locked_ = false;
    }
    /* Unlocks the outlet values early, so an inlet value can be written
     * after them: an inlet's lock never goes after an outlet's. */
    void release_outs()
    {
        for (long i = 0; locked_ && i < out_; i++)
            if (V *v = out(i)) {
                values<V>::wrunlock(v);
                table()[(in_ > 8 ? in_ : 8) + i] = nullptr;
            }
    }
    void relock()
    {
        if (!locked_)
            values<V>::lock(o_, table(), in_, out_);
        locked_ = true;
    }

private:
    V **table() { return more_.empty() ? fixed_.data() : more_.data(); }
    void *o_;
    long in_, out_;
    bool locked_ = true;
    std::array<V *, 16> fixed_;
    std::vector<V *> more_;
};

/* A scratch buffer of atoms from the instance's compute cache (a
 * temporary one when the cache is busy); null without a cache. */
class Scratch {
public:
    Scratch(void *o, long n) : o_(o), buf_(arrayobj_acquireatomcache_ext(o, n, nullptr)) {}
    ~Scratch()
    {
        if (buf_)
            arrayobj_releaseatomcache_ext(o_, buf_, nullptr);
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    atom *get() const { return buf_; }

private:
    void *o_;
    atom *buf_;
};

/* ---- elements ---- */

/* Replaces dst's atoms (write-locked by the caller) with copies of the
 * atoms, objects cloned so the value owns what it holds. */
void set_copies(_atomarray *dst, long ac, const atom *av);
void append_copies(_atomarray *dst, long ac, const atom *av);
/* One element as a plain message: long int, float float, symbol a message
 * of that selector; anything else the message `other`. */
void emit_element(outlet *o, const atom *a, const char *other = "<unknown>");
/* One value out of an outlet: as emit_element, but a dictionary, nested
 * array or string object as the message naming it (registered under a
 * fresh name for the send when unnamed, and unregistered after). */
void emit_value(outlet *o, const atom *a);
/* Prepared copies of the elements with the objects the preparation held;
 * give them back with release_prepared. */
struct Prepared {
    std::vector<atom> atoms;
    std::vector<void *> held;
};
void prepare_elements(long ac, const atom *av, Prepared &p, long prefersym = 0);
void release_prepared(Prepared &p);
/* Elements seen so far, equal as the layer compares atoms: longs and
 * symbols by value, floats within a relative 1e-6 of a neighbour, objects
 * (and symbols against them) one by one. */
class AtomSet {
public:
    /* Room for about expected elements without growing. */
    explicit AtomSet(long expected = 0);
    ~AtomSet();
    AtomSet(const AtomSet &) = delete;
    AtomSet &operator=(const AtomSet &) = delete;
    bool contains(const atom &a) const;
    /* Adds a; false when an equal element was there already. */
    bool insert(const atom &a);

private:
    struct Impl;
    Impl *impl_;
};

/* A number argument or int inlet value: longs, floats truncated. */
t_atom_long atom_number(const atom *a);
/* The leading number arguments before the first attribute. */
std::vector<t_atom_long> number_args(long argc, atom *argv);

/* ---- texts ---- */

/* The byte length of the character at p: 0 at the end or at a byte that
 * cannot start one, never reaching past the terminating NUL. */
long char_length(const char *p);
/* Byte offsets of the characters of a text (one more, its end), up to the
 * first byte that cannot start a character. */
std::vector<size_t> char_offsets(const char *text);
/* The byte offset k characters after byte from (fewer at the end). */
size_t skip_chars(const char *text, size_t from, long k);
/* The character count of a text (length: its bytes, -1 to measure) as
 * the character walk sees it. */
long count_chars(const char *text, long length = -1);
/* A text's characters counted once, then found by position: straight from
 * the count when every character is one byte, else by the walk. */
class CharIndex {
public:
    /* length: bytes before the terminator, -1 to measure */
    explicit CharIndex(const char *text, long length = -1)
        : text_(text), count_(stringobj_countchars(text, length, &bytes_))
    {
    }
    long count() const { return count_; }
    size_t bytes() const { return (size_t)bytes_; }
    /* The byte offset k characters after byte from (fewer at the end). */
    size_t skip(size_t from, long k) const
    {
        if (count_ != bytes_)
            return skip_chars(text_, from, k);
        return k <= 0 ? from : (long)from + k < bytes_ ? from + (size_t)k : (size_t)bytes_;
    }

private:
    const char *text_;
    long bytes_ = 0;
    long count_;
};
/* The characters of the len bytes at src (whole characters, as the walk
 * steps them) in reverse order into dst, each character's bytes kept in
 * order. */
void reverse_chars(const char *src, size_t len, char *dst);
/* The text of atoms (atom-to-text, flags 386), "" for none. */
std::string atoms_text(long argc, const atom *argv);
/* A text buffer of the calling thread, emptied, that keeps its room from
 * one computation to the next (for building a result that is then
 * written into an outlet text; nothing may be sent while it is in use). */
std::string &scratch_text();
/* A copy of a text that may be null. */
inline std::string text_of(_string *s)
{
    const char *t = s ? string_getptr(s) : nullptr;
    return t ? t : "";
}

/* Registration of each family (called once from the box classes). */
void array_slice_init();
void array_iter_init();
void array_callback_init();
void array_buffer_init();
void array_search_init();
void string_edit_init();
void string_convert_init();
void string_search_init();

} // namespace vekobj
#endif
