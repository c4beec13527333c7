// Named connections: servers arriving after clients and replacing each
// other reach every client in joining order, a client expecting another
// server class is refused, deleting unchains, a lone server's leaving frees
// the rendezvous, and a chain that comes back on itself ends with an error.
#include <gtest/gtest.h>
#include "environment/shell/connection.h"
#include "kernel/vek.h"
#include "tests/support/posts.h"
#include "tests/support/symbols.h"

#include <string>
#include <vector>

namespace {

using vektest::S;

// Drives named connections with small objects that act as clients and servers, and checks which
// messages each client got and in what order. The connection calls reach a client's chain field
// through link(), and the client class's methods append a line to the shared s_heard list. The
// test compares that list with the expected sequence after a step, so it is cleared before the
// next step whose messages count.
std::vector<std::string> s_heard;

// Servers and the stranger use this layout too, which is what lets the client methods cast a
// server pointer and read its label. The object header must stay first, because pointers are cast
// between Client and object.
struct Client {
    object ob;
    object *next;
    const char *label;
};
vekclass *s_client, *s_server, *s_other;

// Hands out both the address of the chain field, through which the chain can be altered, and its
// present value.
object *link(object *c, object ***slot)
{
    *slot = &((Client *)c)->next;
    return ((Client *)c)->next;
}

void heard(Client *x, symbol *what, void *server)
{
    s_heard.push_back(std::string(x->label) + " " + what->name + " " + ((Client *)server)->label);
}
void client_newserver(Client *x, void *server, void *) { heard(x, S("newserver"), server); }
void client_freeserver(Client *x, void *server, void *) { heard(x, S("freeserver"), server); }
void client_ping(Client *x, void *server, void *n)
{
    // The number travels in a pointer-sized argument and is cast back here, so 7 sent by two to a
    // gives "a ping two 7".
    s_heard.push_back(std::string(x->label) + " ping " + ((Client *)server)->label + " " +
                      std::to_string((long)(t_ptr_int)n));
}

Client *make(vekclass *c, const char *label)
{
    Client *x = (Client *)object_alloc(c);
    x->next = nullptr;
    x->label = label;
    return x;
}

void classes()
{
    // Makes the classes on the first call; a set s_client means they exist already.
    if (s_client)
        return;
    s_client = class_new("connectiontest_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
    class_addmethod(s_client, (method)client_newserver, "newserver", ATOM_CANT, 0);
    class_addmethod(s_client, (method)client_freeserver, "freeserver", ATOM_CANT, 0);
    class_addmethod(s_client, (method)client_ping, "ping", ATOM_CANT, 0);
    s_server = class_new("connectiontest_server", nullptr, nullptr, sizeof(Client), nullptr, 0);
    s_other = class_new("connectiontest_other", nullptr, nullptr, sizeof(Client), nullptr, 0);
}

TEST(Connection, ServersReachEveryClientInJoiningOrder)
{
    classes();
    char text[] = "testbus";
    char *name = text;
    Client *a = make(s_client, "a"), *b = make(s_client, "b"), *c = make(s_client, "c");
    Client *one = make(s_server, "one"), *two = make(s_server, "two"), *stranger = make(s_other, "x");
    s_heard.clear();
    EXPECT_EQ(connection_client((object *)a, &name, S("connectiontest_server"), link), 0);
    EXPECT_EQ(connection_client((object *)b, &name, S("connectiontest_server"), link), 0);
    connection_server((object *)one, &name);
    EXPECT_EQ(s_heard, (std::vector<std::string>{"a newserver one", "b newserver one"}));
    s_heard.clear();
    connection_server((object *)two, &name);
    EXPECT_EQ(s_heard, (std::vector<std::string>{"a freeserver one", "b freeserver one", "a newserver two",
                                                 "b newserver two"}));
    // The refused client must not stay chained: c joins properly on the next line and later hears
    // one ping, not two.
    EXPECT_EQ(connection_client((object *)c, &name, S("connectiontest_other"), link), -1);
    // A client that joins late learns of the present server from the return value, the server's
    // address as an integer. a and b got 0 because no server had arrived yet.
    EXPECT_EQ(connection_client((object *)c, &name, S("connectiontest_server"), link), (t_atom_long)(t_ptr_int)two);
    s_heard.clear();
    connection_send((object *)one, &name, S("ping"), 7); // not the server: nothing
    connection_send((object *)two, &name, S("ping"), 7);
    EXPECT_EQ(s_heard, (std::vector<std::string>{"a ping two 7", "b ping two 7", "c ping two 7"}));
    s_heard.clear();
    connection_delete((object *)b, &name);
    connection_send((object *)two, &name, S("ping"), 1);
    EXPECT_EQ(s_heard, (std::vector<std::string>{"a ping two 1", "c ping two 1"}));

    // a chain that comes back on itself
    c->next = (object *)a;
    PostCapture posts;
    s_heard.clear();
    // The chain now runs a, c, a. Each client is still reached once before the walk stops and
    // posts the error.
    connection_send((object *)two, &name, S("ping"), 2);
    EXPECT_EQ(s_heard, (std::vector<std::string>{"a ping two 2", "c ping two 2"}));
    EXPECT_TRUE(posts.contains("connection testbus.connect: the chain of clients comes back on itself"));
    // The loop is opened again so that the deletions below walk a chain that ends.
    c->next = nullptr;

    // the server leaves the clients a connection; alone, it frees it
    s_heard.clear();
    connection_delete((object *)two, &name);
    EXPECT_EQ(s_heard, (std::vector<std::string>{"a freeserver two", "c freeserver two"}));
    EXPECT_NE(S("testbus.connect")->thing, nullptr);
    connection_delete((object *)a, &name);
    connection_delete((object *)c, &name);
    // With the clients gone, one joins and leaves alone, after which a server of another class can
    // use the same name.
    connection_server((object *)one, &name);
    connection_delete((object *)one, &name);
    connection_server((object *)stranger, &name);
    connection_delete((object *)stranger, &name);
    EXPECT_EQ(S("testbus.connect")->thing, nullptr);
    for (Client *x : {a, b, c, one, two, stranger})
        object_free(x);
}

} // namespace
