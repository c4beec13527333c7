/* Core types shared by the whole host API: numbers, error codes, symbols,
 * atoms, the object header and method entries.
 *
 * Every object starts with the header below. The first word points at the
 * head entry of its class's method list (the class record begins with it),
 * the second holds VEK_OBJECT_MAGIC while the object is alive. Classes with
 * the small header (message buffers, outlets, clocks, queue elements) stop
 * after those two words; everything past them is only valid for full objects.
 */
#ifndef VEK_KERNEL_TYPES_H
#define VEK_KERNEL_TYPES_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define VEK_BEGIN_C extern "C" {
#define VEK_END_C }
#else
#define VEK_BEGIN_C
#define VEK_END_C
#endif

/* Everything marked VEK_API is part of the exported host API. */
#define VEK_API __attribute__((visibility("default")))

typedef long t_atom_long;          /* 64-bit on the only target, x86-64 Linux */
typedef unsigned long t_atom_ulong;
typedef double t_atom_float;
typedef intptr_t t_ptr_int;
typedef uintptr_t t_ptr_uint;
typedef int32_t t_int32;
typedef uint32_t t_uint32;
typedef long t_vek_err;
typedef unsigned int t_fourcc;     /* four-character code, first char in the top byte */

/* Results of functions that can fail. */
enum {
    VEK_ERR_NONE = 0,
    VEK_ERR_GENERIC = -1,
    VEK_ERR_INVALID_PTR = -2,
    VEK_ERR_DUPLICATE = -3,
    VEK_ERR_OUT_OF_MEMORY = -4
};

#define VEK_FOURCC(a, b, c, d) \
    ((t_fourcc)(((unsigned)(a) << 24) | ((unsigned)(b) << 16) | ((unsigned)(c) << 8) | (unsigned)(d)))

/* A method: any function, cast to this type to be stored. The kernel calls
 * it with the receiver first and the arguments its type codes describe
 * (pointer-sized words in integer registers, doubles in floating-point
 * registers). The type takes no arguments so that casts to and from it are
 * warning-free; cast it back to the real prototype to call it. */
typedef void (*method)(void);

/* Atom type codes; the same numbers serve as method argument types. */
enum {
    ATOM_NOTHING = 0,
    ATOM_LONG = 1,
    ATOM_FLOAT = 2,
    ATOM_SYM = 3,
    ATOM_OBJ = 4,
    ATOM_DEFLONG = 5,   /* optional long argument */
    ATOM_DEFFLOAT = 6,  /* optional float argument */
    ATOM_DEFSYM = 7,    /* optional symbol argument */
    ATOM_GIMME = 8,     /* (object, selector, count, atoms), unconverted */
    ATOM_CANT = 9,      /* private arguments, reached only through object_method */
    ATOM_SEMI = 10,
    ATOM_COMMA = 11,
    ATOM_DOLLAR = 12,   /* argument number, as a long */
    ATOM_DOLLSYM = 13,  /* dollar-symbol, as a symbol */
    ATOM_GIMMEBACK = 14 /* (object, selector, count, atoms, result atom) -> error code */
};

#define VEK_MSG_MAXARG 7      /* typed method arguments */
#define VEK_NEW_MAXARG 6      /* typed constructor arguments */

/* An interned string; made only by gensym and never freed. */
typedef struct symbol {
    const char *name;       /* NUL-terminated UTF-8 text */
    void *thing;            /* bound-object slot, read and written directly */
    struct symbol *next;    /* link in the table's chain of every symbol */
    t_uint32 hash;
} symbol;

struct object;

typedef union word {
    t_atom_long w_long;
    t_atom_float w_float;
    struct symbol *w_sym;
    struct object *w_obj;
} word;

/* 16 bytes: a 16-bit type code and an 8-byte payload. Copied bytewise. */
typedef struct atom {
    short a_type;
    word a_w;
} atom;

/* One method-list entry. */
typedef struct messlist {
    struct symbol *m_sym;
    method m_fun;
    char m_type[VEK_MSG_MAXARG + 1]; /* argument types, 0-terminated */
} messlist;

#define VEK_OBJECT_MAGIC 0x68CEBD9BL
#define VEK_OBJECT_FREED 0x0EADBEEFL

struct inlet;
struct outlet;
struct obexrecord;

/* The header that begins every full object. */
typedef struct object {
    messlist *o_messlist;            /* head entry of the class's method list */
    t_ptr_int o_magic;               /* VEK_OBJECT_MAGIC while valid */
    struct inlet *o_inlet;           /* further inlets, leftmost first */
    struct outlet *o_outlet;         /* outlets, leftmost first */
    struct obexrecord *o_obex;       /* extension record, made on demand, or a box link (read through the obex accessors) */
    t_int32 o_refcount;              /* references beyond the creator's */
    t_int32 o_flags;                 /* kernel bookkeeping */
} object;

/* The header of small-header classes: only the first two words. */
typedef struct smallobject {
    messlist *o_messlist;
    t_ptr_int o_magic;
} smallobject;

typedef struct vekclass vekclass;
typedef struct inlet inlet;
typedef struct outlet outlet;
typedef struct proxy proxy;
typedef struct binbuf binbuf;
typedef struct atombuf atombuf;
typedef struct _linklist _linklist;
typedef struct linklistelem linklistelem;
typedef struct _hashtab _hashtab;
typedef struct _hashtab_entry _hashtab_entry;
typedef struct _atomarray _atomarray;
typedef struct _string _string;
typedef struct _attr _attr;
typedef struct _dictionary _dictionary;
typedef struct _dictionary_entry _dictionary_entry;
typedef struct _clock _clock;   /* "clock" would clash with the C library */
typedef struct qelem qelem;
typedef struct eventcontext eventcontext;
typedef struct _filestruct _filestruct;
typedef struct systhread_mutex_rec *systhread_mutex;
typedef struct systhread_cond_rec *systhread_cond;
typedef struct systhread_rwlock_rec *systhread_rwlock;
typedef struct systhread_rec *systhread;
typedef struct critical_rec *t_critical;
typedef unsigned long t_systhread_key;
typedef char **t_handle;

typedef struct _rect { double x, y, width, height; } _rect;
typedef struct _pt { double x, y; } _pt;
typedef struct _size { double width, height; } _size;
typedef struct _jrgba { double red, green, blue, alpha; } _jrgba;
typedef struct _jrgb { double red, green, blue; } _jrgb;

#endif
