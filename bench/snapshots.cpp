// The toolbar's snapshot menu over 10,000 snapshots: the menu filled from
// the snapshot object and its popup built and handed to the popup entry
// (answered at once, dismissed), as a click on the box does (aim: under
// 100 ms). The on-screen layout of the popup is the toolkit's and is not
// measured here.
#include "bench/viewscene.h"
#include "ui/patcherwindow/ToolbarControls.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "ui/snapshots/snapshots.h"
#include "patcher/jbox.h"

#include <string>
#include <vector>

namespace {

using namespace vekbench;

constexpr long kSnapshots = 10000;

// Holds nothing but the object header: the functions below answer from constants and s_names.
struct Snapshots {
    object ob;
};
vekclass *s_class = nullptr;
std::vector<symbol *> s_names;
void *snap_new() { return object_alloc(s_class); }
long snap_count(Snapshots *) { return kSnapshots; }
long snap_current(Snapshots *) { return 5000; }
// There is no range check, so i must be from 0 to kSnapshots - 1, and s_names must have been
// filled by the_scene().
symbol *snap_name(Snapshots *, long i) { return s_names[(size_t)i]; }

struct scene {
    _jpatcher *p = nullptr;
    object *view = nullptr, *snapshots = nullptr, *menu = nullptr;
    juce::Component *area = nullptr;
};

// Built on the first call and shared afterwards by the benchmark and by the clean-up in main. The
// class has to be registered before object_new looks it up by name, and the view is made last, on
// a patcher that already holds the box.
scene &the_scene()
{
    static scene s = [] {
        scene sc;
        grid_start();
        toolbarsnapshotmenu_initclass();
        s_class = class_new("benchsnapshots", (method)snap_new, nullptr, sizeof(Snapshots), nullptr, 0);
        class_addmethod(s_class, (method)snap_count, "getnumsnapshots", ATOM_CANT, 0);
        class_addmethod(s_class, (method)snap_current, "getcurrentsnapshot", ATOM_CANT, 0);
        class_addmethod(s_class, (method)snap_name, "getsnapshotname", ATOM_CANT, 0);
        class_register(gensym("nobox"), s_class);
        // Indexes start at 0 and the names at 1, so the current snapshot, index 5000, is called
        // "snapshot 5001".
        for (long i = 0; i < kSnapshots; ++i)
            s_names.push_back(gensym(("snapshot " + std::to_string(i + 1)).c_str()));
        sc.snapshots = (object *)object_new(gensym("nobox"), gensym("benchsnapshots"));
        sc.p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
        auto *box = (_jbox *)newobject_sprintf(sc.p, "@vekclass toolbarsnapshotmenu @patching_rect 0 0 200 22");
        sc.menu = box ? (object *)jbox_get_object(box) : nullptr;
        atom args[2];
        atom_setobj(args, sc.p);
        atom_setsym(args + 1, gensym(""));
        sc.view = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args);
        // area stays null if the view has no component for the box; the benchmark tests for that
        // before it uses it.
        object_method(sc.view, gensym("getcontainedcomponent"), box, &sc.area);
        return sc;
    }();
    return s;
}

void BM_SnapshotMenuBuiltAndShown(benchmark::State &state)
{
    scene &s = the_scene();
    // A dynamic_cast of null gives null, so the one test covers both a missing component and one
    // of another kind.
    auto *menu = dynamic_cast<BasicMenu *>(s.area);
    if (!s.menu || !menu) {
        state.SkipWithError("no snapshot menu box");
        return;
    }
    size_t offered = 0;
    // Stands in for the user: it counts the entries at the top level of the popup and returns 0,
    // which JUCE uses for a menu dismissed without a choice. The count restarts with each popup,
    // so the label tells the size of the last one.
    vekpopup_setanswerer([&offered](const juce::PopupMenu &m) {
        offered = 0;
        for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
            ++offered;
        return 0;
    });
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::MouseEvent press(juce::Desktop::getInstance().getMainMouseSource(), {5, 5},
                                 juce::ModifierKeys::leftButtonModifier, 0, 0, 0, 0, 0, s.area, s.area, now, {5, 5},
                                 now, 1, false);
    for (auto _ : state) {
        // The snapshot object is set again in each round, so that filling the menu is timed along
        // with the popup.
        object_attr_setobj(s.menu, gensym("snapshotobject"), s.snapshots);
        menu->mouseDownMenu(press);
    }
    // The answerer refers to the local variable offered, so it must be taken out before this
    // function returns.
    vekpopup_setanswerer(nullptr);
    state.SetLabel(std::to_string(offered) + " entries offered");
}
BENCHMARK(BM_SnapshotMenuBuiltAndShown)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return vekbench::view_main(argc, argv, [] {
        scene &s = the_scene();
        // The view goes before the patcher it shows, and the snapshot object last, since the menu
        // box in the patcher was given it.
        object_free(s.view);
        object_free(s.p);
        object_free(s.snapshots);
    });
}
