/* Kernel start-up and shutdown, target flags, the version word, global
 * kernel objects and the patcher-facing queries. */
#ifndef VEK_KERNEL_CORE_H
#define VEK_KERNEL_CORE_H
#include "kernel/types.h"

enum {
    VEK_TARGET_EDITOR = 0x01,
    VEK_TARGET_RUNTIME_APP = 0x02,
    VEK_TARGET_RUNTIME_ANY = 0x04,
    VEK_TARGET_VFT = 0x08,
    VEK_TARGET_NOBUNDLE = 0x10,
    VEK_TARGET_EDITOR_2 = 0x20
};

VEK_BEGIN_C
VEK_API t_vek_err vek_core_init(long flags);
VEK_API void vek_core_deinit(void);
VEK_API long vek_core_isinitialized(void);
/* Command line for logging ("--log <level>"); set before vek_core_init. */
VEK_API void vek_core_setargs(int argc, const char *const *argv);
VEK_API long vek_target_flags_get(void);
VEK_API long vek_gettargetrtany(void);
VEK_API long vek_gettargetvft(void);
VEK_API long vek_gettargeteditor(void);
VEK_API short vekversion(void);
VEK_API void vekversion_set(short version);
VEK_API const char *vek_versionstring(void);           /* "8.6.4" from the version word */

/* A program's start-up is one list of steps, each one function of one
 * library, run in order by vek_startup_run: each between a "-> label(arg)"
 * and a "<- label(arg): ms" trace line. A step whose function is null
 * belongs to a part of the system this build does not hold: it says so
 * (once per label) and does nothing. vek_core_init is the kernel's step; its
 * own steps, in order: "systhread_keys_init", "common_symbols_init",
 * "defer_init", "obex_init", "globalsymbols_init", "charset_initclass",
 * "json_initclass", "msg_stack_init", "fileformat_init", "path_init",
 * "eventcontext_init", "sched_init", "sysqueue_init", "b64_init",
 * "itm_initclass", "sysmidi_initclass", "jmidifile_initclass",
 * "proxy_initclass", "qnew_init", "sched_start", "global_eventnotifier_init";
 * vek_core_deinit runs "sched_stop". */
typedef void (*vek_startup_fn)(void);
typedef struct vek_startup_step {
    const char *label;
    vek_startup_fn fn;
} vek_startup_step;
VEK_API void vek_startup_run(const vek_startup_step *steps, long count);
VEK_API void vek_startup_runstep(const char *label, vek_startup_fn fn, const char *arg);
/* Starts the logger at the level of the command line's "--log", once; a
 * list whose steps come before the kernel's starts it first so that their
 * lines are traced. vek_core_init starts it when the list has not. */
VEK_API void vek_core_startlogging(void);

VEK_API void global_eventnotifier_init(void);
VEK_API long obex_zvl_init(void);

/* Patcher-facing queries; the patcher layer installs their implementation
 * with vek_set_patcher_hooks (null slots: no patcher layer, the query answers
 * as for a non-patcher). */
VEK_API long ispatcher(void *o);
VEK_API long isbpatcher(void *o);
VEK_API void *object_subpatcher(void *o, long *index, void *arg);
VEK_API void *object_top_patcher(void *o);
VEK_API void patcher_eachdo(long (*fn)(void *patcher, void *arg), void *arg);
VEK_API long is_loading_patcher_or_in_ui_command(void);
VEK_API void vek_set_loading_patcher(long delta);      /* +1 when a load starts, -1 when it ends */
VEK_API void object_getftime(void *o, double *time);
VEK_API void *object_boxpatcher(void *box);              /* the patcher of a box, null when none */
/* What a patcher's "iterate" walk hands its function in place of one item
 * under its flag 32 (patcher/jpatcher.h tells how it is taken). */
typedef struct vek_iterate_run {
    void *const *items;
    long *at;
    long end;
    const char *held;
} vek_iterate_run;
VEK_API void jbogus_initclass(void);
VEK_API void *jbogus_makeoutlet(void *box, long index);
VEK_API void *jbogus_makeinlet(void *box, long index);

typedef struct vek_patcher_hooks {
    long (*ispatcher)(void *o);
    void *(*subpatcher)(void *o, long *index, void *arg);
    void *(*toppatcher)(void *o);
    void (*eachdo)(long (*fn)(void *patcher, void *arg), void *arg);
    void (*getftime)(void *o, double *time);
    /* What the load bangs and pvar ask of a patcher: */
    void *(*getnamedbox)(void *patcher, symbol *name);          /* the box of a scripting name */
    void (*loadbang_parameter)(void *patcher);                  /* parameters' load-time values */
    void (*error_obtrusive)(void *patcher, void *object, const char *text, const char *linktext,
                            const char *hyperlink, symbol *dontshowid); /* a shown error */
    void *(*boxpatcher)(void *box); /* what "#P" of an object made for a box answers */
} vek_patcher_hooks;
VEK_API void vek_set_patcher_hooks(const vek_patcher_hooks *hooks);
VEK_END_C
#endif
