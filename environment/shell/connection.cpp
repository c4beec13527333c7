/* The rendezvous objects of named connections. Clients are called as
 * method(client, server, argument); a client that lacks the method gets the
 * kernel's "doesn't understand" error. */
#include "environment/shell/connection.h"
#include "kernel/vek.h"

#include <cstdio>
#include <unordered_set>

namespace {

struct connection {
    object ob;
    symbol *name;
    object *server;
    object *first;
    connection_link_fn link;
};

vekclass *s_class = nullptr;

void connection_free(connection *x)
{
    if (x->name && x->name->thing == x)
        x->name->thing = nullptr;
}

symbol *name_of(char **name)
{
    char text[256];
    std::snprintf(text, sizeof text, "%.247s.connect", name && *name ? *name : "");
    return gensym(text);
}

connection *find(char **name)
{
    void *o = name_of(name)->thing;
    return o && object_valid(o) && object_classname(o) == VEK_SYM("connection") ? (connection *)o : nullptr;
}

connection *create(char **name)
{
    if (!s_class) {
        s_class = class_new("connection", nullptr, (method)connection_free, sizeof(connection), nullptr, 0);
        class_register(VEK_SYM("nobox"), s_class);
    }
    connection *x = (connection *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->name = name_of(name);
    x->server = x->first = nullptr;
    x->link = nullptr;
    x->name->thing = x;
    return x;
}

/* Visits the chain in order; fn(client, slot) may return false to stop.
 * A client met twice ends the walk with an error. */
template <typename F> void walk(connection *x, F fn)
{
    std::unordered_set<object *> seen;
    for (object *c = x->first; c;) {
        if (!seen.insert(c).second) {
            error("connection %s: the chain of clients comes back on itself", x->name->name);
            return;
        }
        object **slot = nullptr;
        object *next = x->link(c, &slot);
        if (!fn(c, slot))
            return;
        c = next;
    }
}

void call_all(connection *x, symbol *message, object *server, long argument)
{
    if (!x->link)
        return;
    walk(x, [&](object *c, object **) {
        if (method m = zgetfn(c, message))
            ((void (*)(object *, object *, void *))m)(c, server, (void *)(t_ptr_int)argument);
        else
            object_error(c, "doesn't understand \"%s\"", message->name);
        return true;
    });
}

} // namespace

VEK_BEGIN_C

t_atom_long connection_client(object *client, char **name, symbol *classname, connection_link_fn link)
{
    connection *x = find(name);
    if (x && x->server && object_classname(x->server) != classname)
        return -1;
    if (!x && !(x = create(name)))
        return -1;
    x->link = link;
    if (!x->first) {
        x->first = client;
    } else if (link) {
        object **last = nullptr;
        bool cycle = false;
        walk(x, [&](object *c, object **slot) {
            if (c == client)
                cycle = true;
            last = slot;
            return !cycle;
        });
        if (cycle) {
            error("connection %s: a client joined twice", x->name->name);
        } else if (last) {
            *last = client;
        }
    }
    return (t_atom_long)(t_ptr_int)x->server;
}

void connection_server(object *server, char **name)
{
    connection *x = find(name);
    if (!x) {
        if ((x = create(name)))
            x->server = server;
        return;
    }
    if (x->server)
        call_all(x, VEK_SYM("freeserver"), x->server, 0);
    x->server = server;
    call_all(x, VEK_SYM("newserver"), server, 0);
}

void connection_send(object *server, char **name, symbol *message, long argument)
{
    connection *x = find(name);
    if (x && server && x->server == server)
        call_all(x, message, server, argument);
}

void connection_delete(object *o, char **name)
{
    connection *x = find(name);
    if (!x || !o)
        return;
    if (o == x->server) {
        if (x->first) {
            call_all(x, VEK_SYM("freeserver"), x->server, 0);
            x->server = nullptr;
        } else {
            object_free(x);
        }
        return;
    }
    if (!x->link)
        return;
    object **prev = &x->first;
    walk(x, [&](object *c, object **slot) {
        if (c == o) {
            object **own = nullptr;
            *prev = x->link(o, &own);
            if (own)
                *own = nullptr;
            return false;
        }
        prev = slot;
        return true;
    });
}

VEK_END_C
