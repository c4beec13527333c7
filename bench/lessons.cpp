// The lessons sidebar: the library scan of 1,000 lessons in 200 folders as a
// new sidebar runs it (the scan, the filter, the three level bars, the
// layout; aim under 500 ms), and the lesson list scrolled by a row and
// painted (aim under 16 ms, one 60 Hz frame).
//
// Run: build/bench/bench_lessons
#include "bench/viewscene.h"
#include "environment/calendar.h"
#include "environment/recent.h"
#include "kernel/files/path.h"
#include "patcher/accessors.h"
#include "patcher/jpatcher.h"
#include "ui/colour/rectbar.h"
#include "ui/lessons/lessonbrowser.h"

#include <filesystem>
#include <fstream>

namespace {

using namespace vekbench;

std::vector<object *> s_made;
// Stays empty if the folder could not be made, which tells free_scenes that there is nothing to
// remove.
std::string s_root;

/* 1,000 lessons, five in each of 200 folders, at three levels with topics. */
short lesson_folder()
{
    // The initialiser runs once, so both benchmarks scan the same files. A failure is kept too:
    // later calls return the same 0.
    static short path = [] {
        char folder[] = "/tmp/vek-bench-lessons-XXXXXX";
        if (!mkdtemp(folder))
            return (short)0;
        s_root = folder;
        static const char *const levels[] = {"intro", "intermediate", "advanced"};
        for (int f = 0; f < 200; f++) {
            const std::string dir = s_root + "/topic" + std::to_string(f);
            std::filesystem::create_directories(dir);
            for (int i = 0; i < 5; i++) {
                // Numbers run from 0 to 999 across the folders. Folder 7 with i = 2 gives lesson
                // 37: level 37 % 3 = 1, intermediate, topic T17 and an estimated time of 7.
                const int n = f * 5 + i;
                // The stream is a temporary, so each file is flushed and closed at the end of this
                // statement, before a scan can read it.
                std::ofstream(dir + "/l" + std::to_string(n) + ".veklesson")
                    << "{\"metadata\": {\"title\": \"Lesson " << n << "\", \"description\": \"About " << n
                    << "\", \"estimated_time\": " << n % 30 << ", \"sequence\": " << n << ", \"id\": \"l" << n
                    << "\", \"level\": \"" << levels[n % 3] << "\", \"topics\": [\"T" << n % 20
                    << "\"]}, \"files\": {}, \"steps\": [{\"start\": 0, \"description\": \"one\"}]}";
            }
        }
        return path_new_from_folder(s_root.c_str());
    }();
    return path;
}

void start()
{
    grid_start();
    // A static initialiser again, so the classes are set up once although each benchmark calls
    // start.
    static bool classes = [] {
        recent_count(0);
        calendar_init();
        lesson_initclass();
        rectbar_initclass();
        lessonbrowser_initclass();
        return true;
    }();
    (void)classes;
}

object *owner_view()
{
    // One patcher and one view serve as owner for all sidebars. The patcher goes into s_made,
    // while the view is freed separately in free_scenes.
    static object *view = [] {
        auto *p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
        s_made.push_back((object *)p);
        atom args[2];
        atom_setobj(args, p);
        atom_setsym(args + 1, gensym(""));
        return (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args);
    }();
    return view;
}

object *new_sidebar()
{
    atom a;
    atom_setobj(&a, owner_view());
    return (object *)object_new_typed(gensym("nobox"), gensym("lessonbrowser"), 1, &a);
}

void free_sidebar(object *sidebar)
{
    // The sidebar is reached through the patcher of its own view. Freeing the sidebar directly as
    // well would free it twice. A null sidebar or a missing view is skipped.
    if (object *v = sidebar ? (object *)object_attr_getobj(sidebar, gensym("view")) : nullptr)
        object_free(patcherview_get_patcher(v)); /* its "free" frees the sidebar */
}

void BM_ScanAsANewSidebar(benchmark::State &state)
{
    start();
    const short path = lesson_folder();
    if (!path) {
        state.SkipWithError("no folder");
        return;
    }
    for (auto _ : state) {
        // Drops the shared lesson state left by the previous iteration, so that each one starts
        // from the scan as the first did.
        lessonbrowserglobal_cleanup();
        lesson_checkfolder(path);
        object *sidebar = new_sidebar();
        benchmark::DoNotOptimize(sidebar);
        // Counting and teardown stay off the clock. The counter is assigned, not summed, so the
        // report shows the last iteration's count.
        state.PauseTiming();
        state.counters["lessons"] = (double)lessonbrowser_filteredcount(sidebar);
        free_sidebar(sidebar);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ScanAsANewSidebar)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ScrollTheList(benchmark::State &state)
{
    start();
    lessonbrowserglobal_cleanup();
    lesson_checkfolder(lesson_folder());
    object *sidebar = new_sidebar();
    auto *view = (object *)object_attr_getobj(sidebar, gensym("view"));
    auto *p = (_jpatcher *)patcherview_get_patcher(view);
    juce::Component *c = nullptr;
    // Walks the patcher's boxes until the one of class lessonlist has handed over its component.
    // Its first child must be a ListBox; if the cast fails, the benchmark is skipped and the
    // sidebar freed before returning.
    for (auto *b = (_jbox *)jpatcher_get_firstobject(p); b && !c; b = (_jbox *)jbox_get_nextobject(b))
        if (object_classname(jbox_get_object(b)) == gensym("lessonlist"))
            object_method(view, gensym("getcontainedcomponent"), b, &c);
    auto *list = c ? dynamic_cast<juce::ListBox *>(c->getChildComponent(0)) : nullptr;
    if (!list) {
        state.SkipWithError("no list");
        free_sidebar(sidebar);
        return;
    }
    // Same size as the image below, so the whole component is painted.
    c->setBounds(0, 0, 400, 600);
    juce::Image frame(juce::Image::ARGB, 400, 600, true);
    int y = 0;
    for (auto _ : state) {
        // Moves down 100 pixels each time, from 100 up to 98,900, and then wraps to 0, so no paint
        // repeats the position before it.
        y = (y + 100) % (100 * 990);
        list->getViewport()->setViewPosition(0, y);
        juce::Graphics g(frame);
        // Paints the component and its children straight into the image, so the time covers
        // drawing without a window's repaint cycle.
        c->paintEntireComponent(g, false);
    }
    state.counters["rows"] = list->getModel()->getNumRows();
    free_sidebar(sidebar);
}
BENCHMARK(BM_ScrollTheList)->Unit(benchmark::kMillisecond);

void free_scenes()
{
    lessonbrowserglobal_cleanup();
    // The view goes before the patcher it was made for, which is freed from s_made just after.
    if (object *v = owner_view())
        object_free(v);
    for (object *o : s_made)
        object_free(o);
    s_made.clear();
    if (!s_root.empty())
        std::filesystem::remove_all(s_root);
}

} // namespace

int main(int argc, char **argv) { return view_main(argc, argv, free_scenes); }
