// The parameters window opened by the hub's "show_window": its rectangle
// and columns, the layout kept in "parameter_window.json" (a damaged file
// said once), the search, the disabled table of a patcher that cannot be
// saved, and the commands' enabling; the mappings window in the drawer
// and in a window of its own, and mapping mode's menu commands.
#include "ui/paramwindow/paramwindow.h"
#include "parameters/hub/paramhub.h"
#include "parameters/parameters.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "parameters/mapping/parammap.h"
#include "parameters/mapping/parammapwindow.h"
#include "ui/inspector/inspector.h"
#include "ui/patcherview/patcherview_internal.h"
#include "patcher/controller/jpatchercontroller.h"
#include "ui/patcherwindow/drawercontroller.h"
#include "ui/dataview/jdataview.h"
#include "ui/dataview/DataViewComponent.h"
#include "ui/patcherview/tests/viewtest.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"
#include "kernel/external.h"
#include "kernel/files/loader.h"
#include "kernel/files/path.h"
#include "tests/support/posts.h"
#include "tests/support/ui/loop.h"
#include "ui/menus/jmenu.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherwindow/PatcherFrameComponent.h"
#include "ui/patcherwindow/PatcherToolbarComponent.h"
#include "ui/widgets/ClearableTextEditor.h"
#include "tests/support/symbols.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using vektest::S;

namespace {


// The path of the preferences file, or an empty string when preferences_path fails. With an empty
// path the remove in SetUp and the writes of the tests act on no file at all, since full starts
// empty and is only filled on success.
std::string prefs_file()
{
    short path = 0;
    char full[512] = "";
    if (preferences_path(nullptr, 1, &path) == 0)
        path_toabsolutesystempath(path, "parameter_window.json", full);
    return full;
}

// One box of a patcher's JSON whose parameter takes its long name from the saved "valueof"
// attributes. An empty short name leaves its key out entirely instead of saving an empty one. The
// strings are pasted in unescaped, so a name must hold no quote or backslash.
std::string number_box(const std::string &id, const std::string &name, const std::string &shortname = "")
{
    return "{\"box\": {\"id\": \"" + id + "\", \"vekclass\": \"number\", \"patching_rect\": [10, 10, 50, 22], "
           "\"parameter_enable\": 1, \"saved_attribute_attributes\": {\"valueof\": {\"parameter_longname\": \"" +
           name + "\"" + (shortname.empty() ? "" : ", \"parameter_shortname\": \"" + shortname + "\"") + "}}}}";
}

// Each test starts without a preferences file and loads its own patchers. Those put in patchers_
// belong to the fixture, so a test must not free them; a window's own patcher is not among them
// and may be freed to close the window.
class ParamWindow : public viewtest::ViewTest {
protected:
    void SetUp() override
    {
        // The initialiser of a static runs at the first SetUp only, so hooks and classes are
        // registered once per process although SetUp runs before each test.
        static bool once = [] {
            vekparamwindow_register();
            parameter_init();
            param_hub_window_initclass();
            return true;
        }();
        (void)once;
        // The file and the rectangle already read from it are separate state. Both have to go, or
        // a test would open its window with the layout that an earlier one saved or wrote.
        std::remove(prefs_file().c_str());
        param_hub_window_resetsaverect();
    }
    void TearDown() override
    {
        // Patchers are freed and the pending work pumped before the base fixture is taken down, so
        // that whatever the freeing leaves queued still finds the views' surroundings in place.
        for (_jpatcher *p : patchers_)
            object_free(p);
        viewtest::pump();
        viewtest::ViewTest::TearDown();
    }
    // A top-level patcher of the parameters and its hub, its window open.
    t_param_hub *open(const std::vector<std::string> &boxes)
    {
        // The separator goes in front of each box but the first: two boxes A and B give "A, B",
        // and no boxes give an empty list. A trailing comma would not be valid JSON.
        std::string list;
        for (const std::string &b : boxes)
            list += (list.empty() ? "" : ", ") + b;
        std::string doc = "{\"patcher\": {\"rect\": [0, 0, 400, 300], \"boxes\": [" + list + "], \"lines\": []}}";
        auto *p = (_jpatcher *)lowload_jpatcher_frombuffer(doc.c_str(), (long)doc.size());
        EXPECT_NE(p, nullptr);
        // Kept before anything else is done with it, so that TearDown frees the patcher even if
        // the test stops at a later assertion.
        patchers_.push_back(p);
        t_param_hub *h = parameter_get_hub_for_patcher(p, 1);
        // The parameters are gathered before the window is asked for, and the loop is pumped after
        // it, so a caller can read window and rows as soon as this returns.
        param_hub_gather_if_needed(h);
        object_method(h, S("show_window"));
        viewtest::pump();
        return h;
    }
    static t_jdataview *dataview(t_param_hub *h)
    {
        // Looked up from the hub's current window at each call. A window that was closed and
        // opened again has another data view, so a pointer obtained here must not be kept across a
        // close.
        return param_hub_windata_getdataview(param_hub_window_getwindata(h->window));
    }
    // The visible columns' labels (or names) in on-screen order.
    static std::vector<std::string> shown(t_param_hub *h, bool names = false)
    {
        std::vector<std::string> out;
        t_jdataview *dv = dataview(h);
        // The index runs over on-screen positions, and hidden columns are passed over. A column
        // with an empty label still counts, which is why the default layout gives eleven strings
        // with "" as the first.
        for (long i = 0, n = jdataview_getnumcolumns(dv); i < n; ++i)
            if (t_jcolumn *c = jdataview_getnthcolumn(dv, i); c && jcolumn_getvisible(c))
                out.push_back((names ? jcolumn_getname(c) : jcolumn_getlabel(c))->name);
        return out;
    }
    std::vector<_jpatcher *> patchers_;
};

TEST_F(ParamWindow, OpensAtTheDefaultRectangleAndKeepsItsLayout)
{
    t_param_hub *h = open({number_box("obj-1", "Volume"), number_box("obj-2", "Pan")});
    ASSERT_NE(h->window, nullptr);
    object *window = h->window;
    object *view = param_hub_window_getview(window);
    ASSERT_NE(view, nullptr);
    _jpatcher *wp = (_jpatcher *)object_attr_getobj(view, S("patcher"));
    _rect r = {};
    jpatcher_get_defrect(wp, &r);
    // Compared as whole vectors, so that a failure prints all four numbers and not just the first
    // that differs.
    EXPECT_EQ(std::vector<double>({r.x, r.y, r.width, r.height}), std::vector<double>({50, 100, 1050, 300}));
    _rect table = {};
    jbox_get_patching_rect((_jbox *)param_hub_window_getwindata(window), &table);
    // The table starts one pixel down and is 299 high: 1 + 299 = 300, so it ends exactly at the
    // bottom of the default window.
    EXPECT_EQ(table.y, 1);
    EXPECT_EQ(table.height, 299);
    EXPECT_EQ(shown(h), (std::vector<std::string>{"", "#", "Name", "Short Name", "Type", "Range", "Visibility",
                                                  "Unit Style", "I", "Initial Value", "Value"}));
    EXPECT_EQ(jdataview_getnumrows(dataview(h)), 2);
    object_method(h, S("show_window"));   // the same window again
    EXPECT_EQ(h->window, window);

    // closing saves the layout; a saved "Value" then "Name" shows just those
    object_free(wp);
    // The hub's window pointer is checked only after the pump. The hub itself lives on with its
    // patcher, which is what lets it open a second window below.
    viewtest::pump();
    EXPECT_EQ(h->window, nullptr);
    _dictionary *saved = nullptr;
    // The lambda finds the preferences folder for the read. The dictionary that comes back is the
    // test's to free, and the assertion stops the test before an unread one is used.
    ASSERT_EQ(dictionary_read("parameter_window.json", [] { short p = 0; preferences_path(nullptr, 0, &p); return p; }(),
                              &saved), VEK_ERR_NONE);
    EXPECT_TRUE(dictionary_hasentry(saved, S("rect")));
    object_free(saved);
    // Written after the close, whose own save would otherwise replace it. The temporary stream is
    // destroyed at the end of the statement, so the file is complete before the window reads it.
    // Of the three saved columns "gone" matches none and is dropped; the other two show in the
    // file's order, and the columns the file leaves out are hidden.
    std::ofstream(prefs_file()) << "{\"rect\": [60, 110, 800, 250], \"state\": {\"columns\": ["
                                   "{\"name\": \"parameter_vekval\", \"width\": 120}, {\"name\": \"gone\", \"width\": 5}, "
                                   "{\"name\": \"parameter_longname\", \"width\": 90}]}}";
    object_method(h, S("show_window"));
    viewtest::pump();
    EXPECT_EQ(shown(h, true), (std::vector<std::string>{"parameter_vekval", "parameter_longname"}));
    EXPECT_EQ(jcolumn_getwidth(jdataview_getnamedcolumn(dataview(h), S("parameter_longname"))), 90);
}

// A class named "param_tester" gets a "dblclick" that opens the window of
// the hub its object's patcher holds, or says the hub is missing.
TEST_F(ParamWindow, ATestersDoubleClickOpensTheWindowOfItsPatchersHub)
{
    // The class defines no "dblclick" of its own, so the message can only work through the hook
    // that vekparamwindow_register filed. It is made once, in a static, and objects of it are
    // allocated directly because it has no constructor.
    static vekclass *tester = [] {
        vekclass *c = class_new("param_tester", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
        run_class_registration(c);
        class_register(S("nobox"), c);
        return c;
    }();
    t_param_hub *h = open({number_box("obj-1", "Volume")});
    ASSERT_NE(h->window, nullptr);
    object_free(object_attr_getobj(param_hub_window_getview(h->window), S("patcher"))); // closed
    viewtest::pump();
    // The window has to be gone first, or the check after the double click would pass on the one
    // that open() made.
    ASSERT_EQ(h->window, nullptr);
    auto *o = (object *)object_alloc(tester);
    object_obex_storeflags(o, S("#P"), (object *)h->owner, OBEX_STORE_REFERENCE); // the test owns both patchers
    object_method(o, S("dblclick"));
    viewtest::pump();
    EXPECT_NE(h->window, nullptr);

    // Loaded here and not through open(), which obtains a hub for the patcher it loads; this one
    // must stay without a hub.
    std::string doc = "{\"patcher\": {\"rect\": [0, 0, 400, 300], \"boxes\": [], \"lines\": []}}";
    auto *bare = (_jpatcher *)lowload_jpatcher_frombuffer(doc.c_str(), (long)doc.size());
    patchers_.push_back(bare);
    object_obex_storeflags(o, S("#P"), (object *)bare, OBEX_STORE_REFERENCE);
    // Capturing starts just before the failing double click, so the search below sees nothing
    // posted earlier. It looks for the text inside each post, and other posts do not disturb it.
    PostCapture posts;
    object_method(o, S("dblclick"));
    bool said = false;
    for (const std::string &t : posts.texts())
        said |= t.find("parameter: missing parameter hub.") != std::string::npos;
    EXPECT_TRUE(said);
    // The object lets go of its patcher before it is freed; the patcher stays alive until
    // TearDown.
    object_obex_storeflags(o, S("#P"), nullptr, OBEX_STORE_REFERENCE);
    object_free(o);
}

TEST_F(ParamWindow, ADamagedFileLeavesTheDefaultsAndIsSaidOnce)
{
    // The text breaks off inside the array, so it cannot be parsed as JSON.
    std::ofstream(prefs_file()) << "{\"rect\": [1, 2";
    // The capture has to be in place before the first window opens, since the complaint may come
    // with either of the two.
    PostCapture posts;
    t_param_hub *a = open({number_box("obj-1", "Volume")});
    t_param_hub *b = open({number_box("obj-1", "Gain")});
    ASSERT_NE(a->window, nullptr);
    ASSERT_NE(b->window, nullptr);
    // Counts the posts that name the file over both openings: two windows, one post. The second
    // window must still show the full default set of columns although nothing is said for it.
    size_t said = 0;
    for (const std::string &t : posts.texts())
        said += t.find("parameter_window.json") != std::string::npos;
    EXPECT_EQ(said, 1u);
    EXPECT_EQ(shown(b).size(), 11u);
}

TEST_F(ParamWindow, SearchKeepsNamesHoldingTheTextAndCommandsFollowThePatcher)
{
    t_param_hub *h = open({number_box("obj-1", "Volume"), number_box("obj-2", "volume"),
                           number_box("obj-3", "Left", "Vol L")});
    t_jdataview *dv = dataview(h);
    param_hub_window_performsearch(h->window, "Vol");
    // Two of the three rows stay: "Volume" by its long name and "Left" by its short name "Vol L".
    // "volume" goes, so the search tells capitals from small letters and looks at both names.
    EXPECT_EQ(jdataview_getnumrows(dv), 2);
    param_hub_window_performsearch(h->window, "");
    EXPECT_EQ(jdataview_getnumrows(dv), 3);

    object *window = h->window;
    EXPECT_TRUE(object_commandenabled(window, S("snapshotpatcher")));
    EXPECT_TRUE(object_commandenabled(window, S("backtodefault")));
    EXPECT_TRUE(object_commandenabled(window, S("floatprecision")));

    // a patcher that cannot be saved disables every cell
    void **rows = jdataview_getallrows(dv);
    ASSERT_NE(rows, nullptr);
    object *windata = param_hub_window_getwindata(window);
    // The cell is shown to be editable first, so that the refusal further down can only come from
    // the patcher and not from the column or the row.
    EXPECT_TRUE(object_method(windata, S("getcelleditable"), S("parameter_range"), rows[0]));
    // The flag is set on the hub's patcher, not on the table. The box must report itself disabled
    // straight away, with no pump in between.
    object_attr_setchar(h->owner, S("cansave"), 0);
    EXPECT_EQ(object_attr_getlong(windata, S("disabled")), 1);
    EXPECT_FALSE(object_method(windata, S("getcelleditable"), S("parameter_range"), rows[0]));
    // The array of rows is the caller's to free, and only after the last use of rows[0].
    sysmem_freeptr(rows);
}

// The window's own toolbar: the commands and the search field, typed into as a user does.
TEST_F(ParamWindow, TheToolbarTakesSnapshotsAndTypingInItsFieldFiltersTheRows)
{
    // the shipped interface file's commands and toolbars
    _dictionary *file = dictionary_fromjson(jmenu_builtin_interface());
    object *interface = nullptr;
    ASSERT_EQ(dictionary_getdictionary(file, S("interface"), &interface), VEK_ERR_NONE);
    // The entry is taken out of the file's dictionary before that is freed; otherwise the
    // interface would be freed along with it and the next call would read dead memory.
    dictionary_chuckentry(file, S("interface"));
    object_free(file);
    // The interface is loaded before the window opens, so that its toolbars are known by the time
    // the window's frame is built.
    jmenu_interface_fromdictionary((_dictionary *)interface);
    t_param_hub *h = open({number_box("obj-1", "Volume"), number_box("obj-2", "Pan")});
    ASSERT_NE(h->window, nullptr);
    object *view = param_hub_window_getview(h->window);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(object_attr_getsym(view, S("toolbarid")), S("parameterwindow"));
    PatcherComponent *canvas = nullptr;
    object_method(view, S("patchercomponent"), &canvas);
    PatcherFrameComponent *frame = canvas ? canvas->findParentComponentOfClass<PatcherFrameComponent>() : nullptr;
    // Where no window can be shown there is no frame and so no toolbar to test; the test is then
    // skipped and does not count as failed.
    if (!frame)
        GTEST_SKIP() << "no window showed";
    // Searches toolbars 0 to 3 of the frame and returns the first item of that name, or null when
    // none of them has it.
    auto item = [&](const char *name) -> PatcherToolbarItemComponent * {
        for (int i = 0; i < 4; ++i)
            if (PatcherToolbarComponent *t = frame->getToolbar(i))
                if (PatcherToolbarItemComponent *it = t->findItem(S(name)))
                    return it;
        return nullptr;
    };
    for (const char *name : {"snapshotpatcher", "restorepatchersnapshot", "backtodefault", "toolbarautosavesnapshot"})
        EXPECT_NE(item(name), nullptr) << name;
    PatcherToolbarItemComponent *search = item("sidebarsearchbar");
    ASSERT_NE(search, nullptr);
    ASSERT_NE(search->getControlComponent(), nullptr);
    ClearableTextEditor *field = nullptr;
    // The text field is a direct child of the item's control, possibly beside other components, so
    // it is picked out by its type.
    for (juce::Component *ch : search->getControlComponent()->getChildren())
        if (auto *f = dynamic_cast<ClearableTextEditor *>(ch))
            field = f;
    ASSERT_NE(field, nullptr);
    search->setEnabled(true);
    t_jdataview *dv = dataview(h);
    field->getEditor()->setText("Vol");
    // The filter follows the text through the message loop, so the test waits for the row count.
    // The expectation after the wait gives the verdict: "Vol" leaves one of "Volume" and "Pan",
    // and the empty text brings both back.
    vektest::run_until([&] { return jdataview_getnumrows(dv) == 1; });
    EXPECT_EQ(jdataview_getnumrows(dv), 1);
    field->getEditor()->setText("");
    vektest::run_until([&] { return jdataview_getnumrows(dv) == 2; });
    EXPECT_EQ(jdataview_getnumrows(dv), 2);

    // the snapshot button's command takes a snapshot of the hub's patcher
    EXPECT_EQ((long)(t_ptr_int)object_method(h->owner, S("getnumsnapshots")), 0);
    // The command goes to the parameters window, but the count is read from the hub's patcher,
    // which is where the snapshot must arrive.
    object_handlecommand(h->window, S("snapshotpatcher"), 0, nullptr, nullptr);
    EXPECT_EQ((long)(t_ptr_int)object_method(h->owner, S("getnumsnapshots")), 1);
}

} // namespace

namespace {

// Like number_box, with a mapping index in place of a short name; the index decides the
// parameter's place in the banks.
std::string mapped_box(const std::string &id, const std::string &name, int index)
{
    return "{\"box\": {\"id\": \"" + id + "\", \"vekclass\": \"number\", \"patching_rect\": [10, 10, 50, 22], "
           "\"parameter_enable\": 1, \"saved_attribute_attributes\": {\"valueof\": {\"parameter_longname\": \"" +
           name + "\", \"parameter_mapping_index\": " + std::to_string(index) + "}}}}";
}

std::string cell(object *windata, const char *col, void *row)
{
    // The text stays empty if the method writes nothing. The buffer's size is passed as a pointer
    // because that is how object_method takes its arguments, and it must match the array.
    char text[256] = "";
    object_method(windata, gensym("getcelltext"), gensym(col), row, text, (void *)256);
    return text;
}

// A menu cell's items as the table's cells ask for them: into a buffer of
// the cell's own, its size given in the count.
std::vector<std::string> menu_items(t_jdataview *dv, const char *col, void *row)
{
    atom buffer[128] = {};
    // count goes in as the room in the buffer and comes out as the number of items. The array of
    // enabled flags is allocated for the caller and freed here.
    long count = 128, current = -1;
    char *enabled = nullptr;
    jdataview_getcellmenu(dv, gensym(col), row, &count, buffer, &enabled, &current);
    sysmem_freeptr(enabled);
    std::vector<std::string> out;
    // Clamped to the buffer, whatever comes back: a count of 3 reads 3 atoms, -1 reads none and
    // 200 reads no more than 128.
    for (long i = 0; i < std::clamp(count, 0L, 128L); ++i)
        out.push_back(atom_getsym(buffer + i)->name);
    return out;
}

} // namespace

// The banks window lists the banks and its edits are undo steps.
TEST_F(ParamWindow, TheBanksWindowListsBanksAndItsEditsCanBeUndone)
{
    // Index 1 puts Volume in the first column of the first bank. Index 10 lies beyond that bank,
    // so a second row appears and the first bank's "param2" stays "-".
    t_param_hub *h = open({mapped_box("obj-1", "Volume", 1), mapped_box("obj-2", "Pan", 10)});
    object_method(h, S("showbankswindow"));
    viewtest::pump();
    ASSERT_NE(h->bankswindow, nullptr);
    object *windata = param_banks_window_getwindata(h->bankswindow);
    t_jdataview *dv = param_banks_windata_getdataview(windata);
    ASSERT_EQ(jdataview_getnumrows(dv), 2);
    void **rows = jdataview_getallrows(dv);
    ASSERT_NE(rows, nullptr);
    // Only the array is freed on the next line; the row it pointed to belongs to the data view and
    // stays usable.
    void *first = rows[0];
    sysmem_freeptr(rows);
    EXPECT_EQ(cell(windata, "bankname", first), "Bank 1");
    EXPECT_EQ(cell(windata, "param1", first), "Volume");
    EXPECT_EQ(cell(windata, "param2", first), "-");
    // The empty choice comes first and then the names in alphabetical order, not in the order of
    // the boxes. Pan is offered here although it already has a place in another bank.
    EXPECT_EQ(menu_items(dv, "param1", first), (std::vector<std::string>{"--", "Pan", "Volume"}));

    atom pan;
    atom_setsym(&pan, S("Pan"));
    object_method(windata, S("banks_setvalue"), S("param2"), first, (void *)1, &pan);
    viewtest::pump();
    // The rows are fetched again after the edit, and once more after the undo, so the checks do
    // not depend on the old row pointer outliving a refill.
    rows = jdataview_getallrows(dv);
    EXPECT_EQ(cell(windata, "param2", rows[0]), "Pan");
    sysmem_freeptr(rows);
    auto *c = (_jpatchercontroller *)jpatcher_get_controller(h->owner);
    ASSERT_TRUE(jpatchercontroller_canundo(c)) << "the edit is an undo step";
    jpatchercontroller_undo(c);
    viewtest::pump();
    rows = jdataview_getallrows(dv);
    EXPECT_EQ(cell(windata, "param2", rows[0]), "-");
    sysmem_freeptr(rows);
}

// The drawer's Mappings tool in the patcher's own window: the mappings
// window's view, made once and reused.
TEST_F(ParamWindow, TheDrawerShowsTheMappingsWindowAndReusesIt)
{
    t_param_hub *h = open({number_box("obj-1", "Volume")});
    // open() shows only the parameters window. The drawer belongs to the patcher's own view, so
    // that has to be made visible as well.
    object_method(h->owner, S("vis"));
    viewtest::pump();
    object *view = (object *)jpatcher_get_firstview(h->owner);
    ASSERT_NE(view, nullptr);
    object *dc = (object *)object_attr_getobj(view, S("drawercontroller"));
    if (!dc)
        GTEST_SKIP() << "the window has no frame";
    drawercontroller_mappings(dc);
    object *shown = (object *)object_attr_getobj(dc, S("activeview"));
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(object_attr_getsym(dc, S("activeviewname"))->name, "Mappings");
    void *window = nullptr;
    // The view carries its mappings window under this key, and it must be the very object the
    // patcher's map hands out, not a second one made for the drawer.
    EXPECT_EQ(object_obex_lookup(shown, S("##mappingswindow##"), &window), VEK_ERR_NONE);
    EXPECT_EQ(window, parameter_map_getwindow(h->owner));
    drawercontroller_mappings(dc);
    EXPECT_EQ(object_attr_getobj(dc, S("activeview")), shown) << "the same view the second time";
}

namespace {

// Goes by the class of the object inside the box, so a "newobj" box with the text "mappings" is
// found as "mappings". Returns the first match in the patcher's order, or null. Names are unique
// symbols, so comparing pointers is enough.
_jbox *box_of_class(_jpatcher *p, const char *name)
{
    for (auto *b = (_jbox *)jpatcher_get_firstobject(p); b; b = (_jbox *)jbox_get_nextobject(b))
        if (object_classname(jbox_get_object(b)) == S(name))
            return b;
    return nullptr;
}

// A mapping of one fixed key to the parameter named dst. Fields not set here are zero or null from
// the initialiser.
t_parameter_mapinfo key_mapping(_jpatcher *p, const char *dst)
{
    t_parameter_mapinfo r = {};
    r.patcher = (object *)p;
    r.srctype = S("key");
    r.srcname = S("0.modifiers.97.code.key");
    r.dstname = S(dst);
    r.max = r.scale = 1;
    r.flags = 1;
    r.active = 1;
    return r;
}

} // namespace

// The mappings box's "open": the map's own window, titled by the patcher,
// whose tab shows the type (Keyboard for a patcher of key mappings alone,
// MIDI while MIDI mapping is on) and chooses it; opened again it is the
// same window, and once closed a new one opens.
TEST_F(ParamWindow, TheMappingsBoxOpensItsOwnWindowWhoseTabChoosesTheType)
{
    jinspector_initclass();   // the tab and line boxes
    t_param_hub *h = open({number_box("obj-1", "Volume"),
                           "{\"box\": {\"id\": \"obj-2\", \"vekclass\": \"newobj\", \"text\": \"mappings\", "
                           "\"patching_rect\": [10, 60, 70, 22]}}"});
    _jpatcher *p = h->owner;
    // Named before the window opens, because the title expected below is made from this name.
    object_attr_setsym(p, S("name"), S("synth"));
    t_parameter_mapinfo r = key_mapping(p, "Volume");
    // A result of 0 means the mapping was made. It has to exist before "open", since the first tab
    // shown depends on the mappings the patcher holds.
    ASSERT_EQ(parameter_map_docreate(parameter_map_get(p, 1), &r), 0);
    _jbox *mappings = box_of_class(p, "mappings");
    ASSERT_NE(mappings, nullptr);
    object_method(jbox_get_object(mappings), S("open"));
    viewtest::pump();
    object *window = parameter_map_getwindow(p);
    ASSERT_NE(window, nullptr);
    auto *view = (object *)object_method(window, S("getpatcherview"));
    ASSERT_NE(view, nullptr);
    auto *wp = (_jpatcher *)object_attr_getobj(view, S("patcher"));
    EXPECT_STREQ(jpatcher_get_title(wp)->name, "Mappings in synth");
    _jbox *tab = box_of_class(wp, "tab");
    ASSERT_NE(tab, nullptr);
    auto *t = (object *)jbox_get_object(tab);
    long n = 0;
    atom *names = nullptr;
    // The values are allocated for the caller, who frees them. Their order gives the indices used
    // from here on: 0 is MIDI and 1 is Keyboard.
    object_attr_getvalueof(t, S("tabs"), &n, &names);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(atom_getsym(names)->name, "MIDI");
    EXPECT_STREQ(atom_getsym(names + 1)->name, "Keyboard");
    sysmem_freeptr(names);
    auto *model = (t_parameter_map_window *)window;
    EXPECT_EQ(object_attr_getlong(t, S("activetab")), 1);
    EXPECT_EQ(parameter_map_window_rowcount(model), 1);
    object_attr_setlong(t, S("activetab"), 0);   // the MIDI tab: no MIDI mappings
    EXPECT_STREQ(parameter_map_window_getfilter(model)->name, "midi");
    EXPECT_EQ(parameter_map_window_rowcount(model), 0);
    object_attr_setlong(t, S("activetab"), 1);
    EXPECT_EQ(parameter_map_window_rowcount(model), 1);
    parameter_map_mappingenabled(p, S("midi"), 1);   // the mode's type shows
    // The tab follows the mode only after the pump, moving from 1 to 0. In the other direction,
    // below, the mode is read straight after the tab is set.
    viewtest::pump();
    EXPECT_EQ(object_attr_getlong(t, S("activetab")), 0);
    object_attr_setlong(t, S("activetab"), 1);   // and the tab switches the mode
    symbol *type = nullptr;
    EXPECT_TRUE(parameter_map_ismapping(p, &type));
    // A null type is turned into an empty string, so that a failure is reported as a mismatch and
    // nothing is read through null.
    EXPECT_STREQ(type ? type->name : "", "key");
    // The mode is switched off under "key", the type the tab has just chosen, and not under
    // "midi", with which it was switched on.
    parameter_map_mappingenabled(p, S("key"), 0);

    object_method(jbox_get_object(mappings), S("dblclick"));
    viewtest::pump();
    EXPECT_EQ(object_method(window, S("getpatcherview")), view) << "one window, not two";
    object_method(view, S("wclose"));
    viewtest::pump();
    // Closing drops the view but not the window's model, which is why window can still be asked
    // here and again after the next "open".
    EXPECT_EQ(object_method(window, S("getpatcherview")), nullptr);
    object_method(jbox_get_object(mappings), S("open"));
    viewtest::pump();
    view = (object *)object_method(window, S("getpatcherview"));
    ASSERT_NE(view, nullptr) << "opened again after it was closed";
    // The tab is looked for again to show that the new window has its boxes and is not just an
    // empty patcher.
    EXPECT_NE(box_of_class((_jpatcher *)object_attr_getobj(view, S("patcher")), "tab"), nullptr);
}

// The own window's table as drawn: light rows with the plain cells' text
// dark on them, and the empty area below the rows light too, with no theme
// that names the table's colours.
TEST_F(ParamWindow, TheMappingsWindowDrawsDarkTextOnLightRows)
{
    // Repeated in this test because each test can be run alone.
    jinspector_initclass();
    t_param_hub *h = open({number_box("obj-1", "Volume"),
                           "{\"box\": {\"id\": \"obj-2\", \"vekclass\": \"newobj\", \"text\": \"mappings\", "
                           "\"patching_rect\": [10, 60, 70, 22]}}"});
    _jpatcher *p = h->owner;
    t_parameter_mapinfo r = key_mapping(p, "Volume");
    ASSERT_EQ(parameter_map_docreate(parameter_map_get(p, 1), &r), 0);
    object_method(jbox_get_object(box_of_class(p, "mappings")), S("open"));
    viewtest::pump();
    object *window = parameter_map_getwindow(p);
    ASSERT_NE(window, nullptr);
    auto *view = (object *)object_method(window, S("getpatcherview"));
    ASSERT_NE(view, nullptr);
    PatcherComponent *canvas = nullptr;
    object_method(view, S("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    // Depth first, returning the first data view below the component. It is a named std::function
    // because a plain lambda could not call itself by name.
    std::function<DataViewComponent *(juce::Component *)> find = [&](juce::Component *c) -> DataViewComponent * {
        if (auto *d = dynamic_cast<DataViewComponent *>(c))
            return d;
        for (juce::Component *ch : c->getChildren())
            if (DataViewComponent *d = find(ch))
                return d;
        return nullptr;
    };
    DataViewComponent *table = find(canvas);
    ASSERT_NE(table, nullptr);
    void **rows = jdataview_getallrows(table->getDataView());
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(menu_items(table->getDataView(), "pickup", rows[0]),
              (std::vector<std::string>{"Off", "Pickup", "Scale"}));
    sysmem_freeptr(rows);
    // Both bands measured below must lie inside the table; a table lower than this would leave
    // little or nothing of the second.
    ASSERT_GT(table->getHeight(), 80);
    // Drawn at scale 1, so that a pixel of the image is a pixel of the table and the header's
    // height can be used directly as an offset.
    const juce::Image shot = table->createComponentSnapshot(table->getLocalBounds(), true, 1.0f);
    const int top = (int)jdataview_getcolumnheaderheight(table->getDataView());
    // light and dark pixels of rows y0 .. y1
    auto count = [&](int y0, int y1, int &light, int &dark) {
        // y1 is not included. Pixels between the two limits, such as the softened edges of
        // letters, count as neither, so light and dark need not add up to the area.
        light = dark = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < shot.getWidth(); ++x) {
                const float b = shot.getPixelAt(x, y).getPerceivedBrightness();
                light += b > 0.8f;
                dark += b < 0.25f;
            }
    };
    int light = 0, dark = 0;
    // The band is 16 - 2 = 14 pixels high, the same 14 as in area. At a width of 400 that is 5600
    // pixels, of which more than 2800 must be light.
    count(top + 2, top + 16, light, dark);
    const int area = shot.getWidth() * 14;
    EXPECT_GT(light, area / 2) << "the row is light";
    EXPECT_GT(dark, 20) << "its plain cells' text is dark";
    count(top + 40, shot.getHeight() - 2, light, dark);
    // The header's height is not taken off the bound. In a table of 400 by 500 with a header of
    // 20, 438 rows of pixels are counted, 175200 in all, and more than 164880 must be light.
    EXPECT_GT(light, shot.getWidth() * (shot.getHeight() - 42) * 9 / 10) << "the area below the rows is light";
}

// Mapping mode's menu commands on the context box: "deletemapping" removes
// the mode's mapping of its parameter, "enableformapping" toggles the
// parameter as an undo step; both are disabled outside mapping mode.
TEST_F(ParamWindow, TheMappingMenuDeletesAndTogglesTheContextBoxsParameter)
{
    t_param_hub *h = open({number_box("obj-1", "Volume")});
    _jpatcher *p = h->owner;
    t_parameter_mapinfo r = key_mapping(p, "Volume");
    ASSERT_EQ(parameter_map_docreate(parameter_map_get(p, 1), &r), 0);
    object_method(p, S("vis"));
    viewtest::pump();
    auto *view = (object *)jpatcher_get_firstview(p);
    ASSERT_NE(view, nullptr);
    _jbox *box = box_of_class(p, "number");
    ASSERT_NE(box, nullptr);
    ((t_patcherview *)view)->v_mapping_ctx_box = (object *)box;
    // The context box is already set at this point, so the commands can only be disabled because
    // no mapping mode is on.
    EXPECT_EQ(object_commandenabled(view, S("deletemapping")), 0) << "outside mapping mode";
    EXPECT_EQ(object_commandenabled(view, S("enableformapping")), 0);
    // The mode has to be of the mapping's own type, since "deletemapping" acts on the mapping of
    // the current mode.
    parameter_map_mappingenabled(p, S("key"), 1);
    viewtest::pump();
    EXPECT_EQ(object_commandenabled(view, S("deletemapping")), 1);
    EXPECT_EQ(object_commandenabled(view, S("enableformapping")), 1);
    object_method_typed(view, S("deletemapping"), 0, nullptr, nullptr);
    EXPECT_FALSE(parameter_map_ismapped(p, S("key"), S("Volume")));
    EXPECT_EQ(object_commandenabled(view, S("deletemapping")), 0) << "nothing left to delete";
    auto *o = (object *)jbox_get_object(box);
    // Toggles "parameter_enable" from 1 to 0. Unlike the delete command this one stays enabled
    // afterwards, as it is also the way back.
    object_method_typed(view, S("enableformapping"), 0, nullptr, nullptr);
    EXPECT_EQ(object_attr_getlong(o, S("parameter_enable")), 0);
    EXPECT_EQ(object_commandenabled(view, S("enableformapping")), 1) << "a disabled parameter can be enabled";
    auto *c = (_jpatchercontroller *)jpatcher_get_controller(p);
    // The toggle is the latest step, so a single undo restores it.
    jpatchercontroller_undo(c);
    EXPECT_EQ(object_attr_getlong(o, S("parameter_enable")), 1) << "one undo step";
    // The mode ends and the view's pointer to the box is cleared before TearDown frees the patcher
    // and the box with it.
    parameter_map_mappingenabled(p, S("key"), 0);
    ((t_patcherview *)view)->v_mapping_ctx_box = nullptr;
}
