// The project view box over a real project: the tree it builds (headers,
// filter, sort orders), the selection kept across rebuilds, the Delete
// key, the empty view's "+", drops on headers, and the project window's
// layout with its details pane; and duplicating a project through the
// save-by-name bar.
#include "browser/markup/markup.h"
#include "browser/projectview/ProjectViewComponent.h"
#include "browser/projectview/projectview.h"
#include "environment/projects/project.h"
#include "ui/widgets/widgets.h"
#include "kernel/atom.h"
#include "kernel/attr.h"
#include "kernel/class.h"
#include "kernel/sysmem.h"
#include "kernel/files/fileformat.h"
#include "kernel/files/path.h"
#include "kernel/object.h"
#include "patcher/jpatcher.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherwindow/SaveByNameComponent.h"
#include "ui/widgets/ClearableTextEditor.h"
#include "ui/patcherview/tests/viewtest.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// Drives the project view and the duplicate-project client through real windows, files and
// messages, and checks what a user would see. The first fixture writes a project into a temporary
// folder, loads it and finds the tree in the window that opens; the second puts a client into a
// save-by-name bar and types into it; the third feeds the box a hand-made model. Trees are turned
// into one-line strings so that a whole state is compared at once. Work that the project puts off
// runs in viewtest::pump, so checks of its effects come after a pump. Folders are passed as short
// ids, and 0 here means that the path is not a folder.
short folder_id(const std::string &native)
{
    short path = 0;
    char name[VEK_PATH_MAX];
    if (path_frompathname(native.c_str(), &path, name) != 0 || *name)
        return 0;
    return path;
}

// A project "Demo" of a few files in its category folders, listed in the
// order given (not sorted).
const char *kDemo = R"({"name": "Demo", "hideprojectwindow": 0, "sortmode": 0, "viewmode": 0,
  "contents": {
    "patchers": {"synth.vekpat": {"kind": "patcher", "local": 1}, "oscbank.vekpat": {"kind": "patcher", "local": 1},
                 "Alpha.vekpat": {"kind": "patcher", "local": 1}},
    "media": {"OSC bank.wav": {"kind": "audiofile", "local": 1}, "beat.wav": {"kind": "audiofile", "local": 1}},
    "data": {"notes.txt": {"kind": "textfile", "local": 1}}
  }})";

class ProjectView : public viewtest::ViewTest {
protected:
    static void SetUpTestSuite()
    {
        // The classes and the .wav file type must be registered before a project is loaded; the
        // type is tied to "audiofile", the kind that kDemo gives its media files.
        project_init();
        fileformat_add(gensym(".wav"), gensym("WAVE"), 0, nullptr, gensym("audiofile"));
        markup_initclass();
        projectview_initclass();
    }
    void SetUp() override
    {
        // The files have to exist before show() loads the project that lists them, and their
        // folders match the category names in kDemo.
        for (const char *f : {"patchers/synth.vekpat", "patchers/oscbank.vekpat", "patchers/Alpha.vekpat"})
            tmp_.file(std::string("Demo/") + f, "{\"patcher\": {\"boxes\": [], \"lines\": []}}");
        for (const char *f : {"media/OSC bank.wav", "media/beat.wav", "data/notes.txt"})
            tmp_.file(std::string("Demo/") + f, "x");
        tmp_.file("loose.wav", "x"); // outside: the project folder's own loose files are organized away
    }
    void TearDown() override
    {
        // The project is freed first and the queue pumped after it, so that anything it left
        // pending runs before the base class takes the test surroundings down.
        if (project_)
            object_free(project_);
        project_ = nullptr;
        viewtest::pump();
        viewtest::ViewTest::TearDown();
    }
    // The project window's tree on screen, or null.
    static ProjectViewComponent *windowTree()
    {
        // Searches the component trees of the desktop's windows. The last match wins, so the
        // result is clear only while a single project window is open, which the one project per
        // test ensures.
        ProjectViewComponent *tree = nullptr;
        // A std::function and not a plain lambda, because the search calls itself by name.
        std::function<void(juce::Component *)> find = [&](juce::Component *p) {
            for (juce::Component *k : p->getChildren()) {
                if (auto *t = dynamic_cast<ProjectViewComponent *>(k))
                    tree = t;
                find(k);
            }
        };
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            find(juce::Desktop::getInstance().getComponent(i));
        return tree;
    }
    // The project written from `json` and loaded: its window's tree.
    ProjectViewComponent *show(const std::string &json = kDemo)
    {
        // The project file is written at the last moment so that each test can pass its own JSON;
        // the other files are there from SetUp.
        tmp_.file("Demo/Demo.vekproj", json);
        project_ = project_load("Demo.vekproj", folder_id(tmp_.path("Demo")));
        // EXPECT and not ASSERT, since ASSERT needs a function that returns void; callers check
        // the returned tree instead.
        EXPECT_TRUE(project_);
        viewtest::pump();
        ProjectViewComponent *c = windowTree();
        // The box is taken from the component found on screen, so box_ and the returned tree
        // belong together; both are null when no window opened.
        box_ = c ? c->box() : nullptr;
        return c;
    }
    // "Header: item, item | Header: ..." with implicit items in brackets.
    static std::string tree(ProjectViewComponent *c)
    {
        std::string out;
        juce::TreeViewItem *root = c->root();
        for (int i = 0; i < root->getNumSubItems(); ++i) {
            auto *h = dynamic_cast<ProjectCategoryHeaderItem *>(root->getSubItem(i));
            symbol *name = nullptr;
            // The header's text is asked of the model by category reference, so "patchers" in the
            // JSON is compared as "Patchers". A tree without headers gives an empty string.
            object_method(c->model(), gensym("getcategoryheadername"), h->getCategory(), &name);
            out += std::string(i ? " | " : "") + name->name + ":";
            for (int j = 0; j < h->getNumSubItems(); ++j)
                out += std::string(j ? ", " : " ") + static_cast<ProjectItem *>(h->getSubItem(j))->getName()->name;
        }
        return out;
    }
    // Goes through the attribute and so through its setter, which rebuilds the tree before this
    // returns; no pump is needed.
    void filter(const char *text) { object_attr_setsym(box_, gensym("filtertext"), gensym(text)); }
    vektest::TempFolder tmp_;
    object *project_ = nullptr;
    object *box_ = nullptr;
};

TEST_F(ProjectView, TreeFollowsFilterAndSortOrder)
{
    ProjectViewComponent *c = show();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(tree(c), "Patchers: synth.vekpat, oscbank.vekpat, Alpha.vekpat | Media: OSC bank.wav, beat.wav | "
                       "Data: notes.txt");
    // Filters ignore case and spaces: " Osc Bank " finds both "oscbank.vekpat" and "OSC bank.wav",
    // and a header without matches disappears. Sort mode 1 orders by name without regard to case,
    // so "beat.wav" comes before "OSC bank.wav", though byte order would put the capital O first.
    // Modes 0 and 2 both give the order of the project file here.
    const struct {
        const char *filter;
        long sortmode;
        const char *tree;
    } cases[] = {
        {" Osc Bank ", 0, "Patchers: oscbank.vekpat | Media: OSC bank.wav"},
        {"OSCB", 0, "Patchers: oscbank.vekpat | Media: OSC bank.wav"},
        {"notes", 0, "Data: notes.txt"},
        {"nothing like it", 0, ""},
        {"", 1, "Patchers: Alpha.vekpat, oscbank.vekpat, synth.vekpat | Media: beat.wav, OSC bank.wav | Data: notes.txt"},
        {"", 2, "Patchers: synth.vekpat, oscbank.vekpat, Alpha.vekpat | Media: OSC bank.wav, beat.wav | Data: notes.txt"},
        {".wav", 2, "Media: OSC bank.wav, beat.wav"},
    };
    for (const auto &k : cases) {
        // The sort mode belongs to the project and the filter to the box. The filter's setter
        // returns early on unchanged text, as between the two cases with "", so the refresh makes
        // sure that the new sort mode reaches the rows.
        object_attr_setlong(project_, gensym("sortmode"), k.sortmode);
        filter(k.filter);
        object_method(box_, gensym("refresh"));
        EXPECT_EQ(tree(c), k.tree) << "filter '" << k.filter << "', sortmode " << k.sortmode;
    }
    // the same filter again rebuilds nothing: the rows stay the same objects
    juce::TreeViewItem *header = c->root()->getSubItem(0);
    // The last case left ".wav" as the filter, so this sets the same symbol; comparing the
    // header's address shows that no new row objects were made.
    filter(".wav");
    EXPECT_EQ(c->root()->getSubItem(0), header);
}

TEST_F(ProjectView, SelectionSurvivesRebuildsAndBackspaceDeletesOnlyItems)
{
    ProjectViewComponent *c = show();
    ASSERT_NE(c, nullptr);
    // Categories follow the order of the project file, so index 1 is Media, and its second item is
    // "beat.wav".
    auto *media = c->root()->getSubItem(1);
    media->getSubItem(1)->setSelected(true, true);
    // The rebuild replaces the row objects, so the media pointer must not be used after this; the
    // selected item is fetched anew.
    object_method(box_, gensym("refresh"));
    ProjectItem *selected = c->selectedItem();
    ASSERT_NE(selected, nullptr) << "the selection is restored after the rebuild";
    EXPECT_STREQ(selected->getName()->name, "beat.wav");
    void *category = nullptr;
    symbol *name = nullptr;
    EXPECT_EQ(object_method(box_, gensym("getselection"), &category, &name), (void *)gensym("beat.wav"));
    EXPECT_EQ(category, selected->getCategory());

    // Backspace on a header does nothing
    c->root()->getSubItem(0)->setSelected(true, true);
    // A header gives null and leaves the outputs alone, so category still holds Media from the
    // earlier call and can be used further down.
    EXPECT_EQ(object_method(box_, gensym("getselection"), &category, &name), nullptr);
    c->keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey));
    // Pumped before the comparison, so that a deletion which was merely put off would show up as a
    // missing row.
    viewtest::pump();
    EXPECT_EQ(tree(c), "Patchers: synth.vekpat, oscbank.vekpat, Alpha.vekpat | Media: OSC bank.wav, beat.wav | "
                       "Data: notes.txt");
    // on an item it asks the project to delete it and leaves nothing selected
    c->restoreSelection(category, gensym("beat.wav"));
    ASSERT_NE(c->selectedItem(), nullptr);
    c->keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey));
    // The selection is gone at once, before the pump; the row itself disappears after it.
    EXPECT_EQ(c->selectedItem(), nullptr);
    viewtest::pump();
    EXPECT_EQ(tree(c), "Patchers: synth.vekpat, oscbank.vekpat, Alpha.vekpat | Media: OSC bank.wav | Data: notes.txt");
    // object_method returns a pointer, so the count goes through a pointer-sized integer before it
    // is narrowed. Media held two items and now holds one.
    EXPECT_EQ((long)(t_ptr_int)object_method(project_, gensym("getnumitemsforcategory"), category), 1);
    EXPECT_TRUE(tmp_.exists("Demo/media/beat.wav")) << "removing an item deletes no file";
}

TEST_F(ProjectView, EmptyProjectShowsAPlus)
{
    // Without "contents" there are no items and thus no headers, which is the state in which the
    // plus is drawn.
    ProjectViewComponent *c = show(R"({"name": "Demo", "hideprojectwindow": 0})");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(tree(c), "");
    c->setSize(200, 200);
    juce::Image image = c->createComponentSnapshot(c->getLocalBounds());
    const juce::Colour plus = widget_colour("toolbar_enabled_off");
    // A fully transparent colour could equal pixels that were not painted at all, and the count
    // below would prove nothing.
    ASSERT_FALSE(plus.isTransparent());
    // Column 102 lies just beside the centre of the 200-pixel width, and rows 60 to 139 surround
    // the middle. More than 10 exact matches are asked for, so the test does not depend on the
    // precise size of the plus.
    int painted = 0;
    for (int y = 60; y < 140; ++y)
        painted += image.getPixelAt(102, y).getARGB() == plus.getARGB();
    EXPECT_GT(painted, 10) << "the plus crosses the middle";
    // At a height of 20 the plus is left out. Row 10 is the middle, and its 200 pixels are checked
    // one by one.
    c->setSize(200, 20);
    image = c->createComponentSnapshot(c->getLocalBounds());
    for (int x = 0; x < 200; ++x)
        ASSERT_NE(image.getPixelAt(x, 10).getARGB(), plus.getARGB()) << "no plus below 21 pixels, at " << x;
}

TEST_F(ProjectView, DropsOnHeadersFollowTheirCategory)
{
    ProjectViewComponent *c = show();
    ASSERT_NE(c, nullptr);
    // The indexes follow the order in kDemo, Patchers before Media. The same sound file is offered
    // to both, so the category alone decides the answer.
    auto *patchers = dynamic_cast<ProjectCategoryHeaderItem *>(c->root()->getSubItem(0));
    auto *media = dynamic_cast<ProjectCategoryHeaderItem *>(c->root()->getSubItem(1));
    const juce::StringArray sound(tmp_.path("loose.wav").c_str());
    EXPECT_FALSE(patchers->isInterestedInFileDrag(sound));
    ASSERT_TRUE(media->isInterestedInFileDrag(sound));
    EXPECT_FALSE(media->isInterestedInFileDrag(juce::StringArray(
        {tmp_.path("loose.wav").c_str(), tmp_.path("Demo/patchers/synth.vekpat").c_str()})))
        << "one refused file refuses the drop";
    // dropped at index 1 of Media: before its second item
    media->filesDropped(sound, 1);
    // The project adds the file during the pump. Sort mode 0 keeps the stored order, which makes
    // the insertion index visible: "loose.wav" stands between the two earlier items.
    viewtest::pump();
    EXPECT_EQ(tree(c), "Patchers: synth.vekpat, oscbank.vekpat, Alpha.vekpat | Media: OSC bank.wav, loose.wav, "
                       "beat.wav | Data: notes.txt");
}

TEST_F(ProjectView, WindowLaysOutTreeDividerAndDetails)
{
    ProjectViewComponent *tree = show(R"({"name": "Demo", "hideprojectwindow": 0, "detailsvisible": 1,
      "viewrect": [50.0, 60.0, 300.0, 400.0],
      "contents": {"patchers": {"synth.vekpat": {"kind": "patcher", "local": 1}}}})");
    juce::Component *details = nullptr;
    ASSERT_NE(tree, nullptr) << "the window shows the project's tree";
    // The tree sits in its box's component, and that one in the canvas, hence two steps up.
    // Positions are then compared in canvas coordinates.
    juce::Component *canvas = tree->getParentComponent()->getParentComponent();
    // The view rectangle is 300 wide and 400 high. The tree starts one pixel down and is 280 high,
    // so it ends at 281; the details start at 283, which leaves two pixels between them.
    EXPECT_EQ(canvas->getLocalArea(tree, tree->getLocalBounds()), juce::Rectangle<int>(0, 1, 300, 280));
    // Looks for a box that contains a component other than the tree. The divider paints itself and
    // contains none, so it is passed over and the details box remains.
    for (juce::Component *k : canvas->getChildren())
        if (auto *b = dynamic_cast<BoxComponent *>(k); b && b->getContainedComponent() &&
                                                        !dynamic_cast<ProjectViewComponent *>(b->getContainedComponent()))
            details = b->getContainedComponent();
    ASSERT_NE(details, nullptr) << "the details box shows";
    EXPECT_EQ(canvas->getLocalArea(details, details->getLocalBounds()), juce::Rectangle<int>(0, 283, 301, 119));
    // the details hidden, the tree takes the whole height
    object_method(project_, gensym("showitemdetails"));
    viewtest::pump();
    EXPECT_EQ(canvas->getLocalArea(tree, tree->getLocalBounds()), juce::Rectangle<int>(0, 1, 300, 400));
    EXPECT_FALSE(details->isShowing());
    // Closes the window and lets that finish while the project still exists.
    object_method(project_, gensym("unvis"));
    viewtest::pump();
}

} // namespace

namespace {

// The native path of a folder id.
std::string native(short folder)
{
    // The reverse of folder_id: an empty file name gives the folder itself, which is then written
    // with slashes for std::filesystem. The result is a std::string, so it does not point into the
    // local buffers.
    char name[VEK_PATH_MAX], out[VEK_PATH_MAX];
    path_topathname(folder, "", name);
    path_nameconform(name, out, PATH_STYLE_SLASH, PATH_TYPE_BOOT);
    return out;
}

// The save-by-name bar of a frame, with the duplicate-project client of a
// project "Synth" whose default folder holds "Synth Copy" and "Synth Copy 1".
class DuplicateProject : public viewtest::ViewTest {
protected:
    static void SetUpTestSuite()
    {
        project_init();
        projectsave_initclass();
    }
    void SetUp() override
    {
        tmp_.file("Synth/Synth.vekproj", R"({"name": "Synth", "hideprojectwindow": 1})");
        tmp_.file("Synth/patchers/main.vekpat", "{\"patcher\": {\"boxes\": [], \"lines\": []}}");
        project_ = project_load("Synth.vekproj", folder_id(tmp_.path("Synth")));
        ASSERT_TRUE(project_);
        // Copies go to the project's default folder and not to the temporary one, so TearDown has
        // to remove them by name.
        defaults_ = (short)(t_ptr_int)object_method(project_, gensym("getdefaultpath"));
        ASSERT_NE(defaults_, 0);
        short made = 0;
        // With "Synth Copy" and "Synth Copy 1" taken, the first free name is "Synth Copy 2".
        for (const char *name : {"Synth Copy", "Synth Copy 1"})
            path_createfolder(defaults_, name, &made);
    }
    void TearDown() override
    {
        // "Synth Copy 2" is listed too because the cloning test makes it; remove_all does not mind
        // a folder that is missing.
        for (const char *name : {"Synth Copy", "Synth Copy 1", "Synth Copy 2"})
            std::filesystem::remove_all(native(defaults_) + "/" + name);
        object_free(project_);
        viewtest::ViewTest::TearDown();
    }
    // A new client (null when refused) shown in `bar`.
    object *client(SaveByNameComponent &bar)
    {
        // The constructor's arguments go by position: two empty objects, the kind of save and the
        // project to copy.
        atom args[4];
        atom_setobj(args, nullptr);
        atom_setobj(args + 1, nullptr);
        atom_setsym(args + 2, gensym("dupeproject"));
        atom_setobj(args + 3, project_);
        auto *c = (object *)object_new_typed(gensym("nobox"), gensym("projectsave"), 4, args);
        if (c) {
            // The bar needs its owner before it is activated; the tests read the proposed name
            // from the field right afterwards.
            bar.setOwner(c);
            bar.activate(true);
        }
        return c;
    }
    static bool folder_exists(short in, const char *name)
    {
        short found = 0;
        return path_getpath(in, name, &found) == 0;
    }
    vektest::TempFolder tmp_;
    object *project_ = nullptr;
    short defaults_ = 0;
};

TEST_F(DuplicateProject, ProposesAFreeNameAndClonesOnReturn)
{
    SaveByNameComponent bar(nullptr);
    object *c = client(bar);
    ASSERT_TRUE(c);
    juce::TextEditor &field = *bar.getField().getEditor();
    EXPECT_EQ(field.getText(), "Synth Copy 2");
    EXPECT_EQ(bar.textForPhase(), "Duplicate Project");
    bar.textEditorReturnKeyPressed(field);
    EXPECT_EQ(bar.textForPhase(), "Project Duplicated!");
    short copy = 0;
    ASSERT_EQ(path_getpath(defaults_, "Synth Copy 2", &copy), 0);
    // The project file inside the copy takes the new name as well, so it is not called
    // "Synth.vekproj" there.
    EXPECT_TRUE(path_exists(copy, "Synth Copy 2.vekproj"));
    // the bar went away a moment ago: no new client within a second
    SaveByNameComponent again(nullptr);
    EXPECT_EQ(client(again), nullptr);
    // Sets the time back to 0 so that the one-second pause does not refuse the first client of the
    // next test.
    object_method(c, gensym("disappeartime"), (void *)0);
}

TEST_F(DuplicateProject, RefusedNamesAndLostFocusDuplicateNothing)
{
    // The list ends with a null pointer and not with an empty string, because the empty name is
    // itself one of the refused cases.
    const char *names[] = {"../Escaped", "a/b", "..", "", nullptr};
    for (const char **name = names; *name; ++name) {
        SaveByNameComponent bar(nullptr);
        object *c = client(bar);
        ASSERT_TRUE(c) << *name;
        juce::TextEditor &field = *bar.getField().getEditor();
        // The second argument keeps the editor from sending a text-change message, so Return is
        // the first event that carries the name.
        field.setText(*name, false);
        PostCapture posts;
        bar.textEditorReturnKeyPressed(field);
        EXPECT_EQ(bar.textForPhase(), "Name refused: use one folder name") << *name;
        EXPECT_FALSE(posts.texts().empty()) << "the refusal is posted: " << *name;
        // The bar lets go of the client before the client is told to clean up, so it holds no
        // pointer to it afterwards.
        bar.setOwner(nullptr);
        // as though the bar had gone long ago, so the next one may open
        object_method(c, gensym("disappeartime"), (void *)0);
        object_method(c, gensym("cleanup"));
    }
    EXPECT_FALSE(std::filesystem::exists(native(defaults_) + "/../Escaped"));
    EXPECT_FALSE(folder_exists(defaults_, "Synth Copy 2"));
    SaveByNameComponent bar(nullptr);
    ASSERT_TRUE(client(bar));
    // Focus is lost with the valid proposed name still in the field, so the missing folder shows
    // that leaving the field cancels and does not save.
    bar.textEditorFocusLost(*bar.getField().getEditor());
    EXPECT_FALSE(folder_exists(defaults_, "Synth Copy 2")) << "losing focus duplicates nothing";
    EXPECT_EQ(bar.textForPhase(), "Save cancelled");
}

} // namespace

namespace {

// A model of one category, "main" using "zeta.wav", "Beta.txt" (another
// category) and "alpha.wav", and "other" using nothing: what no project
// holds yet, as the dependency scan makes implicit items.
struct FakeModel {
    // The object header has to come first, since the kernel treats a pointer to this struct as a
    // pointer to an object.
    object ob;
    char viewmode;
    t_atom_long sortmode;
};
// Just the two addresses matter, as category references; the values are not read.
int s_cats[2];

vekclass *fake_class()
{
    // A static initialised by a lambda, so the class is built and registered once, however often
    // the function is called.
    static vekclass *c = [] {
        vekclass *k = class_new("pv_fakemodel", nullptr, nullptr, sizeof(FakeModel), nullptr, ATOM_CANT, 0);
        class_addattr(k, attr_offset_new("viewmode", gensym("char"), 0, nullptr, nullptr, offsetof(FakeModel, viewmode)));
        class_addattr(k, attr_offset_new("sortmode", gensym("long"), 0, nullptr, nullptr, offsetof(FakeModel, sortmode)));
        // The plus turns the lambda, which captures nothing, into a plain function pointer that
        // can then be cast to method.
        class_addmethod(k, (method) + [](FakeModel *) -> long { return 1; }, "getnumcategories", ATOM_CANT, 0);
        // One category is reported, though "Beta.txt" refers to the second address. That one gets
        // no header and serves merely to be different.
        class_addmethod(k, (method) + [](FakeModel *, long i) -> void * { return i == 0 ? &s_cats[0] : nullptr; },
                        "getcategoryreference", ATOM_CANT, 0);
        class_addmethod(k, (method) + [](FakeModel *, void *, long *n, atom **av) -> long {
            *av = (atom *)sysmem_newptr(2 * sizeof(atom));
            atom_setsym(*av, gensym("main"));
            atom_setsym(*av + 1, gensym("other"));
            *n = 2;
            return 0;
        }, "getexplicititemsforcategory", ATOM_CANT, 0);
        class_addmethod(k, (method) + [](FakeModel *, void *, symbol *name, long *n, atom **av) -> long {
            // An error code for "other" stands for an item that uses nothing, so it gets no rows
            // below it.
            if (name != gensym("main"))
                return -1;
            const std::pair<void *, const char *> uses[] = {
                {&s_cats[0], "zeta.wav"}, {&s_cats[1], "Beta.txt"}, {&s_cats[0], "alpha.wav"}};
            *av = (atom *)sysmem_newptr(3 * sizeof(atom));
            for (int i = 0; i < 3; i++) {
                // Each reference has its own allocation, separate from the array that points to
                // it.
                auto *r = (project_itemref *)sysmem_newptr(sizeof(project_itemref));
                r->category = uses[i].first;
                r->name = gensym(uses[i].second);
                atom_setobj(*av + i, r);
            }
            *n = 3;
            return 0;
        }, "getimplicititemsforcategoryitem", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class ProjectViewImplicit : public viewtest::ViewTest {
protected:
    static void SetUpTestSuite() { projectview_initclass(); }
};

// "main[a, b] other" for the first header.
std::string rows(ProjectViewComponent *c)
{
    std::string out;
    // When the filter hides everything there is no header, and the result is an empty string.
    juce::TreeViewItem *h = c->root()->getNumSubItems() ? c->root()->getSubItem(0) : nullptr;
    for (int j = 0; h && j < h->getNumSubItems(); ++j) {
        auto *item = static_cast<ProjectItem *>(h->getSubItem(j));
        out += std::string(j ? " " : "") + item->getName()->name;
        for (int k = 0; k < item->getNumSubItems(); ++k)
            out += std::string(k ? ", " : "[") + static_cast<ProjectItem *>(item->getSubItem(k))->getName()->name;
        if (item->getNumSubItems())
            out += "]";
    }
    return out;
}

TEST_F(ProjectViewImplicit, ImplicitItemsSortWithinTheirCategoryAndKeepTheirParentShown)
{
    auto *model = (FakeModel *)object_alloc(fake_class());
    load(viewtest::document({viewtest::box("projectview", "pv", 0, 0, 300, 400)}));
    object *box = (object *)jbox_get_object(boxnamed("pv"));
    object_attr_setobj(box, gensym("model"), model);
    auto *c = dynamic_cast<ProjectViewComponent *>(component("pv")->getContainedComponent());
    ASSERT_NE(c, nullptr);
    // With no filter the categories run first, second, first, so there are three runs of one and
    // the order stays. "wav" hides "Beta.txt", "zeta.wav" and "alpha.wav" become neighbours, and
    // they are sorted. "alpha" matches just a used file, but "main" stays as its parent; "main"
    // matches the parent alone, so the files below it go.
    const struct {
        const char *filter, *rows;
    } cases[] = {
        // a run of one category is sorted; another category starts a new run
        {"", "main[zeta.wav, Beta.txt, alpha.wav] other"},
        {"alpha", "main[alpha.wav]"},
        {"BETA", "main[Beta.txt]"},
        {"main", "main"},
        {"wav", "main[alpha.wav, zeta.wav]"}, /* what the filter hides breaks no run */
        {"none", ""},
    };
    for (const auto &k : cases) {
        object_attr_setsym(box, gensym("filtertext"), gensym(k.filter));
        EXPECT_EQ(rows(c), k.rows) << "filter '" << k.filter << "'";
    }
    // The box does not own its model, so the attribute is cleared before the model is freed;
    // otherwise the box would keep a dangling pointer.
    object_attr_setobj(box, gensym("model"), nullptr);
    object_free(model);
}

} // namespace
