/* Watchpoints: one "wiretap" per watched cord, registered as the monitor of
 * the cord's connection. It records the last message, a count and a history
 * of recent atoms while tracing is on, prints each message with the print
 * flag, and pulses the cord at a break.
 *
 * Recording runs on whatever thread sends the message: it copies into
 * buffers made with the watchpoint, under a spin lock the readers on the
 * main thread also take, so the sender never allocates; the "lastmessage"
 * notification and the break's pulse are handed to the main thread.
 *
 * The list of watchpoints is kept in id order; the object bound to
 * "#wiretaps" (wiretap_listener) tells its clients "wiretap_added" and
 * "wiretap_removed" with the watchpoint as data, so a window of them needs
 * no call up from this layer. */
#ifndef VEK_PATCHER_WIRETAP_H
#define VEK_PATCHER_WIRETAP_H
#include "kernel/types.h"
#include "patcher/jpatcher.h"

enum {
    WIRETAP_WATCH = 1,
    WIRETAP_BREAK = 2,
    WIRETAP_PRINT = 4,
    WIRETAP_MAXID = 1000,
    WIRETAP_HISTORY = 2048,   /* atoms a history holds */
    WIRETAP_LASTMESSAGE = 256 /* atoms of the last message kept; longer ones keep their first 256 */
};

typedef struct _wiretap _wiretap;
typedef struct _wiretap_history _wiretap_history;

VEK_BEGIN_C
VEK_API void wiretap_initclass(void);
VEK_API _wiretap *wiretap_new(outlet *out, object *source, object *destination, void *receiver, _jpatcher *patcher,
                              _jpatchline *cord, t_atom_long id, t_atom_long flags);
VEK_API void wiretap_remove(_wiretap *x);            /* takes its monitor off the outlet */
VEK_API void wiretap_info(_wiretap *x, object **source, t_atom_long *id);
VEK_API long wiretap_count(void);
VEK_API _wiretap *wiretap_nth(long index);           /* in id order; null past the end */
/* Tracing was switched: each watchpoint's monitor is on the outlet only
 * while tracing is on, and every watched cord repaints. */
VEK_API void wiretap_redraw(void);
VEK_API void *wiretap_listener(void);                /* the object that tells of added and removed ones */
/* The cord's "wiretap_info" set to [id, flags] as one undo step of the
 * patcher's controller, named by the transaction (translated); set
 * directly when the patcher has no controller. */
VEK_API void wiretap_setinfo(_jpatcher *patcher, _jpatchline *cord, const char *transaction, t_atom_long id,
                             t_atom_long flags);

/* Read on the main thread; the recorded fields are copied under the lock. */
VEK_API symbol *wiretap_get_senderclass(_wiretap *x);
VEK_API _jpatcher *wiretap_get_patcher(_wiretap *x);
VEK_API _jpatchline *wiretap_get_cord(_wiretap *x);
VEK_API t_atom_long wiretap_get_count(_wiretap *x);
VEK_API void wiretap_reset_count(_wiretap *x);
VEK_API long wiretap_get_historyon(_wiretap *x);
VEK_API void wiretap_set_historyon(_wiretap *x, long on);
VEK_API _wiretap_history *wiretap_get_history(_wiretap *x);
/* The last message as text (the caller frees it with sysmem_freeptr); null before any. */
VEK_API char *wiretap_lastmessage_text(_wiretap *x);

VEK_API _wiretap_history *history_new(long capacity); /* capacity <= 0: 2048 */
VEK_API long history_size(_wiretap_history *x);        /* atoms held */
VEK_API void history_clear(_wiretap_history *x);
/* The newest count atoms (fewer when fewer are held), oldest first, into out; the number copied. */
VEK_API long history_copy(_wiretap_history *x, long count, atom *out);
VEK_API t_vek_err history_totext_count(_wiretap_history *x, long count, long flags, long *size, char **text);
VEK_API void history_open(_wiretap_history *x, symbol *name);
VEK_END_C
#endif
