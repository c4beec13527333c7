// The chooser: populating from a folder of 10,000 files (aim 100 ms);
// sorting 10,000 items under the item lock while another thread sends "int"
// to the same box (aim 20 ms); and a 100,000-item chooser in a view without
// a window scrolled page by page, each frame a scroll and a paint of its
// table (counter "worst_ms"; aim under 16 ms a frame).
//
// Run: build/bench/bench_chooser
#include "bench/viewscene.h"
#include "ui/chooser/chooser.h"
#include "ui/dataview/DataViewComponent.h"
#include "ui/dataview/jdataview_internal.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace vekbench;

// Each benchmark hands the objects it builds to this list instead of freeing them itself, and
// free_scenes, given to view_main, releases them. Two of the benchmarks time a chooser alone; the
// third also opens a view on its patcher. The list is freed from front to back, so its order
// matters: a view has to stand before the patcher it shows.
std::vector<object *> s_made;

object *chooser_in(_jpatcher *p)
{
    chooser_initclass();
    auto *b = (_jbox *)newobject_sprintf(p, "@vekclass chooser @patching_rect 10 10 300 400");
    return b ? b->b_object : nullptr;
}

_jpatcher *new_patcher()
{
    grid_start();
    auto *p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    s_made.push_back((object *)p);
    return p;
}

// Numbers the items in a shuffled but repeatable order. 7919 shares no factor with 10,000 or
// 100,000, so each number below n comes up once: with n = 10,000 the list starts item0, item7919,
// item5838.
void set_items(object *c, long n)
{
    std::string text;
    for (long i = 0; i < n; i++)
        text += (i ? ", item" : "item") + std::to_string((i * 7919) % n);
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, text.c_str());
    object_attr_setvalueof(c, gensym("items"), ac, av);
    // atom_setparse allocated this array, as av went in null, so it is released here.
    sysmem_freeptr(av);
}

void BM_PopulateFolder(benchmark::State &state)
{
    char root[] = "/tmp/vek-bench-chooser-XXXXXX";
    if (!mkdtemp(root)) {
        state.SkipWithError("no folder");
        return;
    }
    for (int i = 0; i < 10000; i++)
        std::ofstream(std::string(root) + "/f" + std::to_string(i) + ".wav") << "x";
    object *c = chooser_in(new_patcher());
    object_attr_setsym(c, gensym("prefix"), gensym(root));
    long toggle = 0;
    // Both filter texts occur in every file name, f0.wav to f9999.wav.
    for (auto _ : state) {
        // a new filter text repopulates each round
        object_attr_setsym(c, gensym("filtertext"), gensym(toggle++ % 2 ? "f" : ".wav"));
        // True in the first round only, after the increment: the prefix and first filter are in
        // place before populating is switched on.
        if (toggle == 1)
            object_attr_setlong(c, gensym("autopopulate"), 1);
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_PopulateFolder)->Unit(benchmark::kMillisecond);

void BM_SortUnderIntTraffic(benchmark::State &state)
{
    object *c = chooser_in(new_patcher());
    std::atomic<bool> stop{false};
    // The lambda uses stop and c by reference, so the thread has to be joined before this function
    // returns.
    std::thread ints([&] {
        for (long n = 0; !stop; n = (n + 1) % 10000)
            object_method(c, gensym("int"), (void *)(t_ptr_int)n);
    });
    long dir = 0;
    // Refilling is untimed and gives each round the same shuffled start; the int thread keeps
    // sending meanwhile.
    for (auto _ : state) {
        state.PauseTiming();
        set_items(c, 10000);
        state.ResumeTiming();
        object_method(c, gensym("sort"), (void *)(t_ptr_int)(dir++ % 2));
    }
    stop = true;
    ints.join();
}
BENCHMARK(BM_SortUnderIntTraffic)->Unit(benchmark::kMillisecond);

void BM_Scroll100000(benchmark::State &state)
{
    _jpatcher *p = new_patcher();
    object *c = chooser_in(p);
    set_items(c, 100000);
    PatcherComponent *canvas = nullptr;
    object *view = grid_view(p, &canvas);
    // Goes in front so that the view is freed before its patcher.
    s_made.insert(s_made.begin(), view);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    auto *dv = (t_jdataview *)chooser_dataview(c);
    DataViewComponent *table = jdataview_firstcomponent(dv);
    if (!table) {
        state.SkipWithError("no table");
        return;
    }
    table->setSize(300, 400);
    juce::Image image(juce::Image::ARGB, 300, 400, true, juce::SoftwareImageType());
    double start = 0, worst = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        jdataview_setvertscrollvalues(dv, start, 400);
        // Moves on by one table height a frame; after 2,000,400 it returns to 0, which makes 5,002
        // positions.
        start = start > 2000000 ? 0 : start + 400;
        juce::Graphics g(image);
        table->paintEntireComponent(g, false);
        // Keeps the slowest single frame, which the reported mean would hide.
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_Scroll100000)->Unit(benchmark::kMillisecond);

void free_scenes()
{
    for (object *o : s_made)
        object_free(o);
    s_made.clear();
}

} // namespace

int main(int argc, char **argv) { return view_main(argc, argv, free_scenes); }
