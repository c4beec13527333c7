// The patcher window frame over a patcher of 1,000 boxes and 1,000 cords:
// the frame's layout for one step of a window resize (us per step; aim
// under 1 ms), one frame of a toolbar sliding in (the toolbar moved one
// step and the frame laid out; aim under 16 ms, one 60 Hz frame), and a
// second "dragenter" of the same 1,000 files, whose items the first built
// (us; aim under 1 ms), and a colour dragged in steps between a box and
// the gap beside it, each step handing the drag over, so that the box and
// then the patcher classify it (us per step; aim under 1 ms).
#include "ui/drag/DragRecipient.h"
#include "ui/patcherwindow/PatcherFrameComponent.h"
#include "ui/patcherwindow/PatcherToolbarComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "bench/viewscene.h"

#include <string>
#include <vector>

namespace {

using namespace vekbench;

struct scene : grid_scene {
    PatcherFrameComponent *frame = nullptr;
};

scene *s_scene;

scene &the_scene()
{
    if (!s_scene) {
        s_scene = new scene;
        static_cast<grid_scene &>(*s_scene) = make_grid_scene();
        object_attr_setsym(s_scene->view, gensym("toolbarid"), gensym("patchereditor"));
        s_scene->frame = (PatcherFrameComponent *)object_method(s_scene->view, gensym("makeframe"));
    }
    return *s_scene;
}

void BM_FrameLayoutPerResizeStep(benchmark::State &state)
{
    scene &sc = the_scene();
    int step = 0;
    for (auto _ : state) {
        sc.frame->setSize(900 + (step % 200), 700 + (step % 100));
        ++step;
    }
}
BENCHMARK(BM_FrameLayoutPerResizeStep)->Unit(benchmark::kMicrosecond);

void BM_ToolbarSlideFrame(benchmark::State &state)
{
    scene &sc = the_scene();
    PatcherToolbarComponent *top = sc.frame->getToolbar(PatcherToolbarComponent::top);
    int step = 0;
    for (auto _ : state) {
        top->setTopLeftPosition(top->getX(), -34 + (step % 35));
        sc.frame->layout(0);
        ++step;
    }
}
BENCHMARK(BM_ToolbarSlideFrame)->Unit(benchmark::kMicrosecond);

class Receiver : public DragRecipient {
public:
    object *getDragReceiver() override { return receiver; }
    object *getDragReference() override { return nullptr; }
    object *receiver = nullptr;
};

void BM_SecondDragEnterOf1000Files(benchmark::State &state)
{
    the_scene();
    Receiver r;
    r.receiver = (object *)object_new(gensym("nobox"), gensym("jpatcher"));
    juce::StringArray files;
    for (int i = 0; i < 1000; ++i)
        files.add("/tmp/bench_drag_" + juce::String(i) + ".txt");
    r.fileDragEnter(files, 10, 10); /* the first builds the items */
    for (auto _ : state)
        r.fileDragEnter(files, 10, 10);
    r.fileDragExit(files);
    object_free(r.receiver);
}
BENCHMARK(BM_SecondDragEnterOf1000Files)->Unit(benchmark::kMicrosecond);

void BM_DragMoveHandedBetweenABoxAndTheCanvas(benchmark::State &state)
{
    scene &sc = the_scene();
    sc.frame->setSize(1200, 1200);
    object_attr_setchar(sc.view, gensym("locked"), 0);
    PatcherComponent *c = sc.canvas;
    auto at = [&](double x, double y) {
        return sc.frame->getLocalPoint(&c->getContent(), c->getZoomController().toContent(x, y));
    };
    /* the middle box of the grid, and the gap below it */
    const int middle = kGridBoxes / 2 + kGridColumns / 2;
    const double x = 10 + (middle % kGridColumns) * 45 + 5, y = 10 + (middle / kGridColumns) * 28;
    const juce::Point<int> points[2] = {at(x, y + 5), at(x, y + 25)};
    const juce::String colour = "color: ff336699";
    if (!sc.frame->isInterestedInTextDrag(colour)) {
        state.SkipWithError("the patcher refused the colour");
        return;
    }
    sc.frame->textDragEnter(colour, points[1].x, points[1].y);
    int step = 0;
    for (auto _ : state) {
        const juce::Point<int> p = points[step++ % 2];
        sc.frame->textDragMove(colour, p.x, p.y);
    }
    if (sc.frame->getDragTarget() == (object *)sc.p && step % 2 == 1)
        state.SkipWithError("the box did not take the drag");
    sc.frame->textDragExit(colour);
}
BENCHMARK(BM_DragMoveHandedBetweenABoxAndTheCanvas)->Unit(benchmark::kMicrosecond);

void free_scenes()
{
    if (!s_scene)
        return;
    object_method(s_scene->view, gensym("freeframe"), s_scene->frame);
    object_free(s_scene->view);
    object_free(s_scene->p);
    delete s_scene;
    s_scene = nullptr;
}

} // namespace

int main(int argc, char **argv) { return view_main(argc, argv, free_scenes); }
