// The parameters window over a patcher of 1,000 parameters (number boxes
// named "Volume 0" to "Volume 999"): opening it (the window, its table and
// the 1,000 rows), one keystroke in its search (the rows filtered again)
// and a sort by "Name", milliseconds each; the aim is the keystroke and the
// sort within 16 ms, one frame at 60 Hz. Needs a display (xvfb-run).
#include "tests/support/startup.h"
#include "kernel/vek.h"
#include "kernel/files/loader.h"
#include "kernel/time/sched.h"
#include "parameters/hub/paramhub.h"
#include "parameters/parameters.h"
#include "graphics/font.h"
#include "objects/objects.h"
#include "patcher/jpatcher.h"
#include "ui/dataview/jdataview.h"
#include "ui/paramwindow/paramwindow.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <string>

namespace {

// Made once, by the first call of hub(), and shared by the three benchmarks, so loading the 1,000
// boxes stays out of the timed loops. Both remain null when no benchmark runs, hence the checks in
// main.
_jpatcher *s_patcher;
t_param_hub *s_hub;

// Runs both queues for a fixed four rounds, so work that a handler queues in one round can still
// run in a later one.
void pump()
{
    for (int i = 0; i < 4; ++i) {
        sched_pump_queue();
        sched_pump_sysqueue();
    }
}

t_param_hub *hub()
{
    if (!s_hub) {
        vektest::start(VEK_TARGET_EDITOR);
        vek_internals_init();   /* the standard boxes */
        jfont_init();
        vekparamwindow_register();
        parameter_init();
        param_hub_window_initclass();
        std::string boxes;
        // Twenty boxes to a row: box 45 sits at x = 10 + 5 * 60 = 310, y = 10 + 2 * 30 = 70. As
        // 7919 shares no factor with 1000, the names use each number from 0 to 999 once but out of
        // order (box 1 is "Volume 919", box 2 "Volume 838"), which gives the sort rows to move.
        for (int i = 0; i < 1000; ++i)
            boxes += std::string(i ? ", " : "") + "{\"box\": {\"id\": \"obj-" + std::to_string(i) +
                     "\", \"vekclass\": \"number\", \"patching_rect\": [" + std::to_string(10 + (i % 20) * 60) + ", " +
                     std::to_string(10 + (i / 20) * 30) +
                     ", 50, 22], \"parameter_enable\": 1, \"saved_attribute_attributes\": {\"valueof\": "
                     "{\"parameter_longname\": \"Volume " + std::to_string((i * 7919) % 1000) + "\"}}}}";
        std::string doc = "{\"patcher\": {\"rect\": [0, 0, 800, 600], \"boxes\": [" + boxes + "], \"lines\": []}}";
        s_patcher = (_jpatcher *)lowload_jpatcher_frombuffer(doc.c_str(), (long)doc.size());
        pump();
        s_hub = parameter_get_hub_for_patcher(s_patcher, 1);
        param_hub_gather_if_needed(s_hub);
    }
    return s_hub;
}

void close_window(t_param_hub *h)
{
    if (object *view = h->window ? param_hub_window_getview(h->window) : nullptr)
        object_free(object_attr_getobj(view, gensym("patcher")));
    pump();
}

// Keeps a window that is already open. A wrong row count is reported on stderr but does not stop
// the run; -1 there means no table was found.
t_jdataview *opened()
{
    t_param_hub *h = hub();
    if (!h->window) {
        param_hub_show_window(h);
        pump();
    }
    t_jdataview *dv = param_hub_windata_getdataview(param_hub_window_getwindata(h->window));
    if (!dv || jdataview_getnumrows(dv) != 1000)
        std::fprintf(stderr, "the window shows %ld rows\n", dv ? jdataview_getnumrows(dv) : -1L);
    return dv;
}

void BM_OpenWindow(benchmark::State &state)
{
    t_param_hub *h = hub();
    // With a window left open by another benchmark, the first pass would not time a real opening.
    close_window(h);
    for (auto _ : state) {
        param_hub_show_window(h);
        state.PauseTiming();
        close_window(h);
        state.ResumeTiming();
    }
    state.SetLabel("ms an opening of 1,000 rows");
}
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State &state)
{
    opened();
    // Taken in turn, so each search differs from the one before: 111 of the names contain "Volume
    // 1", 11 contain "Volume 12".
    const char *const typed[] = {"Volume 1", "Volume 12"};
    long i = 0;
    for (auto _ : state)
        param_hub_window_performsearch(hub()->window, typed[i++ & 1]);
    param_hub_window_performsearch(hub()->window, "");
    state.SetLabel("ms a keystroke");
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_SortByName(benchmark::State &state)
{
    t_jdataview *dv = opened();
    // Flips 1, 0, 1, ... so that each pass asks for the opposite order instead of sorting rows
    // already in place.
    long forwards = 0;
    for (auto _ : state) {
        /* as a click on the header: the rows sorted by their texts, the view refreshed */
        jdataview_sort(dv, gensym("parameter_longname"), forwards ^= 1);
        jdataview_notifycomponents(dv, gensym("rowchanged"), nullptr);
    }
    state.SetLabel("ms a sort of 1,000 rows");
}
BENCHMARK(BM_SortByName)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Declared first, so the toolkit is shut down last, after the window and the patcher are gone.
    juce::ScopedJuceInitialiser_GUI toolkit;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (s_hub)
        close_window(s_hub);
    if (s_patcher)
        object_free(s_patcher);
    return 0;
}
