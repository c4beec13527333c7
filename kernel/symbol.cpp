/* The symbol table: interning (gensym), unique names, sorting and the
 * translation lookups.
 *
 * Symbols live in an open-addressed, power-of-two table of symbol pointers.
 * A slot, once filled, never changes, and a table is never freed: readers
 * probe it without a lock, and an insert (under the table mutex) either
 * fills an empty slot with a release store or publishes a larger copy.
 * A reader that misses re-checks under the mutex, so a symbol is made
 * exactly once; on the same table it goes on from the empty slot it
 * stopped at, since the filled slots before it cannot have changed.
 * Symbols and their text come from a bump arena and are never freed.
 */
#include "kernel/symbol.h"
#include "kernel/hashtab.h"
#include "kernel/sysmem.h"
#include "kernel/once.h"
#include "kernel/quicklock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <sys/mman.h>
#include <sys/random.h>
#include <vector>

namespace {

/* ---- arena ---------------------------------------------------------- */

/* A symbol record is the symbol, its text length (32 bits) in the bytes
 * the symbol leaves free after its hash, and the text, 8-byte aligned:
 * start-up makes some 2,500 symbols, and every page of them is a fault. */
struct symrecord {
    symbol sym;
    char text[1];
};
constexpr size_t LENGTH_AT = offsetof(symbol, hash) + sizeof(t_uint32);
static_assert(LENGTH_AT + sizeof(uint32_t) <= sizeof(symbol), "a symbol has room for the length after its hash");
static_assert(offsetof(symrecord, text) == sizeof(symbol), "the text follows the symbol");

inline void set_length(symbol *s, uint32_t length)
{
    std::memcpy((char *)s + LENGTH_AT, &length, sizeof length);
}

struct arenachunk {
    arenachunk *prev;   /* keeps every chunk reachable from g_arena */
    size_t used, size;
    alignas(16) char data[1];
};

constexpr size_t ARENA_CHUNK = 64 * 1024;
arenachunk *g_arena = nullptr;   /* guarded by g_mutex */

/* A fresh chunk able to hold `bytes`; the current one keeps what it holds. */
__attribute__((noinline)) void arena_grow(size_t bytes)
{
    size_t size = std::max(ARENA_CHUNK, bytes);
    /* Not cleared: every record is written whole, and the pages past
     * the last record stay untouched. */
    auto *c = (arenachunk *)std::malloc(offsetof(arenachunk, data) + size);
    if (!c) {
        std::fprintf(stderr, "gensym: out of memory\n");
        std::abort();
    }
    c->prev = g_arena;
    c->used = 0;
    c->size = size;
    g_arena = c;
}

/* Whole multiples of 8 bytes, 8-aligned. */
inline void *arena_alloc(size_t bytes)
{
    bytes = (bytes + 7) & ~size_t(7);
    if (!g_arena || g_arena->size - g_arena->used < bytes)
        arena_grow(bytes);
    void *p = g_arena->data + g_arena->used;
    g_arena->used += bytes;
    return p;
}

/* ---- table ---------------------------------------------------------- */

struct symtable {
    symtable *retired;  /* the table this one replaced, kept for late readers */
    uint32_t mask;
    std::atomic<uintptr_t> slots[1];
};

std::atomic<symtable *> g_table{nullptr};
quicklock g_mutex;
long g_count = 0;            /* symbols in the current table */
symbol *g_chain = nullptr;   /* newest symbol; symbol.next walks to the oldest */

template <typename T> inline T load(const unsigned char *p)
{
    T w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

/* The bytes of a text shorter than 8 as one word; for a given length no two
 * texts give the same word (the reads overlap but cover every byte). */
inline uint64_t load_short(const unsigned char *p, size_t n)
{
    if (n >= 4)
        return load<uint32_t>(p) | (uint64_t)load<uint32_t>(p + n - 4) << 32;
    if (n)
        return p[0] | (uint64_t)p[n >> 1] << 8 | (uint64_t)p[n - 1] << 16;
    return 0;
}

inline uint64_t mix(uint64_t h, uint64_t w)
{
    h ^= w;
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 32);
}

/* Word-at-a-time multiply-mix hash of a text of known length. */
inline uint32_t hash_bytes(const char *text, size_t len)
{
    const auto *p = (const unsigned char *)text;
    uint64_t h = 0x9E3779B97F4A7C15ull ^ (len * 0xC2B2AE3D27D4EB4Full);
    if (len < 8) {
        h = mix(h, load_short(p, len));
    } else {
        size_t i = 0;
        for (; i + 8 <= len; i += 8)
            h = mix(h, load<uint64_t>(p + i));
        if (i < len)
            h = mix(h, load<uint64_t>(p + len - 8));
    }
    h *= 0xBF58476D1CE4E5B9ull;
    return (uint32_t)(h ^ (h >> 29));
}

/* Equal lengths assumed. */
inline bool same_bytes(const char *a, const char *b, size_t len)
{
    const auto *p = (const unsigned char *)a, *q = (const unsigned char *)b;
    if (len < 8)
        return load_short(p, len) == load_short(q, len);
    size_t i = 0;
    for (; i + 8 <= len; i += 8)
        if (load<uint64_t>(p + i) != load<uint64_t>(q + i))
            return false;
    return i == len || load<uint64_t>(p + len - 8) == load<uint64_t>(q + len - 8);
}

inline uint32_t symbol_length(const symbol *s)
{
    uint32_t length;
    std::memcpy(&length, (const char *)s + LENGTH_AT, sizeof length);
    return length;
}

/* A slot holds the symbol pointer in its low 48 bits and the top 16 bits of
 * the hash above them, so most mismatches are seen without touching the
 * symbol. Zero is an empty slot. */
constexpr int TAG_SHIFT = 48;
constexpr uintptr_t PTR_MASK = ((uintptr_t)1 << TAG_SHIFT) - 1;

inline uintptr_t slot_tag(uint32_t h)
{
    return (uintptr_t)(h >> 16) << TAG_SHIFT;
}

/* The symbol of the text in t, probing from slot i; null with i left at
 * the empty slot that ended the probe. */
__attribute__((always_inline)) inline symbol *table_probe(const symtable *t, const char *text, size_t len, uint32_t h, uint32_t &i)
{
    const uintptr_t tag = slot_tag(h);
    for (;; i = (i + 1) & t->mask) {
        uintptr_t v = t->slots[i].load(std::memory_order_acquire);
        if (!v)
            return nullptr;
        if ((v & ~PTR_MASK) == tag) {
            auto *s = (symbol *)(v & PTR_MASK);
            if (s->hash == h && symbol_length(s) == len && same_bytes(s->name, text, len))
                return s;
        }
    }
}

/* Tables are never freed: their slots come zeroed from fresh pages. Hashes
 * spread the symbols over every page of a table, so its pages are mapped
 * with it, in one call, rather than by a fault on the first touch of each
 * (a read of a page before its first write even takes two). */
symtable *table_make(uint32_t capacity)
{
    size_t bytes = offsetof(symtable, slots) + sizeof(std::atomic<uintptr_t>) * capacity;
    void *m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    auto *t = m == MAP_FAILED ? nullptr : (symtable *)m;
    if (!t) {
        std::fprintf(stderr, "gensym: out of memory\n");
        std::abort();
    }
    t->mask = capacity - 1;
    return t;
}

void table_put(symtable *t, symbol *s)
{
    uint32_t i = s->hash & t->mask;
    while (t->slots[i].load(std::memory_order_relaxed))
        i = (i + 1) & t->mask;
    t->slots[i].store((uintptr_t)s | slot_tag(s->hash), std::memory_order_release);
}

/* The first table's slots: a headless start makes some 1,900 symbols and the
 * editor more; at a load of one half 8,192 slots hold 4,096, so a start never
 * grows the table. */
constexpr uint32_t FIRST_TABLE_SLOTS = 8192;

/* Under g_mutex: the table made first, or one twice the size of t holding
 * all it holds. */
__attribute__((noinline)) symtable *table_grow(symtable *t)
{
    if (!t) {
        t = table_make(FIRST_TABLE_SLOTS);
        g_table.store(t, std::memory_order_release);
        return t;
    }
    symtable *bigger = table_make((t->mask + 1) * 2);
    for (uint32_t i = 0; i <= t->mask; i++)
        if (uintptr_t v = t->slots[i].load(std::memory_order_relaxed))
            table_put(bigger, (symbol *)(v & PTR_MASK));
    bigger->retired = t;
    g_table.store(bigger, std::memory_order_release);
    return bigger;
}

/* Under g_mutex: the current table, made or grown so one more symbol fits
 * while the load stays at or below one half. */
inline symtable *table_reserve()
{
    symtable *t = g_table.load(std::memory_order_relaxed);
    if (t && (uint64_t)(g_count + 1) * 2 <= (uint64_t)t->mask + 1)
        return t;
    return table_grow(t);
}

/* Copies len bytes: a text shorter than 16 in two overlapping moves of
 * the widest size that fits, inline (most names are that short). */
inline void text_copy(char *to, const char *from, size_t len)
{
    if (len >= 16) {
        std::memcpy(to, from, len);
    } else if (len >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + len - 8, from + len - 8, 8);
    } else if (len >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + len - 4, from + len - 4, 4);
    } else if (len) {
        to[0] = from[0];
        to[len >> 1] = from[len >> 1];
        to[len - 1] = from[len - 1];
    }
}

/* A new symbol of a text the table does not hold; under g_mutex. `seen` is
 * the current table (null before the first) and `end` the empty slot its
 * probe for the text ended at: the first empty one from the text's home
 * slot, where table_put would put it, since slots only ever fill. */
__attribute__((always_inline)) inline symbol *symbol_make(const char *text, size_t len, uint32_t h, symtable *seen,
                                                          uint32_t end)
{
    symtable *t = table_reserve();
    auto *r = (symrecord *)arena_alloc(offsetof(symrecord, text) + len + 1);
    if ((uintptr_t)r & ~PTR_MASK) {
        std::fprintf(stderr, "gensym: symbol address outside 48 bits\n");
        std::abort();
    }
    text_copy(r->text, text, len);
    r->text[len] = 0;
    r->sym.name = r->text;
    r->sym.thing = nullptr;
    r->sym.hash = h;
    set_length(&r->sym, (uint32_t)len);
    r->sym.next = g_chain;
    g_chain = &r->sym;
    g_count++;
    if (t == seen)
        t->slots[end].store((uintptr_t)&r->sym | slot_tag(h), std::memory_order_release);
    else
        table_put(t, &r->sym);
    return &r->sym;
}

/* The symbol of a text that a probe of `seen` missed, ending at slot `stop`. */
__attribute__((noinline)) symbol *gensym_locked(const char *text, size_t len, uint32_t h, const symtable *seen,
                                                uint32_t stop)
{
    std::lock_guard<quicklock> lock(g_mutex);
    symtable *t = g_table.load(std::memory_order_relaxed);
    uint32_t i = 0;
    if (t) {
        i = t == seen ? stop : h & t->mask;
        if (symbol *s = table_probe(t, text, len, h, i))
            return s;
    }
    return symbol_make(text, len, h, t, i);
}

/* The symbol of a text, for a holder of g_mutex; *made tells whether it
 * is new. */
symbol *gensym_held(const char *text, bool *made)
{
    size_t len = std::strlen(text);
    uint32_t h = hash_bytes(text, len);
    symtable *t = g_table.load(std::memory_order_relaxed);
    uint32_t i = 0;
    if (t) {
        i = h & t->mask;
        if (symbol *s = table_probe(t, text, len, h, i)) {
            *made = false;
            return s;
        }
    }
    *made = true;
    return symbol_make(text, len, h, t, i);
}

/* The symbol of a text no one has interned yet, made now; null when the
 * text has one already. One probe, under the mutex, so no other thread
 * makes it between the look and the making. */
symbol *gensym_new(const char *text)
{
    std::lock_guard<quicklock> lock(g_mutex);
    bool made = false;
    symbol *s = gensym_held(text, &made);
    return made ? s : nullptr;
}

/* Starts the read of the slot a probe for the text begins at. */
void slot_prefetch(const char *text)
{
    size_t len = std::strlen(text);
    uint32_t h = hash_bytes(text, len);
    if (const symtable *t = g_table.load(std::memory_order_acquire))
        __builtin_prefetch(&t->slots[h & t->mask], 1);
}

/* ---- unique names --------------------------------------------------- */

constexpr size_t UNIQUE_POOL_REUSE = 10000;
std::mutex g_unique_mutex;
long g_unique_serial = 0;
std::deque<symbol *> *g_unique_pool = nullptr; /* released names, oldest first */
std::mt19937 *g_unique_random = nullptr;
char g_unique_next[16]; /* the name to try next, drawn a try ahead */

/* Draws the name after g_unique_next's: "u", three random digits, six of
 * the serial, as "u%03u%06ld". */
void unique_draw()
{
    g_unique_serial = g_unique_serial % 999999 + 1;
    unsigned r = (*g_unique_random)() % 1000;
    char *name = g_unique_next;
    name[0] = 'u';
    for (int i = 3; i >= 1; i--, r /= 10)
        name[i] = (char)('0' + r % 10);
    long serial = g_unique_serial;
    for (int i = 9; i >= 4; i--, serial /= 10)
        name[i] = (char)('0' + serial % 10);
    name[10] = 0;
}

/* ---- translation ---------------------------------------------------- */

std::atomic<_hashtab *> g_translation{nullptr};

} // namespace

VEK_BEGIN_C

symbol *gensym(const char *text)
{
    if (!text)
        text = "";
    size_t len = std::strlen(text);
    uint32_t h = hash_bytes(text, len);
    const symtable *t = g_table.load(std::memory_order_acquire);
    uint32_t stop = 0;
    if (t) {
        stop = h & t->mask;
        if (symbol *s = table_probe(t, text, len, h, stop))
            return s;
    }
    return gensym_locked(text, len, h, t, stop);
}

symbol *vek_sym_empty(void)
{
    return VEK_SYM("");
}

long symbol_count(void)
{
    std::lock_guard<quicklock> lock(g_mutex);
    return g_count;
}

long symbol_compare(symbol *a, symbol *b)
{
    int c = std::strcmp(a ? a->name : "", b ? b->name : "");
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

symbol *symbol_unique(void)
{
    std::lock_guard<std::mutex> lock(g_unique_mutex);
    if (g_unique_pool && g_unique_pool->size() > UNIQUE_POOL_REUSE) {
        symbol *s = g_unique_pool->front();
        g_unique_pool->pop_front();
        return s;
    }
    if (!g_unique_random) {
        /* From getrandom: std::random_device first probes the processor's
         * random instructions (cpuid), which costs tens of microseconds
         * under a hypervisor. */
        unsigned entropy = 0;
        if (getrandom(&entropy, sizeof entropy, GRND_NONBLOCK) != (ssize_t)sizeof entropy)
            entropy = 0;
        auto seed = (unsigned)std::chrono::steady_clock::now().time_since_epoch().count();
        g_unique_random = new std::mt19937(seed ^ entropy);
        unique_draw();
    }
    char name[16];
    for (;;) {
        std::memcpy(name, g_unique_next, sizeof name);
        /* each name lands on a cold slot of the table: the next one's is
         * read ahead, while this one is made */
        unique_draw();
        slot_prefetch(g_unique_next);
        /* a name somebody interned on their own is not unique any more */
        if (symbol *s = gensym_new(name))
            return s;
    }
}

void symbol_unique_release(symbol *s)
{
    if (!symbol_is_unique(s))
        return;
    std::lock_guard<std::mutex> lock(g_unique_mutex);
    if (!g_unique_pool)
        g_unique_pool = new std::deque<symbol *>();
    g_unique_pool->push_back(s);
}

long symbol_is_unique(symbol *s)
{
    if (!s || s->name[0] != 'u')
        return 0;
    const char *p = s->name + 1;
    for (int i = 0; i < 9; i++)
        if (p[i] < '0' || p[i] > '9')
            return 0;
    return p[9] == 0;
}

long symbolarray_sort(long count, symbol **symbols)
{
    if (count <= 0)
        return 0;
    if (!symbols)
        return -1;
    try {
        std::vector<symbol *> list(symbols, symbols + count);
        std::stable_sort(list.begin(), list.end(), [](symbol *a, symbol *b) {
            return std::strcmp(a->name, b->name) < 0;
        });
        std::copy(list.begin(), list.end(), symbols);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}

void symbol_stripquotes(symbol *s)
{
    if (!s)
        return;
    std::lock_guard<quicklock> lock(g_mutex);
    char *text = (char *)s->name;
    size_t len = std::strlen(text);
    if (len >= 2 && text[0] == '"' && text[len - 1] == '"') {
        /* The record no longer matches any lookup, so the table stays sound:
         * the quoted text, asked for again, gets a symbol of its own. */
        set_length(s, UINT32_MAX);
        std::memmove(text, text + 1, len - 2);
        text[len - 2] = 0;
    }
}

void translation_core_map(_hashtab *table)
{
    g_translation.store(table, std::memory_order_release);
}

symbol *symbol_tr(symbol *s)
{
    _hashtab *table = g_translation.load(std::memory_order_acquire);
    if (!s || !table)
        return s;
    void *value = nullptr;
    if (hashtab_lookup(table, s, &value) == 0 && value)
        return (symbol *)value;
    return s;
}

const char *str_tr(const char *text)
{
    if (!text || !g_translation.load(std::memory_order_acquire))
        return text;
    symbol *key = gensym(text);
    symbol *tr = symbol_tr(key);
    return tr == key ? text : tr->name;
}

symbol *gensym_tr(const char *text)
{
    return symbol_tr(gensym(text));
}

/* The conversions of a printf format in order ("*" widths included), so a
 * translated format is only used when it takes the same arguments. */
static std::string format_conversions(const char *fmt)
{
    std::string out;
    for (const char *p = fmt; *p; p++) {
        if (*p != '%')
            continue;
        if (*++p == '%')
            continue;
        while (*p && std::strchr("-+ #0123456789.*hlLqjzt", *p)) {
            if (*p == '*' || std::strchr("hlLqjzt", *p))
                out += *p;
            p++;
        }
        if (!*p)
            break;
        out += *p;
        out += ',';
    }
    return out;
}

long sprintf_tr(char *buffer, const char *fmt, ...)
{
    const char *tr = str_tr(fmt);
    if (tr != fmt && format_conversions(tr) != format_conversions(fmt))
        tr = fmt; /* a translation must not change what the arguments are read as */
    va_list args;
    va_start(args, fmt);
    int n = std::vsprintf(buffer, tr, args);
    va_end(args);
    return n;
}

VEK_END_C

/* ---- common symbols --------------------------------------------------
 * The table is every name below, in this order: first the fields of the
 * `_sym` record, then the further selectors, attribute names and file keys.
 * The order never changes, so externals may index the table. */

namespace {

using commonfield = symbol *vek_common_symbols::*;
struct commonentry { commonfield field; const char *name; };

const commonentry k_common_fields[] = {
    {&vek_common_symbols::s_nothing, "nothing"}, {&vek_common_symbols::s_bang, "bang"},
    {&vek_common_symbols::s_int, "int"}, {&vek_common_symbols::s_float, "float"},
    {&vek_common_symbols::s_list, "list"}, {&vek_common_symbols::s_anything, "anything"},
    {&vek_common_symbols::s_symbol, "symbol"}, {&vek_common_symbols::s_signal, "signal"},
    {&vek_common_symbols::s_free, "free"}, {&vek_common_symbols::s_willfree, "willfree"},
    {&vek_common_symbols::s_modified, "modified"},
    {&vek_common_symbols::s_attr_modified, "attr_modified"},
    {&vek_common_symbols::s_attr_added, "attr_added"},
    {&vek_common_symbols::s_attr_deleted, "attr_deleted"},
    {&vek_common_symbols::s_attr_setdisabled, "attr_setdisabled"},
    {&vek_common_symbols::s_notify, "notify"}, {&vek_common_symbols::s_getname, "getname"},
    {&vek_common_symbols::s_object_clone, "object_clone"},
    {&vek_common_symbols::s_dictionary, "dictionary"}, {&vek_common_symbols::s_array, "array"},
    {&vek_common_symbols::s_string, "string"}, {&vek_common_symbols::s_atomarray, "atomarray"},
    {&vek_common_symbols::s_box, "box"}, {&vek_common_symbols::s_nobox, "nobox"},
    {&vek_common_symbols::s_dumpout, "dumpout"},
    {&vek_common_symbols::s_hashtab_entry_new, "hashtab_entry_new"},
    {&vek_common_symbols::s_hashtab_entry_free, "hashtab_entry_free"},
    {&vek_common_symbols::s_hashtab_free, "hashtab_free"},
    {&vek_common_symbols::s_i, "i"}, {&vek_common_symbols::s_f, "f"},
    {&vek_common_symbols::s_long, "long"}, {&vek_common_symbols::s_char, "char"},
    {&vek_common_symbols::s_float32, "float32"}, {&vek_common_symbols::s_float64, "float64"},
    {&vek_common_symbols::s_atom, "atom"}, {&vek_common_symbols::s_atom_long, "atom_long"},
    {&vek_common_symbols::s_atom_float, "atom_float"}, {&vek_common_symbols::s_object, "object"},
    {&vek_common_symbols::s_getvaluetext, "getvaluetext"}, {&vek_common_symbols::s_label, "label"},
    {&vek_common_symbols::s_category, "category"}, {&vek_common_symbols::s_style, "style"},
    {&vek_common_symbols::s_default, "default"}, {&vek_common_symbols::s_save, "save"},
    {&vek_common_symbols::s_getvalueof, "getvalueof"},
    {&vek_common_symbols::s_setvalueof, "setvalueof"},
    {&vek_common_symbols::s_in1, "in1"}, {&vek_common_symbols::s_in2, "in2"},
    {&vek_common_symbols::s_in3, "in3"}, {&vek_common_symbols::s_in4, "in4"},
    {&vek_common_symbols::s_in5, "in5"}, {&vek_common_symbols::s_in6, "in6"},
    {&vek_common_symbols::s_in7, "in7"}, {&vek_common_symbols::s_in8, "in8"},
    {&vek_common_symbols::s_in9, "in9"}, {&vek_common_symbols::s_set, "set"},
    {&vek_common_symbols::s_get, "get"}, {&vek_common_symbols::s_P, "#P"},
    {&vek_common_symbols::s_B, "#B"}, {&vek_common_symbols::s_S, "#S"},
    {&vek_common_symbols::s_N, "#N"}, {&vek_common_symbols::s_D, "#D"},
    {&vek_common_symbols::s_X, "#X"}, {&vek_common_symbols::s_rename, "rename"},
    {&vek_common_symbols::s_add, "add"}, {&vek_common_symbols::s_delete, "delete"},
};

const char *const k_common_more[] = {
    /* message selectors */
    "loadbang", "dblclick", "assist", "inletinfo", "info", "dsp", "dsp64", "perform", "perform64",
    "setvalue", "getvalue", "clear", "reset", "append", "prepend",
    "insert", "remove", "replace", "store", "dump", "read", "write", "open", "close",
    "wclose", "vis", "front", "new", "newobject", "newdefault", "zoom", "quit", "stop", "start",
    "pause", "resume", "next", "prev", "step", "clock", "tick", "print", "post", "error",
    "types", "fileusage", "anythingmap", "mousedown", "mouseup", "mousedrag", "mousemove",
    "mouseenter", "mouseleave", "mousewheel", "mousedoubleclick", "key", "keyup", "keyfilter",
    "focusgained", "focuslost", "paint", "redraw", "invalidate", "update", "refresh", "size",
    "resize", "move", "patchlineupdate", "connectionaccept", "connect", "disconnect",
    "preset", "pattrstorage", "enable", "iterate", "getatoms", "copyatoms",
    "setatoms", "appendatoms", "getptr", "serializeblob", "deserializeblob", "gettext",
    "settext", "convert", "getkeys", "getsize", "entries", "values",
    "value", "setattr", "getstate",
    "setstate", "getinfo", "attr_renamed",
    "jsave", "appendtodictionary", "fromdictionary", "todictionary",
    "parameter_enable", "snapshot", "undo", "redo", "cut", "copy", "paste",
    "duplicate", "selectall", "select", "deselect", "lock", "unlock", "edit", "help", "ref",
    "tempo", "transport", "timesignature", "position", "state",
    "done", "ready", "loaded", "fclose", "filechanged", "timeout",
    /* attribute names and types */
    "name", "type", "flags", "text", "patching_rect", "presentation_rect", "rect",
    "presentation", "hidden", "background", "ignoreclick", "varname", "id", "vekclass",
    "numinlets", "numoutlets", "outlettype", "fontname", "fontsize",
    "fontface", "textcolor", "bgcolor", "color", "bordercolor", "border", "rounded", "prototypename",
    "annotation", "hint", "tags", "comment", "filename", "path", "folder", "file", "url",
    "units", "min", "max", "range", "initial", "initial_enable", "order", "visible",
    "invisible", "disabled", "readonly", "basic", "enum", "enumvals",
    "maximum", "offset", "classname", "class",
    "attr", "methods", "attributes", "getter", "setter",
    "rgba", "jrgba", "onoff", "number", "font", "filepath",
    "obj", "pointer", "int32",
    "true", "false", "yes", "none", "all", "on", "off", "left", "right", "top",
    "bottom", "center", "width", "height", "x", "y", "end", "length", "count", "index",
    "items", "item", "data", "contents", "content", "source",
    /* file keys */
    "patcher", "boxes", "lines", "patchline", "appversion", "major", "minor", "revision",
    "architecture", "modernui", "fileversion", "openrect", "bglocked", "openinpresentation",
    "default_fontsize", "default_fontface", "default_fontname", "gridonopen", "gridsize",
    "gridsnaponopen", "objectsnaponopen", "statusbarvisible", "toolbarvisible", "lefttoolbarpinned",
    "toptoolbarpinned", "righttoolbarpinned", "bottomtoolbarpinned", "toolbars_unpinned_last_save",
    "tallnewobj", "boxanimatetime", "enablehscroll", "enablevscroll", "devicewidth",
    "description", "digest", "globalpatchername", "assistshowspatchername", "dependency_cache",
    "autosave", "styles", "parameters", "destination", "midpoints",
    "project", "subpatcher", "bpatcher", "jpatcher", "jbox", "newobj", "message",
    "inlet", "outlet", "proxy", "thispatcher", "toppatcher", "parentpatcher", "parentclass",
    "collective", "snapshots", "embed", "saved_object_attributes", "saved_attribute_attributes",
    "valueof", "pattr", "legacy", "linecount",
};

vek_common_symbols g_common_record;
std::atomic<symbol **> g_common_table{nullptr};
std::mutex g_common_mutex;

void intern_all(const char *const *names, size_t count)
{
    for (size_t i = 0; i < count; i++)
        gensym(names[i]);
}

} // namespace

VEK_BEGIN_C

vek_common_symbols *_sym = &g_common_record;

void common_symbols_init(void)
{
    if (g_common_table.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(g_common_mutex);
    if (g_common_table.load(std::memory_order_relaxed))
        return;
    constexpr size_t nfields = sizeof k_common_fields / sizeof k_common_fields[0];
    constexpr size_t nmore = sizeof k_common_more / sizeof k_common_more[0];
    /* never freed: externals keep the table for the life of the process */
    static symbol *table[1 + nfields + nmore];
    table[0] = (symbol *)(t_ptr_int)(nfields + nmore);
    {
        std::lock_guard<quicklock> hold(g_mutex); /* all of them in one hold of the table's lock */
        bool made = false;
        for (size_t i = 0; i < nfields; i++)
            table[1 + i] = g_common_record.*(k_common_fields[i].field) = gensym_held(k_common_fields[i].name, &made);
        for (size_t i = 0; i < nmore; i++)
            table[1 + nfields + i] = gensym_held(k_common_more[i], &made);
    }
    vek_sym_empty();
    g_common_table.store(table, std::memory_order_release);
}

symbol **common_symbols_gettable(void)
{
    common_symbols_init();
    return g_common_table.load(std::memory_order_acquire);
}

void jpatcher_kernel_syms_init(void)
{
    static const char *const names[] = {
        "#N", "#D", "#X", "##fresh_#B##", "##eventnotifier##", "zarvel", "key", "keyup",
        "keyfilter", "modifiers", "mousedown", "mouseup",
        "mousedrag", "mousemove", "mousewheel", "dblclick", "focusgained", "focuslost",
        "command", "option", "shift", "control", "event",
    };
    vek_once([] {
        common_symbols_init();
        intern_all(names, sizeof names / sizeof names[0]);
    });
}

void jpatcher_syms_init(void)
{
    static const char *const names[] = {
        "#P", "#B", "//", "##temppath##", "##loader_appversion##", "__pathlist_search__",
        "#PD", "#PO", "#CX", "patcher", "jpatcher", "bpatcher", "jbox", "patchline",
        "newobj", "message", "comment", "inlet", "outlet", "boxes", "lines", "box",
        "patching_rect", "presentation_rect", "presentation", "vekclass", "text", "varname",
        "numinlets", "numoutlets", "outlettype", "source", "destination", "midpoints",
        "hidden", "disabled", "parentpatcher", "toppatcher", "subpatcher", "title", "locked",
        "dirty", "filepath", "name", "firstobject", "lastobject", "firstline", "nextobject",
        "nextline", "box1", "box2", "outletnum", "inletnum", "startpoint", "endpoint",
        "juibogus", "realclass", "bogus",
    };
    vek_once([] {
        common_symbols_init();
        intern_all(names, sizeof names / sizeof names[0]);
    });
}

VEK_END_C
