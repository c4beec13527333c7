// Ten patcher windows, each with the output meter in its left toolbar
// polling a stand-in level meter every 33 ms (all ten enabled, as in an
// active window), silent (/0) or with moving levels that light and unlight
// cells at most polls (/1), against the same windows with the meters'
// clock stopped: the process's CPU time over one-second phases of the
// message loop, polling ones between stopped ones, as a share of one core
// (medians of six; aim: the meters under 1 %). Needs a display (run under
// xvfb-run).
#include "bench/viewscene.h"
#include "kernel/data/dictsyntax.h"
#include "ui/menus/jmenu.h"
#include "ui/patcherwindow/PatcherFrameComponent.h"
#include "ui/patcherwindow/PatcherToolbarComponent.h"
#include "ui/patcherwindow/ToolbarControls.h"
#include "tests/support/queues.h"
#include "tests/support/ui/loop.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

namespace juce {
/* The toolkit's Linux message loop step (declared by its own plug-in
 * client the same way): dispatches the next event, waiting for one. */
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace {

using namespace vekbench;

constexpr int kWindows = 10;

struct Mixer {
    object ob;
    symbol *uniquename;
    double gain;
    long polls;
};

long s_polls;
bool s_moving; /* the levels move (each poll repaints), else silence (-200 dB) */

void mixer_class(const char *name)
{
    if (class_findbyname(gensym("nobox"), gensym(name)))
        return;
    vekclass *c = class_new(name, (method) + [](symbol *s, long, atom *) -> void * {
        auto *x = (Mixer *)object_alloc(class_findbyname(gensym("nobox"), s));
        x->uniquename = gensym("bm_mix");
        x->gain = 1.0;
        return x;
    }, nullptr, sizeof(Mixer), nullptr, ATOM_GIMME, 0);
    class_addattr(c, attr_offset_new("uniquename", gensym("symbol"), 0, nullptr, nullptr, (long)offsetof(Mixer, uniquename)));
    class_addattr(c, attr_offset_new("gain", gensym("float64"), 0, nullptr, nullptr, (long)offsetof(Mixer, gain)));
    class_addattr(c, attribute_new("peakvalue", gensym("atom"), 0, (method) + [](Mixer *, void *, long *ac, atom **av) {
        ++s_polls;
        if (atom_alloc_array(2, ac, av, nullptr) != VEK_ERR_NONE)
            return VEK_ERR_OUT_OF_MEMORY;
        const double level = s_moving ? -40.0 + 30.0 * std::sin(s_polls * 0.05) : -200.0;
        atom_setfloat(*av, level);
        atom_setfloat(*av + 1, level - 3);
        return VEK_ERR_NONE;
    }, nullptr));
    class_addmethod(c, (method) + [](Mixer *, symbol *, long, atom *) {}, "patcher", ATOM_GIMME, 0);
    class_register(gensym("nobox"), c);
}

struct window {
    _jpatcher *patcher = nullptr;
    object *owner = nullptr;
    juce::Component *meter = nullptr;
};
std::vector<window> s_windows;

double cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + t.tv_nsec * 1e-9;
}

bool shown()
{
    if (!s_windows.empty())
        return s_windows.size() == kWindows;
    grid_start();
    for (const char *n : {"bm_mixerowner", "mixer_global", "mixer_gaincontrol", "mixer_audiometer"})
        mixer_class(n);
    _dictionary *d = nullptr;
    char reason[256] = "";
    if (dictobj_dictionaryfromstring(&d, R"({"controls": [
        {"id": "bm_meter", "classname": "toolbarmeterslider", "length": 34}]})", 1, reason) != VEK_ERR_NONE)
        return false;
    jmenu_interface_fromdictionary(d);
    atom item;
    atom_setsym(&item, gensym("bm_meter"));
    jtoolbar_new(gensym("bm_left"), 1, &item);
    jtoolbargroup_new(gensym("patchereditor"), gensym("bm_none"), gensym("bm_none"), gensym("bm_left"),
                      gensym("bm_none"));
    for (int i = 0; i < kWindows; ++i) {
        window w;
        w.patcher = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
        const _rect r = {40.0 + 30 * i, 40.0 + 20 * i, 300, 200};
        jpatcher_set_defrect(w.patcher, &r);
        w.owner = (object *)object_new_typed(gensym("nobox"), gensym("bm_mixerowner"), 0, nullptr);
        object_obex_store(w.patcher, gensym("##mixerpatcherowner##"), w.owner);
        object_method(w.patcher, gensym("vis"));
        object *view = nullptr;
        juce::Component *frame = nullptr;
        vektest::run_until([&] {
            view = (object *)jpatcher_getfirstview(w.patcher);
            if (view)
                object_method(view, gensym("getframecomponent"), &frame);
            return frame && frame->isShowing();
        });
        auto *f = dynamic_cast<PatcherFrameComponent *>(frame);
        auto *host = f ? dynamic_cast<PatcherToolbarItemComponent *>(f->getToolbarItemForCommand(gensym("bm_meter")))
                       : nullptr;
        if (!host || !host->getControlComponent())
            return false;
        host->setEnabled(true);
        host->getControlComponent()->setEnabled(true);
        w.meter = host->getControlComponent();
        s_windows.push_back(w);
    }
    return true;
}

/* The share of one core the process took over `seconds` of the message
 * loop, run as the application runs it: waiting on the system queue (the
 * loop-until form wakes every millisecond, a cost larger than the meters'
 * that varies with the machine's load). The windows' repaint clocks wake it
 * at least 60 times a second, so the phase ends within a frame. */
double core_share(double seconds)
{
    const double before = cpu_seconds();
    const double start = juce::Time::getMillisecondCounterHiRes();
    while (juce::Time::getMillisecondCounterHiRes() - start < seconds * 1000) {
        vektest::pump_queues();
        juce::dispatchNextMessageOnSystemQueue(false);
    }
    const double wall = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    return (cpu_seconds() - before) / wall * 100.0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

constexpr int kPairs = 6;         /* polling phases, each between two stopped ones */
constexpr double kPhase = 1.0;    /* seconds */

void BM_TenWindowsOfPollingMeters(benchmark::State &state)
{
    if (!shown()) {
        state.SkipWithError("no display, or the windows did not show");
        return;
    }
    std::vector<double> polling, stopped, meters;
    long polls = 0;
    s_moving = state.range(0) != 0;
    for (auto _ : state) {
        juce::Timer *clock = toolbarmeter_clock();
        if (!clock) {
            state.SkipWithError("the meters do not poll");
            return;
        }
        /* what settles in the windows first is not counted; each polling
         * phase is set against the stopped ones around it, so that a load
         * that drifts meanwhile falls on both sides */
        clock->stopTimer();
        core_share(kPhase);
        double before = core_share(kPhase);
        for (int i = 0; i < kPairs; ++i) {
            clock->startTimer(33);
            const long polled = s_polls;
            const double on = core_share(kPhase);
            polls += s_polls - polled;
            clock->stopTimer();
            const double after = core_share(kPhase);
            polling.push_back(on);
            stopped.push_back(after);
            meters.push_back(on - (before + after) / 2);
            before = after;
        }
        clock->startTimer(33);
    }
    state.counters["polling_core_pct"] = median(polling);
    state.counters["stopped_core_pct"] = median(stopped);
    state.counters["meters_core_pct"] = std::max(0.0, median(meters));
    state.counters["polls_per_s"] = polls / (kPairs * kPhase);
}
BENCHMARK(BM_TenWindowsOfPollingMeters)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

void free_scenes()
{
    for (window &w : s_windows) {
        object_free(w.patcher);
        object_free(w.owner);
    }
    s_windows.clear();
}

} // namespace

int main(int argc, char **argv)
{
    return vekbench::view_main(argc, argv, free_scenes);
}
