/* connection_send to 1,000 chained clients (aim: under 100 us a send).
 *
 * Run: build/bench/bench_connection */
#include "environment/shell/connection.h"
#include "tests/support/startup.h"
#include "kernel/vek.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// ob must stay the first field: the code casts between Client and object pointers, and
// object_alloc hands out the whole struct.
struct Client {
    object ob;
    object *next;
    long count;
};

// Gives the caller the address of the next field as well as its value, so the chain can be both
// followed and rewired without knowing Client's layout.
object *link(object *c, object ***slot)
{
    *slot = &((Client *)c)->next;
    return ((Client *)c)->next;
}

void client_tick(Client *x, void *, void *) { x->count++; }

void BM_SendToChainedClients(benchmark::State &state)
{
    vekclass *c = class_new("benchconnection_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
    class_addmethod(c, (method)client_tick, "tick", ATOM_CANT, 0);
    vekclass *s = class_new("benchconnection_server", nullptr, nullptr, sizeof(Client), nullptr, 0);
    char text[] = "benchbus";
    char *name = text;
    std::vector<Client *> clients;
    for (long i = 0; i < state.range(0); i++) {
        Client *x = (Client *)object_alloc(c);
        // link reads this field, so it is cleared before the client is registered.
        x->next = nullptr;
        connection_client((object *)x, &name, gensym("benchconnection_server"), link);
        clients.push_back(x);
    }
    object *server = (object *)object_alloc(s);
    connection_server(server, &name);
    for (auto _ : state)
        connection_send(server, &name, gensym("tick"), 1);
    // The chain runs through the clients' own memory, so each one is disconnected before it is
    // freed; otherwise a neighbour could still point to it.
    for (Client *x : clients) {
        connection_delete((object *)x, &name);
        object_free(x);
    }
    connection_delete(server, &name);
    object_free(server);
}
BENCHMARK(BM_SendToChainedClients)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The kernel must be up before the benchmark registers its classes.
    vektest::start(VEK_TARGET_EDITOR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
