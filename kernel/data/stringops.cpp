/* The string operator layer (see stringops.h). The instance state lives in
 * the extension store as in the array layer: "stringobj_inlets",
 * "stringobj_outlets" (lists of records) and "lock" (freed here). Unlike
 * the array layer there is no reusable input buffer: each input builds and
 * frees its own list; a string object's text goes straight into the inlet
 * text unless the class reads texts itself ("stringproc"). */
#include "kernel/data/stringops.h"
#include "kernel/data/arrayops.h"
#include "kernel/data/dataports.h"
#include "kernel/data/dictionary_private.h"
#include "kernel/data/registered.h"
#include "kernel/data/stringreg.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

vekclass *s_inlet_class, *s_outlet_class;
std::once_flag s_once;

struct ports {
    using value = _string;
    static symbol *inlets() { return VEK_SYM("stringobj_inlets"); }
    static symbol *outlets() { return VEK_SYM("stringobj_outlets"); }
    static vekclass *&inclass() { return s_inlet_class; }
    static vekclass *&outclass() { return s_outlet_class; }
    static _string *make() { return string_new_lock(""); }
    static _string *publish(_string *s, symbol **name) { return stringobj_register(s, name); }
    static void release(_string *s) { stringobj_release(s); }
    static void send(outlet *out, symbol *name) { outlet_string(out, name); }
    static t_vek_err setatoms(void *o, symbol *sel, long argc, const atom *argv, long kind)
    {
        return stringobj_setatoms(o, sel, argc, argv, kind);
    }
};

using datareg::class_count;
using datareg::instance_lock;
using datareg::records;

void in_string(void *o, symbol *, long argc, atom *argv)
{
    _string *s = argc == 1 && argv->a_type == ATOM_SYM ? stringobj_findregistered_retain(argv->a_w.w_sym) : nullptr;
    if (!s) {
        stringobj_setatoms(o, nullptr, argc, argv, 7);
        return;
    }
    atom a;
    atom_setobj(&a, s);
    stringobj_setatoms(o, nullptr, 1, &a, 7);
    stringobj_release(s);
}

/* "dictionary" and "array" reach a class's "dictproc" or "arrayproc". */
void in_named(void *o, long argc, atom *argv, symbol *ns, symbol *cls, symbol *hook)
{
    method m = zgetfn(o, hook);
    if (!m || argc != 1 || argv->a_type != ATOM_SYM)
        return;
    void *found = datareg::find_retain(ns, cls, argv->a_w.w_sym);
    if (!found)
        return;
    ((void (*)(void *, void *))m)(o, found);
    object_release(found);
}

void in_dictionary(void *o, symbol *, long argc, atom *argv)
{
    in_named(o, argc, argv, VEK_SYM("dictionary"), VEK_SYM("dictionary"), VEK_SYM("dictproc"));
}

void in_array(void *o, symbol *, long argc, atom *argv)
{
    in_named(o, argc, argv, VEK_SYM("array"), VEK_SYM("atomarray"), VEK_SYM("arrayproc"));
}

bool is_emptystring(const atom *a)
{
    if (a->a_type == ATOM_SYM)
        return a->a_w.w_sym == VEK_SYM("emptystring");
    if (atomisstring(a)) {
        const char *t = string_getptr((_string *)a->a_w.w_obj);
        return t && strcmp(t, "emptystring") == 0;
    }
    return false;
}



/* The text of the inlet the message came in by becomes from's text (read
 * under from's lock, taken after the instance mutex and released before
 * anything is sent) or text; then inlet 0 bangs. */
void store_inlet_text(void *o, _string *from, const char *text)
{
    long index = proxy_getinlet(o);
    systhread_mutex m = instance_lock(o);
    if (m)
        systhread_mutex_lock(m);
    _string *v = stringobj_inletvalue(o, index);
    if (v && from && from != v) {
        string_rdlock(from);
        string_replace(v, from->s_text);
        string_rdunlock(from);
    } else if (v && !from) {
        string_replace(v, text);
    }
    if (m)
        systhread_mutex_unlock(m);
    if (index == 0 && v && zgetfn(o, VEK_SYM("bang")))
        object_method(o, VEK_SYM("bang"));
}

struct values {
    static _string *inlet(void *o, long i) { return stringobj_inletvalue(o, i); }
    static _string *outlet(void *o, long i) { return stringobj_outletvalue(o, i); }
    static void rdlock(_string *s) { string_rdlock(s); }
    static void rdunlock(_string *s) { string_rdunlock(s); }
    static void wrlock(_string *s) { string_wrlock(s); }
    static void wrunlock(_string *s) { string_wrunlock(s); }
};

} // namespace

VEK_BEGIN_C

void stringobj_support_init(void)
{
    std::call_once(s_once, [] {
        dataports::make_record_classes<ports>("stringobj_inlet", "stringobj_outlet");
        stringobj_emptystring();
    });
}

_string *stringobj_emptystring(void)
{
    return arrayobj_emptystring();
}

void stringobj_setupclass(vekclass *c, long incount, long outcount, long mask)
{
    stringobj_support_init();
    if (!c)
        return;
    class_setobjflags(c, CLASS_OBJFLAG_OBJECTATOMS);
    dataports::add_plain_inputs<ports>(c, mask);
    if (mask & STRINGOBJ_MASK_DICTIONARY_UNSUPPORTED)
        class_addmethod(c, (method)stringobj_method_unsupported, "dictionary", ATOM_GIMME, 0);
    else if (!(mask & ARRAYOBJ_MASK_DICTIONARY))
        class_addmethod(c, (method)in_dictionary, "dictionary", ATOM_GIMME, 0);
    if (mask & STRINGOBJ_MASK_ARRAY_UNSUPPORTED)
        class_addmethod(c, (method)stringobj_method_unsupported, "array", ATOM_GIMME, 0);
    else if (!(mask & ARRAYOBJ_MASK_ARRAY))
        class_addmethod(c, (method)in_array, "array", ATOM_GIMME, 0);
    if (!(mask & ARRAYOBJ_MASK_STRING))
        class_addmethod(c, (method)in_string, "string", ATOM_GIMME, 0);
    dataports::finish_class(c, mask, incount, outcount, VEK_SYM("stringobj_incount"), VEK_SYM("stringobj_outcount"),
                            (method)stringobj_freeobject, VEK_SYM("stringobj_freefn"));
}

t_vek_err stringobj_setupobject_direct(void *o, long incount, long outcount)
{
    stringobj_support_init();
    dataports::make_ports<ports>(o, incount, outcount);
    return VEK_ERR_NONE;
}

t_vek_err stringobj_setatoms(void *o, symbol *sel, long argc, const atom *argv, long kind)
{
    long n = argc + (sel ? 1 : 0);
    if (n <= 0)
        return VEK_ERR_GENERIC;
    std::vector<atom> list;
    list.reserve(n);
    if (sel) {
        atom s;
        atom_setsym(&s, sel);
        list.push_back(s);
    }
    list.insert(list.end(), argv, argv + argc);
    for (atom &a : list)
        if (is_emptystring(&a))
            atom_setobj(&a, stringobj_emptystring());
    method hook = zgetfn(o, VEK_SYM("atomproc"));
    if (hook)
        ((void (*)(void *, long, atom *, long))hook)(o, n, list.data(), kind);
    else
        stringobj_atomproc_default(o, n, list.data(), kind);
    return VEK_ERR_NONE;
}

void stringobj_atomproc_default(void *o, long argc, atom *argv, long)
{
    method hook = zgetfn(o, VEK_SYM("stringproc"));
    if (argc == 1 && atomisstring(argv) && !hook)
        return store_inlet_text(o, (_string *)argv->a_w.w_obj, nullptr);
    auto deliver = [o, hook](const char *t) {
        if (hook)
            ((void (*)(void *, const char *))hook)(o, t);
        else
            stringobj_stringproc_default(o, t);
    };
    if (argc == 1 && atomisstring(argv)) {
        /* one string object: a plain copy of its text, taken under its lock
         * and delivered after it, since the delivery may write that string */
        _string *s = (_string *)argv->a_w.w_obj;
        string_rdlock(s);
        const char *t = string_getptr(s);
        std::string copy = t ? t : "";
        string_rdunlock(s);
        deliver(copy.c_str());
        return;
    }
    char *text = nullptr;
    long size = 0;
    if (argc > 0)
        atom_gettext(argc, argv, &size, &text, 386);
    deliver(text && *text ? text : "");
    if (text)
        sysmem_freeptr(text);
}

void stringobj_stringproc_default(void *o, const char *text)
{
    store_inlet_text(o, nullptr, text);
}

_string *stringobj_inletvalue(void *o, long index) { return dataports::inlet_value<ports>(o, index); }

_string *stringobj_outletvalue(void *o, long index) { return dataports::outlet_value<ports>(o, index); }

void stringobj_outlet_send(void *o, long index) { dataports::send_outlet<ports>(o, index); }

void stringobj_lock_direct(void *o, _string **table, long incount, long outcount)
{
    datareg::lock_values<values>(o, table, incount, outcount);
}

void stringobj_unlock(void *o, _string **table)
{
    stringobj_unlock_direct(o, table, class_count(o, VEK_SYM("stringobj_incount")),
                            class_count(o, VEK_SYM("stringobj_outcount")));
}

void stringobj_unlock_direct(void *o, _string **table, long incount, long outcount)
{
    datareg::unlock_values<values>(o, table, incount, outcount);
}

void stringobj_method_unsupported(void *o, symbol *sel)
{
    object_warn((object *)o, "doesn't understand '%s'", sel ? sel->name : "");
}

long stringobj_charlength(const char *p)
{
    if ((unsigned char)*p < 0x80)
        return *p ? 1 : 0;
    long n = charset_utf8_char_bytelength(p);
    for (long k = 1; k < n; k++)
        if (!p[k])
            return k; /* a character cut short by the end of the text */
    return n;
}

long stringobj_asciirun(const char *p, long n)
{
    constexpr uint64_t high = 0x8080808080808080ull;
    long i = 0;
#ifdef __SSE2__
    for (; i + 64 <= n; i += 64) { /* four vectors per test */
        const __m128i *v = (const __m128i *)(p + i);
        __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                                   _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
        if (_mm_movemask_epi8(any))
            break;
    }
#endif
    for (uint64_t w[4]; i + 32 <= n; i += 32) { /* four words per test */
        std::memcpy(w, p + i, sizeof w);
        if ((w[0] | w[1] | w[2] | w[3]) & high)
            break;
    }
    for (uint64_t w; i + 8 <= n; i += 8) {
        std::memcpy(&w, p + i, sizeof w);
        if (w & high)
            break;
    }
    while (i < n && (unsigned char)p[i] < 0x80)
        i++;
    return i;
}

long stringobj_countchars(const char *text, long length, long *bytes)
{
    long count = 0, i = 0;
    if (text) {
        long len = length >= 0 ? length : (long)std::strlen(text);
        for (long n;; i += n, count++) {
            long run = stringobj_asciirun(text + i, len - i);
            i += run;
            count += run;
            if ((n = stringobj_charlength(text + i)) <= 0)
                break;
        }
    }
    if (bytes)
        *bytes = i;
    return count;
}

long stringobj_walkable(const char *text)
{
    long bytes;
    stringobj_countchars(text, -1, &bytes);
    return bytes;
}

long stringobj_skipchars(const char *text, long from, long k)
{
    /* k characters span at most 4k bytes: the walk needs look no further */
    long end = k > 0 ? from + (long)strnlen(text + from, (size_t)(k < LONG_MAX / 4 ? 4 * k : LONG_MAX)) : from;
    while (k > 0) {
        long run = stringobj_asciirun(text + from, end - from < k ? end - from : k);
        from += run;
        k -= run;
        long n = k > 0 ? stringobj_charlength(text + from) : 0;
        if (n <= 0)
            break;
        from += n;
        k--;
    }
    return from;
}

long stringobj_indexof_impl(const char *text, const char *sought, long start)
{
    if (!text || !sought || start < 0)
        return -1;
    /* Byte matches are found at the library's speed and then checked by
     * walking the characters up to them: a match that the walk reaches
     * exactly starts on a character (a byte match of whole characters
     * does, unless a malformed character swallowed its start, and then the
     * search goes on from there); a walk that stops first has not seen it. */
    size_t m = (size_t)stringobj_walkable(sought);
    std::string_view t(text), s(sought, m);
    auto step = [text](size_t at) -> size_t {
        unsigned char c = (unsigned char)text[at];
        return c && c < 0x80 ? 1 : (size_t)stringobj_charlength(text + at);
    };
    size_t from = 0, n;
    long chars = 0;
    for (; chars < start && (n = step(from)) > 0; chars++)
        from += n;
    if (chars < start || m == 0)
        return -1;
    for (size_t at = t.find(s, from); at != std::string_view::npos; at = t.find(s, from)) {
        while (from < at) {
            long run = stringobj_asciirun(text + from, (long)(at - from));
            from += (size_t)run;
            chars += run;
            if (from >= at || (n = step(from)) == 0)
                break;
            from += n;
            chars++;
        }
        if (from == at && step(at) > 0)
            return chars;
        if (from < at)
            return -1; /* the walk stopped before the match */
    }
    return -1;
}

void stringobj_freeobject(void *o)
{
    datareg::free_instance(o, VEK_SYM("stringobj_freefn"));
}

void string_internals_init(void)
{
    stringobj_support_init();
}

VEK_END_C
