// The project view's tree rebuilt for one keystroke of its filter over a
// project of 10,000 items (aim: under 16 ms, one 60 Hz frame), and rebuilt
// whole without a filter: half patchers, half sound files, in a view
// without a window.
#include "bench/viewscene.h"
#include "browser/projectview/ProjectViewComponent.h"
#include "browser/projectview/projectview.h"
#include "environment/projects/project.h"
#include "kernel/files/fileformat.h"
#include "kernel/files/path.h"
#include "ui/patcherview/BoxComponent.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace {

// Builds one scene on first use and keeps it in s_scene for both benchmarks; main hands free_scene
// to the runner for the teardown. The scene loads a generated project file, sets it as the model
// of a box in a patcher, and finds that box's component inside a view of the patcher. The
// benchmarks change the box by attribute or message and then read the component's tree. The files
// listed in the project are never created.
constexpr int kItems = 10000;

struct scene {
    object *project = nullptr;
    _jpatcher *patcher = nullptr;
    object *view = nullptr;
    object *box = nullptr;
    ProjectViewComponent *tree = nullptr;
};
scene *s_scene;

// Gives 0 when the lookup fails or leaves a file name over, since the pathname then did not name a
// folder.
short folder_of(const std::string &native)
{
    short path = 0;
    char name[VEK_PATH_MAX];
    return path_frompathname(native.c_str(), &path, name) == 0 && !*name ? path : 0;
}

scene &get()
{
    if (s_scene)
        return *s_scene;
    vekbench::grid_start();
    project_init();
    fileformat_add(gensym(".wav"), gensym("WAVE"), 0, nullptr, gensym("audiofile"));
    projectview_initclass();
    char tmpl[] = "/tmp/vek-bench-projectview-XXXXXX";
    const std::string root = mkdtemp(tmpl) ? tmpl : "/tmp";
    const std::string folder = root + "/Big";
    mkdir(folder.c_str(), 0755);
    std::ofstream f(folder + "/Big.vekproj");
    f << "{\"name\": \"Big\", \"hideprojectwindow\": 1, \"sortmode\": 1, \"contents\": {\"patchers\": {";
    for (int i = 0; i < kItems / 2; i++)
        f << (i ? ", " : "") << "\"patch" << i << ".vekpat\": {\"kind\": \"patcher\", \"local\": 1}";
    f << "}, \"media\": {";
    for (int i = 0; i < kItems / 2; i++)
        f << (i ? ", " : "") << "\"Sound " << i << ".wav\": {\"kind\": \"audiofile\", \"local\": 1}";
    f << "}}}";
    // project_new is given this folder below, so the buffered text must be on disk by then.
    f.close();
    s_scene = new scene;
    s_scene->project = project_new(gensym("Big"), folder_of(folder), PROJECT_QUIETLOAD);
    s_scene->patcher = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    s_scene->box = (object *)jbox_get_object(
        (_jbox *)newobject_sprintf(s_scene->patcher, "@vekclass projectview @patching_rect 0 0 300 400"));
    PatcherComponent *canvas = nullptr;
    s_scene->view = vekbench::grid_view(s_scene->patcher, &canvas);
    object_attr_setobj(s_scene->box, gensym("model"), s_scene->project);
    // Searches depth first; a std::function, because a plain lambda cannot name itself to recurse.
    // The last match visited is the one kept.
    std::function<void(juce::Component *)> find = [&](juce::Component *p) {
        for (juce::Component *k : p->getChildren()) {
            if (auto *t = dynamic_cast<ProjectViewComponent *>(k))
                s_scene->tree = t;
            find(k);
        }
    };
    find(canvas);
    std::string cmd = "rm -rf '" + root + "'";
    if (std::system(cmd.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", root.c_str());
    return *s_scene;
}

void free_scene()
{
    if (!s_scene)
        return;
    // The view shows the patcher, and the patcher's box has the project as its model, so each user
    // goes before what it uses.
    object_free(s_scene->view);
    object_free(s_scene->patcher);
    object_free(s_scene->project);
    delete s_scene;
    s_scene = nullptr;
}

// Counts items two levels below the root, leaving out the groups directly under it; 0 without a
// component.
int rows(scene &sc)
{
    int n = 0;
    for (int i = 0; sc.tree && i < sc.tree->root()->getNumSubItems(); i++)
        n += sc.tree->root()->getSubItem(i)->getNumSubItems();
    return n;
}

// "patch1" then "patch12" and back: each keystroke rebuilds the tree.
void BM_ProjectViewFilterKeystroke(benchmark::State &state)
{
    scene &sc = get();
    bool longer = false;
    for (auto _ : state) {
        // Alternating the texts makes each assignment a change. Of the 5,000 patcher names 1,111
        // contain "patch1" and 111 contain "patch12", so the label's count depends on which text
        // came last.
        object_attr_setsym(sc.box, gensym("filtertext"), gensym(longer ? "patch12" : "patch1"));
        longer = !longer;
        benchmark::DoNotOptimize(sc.tree->root()->getNumSubItems());
    }
    state.SetLabel(std::to_string(rows(sc)) + " rows shown of " + std::to_string(kItems));
}
BENCHMARK(BM_ProjectViewFilterKeystroke)->Unit(benchmark::kMillisecond);

void BM_ProjectViewRebuildAll(benchmark::State &state)
{
    scene &sc = get();
    // The scene is shared, so the text left by the keystroke benchmark is replaced before timing
    // starts.
    object_attr_setsym(sc.box, gensym("filtertext"), gensym(""));
    for (auto _ : state) {
        object_method(sc.box, gensym("refresh"));
        benchmark::DoNotOptimize(sc.tree->root()->getNumSubItems());
    }
    state.SetLabel(std::to_string(rows(sc)) + " rows");
}
BENCHMARK(BM_ProjectViewRebuildAll)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return vekbench::view_main(argc, argv, free_scene); }
