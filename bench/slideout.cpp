// The browser slide-out's views under load (aim: every frame under 16 ms):
// a photo grid of 5,000 image results loading one result a pass, each pass
// followed by a frame of the visible grid, and scrolled once loaded; the
// tile cache's memory after 10,000 tiles; a results list of 100,000 rows
// scrolled a frame at a time. The label of each run reports the totals.
#include "bench/viewscene.h"
#include "browser/slideout/PhotoGridTiles.h"
#include "browser/slideout/ResultsComponent.h"
#include "kernel/data/dictionary.h"
#include "kernel/object.h"
#include "kernel/sysmem.h"
#include "kernel/time/sched.h"
#include "ui/patcherview/BoxComponent.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

constexpr int kImages = 5000, kTiles = 10000, kRows = 100000;

/* One pass of the main-thread queues, as the application's pump runs it. */
void pump()
{
    sched_pump_queue();
    sched_pump_sysqueue();
}

/* The controller of the views: its records, or its row count for a list. */
struct Controller {
    // Comes first, so that one pointer serves both as an object and as a Controller.
    object ob;
    // Null makes the controller answer with rows instead. Otherwise release() frees the
    // dictionaries and the vector.
    std::vector<_dictionary *> *records;
    long rows;
    static vekclass *cls()
    {
        // The class is made and registered once, on the first call; later scenes share it.
        static vekclass *c = [] {
            vekclass *k = class_new("benchslideout_controller", nullptr, nullptr, sizeof(Controller), nullptr,
                                    ATOM_CANT, 0);
            // The unary plus turns the captureless lambda into a plain function pointer, which the
            // cast to method needs. The count goes back through n, not as a return value.
            class_addmethod(k, (method)+[](Controller *x, t_atom_long *n) {
                *n = x->records ? (t_atom_long)x->records->size() : x->rows;
            }, "results_count", ATOM_CANT, 0);
            // An index outside the records, or a controller without records, gives null.
            class_addmethod(k, (method)+[](Controller *x, long i) -> void * {
                return x->records && i >= 0 && i < (long)x->records->size() ? (*x->records)[(size_t)i] : nullptr;
            }, "getnthresult", ATOM_CANT, 0);
            // The text lives in one static buffer, so it outlasts the call but is overwritten by
            // the next one: a caller must use or copy it before asking for another row.
            class_addmethod(k, (method)+[](Controller *, long i, long, const char **text, void *, void *, char *f) {
                static char buf[32];
                std::snprintf(buf, sizeof buf, "row %ld.png", i);
                *text = buf;
                *f = 0;
            }, "results_getitem", ATOM_CANT, 0);
            class_addmethod(k, (method)+[](Controller *, long i, long, _jrgba *bg, _jrgba *frame, _jrgba *text) {
                *bg = i % 2 ? _jrgba{0.92, 0.92, 0.92, 1} : _jrgba{0.98, 0.98, 0.98, 1};
                *frame = {0, 0, 0, 0};
                *text = {0, 0, 0, 1};
            }, "results_itemcolors", ATOM_CANT, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        return c;
    }
};

std::string folder()
{
    // Runs once per process. All the tiles hold the same 32 x 32 picture, encoded once and written
    // under 10,000 names. The folder is kept between runs, and files that exist are not written
    // again.
    static std::string f = [] {
        const std::string dir = (std::filesystem::temp_directory_path() / "vek-bench-slideout").string();
        std::filesystem::create_directories(dir);
        juce::Image img(juce::Image::RGB, 32, 32, false);
        img.clear(img.getBounds(), juce::Colours::orange);
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream(img, png);
        for (int i = 0; i < kTiles; ++i) {
            const std::string name = dir + "/img" + std::to_string(i) + ".png";
            if (!std::filesystem::exists(name))
                std::ofstream(name, std::ios::binary).write((const char *)png.getData(), (long)png.getDataSize());
        }
        return dir;
    }();
    return f;
}

struct Scene {
    _jpatcher *p = nullptr;
    object *view = nullptr;
    object *box = nullptr;
    juce::Component *shown = nullptr;
    Controller *ctl = nullptr;
};

// The patcher goes first, while the controller and records that its box refers to are still alive.
// The name is unbound before the controller is freed, so it never leads to a freed object, and the
// last pump runs what is still queued before the next scene is made.
void release(Scene &s)
{
    object_free(s.p);
    if (s.ctl->records)
        for (_dictionary *d : *s.ctl->records)
            object_free(d);
    delete s.ctl->records;
    gensym("benchslideout_ctl")->thing = nullptr;
    object_free(s.ctl);
    pump();
}

// Builds a patcher with one box of class cls and a view on it. A grid passes a number of records
// and a list passes rows. The controller must be bound to its name before the box is made, because
// the box is given only that name. Each scene made here must go to release().
Scene make(const char *cls, const std::string &extra, long rows, int records)
{
    vekbench::grid_start();
    photogrid2_initclass();
    results_initclass();
    Scene s;
    s.ctl = (Controller *)object_alloc(Controller::cls());
    s.ctl->rows = rows;
    if (records) {
        s.ctl->records = new std::vector<_dictionary *>;
        for (int i = 0; i < records; ++i) {
            _dictionary *d = dictionary_new(), *meta = dictionary_new();
            dictionary_appendsym(d, gensym("filename"), gensym(("img" + std::to_string(i) + ".png").c_str()));
            // The first call of folder() writes the pictures, so this happens before the timed
            // loop. Records name img0.png to img4999.png, all of which are among the 10,000 files
            // written.
            dictionary_appendstring(meta, gensym("path"), folder().c_str());
            dictionary_appenddictionary(d, gensym("metadata"), (object *)meta);
            s.ctl->records->push_back(d);
        }
    }
    gensym("benchslideout_ctl")->thing = (object *)s.ctl;
    s.p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    s.box = (object *)jbox_get_object(newobject_sprintf(
        s.p, "@vekclass %s @controllername benchslideout_ctl @patching_rect 0 0 400 600 %s", cls, extra.c_str()));
    PatcherComponent *canvas = nullptr;
    s.view = vekbench::grid_view(s.p, &canvas);
    BoxComponent *bc = canvas->getBoxComponent(s.box);
    s.shown = bc ? bc->getContainedComponent() : nullptr;
    if (s.shown)
        s.shown->setBounds(0, 0, 400, 600);
    return s;
}

// Paints the whole component into a new software image of its own size, so no window or screen is
// involved and no part is skipped as unchanged. Making the image is part of the measured time.
// Reading a pixel back keeps the result in use.
void frame(juce::Component *c)
{
    juce::Image img(juce::Image::ARGB, c->getWidth(), c->getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g(img);
    c->paintEntireComponent(g, false);
    benchmark::DoNotOptimize(img.getPixelAt(1, 1));
}

// The cast is unchecked, so this is only for scenes made with the "photogrid" class; a "results"
// scene shows a different component.
PhotoGrid2ContentComponent &content(Scene &s) { return static_cast<PhotoGrid2Component *>(s.shown)->getContent(); }

void BM_PhotoGridLoadFrame(benchmark::State &state)
{
    Scene s = make("photogrid", "@kind imagefile", 0, kImages);
    double worst = 0, total = 0;
    long passes = 0;
    for (auto _ : state) {
        // Loads the grid from the start on the first pass and again whenever all 5,000 results are
        // in, so that every timed pass has a result to load however many iterations run. The
        // refresh itself is not timed.
        if (content(s).getNumItems() >= kImages || passes == 0) {
            state.PauseTiming();
            object_method(s.box, gensym("refresh"));
            state.ResumeTiming();
        }
        // The benchmark library reports a mean, while the aim is set for every frame, so each pass
        // is also timed here to find the slowest.
        const auto t0 = std::chrono::steady_clock::now();
        pump();
        frame(s.shown);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        worst = std::max(worst, ms);
        total += ms;
        ++passes;
    }
    state.counters["worst_ms"] = worst;
    state.SetLabel(std::to_string(passes) + " passes, " + std::to_string(content(s).getNumItems()) + " tiles shown");
    release(s);
}
BENCHMARK(BM_PhotoGridLoadFrame)->Unit(benchmark::kMillisecond);

void BM_PhotoGridAllOnTheGrid(benchmark::State &state)
{
    Scene s = make("photogrid", "@kind imagefile", 0, kImages);
    for (auto _ : state) {
        object_method(s.box, gensym("refresh"));
        // The results arrive through the queues, so the loop pumps until the count is reached. It
        // ends only if each of the kImages records becomes an item.
        while (content(s).getNumItems() < kImages)
            pump();
        pump();
    }
    state.SetLabel("5,000 results, one a pass");
    release(s);
}
BENCHMARK(BM_PhotoGridAllOnTheGrid)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PhotoGridScrollFrame(benchmark::State &state)
{
    Scene s = make("photogrid", "@kind imagefile", 0, kImages);
    // The grid is filled before the loop, so only scrolling and painting are timed.
    object_method(s.box, gensym("refresh"));
    while (content(s).getNumItems() < kImages)
        pump();
    auto *grid = static_cast<PhotoGrid2Component *>(s.shown);
    int y = 0;
    for (auto _ : state) {
        // Moves 37 pixels a frame and wraps round to the top. With content 640 high in a grid 600
        // high the range is 40, so y goes 37, then 74 % 40 = 34. The lower bound of 1 avoids a
        // remainder by zero or by a negative number when the content fits the grid.
        y = (y + 37) % std::max(1, content(s).getHeight() - grid->getHeight());
        grid->setViewPosition(0, y);
        frame(s.shown);
    }
    release(s);
}
BENCHMARK(BM_PhotoGridScrollFrame)->Unit(benchmark::kMillisecond);

void BM_TileCacheMemory(benchmark::State &state)
{
    Scene s = make("photogrid", "@kind imagefile @itemsize 100", 0, 0);
    for (auto _ : state) {
        // uordblks is the number of bytes malloc has in use, so the differences between the three
        // readings give the growth from adding the tiles and then from painting them.
        const size_t before = mallinfo2().uordblks;
        for (int i = 0; i < kTiles; ++i)
            object_method(s.box, gensym("additem"), gensym((folder() + "/img" + std::to_string(i) + ".png").c_str()));
        const size_t tiles = mallinfo2().uordblks;
        auto *grid = static_cast<PhotoGrid2Component *>(s.shown);
        // Called directly because the bounds have not changed, and JUCE calls it by itself only
        // when the size does.
        grid->resized();
        // Only the first 100 tiles are painted, hence the division by 100 below. Each image is
        // freed at the end of its round, so it does not count towards the thumbnails.
        for (int i = 0; i < 100; ++i) {
            juce::Component *t = content(s).getItem(i);
            juce::Image img(juce::Image::ARGB, t->getWidth(), t->getHeight(), true, juce::SoftwareImageType());
            juce::Graphics g(img);
            t->paintEntireComponent(g, false);
        }
        const size_t painted = mallinfo2().uordblks;
        // If the first item is not a PhotoGridTile, tile_side reads -1 and broken reads 0.
        auto *first = dynamic_cast<PhotoGridTile *>(content(s).getItem(0));
        state.counters["tile_side"] = first ? first->getWidth() : -1;
        state.counters["broken"] = first && first->isBroken();
        state.counters["bytes_a_tile"] = (double)(tiles - before) / kTiles;
        state.counters["bytes_a_thumbnail"] = (double)(painted - tiles) / 100;
    }
    release(s);
}
// One iteration only: a second would add another 10,000 tiles to the same grid and paint first
// tiles that had been painted before.
BENCHMARK(BM_TileCacheMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ResultsListScrollFrame(benchmark::State &state)
{
    Scene s = make("results", "", kRows, 0);
    auto *list = static_cast<ResultsComponent *>(s.shown);
    // Makes the list box read its row count again before the first scroll.
    list->list().updateContent();
    int row = 0;
    for (auto _ : state) {
        // Steps seven rows a frame. After row 99,995 comes 100,002 % 100,000 = 2, a jump from the
        // end back to the start.
        row = (row + 7) % kRows;
        list->list().scrollToEnsureRowIsOnscreen(row);
        frame(s.shown);
    }
    state.SetLabel("100,000 rows");
    release(s);
}
BENCHMARK(BM_ResultsListScrollFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The function passed is empty because each benchmark releases its own scene.
    return vekbench::view_main(argc, argv, [] {});
}
