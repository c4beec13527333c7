/* Objects: allocation, creation by name, freeing, references, cloning and
 * typed message dispatch. */
#ifndef VEK_KERNEL_OBJECT_H
#define VEK_KERNEL_OBJECT_H
#include "kernel/types.h"

VEK_BEGIN_C
VEK_API void *object_alloc(vekclass *c);
VEK_API void *object_new(symbol *name_space, symbol *classname, ...); /* reads ten pointer-sized words */
VEK_API void *object_new_imp(symbol *name_space, symbol *classname, void *a1, void *a2, void *a3, void *a4, void *a5, void *a6, void *a7, void *a8, void *a9, void *a10);
VEK_API void *object_new_typed(symbol *name_space, symbol *classname, long argc, const atom *argv);
VEK_API void *object_new_typed_flags(symbol *name_space, symbol *classname, long argc, const atom *argv, long flags);
VEK_API void *newinstance(symbol *classname, long argc, const atom *argv);
VEK_API extern object *g_vek_newest;      /* what a patcher class factory made last */
VEK_API t_vek_err object_free(void *o);
VEK_API t_vek_err object_free_ofbox(void *o, void *box); /* object_free by its box: if it lives on, it forgets the box */
VEK_API void freeobject(void *o);
VEK_API t_vek_err object_retain(void *o);
VEK_API t_vek_err object_release(void *o);
VEK_API long object_getrefcount(void *o);
VEK_API long object_freeingdepth(void); /* object_free calls the calling thread is inside */
VEK_API void *object_clone(void *o);
VEK_API void *object_clone_generic(void *o);
VEK_API long object_valid(void *o);                    /* the magic is right */
VEK_API long object_is_smallheader(void *o);
VEK_API vekclass *object_class(void *o);
VEK_API symbol *object_classname(void *o);
VEK_API symbol *object_namespace(void *o);
VEK_API _dictionary *object_dictionaryarg(long argc, const atom *argv);
VEK_API _dictionary *object_dictionary_fromnewargs(symbol *name_space, symbol *classname, long argc, const atom *argv, long flags, void **patcher);
VEK_API object *objectdeletionwatcher_new(void *watched);
VEK_API long objectdeletionwatcher_wasobjectdeleted(object *watcher);

/* Dispatch. */
VEK_API void *object_method(void *o, symbol *sel, ...); /* reads eight pointer-sized words */
VEK_API void *object_method_imp(void *o, symbol *sel, void *a1, void *a2, void *a3, void *a4, void *a5, void *a6, void *a7, void *a8);
VEK_API t_vek_err object_method_typed(void *o, symbol *sel, long argc, const atom *argv, atom *result);
VEK_API t_vek_err object_method_parse(void *o, symbol *sel, const char *text, atom *result);
VEK_API t_vek_err object_method_format(void *o, symbol *sel, atom *result, const char *fmt, ...);
VEK_API void *typedmess(void *o, symbol *sel, long argc, const atom *argv);
VEK_API method zgetfn(void *o, symbol *sel);
VEK_API method getfn(void *o, symbol *sel);
VEK_API method egetfn(void *o, symbol *sel);
VEK_API method getfn_shared(void *o, symbol *sel);
VEK_API method object_getmethod(void *o, symbol *sel);
VEK_API method my_object_getmethod(void *o, symbol *sel);
VEK_API object *object_getmethod_object(void *o, symbol *sel);
VEK_API method object_method_direct_getmethod(void *o, symbol *sel);
VEK_API void *object_method_direct_getobject(void *o, symbol *sel);
VEK_API t_vek_err object_addmethod(void *o, method fn, const char *sel, ...);
VEK_API void *method_false(void *o, ...);              /* the stock method that answers 0 */
VEK_API void *method_true(void *o, ...);
VEK_API void stdfloat(void *o, double f);
VEK_API void stdlist(void *o, symbol *sel, long argc, atom *argv);
VEK_API void stdinletinfo(void *o, void *box, long index, char *flag);
VEK_API t_vek_err object_getvalueof(void *o, long *argc, atom **argv);
VEK_API t_vek_err object_setvalueof(void *o, long argc, const atom *argv);
VEK_API t_vek_err object_getvalueof_ext(void *o, void *parameter, long *argc, atom **argv);
VEK_API t_vek_err object_setvalueof_ext(void *o, long argc, const atom *argv, void *parameter);
VEK_API long object_commandenabled(void *o, symbol *cmd);
VEK_API t_vek_err object_handlecommand(void *o, symbol *cmd, long argc, const atom *argv, atom *result);
VEK_END_C

/* The variadic entry points read a fixed number of words; callers compiled
 * with this header pad their arguments with nulls so nothing is read past
 * what was passed. */
#define VEK_NULL4 (void *)0, (void *)0, (void *)0, (void *)0
#define object_method(o, ...) (object_method)((o), __VA_ARGS__, VEK_NULL4, VEK_NULL4)
#define object_new(ns, ...) (object_new)((ns), __VA_ARGS__, VEK_NULL4, VEK_NULL4, (void *)0, (void *)0)
#endif
