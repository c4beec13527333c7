// The data tree in patcher views, through the "jdtquery" box: items added
// under the root or a parent, opening, closing and selection told to the
// box's listeners, a click on the disclosure margin, and the items freed
// with the view that showed them; and "jdatatreetest"'s walk of a folder
// with a link loop.
#include "ui/dataview/jdatatree.h"

#include "kernel/files/path.h"
#include "patcher/jpatcher.h"
#include "ui/patcherview/tests/viewtest.h"

#include <string>
#include <vector>

using namespace viewtest;

namespace {

// Shared by the tests that use the watcher, so they clear it just before the steps they check.
std::vector<std::string> g_heard;
vekclass *s_watch = nullptr;

// Hears the notifications of what it is attached to, as "message" and the
// name of the item they carry.
void watch_notify(object *, symbol *, symbol *msg, void *, void *data)
{
    std::string heard = msg->name;
    // An item announcing "free" is being destroyed and is not asked for its name. Data without a
    // "getname" method is logged by message alone.
    if (data && msg != gensym("free") && zgetfn((object *)data, gensym("getname")))
        heard += std::string(" ") + ((symbol *)object_method(data, gensym("getname")))->name;
    g_heard.push_back(heard);
}

object *watcher()
{
    // The class is registered once per process and the pointer outlives each test, so later tests
    // reuse it.
    if (!s_watch) {
        s_watch = class_new("treewatch", nullptr, nullptr, sizeof(object), nullptr, 0L);
        class_addmethod(s_watch, (method)watch_notify, "notify", ATOM_CANT, 0L);
        class_register(gensym("nobox"), s_watch);
    }
    return (object *)object_alloc(s_watch);
}

class DataTree : public ViewTest {
protected:
    void SetUp() override
    {
        // The box's class has to exist before a document that contains the box is loaded.
        jdatatree_initclass();
        load(document({box("jdtquery", "obj-1", 10, 10, 200, 200)}));
        box_ = (object *)jbox_get_object(boxnamed("obj-1"));
        ASSERT_NE(box_, nullptr);
        watch_ = watcher();
        // The watcher listens to the box, not to the items, so what it hears of an item was passed
        // on by the box.
        object_attach_byptr_register(watch_, box_, gensym("box"));
        g_heard.clear();
    }
    void TearDown() override
    {
        // Detached and freed while the box still exists; the base tear-down comes after.
        object_detach_byptr(watch_, box_);
        object_free(watch_);
        ViewTest::TearDown();
    }
    // A null parent puts the item under the root. The result is null when there is no root.
    t_jdatatreeitem *add(t_jdatatreeitem *parent, const char *name)
    {
        return (t_jdatatreeitem *)object_method(box_, gensym("add"), parent, gensym(name), nullptr);
    }
    // Only the horizontal position varies, as that decides whether a click falls in the disclosure
    // margin.
    juce::MouseEvent at(float x)
    {
        const juce::Time now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, 5}, {}, 0, 0, 0, 0, 0, &dummy_,
                                &dummy_, now, {x, 5}, now, 1, false);
    }
    object *box_ = nullptr, *watch_ = nullptr;
    // Stands in as the component that the hand-made mouse events refer to.
    juce::Component dummy_;
};

TEST_F(DataTree, ItemsGoUnderTheRootAndTellTheirOpeningAndSelection)
{
    t_jdatatreeitem *a = add(nullptr, "a");
    ASSERT_NE(a, nullptr);
    t_jdatatreeitem *root = (t_jdatatreeitem *)object_method(a, gensym("getparent"));
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(((symbol *)object_method(root, gensym("getname")))->name, "root");
    t_jdatatreeitem *b = add(a, "b");
    EXPECT_EQ(object_method(b, gensym("getparent")), a);

    // object_method takes untyped arguments, so the flag is passed as a pointer-sized value.
    object_method(a, gensym("setopen"), (void *)1);
    object_method(a, gensym("setopen"), (void *)0);
    object_method(b, gensym("select"));
    // Done through the component, since "select" has no counterpart used here for clearing the
    // selection.
    jdatatreeitem_component(b)->setSelected(false, true);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"itemopened a", "itemclosed a", "selected b"}))
        << "deselecting tells nothing";

    g_heard.clear();
    DataTreeItemComponent *ac = jdatatreeitem_component(a);
    // The item was closed above, so the click at 21 opens it. Had 22 toggled as well, it would be
    // closed again and "itemclosed a" would be logged.
    ac->itemClicked(at(21));
    EXPECT_TRUE(ac->isOpen()) << "21 pixels in toggles";
    ac->itemClicked(at(22));
    EXPECT_TRUE(ac->isOpen()) << "22 only reports the click";
    EXPECT_EQ(g_heard, (std::vector<std::string>{"itemopened a"}));

    // The root goes with the view that showed it, so a later add finds nothing to attach to and
    // returns null.
    object_method(box_, gensym("freepatcherview"), view());
    EXPECT_EQ(add(nullptr, "c"), nullptr) << "no root: nothing added";
}

TEST_F(DataTree, ClosingTheViewFreesEveryItem)
{
    atom args[2];
    atom_setobj(args, patcher());
    atom_setsym(args + 1, gensym(""));
    // A second view on the same patcher. The items added below go with this view: freeing it frees
    // them while the first view stays open.
    object *second = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args);
    ASSERT_NE(second, nullptr);
    t_jdatatreeitem *a = add(nullptr, "a");
    ASSERT_NE(a, nullptr);
    t_jdatatreeitem *b = add(a, "b");
    t_jdatatreeitem *root = (t_jdatatreeitem *)object_method(a, gensym("getparent"));
    // Attached to each item directly, so that the item's own "free" message is heard.
    for (t_jdatatreeitem *item : {root, a, b})
        object_attach_byptr_register(watch_, item, gensym("nobox"));
    g_heard.clear();
    object_free(second);
    // Lets any work put off by freeing the view finish before the log is read.
    pump();
    std::vector<std::string> frees;
    for (const std::string &h : g_heard)
        if (h.rfind("free", 0) == 0)
            frees.push_back(h);
    EXPECT_EQ(frees.size(), 3u) << "the root and both items";
}

} // namespace

namespace {

// A folder tree under a temporary default path: "hid" holds only a dot
// file, "sub" a file and "loop", a link back to the top.
class FileTreeTest : public ViewTest {
protected:
    void SetUp() override
    {
        jdatatree_initclass();
        // A name not yet taken, so an existing folder is neither walked nor deleted by the test.
        dir_ = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("jdtt", "");
        dir_.getChildFile("hid").createDirectory();
        dir_.getChildFile("hid/.x").create();
        dir_.getChildFile("sub").createDirectory();
        dir_.getChildFile("sub/file.txt").create();
        // The link is created at sub/loop and points to the folder the method is called on.
        // Following it would lead from the top to sub and round again without end.
        dir_.createSymbolicLink(dir_.getChildFile("sub/loop"), true);
        // The default path is shared by the whole process, so it is saved here and restored in
        // TearDown.
        oldDefault_ = path_getdefault();
        char file[VEK_FILENAME_MAX];
        short top = 0;
        path_frompathname(dir_.getFullPathName().toRawUTF8(), &top, file);
        path_setdefault(top, 0);
        top_ = top;
    }
    void TearDown() override
    {
        ViewTest::TearDown();
        path_setdefault(oldDefault_, 0);
        // The link is removed by itself first, so the recursive deletion does not meet it.
        dir_.getChildFile("sub/loop").deleteFile();
        dir_.deleteRecursively();
    }
    // Lists the sub-items separated by spaces, with an item's own children in brackets after it.
    // It recurses without a depth limit and so relies on the tree being finite.
    std::string names(juce::TreeViewItem *item)
    {
        std::string out;
        for (int i = 0; i < item->getNumSubItems(); i++) {
            auto *sub = dynamic_cast<DataTreeItemComponent *>(item->getSubItem(i));
            const char *text = nullptr;
            // The box writes the text pointer through the last argument.
            object_method(jbox_get_object(boxnamed("obj-1")), gensym("getitemtext"), sub->getItem(), &text);
            out += std::string(i ? " " : "") + text;
            // An item without children gets no brackets, which is how the result shows that "hid"
            // and "loop" were not filled.
            if (sub->getNumSubItems())
                out += "(" + names(sub) + ")";
        }
        return out;
    }
    juce::File dir_;
    short oldDefault_ = 0, top_ = 0;
};

// The box's record of an item: folder flag, path, name.
struct FileRecord {
    // The layout must match the box's own record in order and types, because the test writes the
    // path through this struct.
    short folder, path;
    symbol *name;
};

TEST_F(FileTreeTest, TheDefaultFolderIsWalkedDepthFirstAndALinkLoopIsNot)
{
    load(document({box("jdatatreetest", "obj-1", 10, 10, 200, 200)}));
    auto *b = (object *)jbox_get_object(boxnamed("obj-1"));
    // Asks the view for the component each time, because "newpatcherview" below may replace it.
    auto shown = [&]() -> DataTreeComponent * {
        juce::Component *held = nullptr;
        object_method(view(), gensym("getcontainedcomponent"), b, &held);
        return dynamic_cast<DataTreeComponent *>(held);
    };
    ASSERT_NE(shown(), nullptr);
    juce::TreeViewItem *root = shown()->getRootItem();
    ASSERT_NE(root, nullptr);
    // The patcher's loading made its own folder the default: walk the test's folder instead.
    auto *record = (FileRecord *)object_method(dynamic_cast<DataTreeItemComponent *>(root)->getItem(),
                                               gensym("getassoc"));
    ASSERT_NE(record, nullptr);
    // The new path takes effect when "newpatcherview" makes the box build its tree again, so it
    // has to be written before that call.
    record->path = top_;
    object_method(b, gensym("newpatcherview"), view());
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(names(shown()->getRootItem()), "hid sub(file.txt loop)")
        << "a folder of dot files has no sub-items; the loop is not walked";
}

} // namespace
