/* Atom buffers: the counted atoms of a box's text without an object header,
 * parsed from and written to text with the message-text rules, evaluated
 * like message buffers, and given patcher arguments.
 *
 * Invariant: an atombuf is one side record (a small-heap record, or a
 * sysmem block past the small heap's sizes; freed only by atombuf_free)
 * holding its count and exactly that many atoms (room for at least one),
 * so a_argv[0..a_argc) is valid. A box's text of a few atoms then sits with
 * its other small records.
 */
#include "kernel/binbuf.h"
#include "kernel/atom.h"
#include "kernel/internal.h"
#include "kernel/symbol.h"
#include "kernel/sysmem.h"

#include <cstddef>
#include <cstring>

namespace {

atombuf *atombuf_alloc(long argc)
{
    if (argc < 0)
        argc = 0;
    long n = argc ? argc : 1;
    long size = (long)offsetof(atombuf, a_argv) + n * (long)sizeof(atom);
    atombuf *x = (atombuf *)(size <= VEK_SMALLHEAP_MAX ? vek_smallheap_alloc(size) : sysmem_newptrclear(size));
    if (x)
        x->a_argc = argc;
    return x;
}

bool is_separator(const atom &a)
{
    return a.a_type == ATOM_SEMI || a.a_type == ATOM_COMMA;
}

} // namespace

extern "C" atombuf *atombuf_new(long argc, const atom *argv)
{
    atombuf *x = atombuf_alloc(argc);
    if (x && argv && x->a_argc)
        std::memcpy(x->a_argv, argv, (size_t)x->a_argc * sizeof(atom));
    return x;
}

extern "C" void atombuf_free(atombuf *x)
{
    vek_smallheap_free(x); /* a block of the general heap goes back there */
}

extern "C" long atombuf_count(atombuf *x)
{
    return x ? x->a_argc : 0;
}

extern "C" atom *atombuf_firstatom(atombuf *x)
{
    return x && x->a_argc ? x->a_argv : nullptr;
}

extern "C" t_vek_err atombuf_text_flags(atombuf **x, const char *text, long length, long flags)
{
    if (!x)
        return VEK_ERR_INVALID_PTR;
    std::vector<atom> v;
    if (!vek_text_toatoms(text, length, flags, v))
        return VEK_ERR_OUT_OF_MEMORY;
    atombuf *b = atombuf_new((long)v.size(), v.data());
    if (!b)
        return VEK_ERR_OUT_OF_MEMORY;
    atombuf_free(*x);
    *x = b;
    return 0;
}

extern "C" t_vek_err atombuf_text(atombuf **x, const char *text, long length)
{
    return atombuf_text_flags(x, text, length, 0);
}

extern "C" t_vek_err atombuf_totext_flags(atombuf *x, t_handle text, long *length, long flags)
{
    (void)flags; /* box text and plain text print alike */
    return vek_atoms_tohandle(x ? x->a_argc : 0, x ? x->a_argv : nullptr, false, text, length);
}

extern "C" t_vek_err atombuf_totext(atombuf *x, t_handle text, long *size)
{
    return atombuf_totext_flags(x, text, size, 0);
}

extern "C" void *atombuf_eval(atombuf *x, long argc, const atom *argv, void *receiver)
{
    if (!x || !x->a_argc)
        return nullptr;
    return vek_eval_atoms(x->a_argc, x->a_argv, argc, argv, receiver ? VEK_EVAL_RECEIVER : VEK_EVAL_BYNAME, receiver);
}

/* Bit 2: a separator stands before the last atom; bit 1: the text starts
 * with one of the old patcher receivers "#N" or "#P". */
extern "C" long atombuf_misc(atombuf *x)
{
    if (!x || !x->a_argc)
        return 0;
    long bits = 0;
    for (long i = 0; i + 1 < x->a_argc; i++) {
        if (is_separator(x->a_argv[i])) {
            bits |= 2;
            break;
        }
    }
    const atom &first = x->a_argv[0];
    if (first.a_type == ATOM_SYM && first.a_w.w_sym) {
        static symbol *s_N = VEK_SYM("#N"), *s_P = VEK_SYM("#P");
        if (first.a_w.w_sym == s_N || first.a_w.w_sym == s_P)
            bits |= 1;
    }
    return bits;
}

static long replace_all(atombuf *x, long argc, const atom *argv, char marker, long keep)
{
    if (!x)
        return 0;
    long any = 0;
    for (long i = 0; i < x->a_argc; i++)
        any |= atom_replacearg(x->a_argv + i, argc, argv, marker, keep, 0) ? 1 : 0;
    return any;
}

extern "C" long atombuf_replaceargs(atombuf *x, long argc, const atom *argv, char marker, long flag)
{
    return replace_all(x, argc, argv, marker, flag);
}

extern "C" long atombuf_replacepoundargs(atombuf *x, long argc, const atom *argv)
{
    return replace_all(x, argc, argv, '#', 1);
}
