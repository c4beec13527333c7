// The activity calendar: logging one event into calendars of 10,000 and
// 100,000 events over the last 30 days, which rewrites the file and, through
// "modified", rebuilds the model of a calendar stream box (aim under 16 ms at
// 10,000; 100,000 is reported).
//
// Run: build/bench/bench_calendar
#include "bench/viewscene.h"
#include "environment/calendar.h"
#include "environment/recent.h"
#include "kernel/files/path.h"
#include "ui/calendar/calendarstream.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace vekbench;

std::vector<object *> s_made;

/* A calendar file of n events spread over the last 30 days, all for one existing file. */
void write_calendar(long n, const std::string &doc)
{
    short prefs = 0;
    preferences_path(nullptr, 1, &prefs);
    char native[VEK_PATH_MAX];
    path_toabsolutesystempath(prefs, CALENDAR_FILENAME, native);
    std::ofstream out(native);
    const t_atom_ulong now = systime_seconds();
    out << "{";
    for (int day = 0; day < 30; day++) {
        const t_atom_ulong t = now - (t_atom_ulong)day * 86400;
        out << (day ? ", " : "") << "\"" << calendar_datekey(t) << "\": [";
        for (long i = 0; i < n / 30; i++)
            out << (i ? ", " : "") << "{\"timestring\": \"" << systime_seconds_to_localseconds(t) - (t_atom_ulong)i
                << "\", \"pathname\": \"" << doc << "\", \"name\": \"n\", \"kind\": \"document\", \"type\": \"t" << i
                << "\"}";
        out << "]";
    }
    out << "}";
}

void BM_LogOneEvent(benchmark::State &state)
{
    grid_start();
    recent_count(0);
    char folder[] = "/tmp/vek-bench-calendar-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no folder");
        return;
    }
    const std::string doc = std::string(folder) + "/doc.txt";
    std::ofstream(doc) << "x";
    write_calendar(state.range(0), doc);
    calendar_close();
    calendar_init();
    calendarstream_initclass();
    VEK_SYM("##calhack##")->thing = calendar_get();
    auto *p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    s_made.push_back((object *)p);
    newobject_sprintf(p, "@vekclass calendarstream @patching_rect 0 0 240 240");
    long k = 0;
    for (auto _ : state)
        calendar_addevent(doc.c_str(), "now", gensym(("new" + std::to_string(k++)).c_str()), gensym("document"));
    state.counters["events"] = (double)calendar_numitemsinrange(calendar_get(), gensym("today"));
    calendar_close();
    VEK_SYM("##calhack##")->thing = nullptr;
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LogOneEvent)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20);

void free_scenes()
{
    for (object *o : s_made)
        object_free(o);
    s_made.clear();
}

} // namespace

int main(int argc, char **argv) { return view_main(argc, argv, free_scenes); }
