// A table of 1,000 rows whose three columns hold check-box, slider and menu
// cells, scrolled in a window page by page and then row by row, each frame
// a scroll (which makes the cells of the rows coming into view) and a paint
// of the window's table; counter "first_ms" is the first frame (which makes
// the cells of a whole page), "worst_ms" the slowest after it (the aim is
// every frame under 16 ms), and "open_ms" the making and showing of the view
// before any frame (the first use of fonts in the process falls there). Needs a display; reports an error without one.
#include "tests/support/startup.h"
#include "kernel/vek.h"
#include "kernel/atom.h"
#include "ui/dataview/DataViewComponent.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr long kRows = 1000;

struct Client {
    object ob;
};

vekclass *s_client = nullptr;

void getcellvalue(Client *, symbol *col, void *row, long *count, atom *av)
{
    const long n = (long)(t_ptr_int)row;
    if (col == gensym("slider"))
        atom_setfloat(av, (double)(n % 10));
    else
        atom_setlong(av, col == gensym("menu") ? n % 3 : n % 2);
    *count = 1;
}

void getcellmenu(Client *, symbol *, void *, long *count, atom *av, char **, long *)
{
    atom_setsym(av, gensym("low"));
    atom_setsym(av + 1, gensym("middle"));
    atom_setsym(av + 2, gensym("high"));
    *count = 3;
}

void rowcomponent(Client *, symbol *col, void *, long *kind, long *options, symbol **)
{
    *kind = col == gensym("check") ? JDV_CELL_CHECKBOX : col == gensym("slider") ? JDV_CELL_SLIDER : JDV_CELL_MENU;
    *options = *kind == JDV_CELL_MENU ? 1 : 0;
}

void BM_ScrollCellTable(benchmark::State &state)
{
    static bool started = [] {
        vektest::start(VEK_TARGET_EDITOR);
        jdataview_initclass();
        s_client = class_new("dvcellsbenchclient", nullptr, nullptr, sizeof(Client), nullptr, 0L);
        class_addmethod(s_client, (method)getcellvalue, "getcellvalue", ATOM_CANT, 0L);
        class_addmethod(s_client, (method)getcellmenu, "getcellmenu", ATOM_CANT, 0L);
        class_addmethod(s_client, (method)rowcomponent, "rowcomponent", ATOM_CANT, 0L);
        class_register(gensym("nobox"), s_client);
        return true;
    }();
    (void)started;
    if (!juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    t_jdataview *x = jdataview_new();
    object *client = (object *)object_alloc(s_client);
    jdataview_setclient(x, client);
    for (const char *name : {"check", "slider", "menu"}) {
        t_jcolumn *c = jdataview_addcolumn(x, gensym(name), nullptr);
        jcolumn_setwidth(c, 130);
        jcolumn_setrowcomponentmsg(c, gensym("rowcomponent"));
    }
    jdataview_init_nonotify_begin(x);
    for (long i = 1; i <= kRows; i++)
        jdataview_addrow(x, (void *)(t_ptr_int)i);
    jdataview_init_nonotify_end(x);
    auto opened = std::chrono::steady_clock::now();
    {
        DataViewComponent view(x);
        view.patchervis(nullptr);
        view.handleNotification(x, gensym("update"), nullptr);
        view.setSize(400, 600);
        view.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        view.setVisible(true);
        HierarchicalTableListBox *list = view.getListBox();
        list->updateContent();
        juce::Viewport *port = list->getViewport();
        const int page = port->getViewHeight(), rowHeight = list->getRowHeight();
        const int end = list->getNumRows() * rowHeight;
        juce::Image frame(juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        state.counters["open_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opened).count();
        double worst = 0, first = -1;
        long frames = 0;
        for (auto _ : state) {
            for (int step : {page, rowHeight})
                for (int y = 0; y < end; y += step) {
                    auto t0 = std::chrono::steady_clock::now();
                    port->setViewPosition(0, y);
                    juce::Graphics g(frame);
                    view.paintEntireComponent(g, true);
                    std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - t0;
                    if (first < 0)
                        first = ms.count();
                    else
                        worst = std::max(worst, ms.count());
                    frames++;
                }
        }
        state.counters["first_ms"] = first;
        state.counters["worst_ms"] = worst;
        state.counters["frames"] = (double)frames;
        view.removeFromDesktop();
    }
    object_free(x);
    object_free(client);
}
BENCHMARK(BM_ScrollCellTable)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace


int main(int argc, char **argv)
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
