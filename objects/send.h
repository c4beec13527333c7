/* The named send and receive hub: one "through" object per message name,
 * bound to the name symbol, with one scheduler hub per scheduler that has
 * receivers. The hub also keeps the shared value of the value boxes. */
#ifndef VEK_OBJECTS_SEND_H
#define VEK_OBJECTS_SEND_H
#include "kernel/vek.h"

typedef struct _through _through;

VEK_BEGIN_C
VEK_API void through_initclass(void);
VEK_API void send_initclass(void);
VEK_API void receive_initclass(void);

/* The hub of a name with one more reference, or null ("%s: already exists"
 * posted) when the name is bound to an object of another class. */
VEK_API _through *through_new(symbol *name);
/* Drops one reference; the last frees the hub. */
VEK_API void through_detach(_through *hub);
/* Attaches a receiver's outlet for the given scheduler (null: served at
 * once from the hub itself): 0, or -1 when the hub was busy. */
VEK_API long through_add(_through *hub, void *scheduler, outlet *out);
VEK_API void through_rm(_through *hub, void *scheduler, outlet *out);
/* Sends one message from the given scheduler to every receiver of the
 * hub; receivers of other, unchained schedulers get it on their own
 * scheduler's clock. Flag 1: immediate deliveries only. done(donearg) runs
 * once, when every delivery of the message has happened. */
VEK_API void through_scheduler_sendit(_through *hub, void *scheduler, void *plugdevice, long flags, symbol *sel,
                                      long argc, const atom *argv);
VEK_API void through_scheduler_sendit_extended(_through *hub, void *scheduler, void *plugdevice, long flags,
                                               symbol *sel, long argc, const atom *argv, void (*done)(void *),
                                               void *donearg);
/* Whether any receiver is attached, directly or through a scheduler hub:
 * a cheap check for senders that would build a message for nobody. */
VEK_API long through_hasreceivers(_through *hub);
/* The hub's name. */
VEK_API symbol *through_name(_through *hub);
/* Whether o is a hub. */
VEK_API long through_is(void *o);

/* The shared value. setvalue replaces it with a copy of the atoms;
 * getvalue answers its count and copies it into buf when it fits in max
 * atoms, else into a new block left in *heap (null otherwise) that the
 * caller frees with sysmem_freeptr. Both may run on any thread. */
VEK_API void through_setvalue(_through *hub, long argc, const atom *argv);
VEK_API long through_getvalue(_through *hub, atom *buf, long max, atom **heap);

/* Sends a message through the receivers' side of the hub with outlet
 * substitution (the grab box): every object connected to the scheduler
 * hub of the given scheduler (the hub itself when it has none) gets the
 * message while its outlets are connected like the replacement outlets. */
VEK_API void through_fanmess(_through *hub, void *scheduler, outlet **replacements, symbol *sel, long argc,
                             const atom *argv);
VEK_END_C
#endif
