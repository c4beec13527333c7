/* Atoms: getters, setters, allocation helpers, argument substitution and
 * the text form of atoms. */
#ifndef VEK_KERNEL_ATOM_H
#define VEK_KERNEL_ATOM_H
#include "kernel/types.h"

/* atom_gettext flags */
enum {
    ATOM_GETTEXT_DEFAULT = 0,
    ATOM_GETTEXT_NOQUOTE = 2,        /* blank-separated, never quoted */
    ATOM_GETTEXT_QUOTEALL = 4,       /* every symbol quoted, " and \ escaped */
    ATOM_GETTEXT_COMMASEP = 8,       /* ", " between atoms */
    ATOM_GETTEXT_KEEPZEROS = 0x10,
    ATOM_GETTEXT_PRECISION12 = 0x20,
    ATOM_GETTEXT_PRECISION2 = 0x40,
    ATOM_GETTEXT_RAWQUOTE = 0x80,    /* quote symbols holding a space, escape nothing */
    ATOM_GETTEXT_QUOTENUMERIC = 0x200 /* also quote symbols that read as numbers */
};

VEK_BEGIN_C
VEK_API long atom_gettype(const atom *a);
VEK_API t_atom_long atom_getlong(const atom *a);
VEK_API t_atom_float atom_getfloat(const atom *a);
VEK_API symbol *atom_getsym(const atom *a);
VEK_API object *atom_getobj(const atom *a);
VEK_API long atom_getcharfix(const atom *a);          /* long clipped to 0..255 */
VEK_API t_vek_err atom_setlong(atom *a, t_atom_long v);
VEK_API t_vek_err atom_setfloat(atom *a, double v);
VEK_API t_vek_err atom_setsym(atom *a, symbol *s);
VEK_API t_vek_err atom_setobj(atom *a, void *o);
VEK_API long atom_toint(const atom *a);
VEK_API double atom_tofloat(const atom *a);
VEK_API t_vek_err atom_arg_getlong(t_atom_long *value, long index, long argc, const atom *argv);
VEK_API t_vek_err atom_arg_getfloat(float *value, long index, long argc, const atom *argv);
VEK_API t_vek_err atom_arg_getdouble(double *value, long index, long argc, const atom *argv);
VEK_API t_vek_err atom_arg_getsym(symbol **value, long index, long argc, const atom *argv);
VEK_API long atom_equal(const atom *a, const atom *b);
VEK_API void atom_copy(long count, const atom *from, atom *to);
VEK_API t_vek_err atom_alloc(long *ac, atom **av, char *alloc);
VEK_API t_vek_err atom_alloc_array(long minsize, long *ac, atom **av, char *alloc);
/* An attribute getter's one-atom answer: makes room in *av when there is
 * none and sets *ac to 1. A null symbol answers the empty symbol. */
VEK_API t_vek_err atom_answer_long(long *ac, atom **av, t_atom_long v);
VEK_API t_vek_err atom_answer_float(long *ac, atom **av, double v);
VEK_API t_vek_err atom_answer_sym(long *ac, atom **av, symbol *s);
VEK_API t_vek_err atom_answer_obj(long *ac, atom **av, void *o);
VEK_API atom *atom_dynamic_start(const atom *local, long capacity, long count);
VEK_API void atom_dynamic_end(const atom *local, atom *block);
VEK_API t_vek_err atom_setformat(long *ac, atom **av, const char *fmt, ...);
VEK_API t_vek_err atom_setformat_va(long *ac, atom **av, const char *fmt, va_list args);
VEK_API t_vek_err atom_getformat(long ac, const atom *av, const char *fmt, ...);
VEK_API long atomisdictionary(const atom *a);
VEK_API long atomisatomarray(const atom *a);
VEK_API long atomisstring(const atom *a);
VEK_API void string_toatom(atom *a);
VEK_API t_vek_err cloneatoms(long srcc, const atom *srcv, long *dstc, atom **dstv);
VEK_API long atom_replacearg(atom *a, long argc, const atom *argv, char marker, long keep, long nofree);
VEK_API void argpad(long argc, const atom *argv, long *outc, atom **outv);
VEK_API long ispound(const atom *a);
VEK_API t_vek_err atom_setparse(long *ac, atom **av, const char *text); /* text parsed into atoms */

/* Text form. With *size and *text 0 a new block is made (size = length + 1);
 * with both given the text is cut to fit the caller's buffer. No atoms give
 * the empty text. An object atom gives a string's text, else the answer of
 * the object's "getvaluetext" method (private arguments: long *size,
 * char **text, long flags -> 0 and a new block), else its class name. */
VEK_API t_vek_err atom_gettext(long count, const atom *atoms, long *size, char **text, long flags);
VEK_API void atom_string(const atom *a, char *buffer, long size);
VEK_API void atoms_totext(char *buffer, long count, const atom *atoms);
VEK_API t_vek_err text_toatoms(const char *text, long *count, atom **atoms);
VEK_API long text_toatomcount(const char *text);
VEK_END_C
#endif
