/* The registry of named objects, attachment and notification. */
#ifndef VEK_KERNEL_REGISTRY_H
#define VEK_KERNEL_REGISTRY_H
#include "kernel/types.h"

VEK_BEGIN_C
VEK_API void *object_register(symbol *name_space, symbol *name, void *o);
VEK_API symbol *object_register_unique(symbol *name_space, symbol *name, void *o);
VEK_API t_vek_err object_unregister(void *o);
VEK_API t_vek_err object_register_getnames(symbol *name_space, long *count, symbol ***names);
VEK_API void *object_findregistered(symbol *name_space, symbol *name);
VEK_API t_vek_err object_findregisteredbyptr(symbol **name_space, symbol **name, void *o);
VEK_API long object_isregistered(void *o);
VEK_API symbol *reg_object_singlesym(symbol *name_space, symbol *name);
VEK_API symbol *reg_object_singlesymbyptr(void *o);
VEK_API t_vek_err reg_object_singlesym_split_resolve(symbol *s, symbol **name_space, symbol **name, void **o);
VEK_API void *object_attach(symbol *name_space, symbol *name, void *client);
VEK_API t_vek_err object_detach(symbol *name_space, symbol *name, void *client);
VEK_API t_vek_err object_attach_byptr(void *client, void *server);
/* Attached quietly, a client hears every notice but those sent to watchers;
 * attaching it plainly later makes it a watcher. */
VEK_API t_vek_err object_attach_byptr_quiet(void *client, void *server);
VEK_API t_vek_err object_attach_byptr_register(void *client, void *server, symbol *name_space);
VEK_API t_vek_err object_detach_byptr(void *client, void *server);
VEK_API t_vek_err object_notify(void *sender, symbol *msg, void *data);
/* As object_notify, skipping the clients attached quietly. */
VEK_API t_vek_err object_notify_watchers(void *sender, symbol *msg, void *data);
VEK_API long object_attached_count(void *server);   /* clients attached to it */
/* Changes whenever an attachment begins or ends anywhere; never 0. Equal
 * stamps on either side of an attached count: the count held throughout. */
VEK_API unsigned long object_attachments_stamp(void);
VEK_API void obex_shutdown(void);
VEK_END_C
#endif
