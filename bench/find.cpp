// The find bar over a patcher of 10,000 boxes: 9,900 object boxes in 100
// subpatchers of 99 each, beside the 100 subpatcher boxes, one box in 50
// a "metro". Return pressed in the bar with "metro" typed, until both
// result labels read the new search (ms per search; aim under 50 ms).
#include "ui/patcherview/patcherview_internal.h"
#include "ui/patcherwindow/PatcherFrameComponent.h"
#include "ui/widgets/FindComponent.h"
#include "tests/support/queues.h"
#include "bench/viewscene.h"

#include <string>

namespace {

using namespace vekbench;

// Any 99 consecutive numbers include a multiple of 50, so each subpatcher gets at least one
// "metro" box; the final label check, which expects 100 subpatchers with matches, depends on this.
constexpr int kSubpatchers = 100, kPerSubpatcher = 99;

struct scene {
    _jpatcher *p = nullptr;
    object *view = nullptr;
    PatcherComponent *canvas = nullptr;
    PatcherFrameComponent *frame = nullptr;
};

scene *s_scene;

// Box numbers run on from one subpatcher to the next through first: subpatcher 3 holds 297 to 395,
// so its "metro" boxes are 300 and 350.
void fill(_jpatcher *p, int first, int count, double x)
{
    for (int i = 0; i < count; i++) {
        const int n = first + i;
        newobject_sprintf(p, "@vekclass newobj @text \"%s %d\" @patching_rect %g %d 60 22",
                          n % 50 == 0 ? "metro" : "+", n, x, 10 + 28 * i);
    }
}

// Builds the scene on the first call and returns the same one afterwards, which keeps the building
// out of the timed loop.
scene &the_scene()
{
    if (!s_scene) {
        grid_start();
        s_scene = new scene;
        scene &s = *s_scene;
        s.p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
        for (int k = 0; k < kSubpatchers; k++) {
            auto *b = (_jbox *)newobject_sprintf(s.p, "@vekclass newobj @text \"p sub%d\" @patching_rect %d %d 60 22",
                                                 k, 10 + 70 * (k % 10), 10 + 28 * (k / 10));
            if (auto *inner = b ? (_jpatcher *)jbox_get_object(b) : nullptr)
                fill(inner, k * kPerSubpatcher, kPerSubpatcher, 10);
        }
        s.view = grid_view(s.p, &s.canvas);
        object_attr_setchar(s.view, gensym("locked"), 0);
        object_attr_setsym(s.view, gensym("toolbarid"), gensym("patchereditor"));
        s.frame = (PatcherFrameComponent *)object_method(s.view, gensym("makeframe"));
        ((t_patcherview *)s.view)->v_frame = s.frame;
        object_method(s.view, gensym("executefind"), "metro");
        vektest::pump_queues();
    }
    return *s_scene;
}

void BM_FindReturnToLabels(benchmark::State &state)
{
    scene &s = the_scene();
    FindComponent &bar = s.frame->getFindComponent();
    // Counts pump rounds over the whole run, not per search, so a search that never fills the
    // label ends the loop instead of hanging it.
    long rounds = 0;
    for (auto _ : state) {
        // The empty label marks the search as pending. Without this the wait below would see the
        // previous search's text and stop at once.
        bar.setFindResult1Text("");
        object_method(s.view, gensym("findreturnkeypressed"));
        while (bar.getResult1Label().getText().isEmpty() && rounds < 1000000) {
            vektest::pump_queues();
            ++rounds;
        }
    }
    // The top patcher holds only "p sub" boxes, hence 0 matches there. A wait that ran out of
    // rounds leaves the first label empty and is reported here too.
    if (bar.getResult1Label().getText() != "0 matches" || bar.getResult2Label().getText() != "(100 subpatchers have matches)")
        state.SkipWithError(("labels " + bar.getResult1Label().getText() + " " + bar.getResult2Label().getText())
                                .toStdString()
                                .c_str());
}
BENCHMARK(BM_FindReturnToLabels)->Unit(benchmark::kMillisecond);

void free_scenes()
{
    // No scene exists if the benchmark never ran, for example when a filter left it out.
    if (!s_scene)
        return;
    // The view goes before the patcher it was made on.
    object_free(s_scene->view);
    object_free(s_scene->p);
    delete s_scene;
    s_scene = nullptr;
}

} // namespace

int main(int argc, char **argv) { return view_main(argc, argv, free_scenes); }
