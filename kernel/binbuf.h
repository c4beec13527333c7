/* Message buffers (binbuf), plain atom buffers (atombuf), the tokenizer
 * and the old patcher forms.
 * A binbuf's storage (binbuf_storage): the atom count as a 64-bit integer
 * in native order at offset 0; from offset 8 one type byte per atom, ended
 * by a zero byte; directly after it (unaligned: read with memcpy) the 8-byte
 * payloads of the types that carry one (1-4, 12, 13), in atom order.
 * A binbuf holds only atoms of the types 1-4 and 10-13; others are dropped
 * when added, so a zero type byte always marks the end. */
#ifndef VEK_KERNEL_BINBUF_H
#define VEK_KERNEL_BINBUF_H
#include "kernel/types.h"

#define BINBUF_MAXATOMS 4096

struct atombuf {
    long a_argc;
    atom a_argv[1];      /* a_argc atoms follow */
};

VEK_BEGIN_C
VEK_API void binbuf_initclass(void);
VEK_API binbuf *binbuf_new(void);
VEK_API void binbuf_clear(binbuf *x);
VEK_API long binbuf_countatoms(binbuf *x);
VEK_API void binbuf_insert(binbuf *x, symbol *ignored, long argc, const atom *argv);
VEK_API void binbuf_vinsert(binbuf *x, const char *fmt, ...);
VEK_API void binbuf_valistinsert(binbuf *x, const char *fmt, va_list args);
VEK_API void binbuf_insq(binbuf *x, long one, const atom *a);
VEK_API void binbuf_set(binbuf *x, symbol *ignored, long argc, const atom *argv);
VEK_API void binbuf_append(binbuf *x, symbol *ignored, long argc, const atom *argv); /* no semicolon */
VEK_API long binbuf_getatom(binbuf *x, long *msgindex, long *atomindex, atom *out);
VEK_API long binbuf_getint32(binbuf *x, long *msgindex, long *atomindex, t_int32 *out);
VEK_API long binbuf_getsemi(binbuf *x, long *msgindex, long *atomindex);
VEK_API long binbuf_getatoms(binbuf *x, long *count, atom **atoms); /* new block of every atom */
VEK_API const unsigned char *binbuf_storage(binbuf *x, long *bytes); /* the raw storage described above */
VEK_API t_vek_err binbuf_text(binbuf *x, t_handle text, long size);
VEK_API t_vek_err binbuf_totext(binbuf *x, t_handle text, long *size);
VEK_API t_vek_err binbuf_read(binbuf *x, const char *name, short path, long binary);
VEK_API t_vek_err binbuf_write(binbuf *x, const char *name, short path, long binary);
VEK_API void *binbuf_eval(binbuf *x, long argc, const atom *argv, void *receiver);
/* Asked before each message by name is sent: the receiver symbol and the
 * message (selector first); zero skips the message. */
typedef long (*binbuf_receivergate)(void *arg, symbol *receiver, long argc, const atom *argv);
/* Evaluates by name, like binbuf_eval without a receiver, through the gate. */
VEK_API void *binbuf_eval_gated(binbuf *x, long argc, const atom *argv, binbuf_receivergate gate, void *arg);
VEK_API void *binbuf_eval_dynamic(binbuf *x, long argc, const atom *argv, outlet *target, long flags);
VEK_API void *binbuf_make(binbuf *x, long argc, const atom *argv, long reserved);
VEK_API long binbuf_chkload(binbuf *x);
VEK_API void *binbuf_loadeval(binbuf *x, long argc, const atom *argv, long flags);
VEK_API t_vek_err binbuf_tobinary(binbuf *x, t_handle out, long *size); /* the old binary form ('vekb') */
VEK_API t_vek_err binbuf_frombinary(binbuf *x, const char *data, long size);
/* The old binary form: a 32-bit little-endian version (3; 2 is read too),
 * "pvek", the symbol and atom counts (32-bit little-endian), the symbol
 * table (32-bit length, bytes), one type byte per atom, the payloads (longs
 * and dollars 64-bit, floats IEEE doubles, symbols 32-bit table indexes, all
 * little-endian) and, in version 3, the CRC-32 of everything before it.
 * Object atoms are written as the symbol of their text. */
#define BINBUF_BINARY_VERSION 3
VEK_API long binbuf_isbinary(const char *data, long size); /* starts with the header above */
VEK_API long bf_newformat(const char *name, short path, long *flag);
VEK_API void *bf_fastload(const char *name, short path, long flag, long argc, const atom *argv);

/* Hooks the patcher layer fills: evaluating old patcher text and loading the newer binary form. */
typedef void *(*binbuf_patcherbuilder)(binbuf *x, long argc, const atom *argv);
VEK_API void binbuf_set_patcherbuilder(binbuf_patcherbuilder fn);

VEK_API atombuf *atombuf_new(long argc, const atom *argv);
VEK_API void atombuf_free(atombuf *x);
VEK_API long atombuf_count(atombuf *x);
VEK_API atom *atombuf_firstatom(atombuf *x);
VEK_API t_vek_err atombuf_text_flags(atombuf **x, const char *text, long length, long flags);
VEK_API t_vek_err atombuf_text(atombuf **x, const char *text, long length);
VEK_API t_vek_err atombuf_totext_flags(atombuf *x, t_handle text, long *length, long flags);
VEK_API t_vek_err atombuf_totext(atombuf *x, t_handle text, long *size);
VEK_API void *atombuf_eval(atombuf *x, long argc, const atom *argv, void *receiver);
VEK_API long atombuf_misc(atombuf *x);
VEK_API long atombuf_replaceargs(atombuf *x, long argc, const atom *argv, char marker, long flag);
VEK_API long atombuf_replacepoundargs(atombuf *x, long argc, const atom *argv);

/* Tokenizer. Returns non-zero while an atom was read, 0 at the end. */
VEK_API long readatom_flags(char *scratch, const char *text, long *pos, long length, atom *out, long flags);
VEK_API long readatom(char *scratch, const char **text, long *index, long length, atom *out);
VEK_API long cmdlex_setoldreadatom(long flag);
VEK_END_C

#ifdef __cplusplus
#include <string>
#include <vector>
/* Kernel-private pieces shared by message buffers and atom buffers. */
enum vek_evalmode {
    VEK_EVAL_RECEIVER = 0, /* every message to the target, its first atom the selector */
    VEK_EVAL_BYNAME = 1,   /* every message to the object bound to its first symbol */
    VEK_EVAL_OUTLET = 2    /* to the target outlet until the first semicolon, then by name */
};
/* Evaluates a copy of the atoms (the gate, when given, may refuse a message by name). */
void *vek_eval_atoms(long n, const atom *av, long argc, const atom *argv, vek_evalmode mode, void *target,
                     binbuf_receivergate gate = nullptr, void *gatearg = nullptr);
/* Parses message text (stops at `length` or a zero byte); false when memory runs out. */
bool vek_text_toatoms(const char *text, long length, long flags, std::vector<atom> &out);
/* Message text of atoms into a handle with a terminating zero (length
 * without it); with `lines` every semicolon ends a line. */
t_vek_err vek_atoms_tohandle(long n, const atom *av, bool lines, t_handle h, long *length);
/* Copies text into a handle with a terminating zero; false when memory runs out. */
bool vek_text_tohandle(const std::string &text, t_handle h);
#endif
#endif
