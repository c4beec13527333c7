// Remote object protocol: round trips of object_method_typed against a
// server in another process (the headless test server), over TCP on the
// loopback address and over the local socket, called from the main thread
// (which runs a helper thread for every read) and from a worker thread;
// and the throughput of 16 clients calling at once. Every round trip opens
// and closes its own connection, as the protocol does.
//
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEK_BUILD_TESTS=OFF
//   ninja -C build-release bench_remote remote_testserver && build-release/bench/bench_remote
//
// The server's main thread runs requests from its queue pump, at most once
// per pump interval (2 ms); VEK_BENCH_PUMP_INTERVAL=0 measures the
// protocol without that wait.
#include <benchmark/benchmark.h>
#include "tests/support/startup.h"
#include "remote/remote_private.h"
#include "remote/tests/server/serverprocess.h"
#include "remote/tests/server/testkit.h"

#include <cstdlib>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

struct Peer {
    std::unique_ptr<rtest::ServerProcess> process;
    void *proxy = nullptr;
};

Peer &peer(bool tcp)
{
    static Peer peers[2];
    Peer &p = peers[tcp ? 1 : 0];
    if (!p.process) {
        std::vector<std::string> args = {"--for", "3600"};
        if (const char *interval = std::getenv("VEK_BENCH_PUMP_INTERVAL"))
            args.insert(args.end(), {"--interval", interval});
        if (tcp)
            args.insert(args.end(), {"--port", std::to_string(rtest::free_port())});
        p.process = std::make_unique<rtest::ServerProcess>(args);
        p.proxy = remote_object_new_typed(p.process->ready().c_str(), gensym("nobox"), gensym("remotetest"), 0,
                                          nullptr, 0, nullptr);
    }
    return p;
}

void *proxy_or_skip(benchmark::State &state, bool tcp)
{
    void *proxy = peer(tcp).proxy;
    if (!proxy)
        state.SkipWithError("no server");
    return proxy;
}

bool call(void *proxy)
{
    atom rv;
    return remote_object_method_typed(proxy, gensym("twice"), 0, nullptr, &rv, 0, nullptr) == VEK_ERR_NONE;
}

void round_trips(benchmark::State &state, bool tcp)
{
    void *proxy = proxy_or_skip(state, tcp);
    if (!proxy)
        return;
    for (auto _ : state)
        if (!call(proxy)) {
            state.SkipWithError("call failed");
            return;
        }
    state.SetItemsProcessed(state.iterations());
}

void BM_RoundTrip_Tcp_MainThread(benchmark::State &s) { round_trips(s, true); }
void BM_RoundTrip_Local_MainThread(benchmark::State &s) { round_trips(s, false); }

// From a worker thread the read blocks directly; the thread is made once
// per batch, not per call.
void worker_trips(benchmark::State &state, bool tcp)
{
    void *proxy = proxy_or_skip(state, tcp);
    if (!proxy)
        return;
    for (auto _ : state)
        std::thread([proxy] {
            for (int i = 0; i < 200; i++)
                call(proxy);
        }).join();
    state.SetItemsProcessed(state.iterations() * 200);
}

void BM_RoundTrip_Tcp_Worker(benchmark::State &s) { worker_trips(s, true); }
void BM_RoundTrip_Local_Worker(benchmark::State &s) { worker_trips(s, false); }

// 16 clients at once, each on its own thread, 100 calls each.
void BM_Throughput_16Clients(benchmark::State &state)
{
    bool tcp = state.range(0) != 0;
    void *proxy = proxy_or_skip(state, tcp);
    if (!proxy)
        return;
    for (auto _ : state) {
        std::vector<std::thread> clients;
        for (int c = 0; c < 16; c++)
            clients.emplace_back([proxy] {
                for (int i = 0; i < 100; i++)
                    call(proxy);
            });
        for (std::thread &t : clients)
            t.join();
    }
    state.SetItemsProcessed(state.iterations() * 1600);
}

BENCHMARK(BM_RoundTrip_Tcp_MainThread)->UseRealTime();
BENCHMARK(BM_RoundTrip_Local_MainThread)->UseRealTime();
BENCHMARK(BM_RoundTrip_Tcp_Worker)->UseRealTime();
BENCHMARK(BM_RoundTrip_Local_Worker)->UseRealTime();
BENCHMARK(BM_Throughput_16Clients)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    vektest::start(VEK_TARGET_EDITOR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
