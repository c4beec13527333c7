// Data views of 100,000 rows (and 1,000,000 for the appends): appending the
// rows one by one (the figure per row should hold as the count grows ten
// times); a text sort that asks the client's "getcelltext", against
// std::stable_sort of the same texts with strcasecmp; and scrolling the
// table page by page in a window, each frame a scroll and a paint of the
// window's table (counter "worst_ms", the slowest frame); type-ahead,
// the first key of a burst (which reads every row's text into the cache)
// and the keys after it; a 1280 x 800 table of five columns painted
// whole; and a sectioned list of 1,000 sections of 100 rows scrolled page
// by page, each frame a scroll and a paint ("worst_ms" after the first); and
// a closed tree of 10,000 items (10 folders of 9 folders of 110 leaves)
// opened whole and painted in a window. The window benchmarks need a
// display and report an error without one.
#include "tests/support/startup.h"
#include "kernel/vek.h"
#include "ui/dataview/DataViewComponent.h"
#include "ui/dataview/HierarchicalListBox.h"
#include "ui/dataview/jdatatree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// The largest table asked for is kRows * 10 = 1,000,000 rows, which is exactly the number of texts
// start() makes, so a larger value here needs a longer loop there or table() would index past
// s_rows.
constexpr long kRows = 100000;

// The object header comes first, so a Client pointer and an object pointer name the same address.
struct Client {
    object ob;
};

/* A client's row: its records, allocated one after another. */
struct BenchRow {
    // The longest text is two letters, " row " and five digits, 12 characters and the terminator.
    char text[40];
};

// All three are filled once by start(). The tables hold raw pointers to elements of s_rows, so
// that vector must not grow or shrink while a table lives.
vekclass *s_client = nullptr;
std::vector<std::string> s_texts;
std::vector<BenchRow> s_rows;

// Answers with the row's own text and ignores the column, so every column of a table shows the
// same words. The size must be at least 1; strncpy leaves a full buffer unterminated, hence the
// explicit zero in the last byte.
void getcelltext(Client *, symbol *, BenchRow *row, char *text, long size)
{
    strncpy(text, row->text, (size_t)size - 1);
    text[size - 1] = 0;
}

// Called at the top of each benchmark; the static's initialiser does the work on the first call
// only, however often the library re-enters a benchmark to settle its iteration count.
void start()
{
    static bool started = [] {
        vektest::start(VEK_TARGET_EDITOR);
        jdataview_initclass();
        s_client = class_new("dvbenchclient", nullptr, nullptr, sizeof(Client), nullptr, 0L);
        class_addmethod(s_client, (method)getcelltext, "getcelltext", ATOM_CANT, 0L);
        class_register(gensym("nobox"), s_client);
        // The fixed seed gives the same texts in every run, so timings compare like with like. The
        // first step wraps to 3554416254, which yields "Aw row 16254". Row numbers stay below
        // 100,000, so they repeat within the million texts.
        unsigned seed = 12345;
        for (long i = 0; i < 1000000; i++) {
            seed = seed * 1103515245u + 12345u;
            char text[32];
            snprintf(text, sizeof text, "%c%c row %u", 'A' + (seed >> 16) % 26, 'a' + (seed >> 8) % 26, seed % 100000);
            s_texts.push_back(text);
        }
        // Sized in one go before any table takes an address from it.
        s_rows.resize(s_texts.size());
        for (size_t i = 0; i < s_texts.size(); i++)
            snprintf(s_rows[i].text, sizeof s_rows[i].text, "%s", s_texts[i].c_str());
        return true;
    }();
    (void)started;
}

// Makes a view of the first rows entries of s_rows with one column, "name", and a client of its
// own. The caller hands the result to free_table(), which frees both; rows must not exceed the
// size of s_rows.
t_jdataview *table(long rows)
{
    t_jdataview *x = jdataview_new();
    jdataview_setclient(x, (object *)object_alloc(s_client));
    jdataview_addcolumn(x, gensym("name"), nullptr);
    jdataview_init_nonotify_begin(x);
    for (long i = 0; i < rows; i++)
        jdataview_addrow(x, &s_rows[(size_t)i]);
    jdataview_init_nonotify_end(x);
    return x;
}

// The client is read out of the view first, as the view can't be asked once it is freed.
void free_table(t_jdataview *x)
{
    object_free(jdataview_getclient(x));
    object_free(x);
}

// The timed part is the whole of table(), so it includes making the view, client and column as
// well as the rows; only the freeing is left out. Dividing by rows lets the two sizes be compared.
void BM_AppendRows(benchmark::State &state)
{
    start();
    for (auto _ : state) {
        t_jdataview *x = table(state.range(0));
        state.PauseTiming();
        free_table(x);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendRows)->Arg(kRows)->Arg(kRows * 10)->Unit(benchmark::kMillisecond);

void BM_TextSortThroughTheClient(benchmark::State &state)
{
    start();
    t_jdataview *x = table(kRows);
    // Flipped after each pass, so from the second pass on the sort is asked for the opposite of
    // the order it last produced, not for one already in place.
    long forwards = 1;
    for (auto _ : state) {
        jdataview_sort(x, gensym("name"), forwards);
        forwards = !forwards;
    }
    free_table(x);
}
BENCHMARK(BM_TextSortThroughTheClient)->Unit(benchmark::kMillisecond);

// The yardstick for the sort above: the same first kRows texts and the same flipping of direction,
// with no client call in the comparison. The vector keeps its order between passes, as the table
// does.
void BM_StableSortOfTheTexts(benchmark::State &state)
{
    start();
    std::vector<std::string> texts(s_texts.begin(), s_texts.begin() + kRows);
    bool forwards = true;
    for (auto _ : state) {
        std::stable_sort(texts.begin(), texts.end(), [forwards](const std::string &a, const std::string &b) {
            int r = strcasecmp(a.c_str(), b.c_str());
            // Both directions use a strict comparison, so equal texts count as equivalent, which
            // std::stable_sort requires.
            return forwards ? r < 0 : r > 0;
        });
        forwards = !forwards;
    }
}
BENCHMARK(BM_StableSortOfTheTexts)->Unit(benchmark::kMillisecond);

void BM_ScrollPageByPage(benchmark::State &state)
{
    start();
    // Checked before the table is made, so the early return has nothing to free.
    if (!juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    t_jdataview *x = table(kRows);
    {
        // The view lives in its own block so that it is destroyed before free_table() frees the
        // data it was built on.
        DataViewComponent view(x);
        view.patchervis(nullptr);
        view.handleNotification(x, gensym("update"), nullptr);
        view.setSize(400, 600);
        view.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        view.setVisible(true);
        HierarchicalTableListBox *list = view.getListBox();
        list->updateContent();
        juce::Viewport *port = list->getViewport();
        const int page = port->getViewHeight();
        // The height of all rows in pixels. With rows of 20 pixels, say, it would be 2,000,000,
        // and a page of 560 would give 3,572 frames.
        const int end = list->getNumRows() * list->getRowHeight();
        juce::Image frame(juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        double worst = 0;
        long frames = 0;
        for (auto _ : state) {
            for (int y = 0; y < end; y += page) {
                // The clock starts before the scroll, so work done by moving the view counts
                // towards the frame as well as the paint.
                auto t0 = std::chrono::steady_clock::now();
                port->setViewPosition(0, y);
                juce::Graphics g(frame);
                view.paintEntireComponent(g, true);
                std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - t0;
                worst = std::max(worst, ms.count());
                frames++;
            }
        }
        state.counters["worst_ms"] = worst;
        state.counters["frames"] = (double)frames;
        view.removeFromDesktop();
    }
    free_table(x);
}
// One iteration already walks the whole table; the frames are timed one by one inside it.
BENCHMARK(BM_ScrollPageByPage)->Iterations(1)->Unit(benchmark::kMillisecond);

// The search column must be set before the keys are sent. Both calls in the loop are timed, so the
// figure is for the pair.
void BM_TypeAheadFirstKey(benchmark::State &state)
{
    start();
    t_jdataview *x = table(kRows);
    jdataview_setsearchcolumn(x, jdataview_getnamedcolumn(x, gensym("name")));
    for (auto _ : state) {
        jdataview_keynavigate(x, "");
        jdataview_keynavigate(x, "M");
    }
    free_table(x);
}
BENCHMARK(BM_TypeAheadFirstKey)->Unit(benchmark::kMillisecond);

void BM_TypeAheadLaterKey(benchmark::State &state)
{
    start();
    t_jdataview *x = table(kRows);
    jdataview_setsearchcolumn(x, jdataview_getnamedcolumn(x, gensym("name")));
    // Sent before timing starts, so the cost of the first key stays out of the loop.
    jdataview_keynavigate(x, "M");
    const char *keys[] = {"Mb", "Mq", "Mz", "Ma"};
    size_t i = 0;
    // Cycles Mb, Mq, Mz, Ma and back to Mb, so no key text is the same as the one before it.
    for (auto _ : state)
        jdataview_keynavigate(x, keys[i++ % 4]);
    free_table(x);
}
BENCHMARK(BM_TypeAheadLaterKey)->Unit(benchmark::kMicrosecond);

// The view is never put on the desktop here; it is painted straight into an image, and the same
// unchanged contents are drawn in full on each pass.
void BM_PaintWholeTable(benchmark::State &state)
{
    start();
    if (!juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    t_jdataview *x = table(kRows);
    // Four columns join "name" to make five, and take 1,000 of the 1,280 pixels between them.
    for (const char *name : {"two", "three", "four", "five"})
        jcolumn_setwidth(jdataview_addcolumn(x, gensym(name), nullptr), 250);
    {
        DataViewComponent view(x);
        view.patchervis(nullptr);
        view.handleNotification(x, gensym("update"), nullptr);
        view.setSize(1280, 800);
        view.getListBox()->updateContent();
        juce::Image frame(juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        for (auto _ : state) {
            juce::Graphics g(frame);
            view.paintEntireComponent(g, true);
        }
    }
    free_table(x);
}
BENCHMARK(BM_PaintWholeTable)->Unit(benchmark::kMillisecond);

/* 1,000 open sections of 100 rows, each with its header. */
struct SectionsModel : HierarchicalListBoxModel {
    int getNumSections() override { return 1000; }
    // The index plus one serves as the section's handle, 1 to 1000, so that section 0 is not a
    // null pointer. The model never dereferences it.
    void *getSectionAtIndex(int i) override { return (void *)(intptr_t)(i + 1); }
    bool isSectionOpen(void *) override { return true; }
    bool isSectionHeaderVisible(void *) override { return true; }
    int getNumRowsForSection(void *) override { return 100; }
    int getSectionDefaultShowingItemCount(void *) override { return 0; }
    juce::String getSectionHeaderName(void *) override { return "section"; }
    // The row counts from 0 within its section, so every section shows the same 100 texts. They
    // come from s_texts, so start() must have run.
    void getSectionItem(void *, int row, juce::Image &, juce::Image *, juce::String &text,
                        juce::String &second) override
    {
        text = s_texts[(size_t)row].c_str();
        second = "more";
    }
};

void BM_ScrollSectionedList(benchmark::State &state)
{
    start();
    // Declared before the list, and so destroyed after it, since the list keeps a pointer to the
    // model.
    SectionsModel model;
    HierarchicalListBox list("bench", &model);
    list.setSize(400, 800);
    list.updateContent();
    juce::Viewport *port = list.getViewport();
    const int page = port->getViewHeight();
    const int end = list.getNumRows() * list.getRowHeight();
    juce::Image frame(juce::Image::ARGB, list.getWidth(), list.getHeight(), true);
    double worst = 0, first = 0;
    long frames = 0;
    for (auto _ : state) {
        // Each step jumps fifty pages, so a frame shares no rows with the one before it and the
        // pass samples the list along its whole length.
        for (int y = 0; y < end; y += page * 50) {
            auto t0 = std::chrono::steady_clock::now();
            port->setViewPosition(0, y);
            juce::Graphics g(frame);
            list.paintEntireComponent(g, true);
            std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - t0;
            if (frames++ == 0)
                first = ms.count(); /* includes the fonts' first use */
            else
                worst = std::max(worst, ms.count());
        }
    }
    state.counters["first_ms"] = first;
    state.counters["worst_ms"] = worst;
    state.counters["frames"] = (double)frames;
}
BENCHMARK(BM_ScrollSectionedList)->Iterations(1)->Unit(benchmark::kMillisecond);

/* The tree's client: each item's text is its name. */
void tree_getitemtext(Client *, t_jdatatreeitem *item, const char **text)
{
    *text = ((symbol *)object_method(item, gensym("getname")))->name;
}
// Answers "onopenclose" by doing nothing, so the client adds next to no work as folders open.
void tree_nothing(Client *) {}

void BM_OpenWholeTree(benchmark::State &state)
{
    start();
    if (!juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    // A static, so the class is registered once even when the library calls this function again.
    static vekclass *c = [] {
        vekclass *k = class_new("dvtreebenchclient", nullptr, nullptr, sizeof(Client), nullptr, 0L);
        class_addmethod(k, (method)tree_getitemtext, "getitemtext", ATOM_CANT, 0L);
        class_addmethod(k, (method)tree_nothing, "onopenclose", ATOM_CANT, 0L);
        class_register(gensym("nobox"), k);
        return k;
    }();
    object *client = (object *)object_alloc(c);
    t_jdatatree *tree = jdatatree_new();
    // The 110 names are shared by all levels: "item 3" names a top folder, a folder in each top
    // folder and a leaf in each of those. Making them here keeps the string building out of the
    // tree loops.
    std::vector<symbol *> names;
    for (int i = 0; i < 110; i++)
        names.push_back(gensym(("item " + std::to_string(i)).c_str()));
    long items = 0;
    {
        // Destroyed at the end of this block, before the tree and the client it was given are
        // freed.
        DataTreeComponent view(tree, client);
        view.setSize(400, 800);
        view.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        view.setVisible(true);
        t_jdatatreeitem *root = jdatatreeitem_new(gensym("root"), nullptr);
        view.setRootItem(jdatatreeitem_component(root));
        // Only the items that have children, 10 + 90 = 100 of them, each parent ahead of its own
        // folders. The leaves and the root are not in it.
        std::vector<juce::TreeViewItem *> folders;
        for (int i = 0; i < 10; i++) {
            juce::TreeViewItem *top = jdatatreeitem_component(jdatatreeitem_new(names[(size_t)i], nullptr));
            view.getRootItem()->addSubItem(top);
            folders.push_back(top);
            for (int j = 0; j < 9; j++) {
                juce::TreeViewItem *mid = jdatatreeitem_component(jdatatreeitem_new(names[(size_t)j], nullptr));
                top->addSubItem(mid);
                folders.push_back(mid);
                for (int k = 0; k < 110; k++)
                    mid->addSubItem(jdatatreeitem_component(jdatatreeitem_new(names[(size_t)k], nullptr)));
                // One middle folder and its 110 leaves. Each top folder thus adds 9 * 111 + 1 =
                // 1,000, and ten of them make 10,000; the root is not counted.
                items += 111;
            }
            items++;
        }
        juce::Image frame(juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        /* every folder opened or closed, then a frame (the tree lays its
         * items out on the message loop's next pass) */
        auto openAll = [&](bool open) {
            for (juce::TreeViewItem *f : folders)
                f->setOpen(open);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
            juce::Graphics g(frame);
            view.paintEntireComponent(g, true);
        };
        for (auto _ : state) {
            // Closing and its frame are untimed, so each measured opening starts from a fully
            // closed tree.
            state.PauseTiming();
            openAll(false);
            state.ResumeTiming();
            openAll(true);
        }
        // Read after the last opening and while the view still exists, so it counts the rows of
        // the open tree.
        state.counters["rows_shown"] = (double)view.getNumRowsInTree();
        view.removeFromDesktop();
    }
    state.counters["items"] = (double)items;
    object_free(tree);
    object_free(client);
}
BENCHMARK(BM_OpenWholeTree)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must outlive the benchmarks, which use the desktop, components and message loop it sets up;
    // as the first local in main it is torn down last.
    juce::ScopedJuceInitialiser_GUI toolkit;
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the flags it knows, so anything left over is a mistyped option and
    // ends the run with status 1 before any benchmark starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
