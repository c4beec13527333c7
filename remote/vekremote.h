/* The remote object server and its client calls: another process (a peer
 * running this code) creates objects here, finds named ones, calls their
 * methods, reads and writes their attributes and frees them by numeric
 * ids, one request per connection; the client calls do the same in the
 * other direction and hand out proxy objects ("remoteobject").
 *
 * Requests always run on the main thread, one at a time. A main-thread
 * client call that waits for its reply keeps running the requests that
 * arrive meanwhile (those without flag bit 0), so two processes that call
 * each other from their main threads both make progress. */
#ifndef VEK_REMOTE_VEKREMOTE_H
#define VEK_REMOTE_VEKREMOTE_H
#include "kernel/vek.h"

VEK_BEGIN_C
/* Non-zero: the remote layer traces its traffic to the log ("debugipc"). */
VEK_API extern long g_vekremote_cpost_enable;

/* Keeps the command line and the remote mode (the application passes 2;
 * mode 1 is the peer's side of a port or socket pair), then registers the
 * classes once. */
VEK_API void vekremote_prepare(const char *commandline, long mode);
VEK_API void vekremote_init(void);
VEK_API long vekremote_getmode(void);
VEK_API void vekremote_cpost(long indent, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

/* One message on a connection object: 0 or -1. The content travels only
 * when both its length and pointer are non-zero. Every read output but
 * the selector may be null; argv and content are new blocks the caller
 * frees with sysmem_freeptr. */
VEK_API long vekremote_sendmessage(void *connection, symbol *sel, long argc, const atom *argv, t_atom_long flags,
                                   long contentlength, const char *content);
VEK_API long vekremote_readmessage(void *connection, symbol **sel, long *argc, atom **argv, t_atom_long *flags,
                                   long *contentlength, char **content);

/* The server: one per process, bound to "s_vekserver_instance". "start"
 * (a port as a long atom, or nothing for the local socket) answers 0 once
 * the listener listens, -1 otherwise. */
VEK_API void *vekserver_new(void);
VEK_API long vekserver_start(void *server, long unused, long argc, atom *argv);
VEK_API void *vekserver_getinstance(void);
VEK_API symbol *vekserver_getremoteurl(void);
VEK_API long vekserver_getcontent(long *contentlength, char **content);
VEK_API void vekserver_serviceconnections(long fromread);
/* Non-zero while the process's server listens. */
VEK_API long remote_server_isrunning(void);

/* Client calls. Each opens its own connection and closes it before it
 * returns. Proxies are freed with object_free, which frees the peer's
 * object unless the proxy was sent "detach". */
VEK_API void *remote_object_new_typed_flags(const char *url, symbol *name_space, symbol *classname, long argc,
                                            const atom *argv, t_atom_long flags, long contentlength,
                                            const char *content);
VEK_API void *remote_object_new_typed(const char *url, symbol *name_space, symbol *classname, long argc,
                                      const atom *argv, long contentlength, const char *content);
VEK_API void *remote_object_get_flags(const char *url, symbol *name, t_atom_long flags, long contentlength,
                                      const char *content);
VEK_API void *remote_object_get(const char *url, symbol *name, long contentlength, const char *content);
VEK_API t_vek_err remote_object_method_typed_flags(void *proxy, symbol *sel, long argc, const atom *argv,
                                                   atom *rv, t_atom_long flags, long contentlength,
                                                   const char *content);
VEK_API t_vek_err remote_object_method_typed(void *proxy, symbol *sel, long argc, const atom *argv, atom *rv,
                                             long contentlength, const char *content);
VEK_API t_vek_err remote_object_attr_setvalueof_flags(void *proxy, symbol *name, long argc, const atom *argv,
                                                      t_atom_long flags, long contentlength, const char *content);
VEK_API t_vek_err remote_object_attr_setvalueof(void *proxy, symbol *name, long argc, const atom *argv,
                                                long contentlength, const char *content);
VEK_API t_vek_err remote_object_attr_getvalueof_flags(void *proxy, symbol *name, long *argc, atom **argv,
                                                      t_atom_long flags, long contentlength, const char *content);
VEK_API t_vek_err remote_object_attr_getvalueof(void *proxy, symbol *name, long *argc, atom **argv,
                                                long contentlength, const char *content);
VEK_API t_atom_long remoteobject_getid(void *proxy);

/* 1 when the named-pipe connection's pipe is open (0 for null). */
VEK_API long namedpipeconnection_isconnected(void *connection);
VEK_END_C
#endif
