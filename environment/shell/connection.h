/* Named client-server connections for externals: objects meet under a
 * name (the symbol "NAME.connect" is bound to the rendezvous object of the
 * nobox class "connection"), one as the server and any number as clients
 * chained through a next field of their own, reached only through the
 * clients' link function: link(client, &slot) answers the client after it
 * (null at the end) and stores in slot the address of its next field. A
 * chain that comes back on itself is cut where it does, with an error.
 * Main thread only. Names are handles; at most 247 characters are used. */
#ifndef VEK_ENVIRONMENT_SHELL_CONNECTION_H
#define VEK_ENVIRONMENT_SHELL_CONNECTION_H
#include "kernel/types.h"

VEK_BEGIN_C
typedef object *(*connection_link_fn)(object *client, object ***slot);
/* The server (as a long, 0 for none), or -1 when the server there is of
 * another class than classname; the client is then not chained. */
VEK_API t_atom_long connection_client(object *client, char **name, symbol *classname, connection_link_fn link);
VEK_API void connection_server(object *server, char **name);
VEK_API void connection_send(object *server, char **name, symbol *message, long argument);
VEK_API void connection_delete(object *o, char **name);
VEK_END_C
#endif
