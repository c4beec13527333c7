// The bpatcher box in patchers with windowless views: loading a file by
// name from the search path, messages through its inlet and outlet boxes,
// embedding, saving and reloading, arguments, the refusals, the view
// holder's frame and hit test, and the transforms.
#include "ui/bpatcher/bpatcher.h"
#include "app/commands/commands.h"
#include "environment/templates.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/ViewHolderBoxComponent.h"
#include "ui/patcherview/tests/viewtest.h"
#include "ui/drag/jdrag.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "patcher/accessors.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jpatcher.h"
#include "tests/support/patcherinterface.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"
#include "tests/support/ui/loop.h"

#include <algorithm>
#include <string>

namespace {

using namespace viewtest;

// inner.vekpat: inlet -> + #1 -> outlet (adds the box's first argument).
std::string adder()
{
    // The "#1" is filled in when the file is loaded for a box. With "args": [10] the middle box
    // becomes "+ 10", so the parent's message 5 comes out as 15. With no argument it counts as 0
    // and 5 comes out unchanged.
    return document({box("inlet", "in", 20, 10, 30, 30), box("newobj", "add", 20, 60, 50, 22, "\"text\": \"+ #1\""),
                     box("outlet", "out", 20, 110, 30, 30)},
                    {cord("in", 0, "add", 0), cord("add", 0, "out", 0)});
}

// The patcher record of a document of these boxes, as a box embeds it.
std::string embedded(const std::vector<std::string> &boxes, const std::vector<std::string> &lines = {})
{
    // Cuts the wrapper off document()'s text: the 12 characters of head at the front and the one
    // closing brace at the end. This holds while document() starts with exactly this text and ends
    // on that brace, with no newline after it.
    const std::string d = document(boxes, lines);
    const std::string head = "{\"patcher\": ";
    return d.substr(head.size(), d.size() - head.size() - 1);
}

// Fixture for the tests below. It puts a temporary folder with inner.vekpat on the search path,
// and loadParent() wires one bpatcher between a message box and a print object. What sent()
// returns therefore shows both the held content and the cords on either side of it.
class Bpatcher : public ViewTest {
protected:
    void SetUp() override
    {
        // The class has to be registered before a document with a bpatcher box is loaded, and the
        // folder has to be on the search path before a box looks up a file by name.
        vekbpatcher_init();
        path_searchpath_add(path_new_from_folder(folder.root().c_str()), 0);
        folder.file("inner.vekpat", adder());
    }
    void TearDown() override
    {
        // The base class closes down first, while the search path still holds the folder. The
        // folder itself is a member, so it outlives TearDown().
        ViewTest::TearDown();
        path_searchpath_clear();
    }
    // A parent of a message box "5" -> the bpatcher -> print.
    void loadParent(const std::string &bpatcherextra)
    {
        // The extra text goes into the bpatcher's record as further JSON keys, so it must be a
        // comma-separated list of "key": value pairs, or empty. The box is 120 by 150 at 20, 50,
        // which the rect, hit test and click tests rely on.
        load(document({box("message", "msg", 20, 10, 50, 22, "\"text\": \"5\""),
                       box("bpatcher", "bp", 20, 50, 120, 150, bpatcherextra),
                       box("newobj", "pr", 20, 220, 60, 22, "\"text\": \"print out\"")},
                      {cord("msg", 0, "bp", 0), cord("bp", 0, "pr", 0)}));
    }
    object *bp() const { return (object *)boxnamed("bp"); }
    _jpatcher *held() const { return jbpatcher_getpatcher(bp()); }
    // What "print out" posted after the message box was clicked.
    std::vector<std::string> sent()
    {
        // The capture starts here and ends on return, so what loading posted earlier is not in the
        // result. An empty vector means that nothing reached the print object.
        PostCapture posts;
        object_method(jbox_get_object(boxnamed("msg")), gensym("bang"));
        return posts.texts();
    }
    // A null patcher gives -1, which keeps "holds no patcher" apart from "holds a patcher without
    // boxes", which gives 0.
    long boxcount(_jpatcher *p) const { return p ? object_attr_getlong(p, gensym("count")) : -1; }
    vektest::TempFolder folder{"vek-bpatcher"};
};

TEST_F(Bpatcher, ShowsTheNamedFileAndCarriesMessagesThroughItsInletAndOutletBoxes)
{
    loadParent("\"name\": \"inner.vekpat\", \"args\": [10]");
    ASSERT_NE(held(), nullptr);
    EXPECT_EQ(boxcount(held()), 3);
    // 5 + 10: the argument was put in for #1, and the message passed the inner inlet and outlet.
    EXPECT_EQ(sent(), std::vector<std::string>{"15"});
    // the box's view holds a view of the patcher, which shows its boxes
    auto *holder = dynamic_cast<ViewHolderBoxComponent *>(component("bp"));
    ASSERT_NE(holder, nullptr);
    // The contained view belongs to a pair of box and outer view, so the outer view is passed
    // along with the box.
    auto *inner = (object *)jbpatcher_containedview(bp(), view());
    ASSERT_NE(inner, nullptr);
    PatcherComponent *innerCanvas = nullptr;
    // The canvas comes back through the pointer argument. It starts as null, so a view that
    // doesn't answer the message fails the next assertion.
    object_method(inner, gensym("patchercomponent"), &innerCanvas);
    ASSERT_NE(innerCanvas, nullptr);
    EXPECT_TRUE(holder->isParentOf(innerCanvas));
    EXPECT_NE(innerCanvas->getBoxComponent((object *)jpatcher_getboxfromid(held(), gensym("add"))), nullptr);
}

TEST_F(Bpatcher, ATypedBoxNamesTheFileOfItsSecondWordUnlessThatIsAnAttribute)
{
    struct {
        const char *boxtext; // as the document writes it
        const char *name;
    } cases[] = {{"bpatcher inner", "inner.vekpat"}, {"bpatcher \\\"inner\\\"", "inner.vekpat"},
                 {"bpatcher @border 1", "<none>"}, {"bpatcher", "<none>"}};
    for (const auto &k : cases) {
        // Every row loads a new parent, so bp() and held() look the box up again rather than
        // keeping a pointer from the row before.
        loadParent(std::string("\"boxtext\": \"") + k.boxtext + "\"");
        EXPECT_STREQ(object_attr_getsym(bp(), gensym("name"))->name, k.name) << k.boxtext;
        EXPECT_EQ(held() != nullptr, std::string(k.name) != "<none>") << k.boxtext;
    }
}

TEST_F(Bpatcher, AMissingFileIsReportedAndLeavesTheBoxEmpty)
{
    // The capture has to exist before the parent is loaded, because the error is posted during
    // loading.
    PostCapture posts;
    loadParent("\"name\": \"nosuch\"");
    EXPECT_TRUE(posts.contains("bpatcher: error loading patcher nosuch")) << ::testing::PrintToString(posts.texts());
    EXPECT_EQ(held(), nullptr);
    // The box is still its own object after the failed load: it stays a real bpatcher, just one
    // with no patcher and no contained view.
    EXPECT_EQ(jbox_get_object(boxnamed("bp")), (void *)bp());
    EXPECT_EQ(jbpatcher_containedview(bp(), view()), nullptr);
}

TEST_F(Bpatcher, AFileShowingItselfIsRefusedLikeANestedAbstraction)
{
    // The file's one box names the file itself, without the extension. The message checked below
    // gives the full file name.
    folder.file("selfish.vekpat", document({box("bpatcher", "me", 10, 10, 100, 100, "\"name\": \"selfish\"")}));
    PostCapture posts;
    loadParent("\"name\": \"selfish\"");
    // The outer load succeeds. The refusal falls on the box inside, which finds its file already
    // being loaded around it.
    ASSERT_NE(held(), nullptr);
    // the file's own box refused to load it again, and is empty
    auto *me = (object *)jpatcher_getboxfromid(held(), gensym("me"));
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(jbpatcher_getpatcher(me), nullptr);
    EXPECT_TRUE(posts.contains("patcher attempting to load itself: selfish.vekpat"))
        << ::testing::PrintToString(posts.texts());
}

TEST_F(Bpatcher, ArgumentsStopAt256AndASingleEmptyOneCountsAsNone)
{
    // Builds the list 1 to 300, 44 more than the limit. The entry at index i is i + 1, so the last
    // one kept, at index 255, must be 256. That shows the tail is dropped and not the head.
    std::string many = "[";
    for (int i = 0; i < 300; i++)
        many += (i ? ", " : "") + std::to_string(i + 1);
    loadParent("\"name\": \"inner\", \"args\": " + many + "]");
    long n = 0;
    // The getter allocates the list when it is given a null pointer, so the test frees it with
    // sysmem_freeptr.
    atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(bp(), gensym("args"), &n, &av), VEK_ERR_NONE);
    EXPECT_EQ(n, BPATCHER_MAX_ARGS);
    EXPECT_EQ(atom_getlong(av + 255), 256);
    sysmem_freeptr(av);
    // The first argument is 1, so 5 + 1.
    EXPECT_EQ(sent(), std::vector<std::string>{"6"});

    // One empty symbol is how a cleared argument field arrives. If it counted as an argument, #1
    // would be replaced by an empty word instead of 0.
    atom empty;
    atom_setsym(&empty, gensym(""));
    object_attr_setvalueof(bp(), gensym("args"), 1, &empty);
    EXPECT_EQ(sent(), std::vector<std::string>{"5"}) << "no argument: #1 is 0";
}

TEST_F(Bpatcher, AnEmbeddedPatcherIsKeptInTheParentDocument)
{
    loadParent("\"name\": \"inner\", \"args\": [1]");
    atom on;
    atom_setlong(&on, 1);
    // Once the content is embedded the file no longer decides what the box shows, so the name
    // attribute is disabled.
    object_attr_setvalueof(bp(), gensym("embed"), 1, &on);
    EXPECT_TRUE(object_attr_getdisabled(bp(), gensym("name")));
    // the embedded content is edited apart from the file
    newobject_sprintf(held(), "@vekclass newobj @text \"print extra\" @patching_rect 200 10 60 22");
    ASSERT_EQ(jpatcher_saveto((_jpatcher *)patcher(), nullptr, "parent.vekpat", path_new_from_folder(folder.root().c_str()), 0),
              VEK_ERR_NONE);
    // From here to the end of the test this string hides the function document(), so
    // load(document) below reads back the saved text.
    const std::string document = folder.read("parent.vekpat");
    EXPECT_NE(document.find("print extra"), std::string::npos) << document.substr(0, 400);

    load(document);
    ASSERT_NE(held(), nullptr);
    EXPECT_EQ(object_attr_getlong(bp(), gensym("embed")), 1);
    // Three boxes from the file and the added "print extra" make 4. A reload from inner.vekpat
    // would give 3.
    EXPECT_EQ(boxcount(held()), 4) << "the embedded content, not the file's";
    EXPECT_EQ(sent(), std::vector<std::string>{"6"});

    PostCapture posts;
    atom two;
    atom_setlong(&two, 2);
    // The content is now the parent's own, so new arguments can't be applied by loading the file
    // again without losing the edits. The box posts a notice and keeps its 4 boxes.
    object_attr_setvalueof(bp(), gensym("args"), 1, &two);
    EXPECT_TRUE(posts.contains("args will be updated when patcher is reloaded"))
        << ::testing::PrintToString(posts.texts());
    EXPECT_EQ(boxcount(held()), 4) << "nothing reloads";
}

TEST_F(Bpatcher, TurningEmbedOffReloadsTheFileAndUndoBringsTheEmbeddedContentBack)
{
    // The embedded patcher has 2 boxes and the file has 3, so the box count alone tells which of
    // the two is held. The box also has a name, which gives it a file to go back to when embed is
    // turned off.
    loadParent("\"name\": \"inner\", \"embed\": 1, \"patcher\": " +
               embedded({box("inlet", "in", 10, 10, 30, 30), box("outlet", "out", 10, 60, 30, 30)}));
    ASSERT_NE(held(), nullptr);
    ASSERT_EQ(boxcount(held()), 2);
    auto *controller = (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher());
    ASSERT_NE(controller, nullptr);
    // as the inspector sets it: one step of the controller
    atom args[5];
    atom_setsym(args, gensym("embed"));
    atom_setlong(args + 1, 0);
    atom_setlong(args + 2, 1);
    atom_setlong(args + 3, 0);
    atom_setobj(args + 4, bp());
    jpatchercontroller_setattr_imp(controller, gensym("setattr"), 5, args);
    EXPECT_EQ(boxcount(held()), 3) << "the file's content";
    // The file's adder is now in place, and without arguments it adds 0. The embedded patcher has
    // no cord from inlet to outlet and would have sent nothing.
    EXPECT_EQ(sent(), std::vector<std::string>{"5"});
    // This one undo has to restore both the attribute and the content that turning it off threw
    // away.
    jpatchercontroller_undo(controller);
    pump();
    EXPECT_EQ(boxcount(held()), 2) << "the embedded content again";
    EXPECT_EQ(object_attr_getlong(bp(), gensym("embed")), 1);
}

TEST_F(Bpatcher, SavingTheFileReloadsEveryBoxShowingItAndKeepsTheirCords)
{
    loadParent("\"name\": \"inner\", \"args\": [1]");
    ASSERT_EQ(sent(), std::vector<std::string>{"6"});
    // the file now multiplies
    folder.file("inner.vekpat",
                document({box("inlet", "in", 20, 10, 30, 30), box("newobj", "mul", 20, 60, 50, 22, "\"text\": \"* 3\""),
                          box("outlet", "out", 20, 110, 30, 30)},
                         {cord("in", 0, "mul", 0), cord("mul", 0, "out", 0)}));
    // what the file's watcher tells the patcher loaded from it
    object_method(held(), gensym("filechanged"));
    // Lets pending work run before the box is looked at. The held patcher is then fetched anew
    // with held(), because a reload may put another one in its place.
    pump();
    ASSERT_NE(held(), nullptr);
    EXPECT_NE(jpatcher_getboxfromid(held(), gensym("mul")), nullptr);
    // 5 * 3. The number shows that the new content is in use, and that anything arrives at all
    // shows that both cords to the box survived the reload.
    EXPECT_EQ(sent(), std::vector<std::string>{"15"});
    EXPECT_NE(jbpatcher_containedview(bp(), view()), nullptr) << "the view shows the new content";
}

TEST_F(Bpatcher, TheFrameIsLightBlueUnlockedWithoutBorderAndBlackWithIt)
{
    loadParent("\"name\": \"inner\"");
    BoxComponent *c = component("bp");
    ASSERT_NE(c, nullptr);
    auto frame = [&] {
        // The image starts out cleared, so a pixel that isn't painted keeps alpha 0. The "no frame
        // when locked" check depends on this.
        juce::Image image(juce::Image::ARGB, c->getWidth(), c->getHeight(), true);
        juce::Graphics g(image);
        c->paintOverChildren(g, {});
        const int m = c->getMarginForScreen();
        // Samples the middle of the top edge: x comes down to half the component's width, and y is
        // the first row below the margin kept around the box.
        return image.getPixelAt(m + c->getWidth() / 2 - m, m);
    };
    EXPECT_EQ(frame().getARGB(), 0xFFADD8E6u);
    object_attr_setlong(view(), gensym("locked"), 1);
    pump();
    EXPECT_EQ(frame().getAlpha(), 0) << "no frame when locked";
    object_attr_setlong(bp(), gensym("border"), 1);
    // Starts with the view still locked from above and then unlocks it, so the black border is
    // seen in both states and takes the place of the light blue one.
    for (int locked : {1, 0}) {
        object_attr_setlong(view(), gensym("locked"), locked);
        pump();
        EXPECT_EQ(frame().getARGB(), 0xFF000000u) << "locked " << locked;
    }
}

TEST_F(Bpatcher, WithClickthroughAnEmptySpotOfTheContainedPatcherLetsTheClickPass)
{
    loadParent("\"name\": \"inner\", \"clickthrough\": 1");
    // Clicks pass through in a locked view. The last check of the test shows the unlocked box
    // taking them in spite of clickthrough.
    object_attr_setlong(view(), gensym("locked"), 1);
    pump();
    BoxComponent *c = component("bp");
    const int m = c->getMarginForScreen();
    // the inner "+ 1" box lies at 20, 60 of the contained patcher
    EXPECT_TRUE(c->hitTest(m + 30, m + 70)) << "a contained box";
    // The point 100, 140 is within the 120 by 150 box but to the right of all three contained
    // boxes, which end at x 70 or earlier.
    EXPECT_FALSE(c->hitTest(m + 100, m + 140)) << "an empty spot";
    // The modifier state is global to JUCE, so it is saved here and put back below. Up to that
    // point the test uses EXPECT and not ASSERT, since an ASSERT that fails returns at once and
    // would leave Ctrl+Shift pressed for the tests that follow.
    const juce::ModifierKeys before = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier);
    EXPECT_FALSE(c->hitTest(m + 100, m + 140)) << "Ctrl+Shift without lockeddragscroll";
    object_attr_setlong(bp(), gensym("lockeddragscroll"), 1);
    EXPECT_TRUE(c->hitTest(m + 100, m + 140)) << "Ctrl+Shift with lockeddragscroll";
    // the point finds the contained box, except where the box drag-scrolls (Ctrl+Shift)
    const juce::Point<int> inner = c->localPointToGlobal(juce::Point<int>(m + 30, m + 70));
    // Goes through screen coordinates and back, then asks JUCE for the deepest component at the
    // point. The answer depends on hitTest() along the way, so the same point gives different
    // results as the modifiers change.
    auto found = [&] { return c->getComponentAt(c->getLocalPoint(nullptr, inner)); };
    EXPECT_EQ(found(), c) << "Ctrl+Shift: the outer box takes the click";
    juce::ModifierKeys::currentModifiers = before;
    EXPECT_FALSE(c->hitTest(m + 100, m + 140));
    juce::Component *under = found();
    ASSERT_NE(under, nullptr);
    EXPECT_NE(under, c);
    EXPECT_NE(dynamic_cast<BoxComponent *>(under), nullptr) << "the contained box";
    // unlocked, the box takes every click in it
    object_attr_setlong(view(), gensym("locked"), 0);
    pump();
    EXPECT_TRUE(c->hitTest(m + 100, m + 140));
}

TEST_F(Bpatcher, TheTransformsTurnPatcherBoxesIntoBpatchersAndBack)
{
    load(document({box("newobj", "sub", 20, 20, 80, 22, "\"text\": \"p sub 1 2\""),
                   box("newobj", "abs", 20, 60, 80, 22, "\"text\": \"inner 7\"")}));
    // For both boxes the object inside the newobj box is a patcher, which is what the transform
    // takes. The dictionary returned is the caller's to free.
    auto record = [&](const char *id) {
        return jpatcher_transform_tobpatcher((_jpatcher *)jbox_get_object(boxnamed(id)));
    };
    // Reads an entry as plain text whatever its atom types are, so "1" and "sub 1 2" compare
    // alike. A missing key gives an empty string. The text is allocated by atom_gettext and freed
    // here.
    auto words = [](_dictionary *d, const char *key) {
        long n = 0;
        atom *av = nullptr;
        char *text = nullptr;
        long size = 0;
        if (dictionary_getatoms(d, gensym(key), &n, &av) == VEK_ERR_NONE)
            atom_gettext(n, av, &size, &text, 0);
        std::string s = text ? text : "";
        sysmem_freeptr(text);
        return s;
    };
    _dictionary *sub = record("sub"), *abs = record("abs");
    ASSERT_TRUE(sub && abs);
    EXPECT_EQ(words(sub, "vekclass"), "bpatcher");
    EXPECT_EQ(words(sub, "embed"), "1");
    EXPECT_TRUE(dictionary_hasentry(sub, gensym("patcher")));
    // The "p" is dropped, but the subpatcher's name stays at the front of the arguments.
    EXPECT_EQ(words(sub, "args"), "sub 1 2");
    // The abstraction turns into a reference to its file, so the name gets its extension, the rest
    // of the text becomes the arguments and no patcher is stored in the record.
    EXPECT_EQ(words(abs, "name"), "inner.vekpat");
    EXPECT_EQ(words(abs, "args"), "7");
    EXPECT_FALSE(dictionary_hasentry(abs, gensym("patcher")));
    object_free(sub);
    object_free(abs);

    loadParent("\"name\": \"inner\", \"args\": [4]");
    // In this direction the caller supplies the dictionary and the method fills it in. The text is
    // the file name followed by the arguments, ready to be typed into an object box.
    _dictionary *back = dictionary_new();
    object_method(bp(), gensym("transform_topatcher"), gensym("transform_topatcher"), back);
    symbol *text = nullptr;
    dictionary_getsym(back, gensym("text"), &text);
    EXPECT_STREQ(text ? text->name : "", "inner.vekpat 4");
    object_free(back);
}

TEST_F(Bpatcher, ADroppedFileMakesABpatcherShowingItInOneUndoStep)
{
    load(document({}));
    void *made = jbpatcher_drop((_jpatcher *)patcher(), "inner.vekpat", 0, 40, 50);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(object_classname(made), gensym("bpatcher"));
    ASSERT_NE(jbpatcher_getpatcher(made), nullptr);
    EXPECT_EQ(boxcount(jbpatcher_getpatcher(made)), 3);
    auto *controller = (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher());
    // A single undo must leave no boxes. If making the box and naming its file were separate
    // steps, an empty bpatcher would remain.
    jpatchercontroller_undo(controller);
    pump();
    EXPECT_EQ(boxcount((_jpatcher *)patcher()), 0);
    PostCapture posts;
    EXPECT_EQ(jbpatcher_drop((_jpatcher *)patcher(), "nowhere.vekpat", 0, 0, 0), nullptr);
    EXPECT_TRUE(posts.contains("can't locate file nowhere.vekpat")) << ::testing::PrintToString(posts.texts());
}

TEST_F(Bpatcher, APatcherModuleDroppedOnALockedViewIsABpatcherShowingItInOneStep)
{
    load(document({}));
    // Locked on purpose: the drop has to add a box without unlocking the view, which is checked
    // again afterwards.
    patcherview_set_locked(view(), 1);
    t_jdrag *d = jdrag_new();
    // The drag refers to this item but doesn't free it, so the test frees it at the end.
    object *item = (object *)object_new(gensym("nobox"), gensym("filedrag"));
    object_attr_setsym(item, gensym("dragrole"), gensym("patchermodule"));
    object_method(item, gensym("setname"), gensym("inner.vekpat"));
    jdrag_addsource(d, item);
    ASSERT_TRUE(object_method(patcher(), gensym("acceptsdrag"), d, view()));
    // The position travels as pointer-sized integers, because object_method passes its arguments
    // that way.
    object_method(patcher(), gensym("dragdrop"), d, view(), nullptr, (void *)40, (void *)50);
    ASSERT_EQ(boxcount((_jpatcher *)patcher()), 1);
    auto *made = (object *)jpatcher_get_firstobject((_jpatcher *)patcher());
    EXPECT_EQ(object_classname(made), gensym("bpatcher"));
    EXPECT_EQ(boxcount(jbpatcher_getpatcher(made)), 3);
    EXPECT_TRUE(patcherview_get_locked(view())) << "the view stays locked";
    jpatchercontroller_undo((_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher()));
    pump();
    EXPECT_EQ(boxcount((_jpatcher *)patcher()), 0);
    object_free(item);
    jdrag_new(); /* the shared drag forgets it */
}

} // namespace

namespace {

using namespace viewtest;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class BpatcherMore : public Bpatcher {};

TEST_F(BpatcherMore, EmbeddingAnEmptyBoxGivesItAnEmptyPatcher)
{
    loadParent("");
    ASSERT_EQ(held(), nullptr);
    // With no file named there is nothing to copy, so turning embed on must make a patcher with 0
    // boxes, and a view for it.
    object_attr_setlong(bp(), gensym("embed"), 1);
    ASSERT_NE(held(), nullptr);
    EXPECT_EQ(boxcount(held()), 0);
    EXPECT_NE(jbpatcher_containedview(bp(), view()), nullptr);
}

TEST_F(BpatcherMore, ExtractShowsTheFirstEmbeddedBpatcherOfTheFileAtItsSize)
{
    // The wrapper holds one box, a 70 by 50 bpatcher whose embedded inlet is wired straight to its
    // outlet. Without extract the box count would be 1 and the message would not get through.
    folder.file("wrapper.vekpat",
                document({box("bpatcher", "wrapped", 10, 10, 70, 50,
                              "\"embed\": 1, \"patcher\": " + embedded({box("inlet", "in", 5, 5, 30, 30),
                                                                        box("outlet", "out", 5, 40, 30, 30)},
                                                                       {cord("in", 0, "out", 0)}))}));
    loadParent("\"name\": \"wrapper\", \"extract\": 1");
    ASSERT_NE(held(), nullptr);
    EXPECT_EQ(boxcount(held()), 2) << "the inner patcher, not the wrapper";
    _rect r;
    jbox_get_patching_rect(boxnamed("bp"), &r);
    // The position stays the parent's. The size comes from the wrapped box, 70 by 50 in place of
    // 120 by 150.
    EXPECT_EQ(r.x, 20);
    EXPECT_EQ(r.width, 70);
    EXPECT_EQ(r.height, 50);
    EXPECT_EQ(sent(), std::vector<std::string>{"5"}) << "its inlet and outlet are the box's";
}

TEST_F(BpatcherMore, ADoubleClickOnAnEmptySpotOpensThePatcherAndOnAContainedBoxDoesNot)
{
    VEKTEST_NEEDS_DISPLAY();
    loadParent("\"name\": \"inner\"");
    object_attr_setlong(view(), gensym("locked"), 1);
    pump();
    using clickfn = void (*)(object *, object *, double, double, long);
    // The method is fetched and called through a typed pointer so that the coordinates are passed
    // as real doubles.
    auto click = (clickfn)zgetfn(bp(), gensym("mousedoubleclick"));
    ASSERT_NE(click, nullptr);
    click(bp(), view(), 30, 70, 0); // the "+ #1" box
    pump();
    // Pumping first gives a window that was wrongly asked for the chance to appear before none are
    // counted.
    EXPECT_EQ(object_attr_getlong(held(), gensym("numwindowviews")), 0);
    click(bp(), view(), 100, 140, 0);
    // The window may open some time after the click, so the test waits for the count instead of
    // reading it once.
    EXPECT_TRUE(vektest::run_until([&] { return object_attr_getlong(held(), gensym("numwindowviews")) == 1; }));
}

} // namespace

#include "patcher/patcher_private.h"
#include "ui/drag/jdrag.h"

// toplevels() below uses this walk. The first pointer the callback gets is the patcher, the second
// is the caller's arg handed through.
void jpatcher_eachtoplevel(long (*fn)(void *patcher, void *arg), void *arg);
#include "ui/popupmenu/jpopupmenu.h"

namespace {

using namespace viewtest;

// Adds what the menu and drag tests need: the box's own menu entries, drags with one item, and a
// way to find patchers and boxes that a command has made.
class BpatcherEditing : public Bpatcher {
protected:
    // The count goes in as well as out. With 0 the method lists its entries and sets the count, at
    // most the 2 that the array has room for. With a number from 1 it carries out that entry,
    // which later tests use to choose the first one.
    std::vector<std::string> entries()
    {
        long count = 0;
        symbol *e[2] = {nullptr, nullptr};
        object_method(bp(), gensym("contextmenu"), &count, e);
        std::vector<std::string> out;
        for (long i = 0; i < count; i++)
            out.push_back(e[i]->name);
        return out;
    }
    // A drag of one item of a role, named as the file browser names it.
    t_jdrag *drag(const char *role, const std::string &name)
    {
        // Starts the shared drag afresh, so an item from an earlier call is not in it. The item is
        // kept in items_ because it must live as long as the drag may refer to it.
        t_jdrag *d = jdrag_new();
        object *item = (object *)object_new(gensym("nobox"), gensym("filedrag"));
        object_attr_setsym(item, gensym("dragrole"), gensym(role));
        object_method(item, gensym("setname"), gensym(name.c_str()));
        jdrag_addsource(d, item);
        items_.push_back(item);
        return d;
    }
    void TearDown() override
    {
        // The shared drag is emptied before the items are freed, or it would keep pointers to
        // freed objects. The popup answerer is reset too, since it may hold references to locals
        // of a test that has ended.
        jdrag_new();
        for (object *item : items_)
            object_free(item);
        vekpopup_setanswerer(nullptr);
        Bpatcher::TearDown();
    }
    static std::vector<_jpatcher *> toplevels()
    {
        std::vector<_jpatcher *> out;
        // A lambda without captures can be passed as a plain function pointer, so the vector
        // travels through the arg pointer.
        jpatcher_eachtoplevel(
            [](void *p, void *arg) {
                ((std::vector<_jpatcher *> *)arg)->push_back((_jpatcher *)p);
                return 0L;
            },
            &out);
        return out;
    }
    // The patcher's bpatcher boxes, left to right.
    static std::vector<_jbox *> bpatchers(_jpatcher *p)
    {
        std::vector<_jbox *> out;
        for (auto *b = (_jbox *)jpatcher_get_firstobject(p); b; b = (_jbox *)jbox_get_nextobject(b))
            if (object_classname(b) == gensym("bpatcher"))
                out.push_back(b);
        // Sorted by x because the patcher's own box order need not follow the positions. Tests can
        // then tell the boxes apart by index.
        std::sort(out.begin(), out.end(), [](_jbox *a, _jbox *b) {
            _rect ra, rb;
            jbox_get_patching_rect(a, &ra);
            jbox_get_patching_rect(b, &rb);
            return ra.x < rb.x;
        });
        return out;
    }
    std::vector<object *> items_;
};

TEST_F(BpatcherEditing, TheContextMenuOffersTheOriginalOrACopyAndANewViewOfWhatTheBoxHolds)
{
    // Three states: a box showing a file, an embedded one, and an empty one. The last has nothing
    // to open, so its count must stay 0.
    struct {
        std::string extra;
        std::vector<std::string> entries;
    } cases[] = {
        {"\"name\": \"inner\"", {"Open Original inner.vekpat", "New View of inner.vekpat"}},
        {"\"embed\": 1, \"patcher\": " + embedded({box("inlet", "in", 10, 10, 30, 30)}),
         {"New Patcher With Contents of Embedded Patcher", "New View of Embedded Patcher"}},
        {"", {}},
    };
    for (const auto &k : cases) {
        loadParent(k.extra);
        EXPECT_EQ(entries(), k.entries) << k.extra;
    }
}

TEST_F(BpatcherEditing, ARightClickOnTheUnlockedBoxShowsTheItemsAndTheChosenOneOpensANewView)
{
    VEKTEST_NEEDS_DISPLAY();
    loadParent("\"name\": \"inner\"");
    std::vector<std::string> shown;
    // Stands in for the user: it records the text of each item and answers 2, which picks the
    // second entry, "New View of inner.vekpat".
    vekpopup_setanswerer([&](const juce::PopupMenu &menu) {
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            shown.push_back(it.getItem().text.toStdString());
        return 2;
    });
    auto *holder = dynamic_cast<ViewHolderBoxComponent *>(component("bp"));
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(holder->showContextMenu());
    // the class's items come first in the box's menu, the reference item last
    std::vector<std::string> expected = entries();
    // The empty string is the separator, which the iterator returns as an item without text.
    expected.push_back("");
    expected.push_back("Reference");
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(vektest::run_until([&] { return object_attr_getlong(held(), gensym("numwindowviews")) == 1; }));
}

// The application's new default patcher behind the patcher-layer slot.
class NewDefault : public PatcherInterfaceStandIn {
public:
    object *jpatcher_newdefault() override
    {
        // Counts the call and then makes the patcher with the global function. Without the leading
        // :: the member would call itself forever.
        calls++;
        return (object *)::jpatcher_newdefault();
    }
    int calls = 0;
};

TEST_F(BpatcherEditing, NewPatcherWithContentsOpensAnUntitledCopyOfTheEmbeddedPatcher)
{
    VEKTEST_NEEDS_DISPLAY();
    // the default template: its colour and a comment of its own
    folder.file("green.vekpat", "{\"patcher\": {\"editing_bgcolor\": [0.0, 0.5, 0.0, 1.0], \"boxes\": [" +
                                    box("comment", "note", 200, 10, 80, 20, "\"text\": \"template\"") + "]}}");
    // The new document starts from the default template. The template's green and its one comment
    // are marks by which the result can be recognised.
    templates_setfolders({path_new_from_folder(folder.root().c_str())}, nullptr, nullptr);
    templates_setdefault(gensym("box"), gensym("green"));
    NewDefault slot;
    vekpatcher_set_interface(&slot);
    loadParent("\"embed\": 1, \"patcher\": " +
               embedded({box("inlet", "in", 10, 10, 30, 30), box("outlet", "out", 10, 60, 30, 30)}));
    // The menu command doesn't return the patcher it makes, so the top-level patchers are noted
    // beforehand and the new one is found by comparison.
    const std::vector<_jpatcher *> before = toplevels();
    long first = 1;
    symbol *e[2] = {nullptr, nullptr};
    object_method(bp(), gensym("contextmenu"), &first, e);
    _jpatcher *copy = nullptr;
    for (_jpatcher *p : toplevels())
        if (std::find(before.begin(), before.end(), p) == before.end())
            copy = p;
    // The slot and the template settings are put back before the first ASSERT. One that fails
    // returns early and would leave a pointer to the local slot behind.
    vekpatcher_set_interface(nullptr);
    templates_setdefault(gensym("box"), gensym(""));
    templates_setfolders({}, nullptr, nullptr);
    EXPECT_EQ(slot.calls, 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(boxcount(copy), 3) << "the template's comment and the two pasted boxes";
    EXPECT_NE(copy, held());
    // Index 1 is the green component, 0.5 in the template.
    double c[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(copy, gensym("editing_bgcolor"), 4, c);
    EXPECT_DOUBLE_EQ(c[1], 0.5) << "the template's settings";
    EXPECT_EQ(std::string(object_attr_getsym(copy, gensym("filepath"))->name), "") << "a new document";
    EXPECT_TRUE(vektest::run_until([&] { return object_attr_getlong(copy, gensym("numwindowviews")) == 1; }));
    // The copy is a top-level patcher apart from the test's own document, so it is freed here.
    object_free(copy);

    // without the application nothing is made
    const size_t count = toplevels().size();
    // Set again because the count is passed by address and may have changed. With the slot now
    // empty, the same entry must add no patcher.
    first = 1;
    object_method(bp(), gensym("contextmenu"), &first, e);
    EXPECT_EQ(toplevels().size(), count);
}

// The recent files of the application's patcher-layer slot.
class RecentFiles : public PatcherInterfaceStandIn {
public:
    long recent_add(char *name, short, unsigned int, short) override
    {
        // The name is copied into a string, so it stays valid after the caller's buffer is gone.
        added.push_back(name);
        return 0;
    }
    std::vector<std::string> added;
};

TEST_F(BpatcherEditing, OpenOriginalShowsTheHeldFileInAWindowOfItsOwnAndAddsItToTheRecentFiles)
{
    VEKTEST_NEEDS_DISPLAY();
    RecentFiles slot;
    vekpatcher_set_interface(&slot);
    loadParent("\"name\": \"inner\"");
    const std::vector<_jpatcher *> before = toplevels();
    long first = 1;
    symbol *e[2] = {nullptr, nullptr};
    object_method(bp(), gensym("contextmenu"), &first, e);
    // Taken out before the assertions, since the slot is a local that an early return would
    // destroy.
    vekpatcher_set_interface(nullptr);
    _jpatcher *original = nullptr;
    for (_jpatcher *p : toplevels())
        if (std::find(before.begin(), before.end(), p) == before.end())
            original = p;
    ASSERT_NE(original, nullptr);
    // The file is opened a second time in its own window; the patcher held by the box is left
    // where it is.
    EXPECT_NE(original, held());
    EXPECT_STREQ(object_attr_getsym(original, gensym("filename"))->name, "inner.vekpat");
    EXPECT_TRUE(vektest::run_until([&] { return object_attr_getlong(original, gensym("numwindowviews")) == 1; }));
    // Exactly one entry, with the full file name although the box was given "inner".
    EXPECT_EQ(slot.added, std::vector<std::string>{"inner.vekpat"});
    object_free(original);
}

TEST_F(BpatcherEditing, ADroppedPatcherFileReplacesTheContentInOneUndoStepAndOtherFilesAreRefused)
{
    folder.file("other.vekpat", document({box("inlet", "in", 10, 10, 30, 30)}));
    loadParent("\"name\": \"inner\"");
    t_jdrag *refused = drag("textfile", "notes.txt");
    // The method's answer comes back as a pointer and is narrowed through an integer of pointer
    // size. A refused role must also leave the drag without an action.
    EXPECT_EQ((long)(t_ptr_int)object_method(bp(), gensym("acceptsdrag_unlocked"), refused, view()), 0);
    EXPECT_EQ(jdrag_actioncount(refused), 0);

    t_jdrag *d = drag("patcher", "other.vekpat");
    // Accepting registers one action on the drag; the replacement itself is done by the separate
    // drag_replace message.
    ASSERT_EQ((long)(t_ptr_int)object_method(bp(), gensym("acceptsdrag_unlocked"), d, view()), 1);
    EXPECT_EQ(jdrag_actioncount(d), 1);
    object_method(bp(), gensym("drag_replace"), d, nullptr, view());
    EXPECT_STREQ(object_attr_getsym(bp(), gensym("name"))->name, "other.vekpat");
    EXPECT_EQ(boxcount(held()), 1);
    // Name and content have to return together: 1 box from other.vekpat goes back to the 3 of
    // inner.vekpat.
    jpatchercontroller_undo((_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher()));
    pump();
    EXPECT_STREQ(object_attr_getsym(bp(), gensym("name"))->name, "inner.vekpat");
    EXPECT_EQ(boxcount(held()), 3);
}

TEST_F(BpatcherEditing, ADroppedClippingReplacesTheBoxByItsFirstBpatcherOrByAnEmbeddedOne)
{
    folder.file("clip.vekpat", document({box("bpatcher", "c", 0, 0, 90, 90, "\"name\": \"inner\", \"args\": [7]")}));
    folder.file("plain.vekpat", document({box("newobj", "p", 0, 0, 50, 22, "\"text\": \"print\"")}));
    // clip.vekpat contains a bpatcher, so that box's settings are taken over: not embedded, first
    // argument 7. plain.vekpat has none, so its content is embedded in a new bpatcher without
    // arguments, whose args read as 0.
    struct {
        const char *file;
        long embed, firstarg;
    } cases[] = {{"clip.vekpat", 0, 7}, {"plain.vekpat", 1, 0}};
    for (const auto &k : cases) {
        loadParent("\"name\": \"inner\"");
        object_method(bp(), gensym("drag_replace"), drag("clipping", k.file), nullptr, view());
        pump();
        // The dropped clipping puts another box in place of the old one, so the result is searched
        // for in the patcher instead of through bp().
        const std::vector<_jbox *> found = bpatchers((_jpatcher *)patcher());
        ASSERT_EQ(found.size(), 1u) << k.file;
        _jbox *made = found.front();
        EXPECT_EQ(object_attr_getlong(made, gensym("embed")), k.embed) << k.file;
        EXPECT_EQ(object_attr_getlong(made, gensym("args")), k.firstarg) << k.file;
        // Message box, bpatcher and print object. A 4 would mean that the old box had stayed.
        EXPECT_EQ(boxcount((_jpatcher *)patcher()), 3) << "the box replaced, not added";
    }
    PostCapture posts;
    object_method(bp(), gensym("drag_replace"), drag("clipping", "nowhere.vekpat"), nullptr, view());
    pump();
    EXPECT_TRUE(posts.contains("can't locate file nowhere.vekpat")) << ::testing::PrintToString(posts.texts());
}

// Old text: a box naming a file with a border and an argument, and an
// embedded one whose patcher follows it and is handed over by "#BP pop".
TEST_F(BpatcherEditing, TheOldTextFormGivesRectOffsetNameFlagsAndArgumentsAndPopHandsOverTheEmbeddedPatcher)
{
    // Fields after the class name: x, y, width, height, two offsets, an optional file name, flags,
    // then arguments. The first box has flags 1, which gives a border, and argument 10. The second
    // has no name and flags 2, which marks it as embedded; the patcher that follows is closed by
    // "#P pop" and given to the box by "#BP pop". The last "#P pop" closes the outer patcher.
    const std::string text = "vek v2;\n#N vpatcher 20 40 420 340;\n"
                             "#P bpatcher 20 50 120 150 3 4 inner 1 10;\n"
                             "#P bpatcher 200 50 120 150 0 0 2;\n"
                             "#N vpatcher 10 10 200 200;\n#P inlet 10 10 15 0;\n#P outlet 10 60 15 0;\n"
                             "#P connect 0 0 1 0;\n#P pop;\n#BP pop;\n#P pop;\n";
    binbuf *b = binbuf_new();
    jpatcher_oldtext_parse(b, text);
    auto *p = (_jpatcher *)binbuf_loadeval(b, 0, nullptr, 0);
    // The binbuf is needed just for the evaluation and can go before the patcher is examined.
    freeobject(b);
    ASSERT_NE(p, nullptr);
    const std::vector<_jbox *> found = bpatchers(p);
    ASSERT_EQ(found.size(), 2u);
    // Left to right, so the box at x 20 comes before the one at x 200.
    _jbox *file = found[0], *embeddedbox = found[1];
    _rect r;
    jbox_get_patching_rect(file, &r);
    EXPECT_EQ(std::vector<double>({r.x, r.y, r.width, r.height}), std::vector<double>({20, 50, 120, 150}));
    double offset[2] = {0, 0};
    object_attr_getdouble_array(file, gensym("offset"), 2, offset);
    EXPECT_EQ(std::vector<double>(offset, offset + 2), std::vector<double>({3, 4}));
    EXPECT_STREQ(object_attr_getsym(file, gensym("name"))->name, "inner.vekpat");
    EXPECT_EQ(object_attr_getlong(file, gensym("border")), 1);
    EXPECT_EQ(object_attr_getlong(file, gensym("embed")), 0);
    EXPECT_EQ(object_attr_getlong(file, gensym("args")), 10);
    EXPECT_EQ(object_attr_getlong(embeddedbox, gensym("embed")), 1);
    _jpatcher *inside = jbpatcher_getpatcher(embeddedbox);
    ASSERT_NE(inside, nullptr);
    // The inlet and the outlet; the connect line makes a cord and not a box.
    EXPECT_EQ(boxcount(inside), 2);
    EXPECT_NE(VEK_SYM("#BP")->thing, (object *)embeddedbox) << "#BP named the box only until its pop";
    // This patcher was made here and not by load(), so the fixture doesn't know it and the test
    // frees it.
    object_free(p);
}

} // namespace

namespace {

using namespace viewtest;

// Adds a measurement of where the contained canvas really lies, so the offset is checked on the
// components and not just read back from the attribute.
class BpatcherOffset : public Bpatcher {
protected:
    // Where the contained patcher's point (0, 0) lies in the box's view holder.
    std::vector<double> scrolled()
    {
        auto *inner = (object *)jbpatcher_containedview(bp(), view());
        PatcherComponent *canvas = nullptr;
        if (inner)
            object_method(inner, gensym("patchercomponent"), &canvas);
        // An empty result for a missing view or canvas makes the comparison with two numbers fail
        // instead of crashing the test.
        if (!canvas || !canvas->getParentComponent())
            return {};
        // The canvas sits inside a parent component that may itself be shifted, so both positions
        // are added to get the place within the holder.
        const juce::Point<int> at = canvas->getPosition() + canvas->getParentComponent()->getPosition();
        return {(double)at.x, (double)at.y};
    }
};

TEST_F(BpatcherOffset, TheOffsetPlacesTheContainedPatcherWhenMadeAndWhenChanged)
{
    // An offset of -10, -40 moves the content left and up, so the contained patcher's point 10, 40
    // lands at the holder's top left.
    loadParent("\"name\": \"inner\", \"offset\": [-10, -40]");
    pump();
    EXPECT_EQ(scrolled(), std::vector<double>({-10, -40}));
    double offset[2] = {0, -20};
    // The same attribute set on a live box must move the existing view. Both values change, x from
    // -10 to 0 and y from -40 to -20, so a stale coordinate would show.
    object_attr_setdouble_array(bp(), gensym("offset"), 2, offset);
    pump();
    EXPECT_EQ(scrolled(), std::vector<double>({0, -20}));
}

} // namespace
