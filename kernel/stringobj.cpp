/* String objects: the nobox class "string", a growable UTF-8 text with an
 * optional read-write lock.
 *
 * s_text always holds a terminated text of s_length bytes in s_size bytes,
 * never null once the object exists (every edit goes through this file and
 * keeps s_length, so an append costs what it appends): the kInlineText bytes allocated right after the record
 * until the text outgrows them, a sysmem block from then on. Functions without "_nolock"
 * take the lock themselves when the string has one; the _nolock forms are
 * for callers that already hold the write lock.
 */
#include "kernel/stringobj.h"
#include "kernel/charset.h"
#include "kernel/noboxclass.h"
#include "kernel/object.h"
#include "kernel/sysmem.h"
#include "kernel/systhread.h"

#include <cstring>

namespace {

std::atomic<vekclass *> s_string_class{nullptr};

/* Short texts share the object's allocation. */
constexpr long kInlineText = 16;

char *inline_text(_string *x)
{
    return (char *)(x + 1);
}

/* Makes room for `needed` bytes (terminator included). */
bool reserve_bytes(_string *x, long needed)
{
    if (needed <= x->s_size)
        return true;
    long size = x->s_size > 0 ? x->s_size : 16;
    while (size < needed)
        size *= 2;
    char *text;
    if (x->s_text == inline_text(x)) {
        if ((text = (char *)sysmem_newptr(size)))
            std::memcpy(text, x->s_text, (size_t)x->s_size);
    } else {
        text = (char *)sysmem_resizeptr(x->s_text, size);
    }
    if (!text)
        return false;
    x->s_text = text;
    x->s_size = size;
    return true;
}

/* The text may lie inside the string's own block, which growing can move. */
bool inside(const _string *x, const char *text)
{
    return x->s_text && text >= x->s_text && text < x->s_text + x->s_size;
}

void set_bytes(_string *x, const char *text, long length)
{
    long offset = inside(x, text) ? (long)(text - x->s_text) : -1;
    if (!reserve_bytes(x, length + 1))
        return;
    if (offset >= 0)
        text = x->s_text + offset;
    if (length)
        std::memmove(x->s_text, text, (size_t)length);
    x->s_text[length] = 0;
    x->s_length = length;
}

void append_bytes(_string *x, const char *text, long length)
{
    long have = x->s_length;
    long offset = inside(x, text) ? (long)(text - x->s_text) : -1;
    if (!reserve_bytes(x, have + length + 1))
        return;
    if (offset >= 0)
        text = x->s_text + offset;
    std::memmove(x->s_text + have, text, (size_t)length);
    x->s_text[have + length] = 0;
    x->s_length = have + length;
}

struct writeguard {
    _string *x;
    explicit writeguard(_string *s) : x(s) { string_wrlock(x); }
    ~writeguard() { string_wrunlock(x); }
};

struct readguard {
    _string *x;
    explicit readguard(_string *s) : x(s) { string_rdlock(x); }
    ~readguard() { string_rdunlock(x); }
};

_string *make(const char *text, long length, bool locked)
{
    string_initclass();
    _string *x = (_string *)object_alloc(s_string_class.load(std::memory_order_acquire));
    if (!x)
        return nullptr;
    x->s_text = inline_text(x);
    x->s_size = kInlineText;
    x->s_text[0] = 0;
    x->s_length = 0;
    x->s_lock = nullptr;
    if (locked && systhread_rwlock_new(&x->s_lock, 0) != 0)
        x->s_lock = nullptr;
    if (!reserve_bytes(x, (text ? length : 0) + 1)) {
        object_free(x);
        return nullptr;
    }
    set_bytes(x, text ? text : "", text ? length : 0);
    return x;
}

void *string_construct(const char *text)
{
    return string_new(text);
}

void string_destroy(_string *x)
{
    if (x->s_text != inline_text(x))
        sysmem_freeptr(x->s_text);
    x->s_text = nullptr;
    if (x->s_lock)
        systhread_rwlock_free(x->s_lock);
    x->s_lock = nullptr;
}

const char *string_getptr_method(_string *x)
{
    return string_getptr(x);
}

/* "serializeblob": a new handle with the text and its terminator. */
t_vek_err string_serializeblob(_string *x, t_handle *out)
{
    if (!x || !out)
        return VEK_ERR_INVALID_PTR;
    readguard g(x);
    long n = x->s_length + 1;
    t_handle h = sysmem_newhandle(n);
    if (!h)
        return VEK_ERR_OUT_OF_MEMORY;
    std::memcpy(*h, x->s_text, (size_t)n);
    *out = h;
    return VEK_ERR_NONE;
}

/* "deserializeblob": the text is the bytes up to the length or a zero. */
t_vek_err string_deserializeblob(_string *x, long length, const char *bytes)
{
    if (!x || (length > 0 && !bytes))
        return VEK_ERR_INVALID_PTR;
    long n = length > 0 ? (long)strnlen(bytes, (size_t)length) : 0;
    writeguard g(x);
    set_bytes(x, bytes, n);
    return VEK_ERR_NONE;
}

t_vek_err string_getvaluetext(_string *x, long *size, char **text, long)
{
    if (!x || !size || !text)
        return VEK_ERR_INVALID_PTR;
    char *copy = string_copycstr(x);
    if (!copy)
        return VEK_ERR_OUT_OF_MEMORY;
    *text = copy;
    *size = (long)std::strlen(copy) + 1;
    return VEK_ERR_NONE;
}

} // namespace

VEK_BEGIN_C

void string_initclass(void)
{
    kernel_nobox_class(&s_string_class, [] {
        static const kernel_cant_method methods[] = {
            {kernel_method(string_getptr_method), "getptr"},
            {kernel_method(string_serializeblob), "serializeblob"},
            {kernel_method(string_deserializeblob), "deserializeblob"},
            {kernel_method(string_clone), "object_clone"},
            {kernel_method(string_getvaluetext), "getvaluetext"},
        };
        return kernel_class_make("string", kernel_method(string_construct), kernel_method(string_destroy),
                                 (long)sizeof(_string) + kInlineText, methods);
    });
}

_string *string_new(const char *text)
{
    return make(text, text ? (long)std::strlen(text) : 0, false);
}

_string *string_new_lock(const char *text)
{
    return make(text, text ? (long)std::strlen(text) : 0, true);
}

_string *string_new_fromcstring(const char *text, long length)
{
    if (!text || length < 0)
        length = 0;
    return make(text, text ? (long)strnlen(text, (size_t)length) : 0, false);
}

const char *string_getptr(_string *x)
{
    if (!x)
        return nullptr;
    readguard g(x);
    return x->s_text;
}

char *string_copycstr(_string *x)
{
    if (!x)
        return nullptr;
    readguard g(x);
    long n = x->s_length + 1;
    char *copy = (char *)sysmem_newptr(n);
    if (copy)
        std::memcpy(copy, x->s_text, (size_t)n);
    return copy;
}

_string *string_clone(_string *x)
{
    if (!x)
        return nullptr;
    readguard g(x);
    return make(x->s_text, x->s_length, x->s_lock != nullptr);
}

void string_clone_to_existing(_string *src, _string *dst)
{
    if (!src || !dst || src == dst)
        return;
    char *copy = string_copycstr(src); /* src's lock is not held while dst's is taken */
    if (!copy)
        return;
    string_replace(dst, copy);
    sysmem_freeptr(copy);
}

void string_replace(_string *x, const char *text)
{
    if (!x)
        return;
    writeguard g(x);
    string_replace_nolock(x, text);
}

void string_replace_nolock(_string *x, const char *text)
{
    if (x)
        set_bytes(x, text ? text : "", text ? (long)std::strlen(text) : 0);
}

void string_clear(_string *x)
{
    if (!x)
        return;
    writeguard g(x);
    string_clear_nolock(x);
}

void string_clear_nolock(_string *x)
{
    if (x && x->s_text) {
        x->s_text[0] = 0;
        x->s_length = 0;
    }
}

void string_append(_string *x, const char *text)
{
    if (!x || !text)
        return;
    writeguard g(x);
    string_append_nolock(x, text);
}

void string_append_nolock(_string *x, const char *text)
{
    if (x && text)
        append_bytes(x, text, (long)std::strlen(text));
}

void string_append_len(_string *x, const char *text, long length)
{
    if (!x || !text || length <= 0)
        return;
    writeguard g(x);
    string_append_len_nolock(x, text, length);
}

void string_append_len_nolock(_string *x, const char *text, long length)
{
    if (x && text && length > 0)
        append_bytes(x, text, (long)strnlen(text, (size_t)length));
}

void string_chop(_string *x, long count)
{
    if (!x || count <= 0)
        return;
    writeguard g(x);
    /* whole UTF-8 characters, so the text stays valid */
    long n = x->s_length;
    while (count-- > 0 && n > 0) {
        n--;
        while (n > 0 && ((unsigned char)x->s_text[n] & 0xC0) == 0x80)
            n--;
    }
    x->s_text[n] = 0;
    x->s_length = n;
}

void string_reserve(_string *x, long size)
{
    if (!x)
        return;
    writeguard g(x);
    reserve_bytes(x, size);
}

void string_rdlock(_string *x)
{
    if (x && x->s_lock)
        systhread_rwlock_rdlock(x->s_lock);
}

void string_rdunlock(_string *x)
{
    if (x && x->s_lock)
        systhread_rwlock_rdunlock(x->s_lock);
}

void string_wrlock(_string *x)
{
    if (x && x->s_lock)
        systhread_rwlock_wrlock(x->s_lock);
}

void string_wrunlock(_string *x)
{
    if (x && x->s_lock)
        systhread_rwlock_wrunlock(x->s_lock);
}

VEK_END_C
