// Drives a patcher's drag handling in three ways: by sending it the drag messages directly, by
// giving points to a frame around a windowless view, and by real X drags into a shown window. A
// test loads a document, builds a drag from files or text, has the patcher or a box under the
// pointer classify it, and then reads back the boxes or colours, often undoing once to prove a
// single step. The drag is one shared object, so starting a new one empties it, and actions must
// be cleared before it is classified afresh. The define precedes the includes so that JUCE brings
// in the Xlib types.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
// Drops onto a patcher: the actions a drag is offered by its roles, the
// boxes, pastes and colours the actions make (each one undo step, at the
// drop point), names from files that the box text would read otherwise,
// and a file dropped by another program onto a patcher window.
#include "ui/patcherwindow/tests/frametest.h"
#include "ui/patcherwindow/tests/xdndsource.h"
#include "ui/patcherwindow/patcherdrop.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "kernel/data/dictobj.h"
#include "kernel/files/fileformat.h"
#include "patcher/accessors.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/prototype.h"
#include "patcher/textfield.h"
#include "tests/support/posts.h"
#include "tests/support/ui/loop.h"
#include "tests/support/ui/xinput.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

using viewtest::box;
using viewtest::document;

class PatcherDropTest : public frametest::FrameTest {
protected:
    void SetUp() override
    {
        // File kinds are kept for the whole process while SetUp runs for each test, so the kind is
        // added just once.
        static bool kinds = false; /* the sound files' kind, as the sound-file class files it */
        if (!kinds)
            fileformat_add(gensym(".wav"), gensym("WAVE"), 0, gensym("WAVE audio file"), gensym("audiofile"));
        kinds = true;
        // createTempFile only finds an unused name; the folder itself comes from createDirectory.
        dir_ = juce::File::createTempFile("patcherdrop");
        dir_.createDirectory();
    }
    // The answerer goes first because it may refer to locals of the finished test. The folder goes
    // last, after the base fixture has taken down the patcher whose boxes name files in it.
    void TearDown() override
    {
        vekpopup_setanswerer(nullptr);
        frametest::FrameTest::TearDown();
        dir_.deleteRecursively();
    }
    // A file of the folder with the text; its full path.
    std::string file(const std::string &name, const std::string &text)
    {
        const juce::File f = dir_.getChildFile(juce::String::fromUTF8(name.c_str()));
        f.replaceWithText(juce::String::fromUTF8(text.c_str()));
        return f.getFullPathName().toStdString();
    }
    // Two message boxes with the same x and 50 apart in y, a distance the module test looks for
    // after the paste.
    static std::string patcherfile()
    {
        return document({box("message", "m1", 10, 10, 50, 22, "\"text\": \"hello\""),
                         box("message", "m2", 10, 60, 50, 22, "\"text\": \"there\"")});
    }
    // Empties the shared drag before the files are set, so that nothing of an earlier drag is
    // reused. The pointer array borrows from paths and is needed only during the call.
    t_jdrag *files(const std::vector<std::string> &paths)
    {
        std::vector<const char *> p;
        for (const std::string &s : paths)
            p.push_back(s.c_str());
        jdrag_new();
        return jdrag_files((long)p.size(), p.data());
    }
    // A drag of the path as an item of the role (as a module list gives).
    static t_jdrag *role_drag(const char *role, const std::string &path)
    {
        // The item is made here and only added as a source, so whoever calls this must end with
        // release().
        t_jdrag *d = jdrag_new();
        object *item = (object *)object_new(gensym("nobox"), gensym("filedrag"));
        object_attr_setsym(item, gensym("dragrole"), gensym(role));
        object_method(item, gensym("setname"), gensym(path.c_str()));
        jdrag_addsource(d, item);
        return d;
    }
    // Frees the items of a role drag; the shared drag forgets them.
    static void release(t_jdrag *d)
    {
        // The items must be freed before jdrag_new(), because after it the drag no longer leads to
        // them.
        for (long i = 0; i < jdrag_itemcount(d); i++)
            object_free(jdrag_getobject(d, i));
        jdrag_new();
    }
    // The descriptions the patcher offers for the drag, in order.
    std::vector<std::string> offered(t_jdrag *d)
    {
        // Gets the descriptions by dropping for show: the drag is classified, its menu is forced,
        // and the answerer copies the entries and returns 0, so no action is chosen and the
        // patcher stays as it was. A refused drag gives an empty list.
        jdrag_clearactions(d);
        if (!object_method(patcher(), gensym("acceptsdrag"), d, view()))
            return {};
        std::vector<std::string> items;
        vekpopup_setanswerer([&](const juce::PopupMenu &m) {
            for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
                items.push_back(it.getItem().text.toStdString());
            return 0;
        });
        jdrag_setforcemenu(d, 1);
        // A single action would run at once without a menu, so an entry with no text is added to
        // make two.
        if (jdrag_actioncount(d) == 1)
            jdrag_add(d, nullptr, gensym("ft_none"), "", nullptr); /* a menu shows two or more */
        jdrag_process_drop(d, (object *)patcher(), view(), gensym("dropaction"), 0, 0);
        // The flag stays on the shared drag, so it is cleared to let a later drop() run the first
        // action without asking.
        jdrag_setforcemenu(d, 0);
        vekpopup_setanswerer(nullptr);
        // Takes the filler entry off again, recognised by its lack of text, so that the caller
        // sees the patcher's own actions.
        if (!items.empty() && items.back().empty())
            items.pop_back();
        return items;
    }
    // Classifies and drops with the first action at the patcher point.
    void drop(t_jdrag *d, long x, long y)
    {
        // Clearing and classifying again means nothing that offered() left on the drag can run
        // here.
        jdrag_clearactions(d);
        // A failed ASSERT leaves only this helper; the calling test goes on and its own checks
        // must catch the missing box.
        ASSERT_TRUE(object_method(patcher(), gensym("acceptsdrag"), d, view()));
        // The message is untyped, so the coordinates are widened to pointer size, the way the
        // handler reads them.
        object_method(patcher(), gensym("dragdrop"), d, view(), nullptr, (void *)(t_ptr_int)x, (void *)(t_ptr_int)y);
    }
    // A snapshot in the patcher's own order, where a new box comes last. Undo and replacement
    // remove boxes, so call it again afterwards instead of keeping the pointers.
    std::vector<_jbox *> boxes() const
    {
        std::vector<_jbox *> out;
        for (void *b = jpatcher_get_firstobject((_jpatcher *)patcher()); b; b = jbox_get_nextobject((_jbox *)b))
            out.push_back((_jbox *)b);
        return out;
    }
    static std::string text(_jbox *b) { return textfield_gettext((object *)jbox_get_textfield(b)); }
    static _rect rect(_jbox *b)
    {
        _rect r{};
        jbox_get_patching_rect(b, &r);
        return r;
    }
    _jpatchercontroller *controller() const
    {
        return (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher());
    }
    juce::File dir_;
};

TEST_F(PatcherDropTest, APatcherFileIsOfferedAsAbstractionSubpatcherOrInsertAndAPlainDropMakesTheAbstraction)
{
    load(document({}));
    const std::string path = file("tools.vekpat", patcherfile());
    t_jdrag *d = files({path});
    const std::vector<std::string> actions = offered(d);
    // Stops the test before the indexed reads if too few actions came.
    ASSERT_GE(actions.size(), 3u);
    EXPECT_EQ(actions[0], "Create an instance of " + path + " as an abstraction");
    EXPECT_EQ(actions[1], "Create a subpatcher with the contents of " + path);
    EXPECT_EQ(actions[2], "Insert the contents of " + path + " into the patcher");
    EXPECT_EQ(actions.back(), "Open " + path + " in a new window");
    EXPECT_EQ(actions.size(), 4u) << "the bpatcher action waits for the bpatcher box's class";

    // drop() takes the first action, which the list above shows to be the abstraction.
    drop(d, 120, 80);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(object_classname(boxes()[0]), gensym("newobj"));
    EXPECT_EQ(text(boxes()[0]), path);
    EXPECT_EQ(rect(boxes()[0]).x, 120);
    EXPECT_EQ(rect(boxes()[0]).y, 80);
    jpatchercontroller_undo(controller());
    EXPECT_TRUE(boxes().empty()) << "the drop is one undo step";

    // three files, each an abstraction 25 further, in one step
    std::vector<std::string> three;
    for (const char *n : {"one.vekpat", "two.vekpat", "three.vekpat"})
        three.push_back(file(n, patcherfile()));
    drop(files(three), 10, 10);
    ASSERT_EQ(boxes().size(), 3u);
    // The boxes stand at 10, 35 and 60: the drop point plus 25 for each file before.
    EXPECT_EQ(rect(boxes()[2]).x, 60);
    jpatchercontroller_undo(controller());
    EXPECT_TRUE(boxes().empty()) << "all three go with one undo";
}

TEST_F(PatcherDropTest, InsertingPastesTheFileAndADamagedFileIsNamedAndChangesNothing)
{
    load(document({}));
    const std::string good = file("parts.vekpat", patcherfile());
    t_jdrag *d = files({good});
    jdrag_clearactions(d);
    // Sends the action's own message, with item index 0, so neither a classification nor a menu
    // comes into it.
    object_method(patcher(), gensym("drag_patcher_insert"), d, (void *)0, view(), nullptr);
    EXPECT_EQ(boxes().size(), 2u);
    jpatchercontroller_undo(controller());
    EXPECT_TRUE(boxes().empty());

    PostCapture posts;
    // The text breaks off inside an open object, so it cannot be parsed as JSON.
    const std::string bad = file("broken.vekpat", "{\"patcher\": {\"boxes\": [ {\"box\": ");
    d = files({bad});
    object_method(patcher(), gensym("drag_patcher_insert"), d, (void *)0, view(), nullptr);
    EXPECT_TRUE(boxes().empty());
    bool named = false;
    for (const std::string &t : posts.texts())
        named = named || t.find(bad) != std::string::npos;
    EXPECT_TRUE(named) << "an error names the damaged file";
}

TEST_F(PatcherDropTest, ADroppedFileNameReachesTheBoxExactlyWhateverItHolds)
{
    load(document({}));
    // Each name holds a character that means something in box text: a space splits it, a comma or
    // semicolon ends a message, a dollar sign starts an argument, and quotes and backslashes
    // escape. The last name has them all.
    const char *names[] = {"plain.vekpat", "two words.vekpat", "quo\"te.vekpat", "com,ma.vekpat", "semi;colon.vekpat",
                           "dol$1lar.vekpat", "back\\slash.vekpat", "all \" , ; $ \\ of them.vekpat"};
    long x = 10;
    for (const char *n : names) {
        const std::string path = file(n, patcherfile());
        t_jdrag *d = files({path});
        object_method(patcher(), gensym("drag_patcher_abstraction"), d, (void *)0, view(), nullptr);
        ASSERT_FALSE(boxes().empty()) << n;
        long ac = 0;
        atom *av = nullptr;
        // Parses the box's text the way typed text is read. A name that was written properly comes
        // back as exactly one symbol equal to the path, while an unquoted "two words.vekpat" would
        // give two. The atoms are allocated by the call and freed below.
        atom_setparse(&ac, &av, text(boxes().back()).c_str());
        ASSERT_EQ(ac, 1) << n << ": " << text(boxes().back());
        EXPECT_EQ(atom_gettype(av), ATOM_SYM) << n;
        EXPECT_STREQ(atom_getsym(av)->name, path.c_str()) << n;
        sysmem_freeptr(av);
        x += 10;
    }
    char buffer[64];
    // The result has six characters: the name in quotes, with a backslash before the quote inside
    // it.
    jpatcher_dropname_totext("a\"b", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "\"a\\\"b\"");
}

TEST_F(PatcherDropTest, ALockedViewTakesOnlyModuleDragsAndUrlsAreRefused)
{
    load(document({}));
    t_jdrag *d = files({file("tools.vekpat", patcherfile())});
    patcherview_set_locked(view(), 1);
    EXPECT_TRUE(offered(d).empty());
    // A locked patcher adds no action but still answers that it could take the drag, which is what
    // lets a recipient keep sending it moves.
    EXPECT_NE(object_method(patcher(), gensym("couldacceptdrag"), d, view()), nullptr);
    EXPECT_EQ(jdrag_actioncount(d), 0) << "asking adds no action";
    // With the patcher and the view both unlocked, the refusals below are due to the URL and not
    // to the lock.
    object_attr_setchar(patcher(), gensym("locked"), 0);
    patcherview_set_locked(view(), 0);
    jdrag_new();
    d = jdrag_fromstring(jdrag_url_tostring("http://example.org/page"));
    EXPECT_TRUE(offered(d).empty());
    // offered() gives an empty list for a menu without entries too, so the refusal itself is
    // checked here.
    EXPECT_EQ(object_method(patcher(), gensym("acceptsdrag"), d, view()), nullptr);
}

TEST_F(PatcherDropTest, AModuleDroppedOnALockedViewPastesItsContentsThereInOneStep)
{
    load(document({}));
    const std::string path = file("module.vekpat", patcherfile());
    patcherview_set_locked(view(), 1);
    // The role of the item, not the file, makes the difference: the same kind of file without it
    // is refused by a locked view.
    t_jdrag *d = role_drag("module", path);
    EXPECT_EQ(offered(d), (std::vector<std::string>{"Insert the contents of " + path + " in module mode"}));
    drop(d, 200, 100);
    ASSERT_EQ(boxes().size(), 2u);
    // The first box was at 10, 10 in the file and lands on the drop point. The second was 50 below
    // it, so it comes to 150.
    EXPECT_EQ(rect(boxes()[0]).x, 200);
    EXPECT_EQ(rect(boxes()[0]).y, 100);
    EXPECT_EQ(rect(boxes()[1]).y, 150) << "the file's layout is kept";
    EXPECT_TRUE(patcherview_get_locked(view())) << "the view stays locked";
    jpatchercontroller_undo(controller());
    EXPECT_TRUE(boxes().empty());
    release(d);
    // a patcher module wants the bpatcher box's class, which this program lacks
    t_jdrag *bp = role_drag("patchermodule", path);
    EXPECT_TRUE(offered(bp).empty());
    release(bp);
}

TEST_F(PatcherDropTest, AnInsertWithoutAMouseDropsAtTheViewsCentreOnlyWhenUnlocked)
{
    load(document({}));
    // The size fixes the centre that the last two checks expect: half of 400 by 300 is 200, 150.
    canvas()->setBounds(0, 0, 400, 300);
    t_jdrag *d = files({file("tools.vekpat", patcherfile())});
    patcherview_set_locked(view(), 1);
    // This message carries no point, so the patcher has to find one from the view. The same drag
    // is sent twice, and only the lock changes in between.
    object_method(patcher(), gensym("insertdrag"), d, view());
    EXPECT_TRUE(boxes().empty());
    patcherview_set_locked(view(), 0);
    object_method(patcher(), gensym("insertdrag"), d, view());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NEAR(rect(boxes()[0]).x, 200, 1);
    EXPECT_NEAR(rect(boxes()[0]).y, 150, 1);
}

TEST_F(PatcherDropTest, AltHeldOverALockedViewUnlocksItForTheDrag)
{
    if (!vektest::have_display())
        GTEST_SKIP() << "the keys are the X server's";
    load(document({}));
    // the window's keys: the toolkit hears the modifiers through its own window
    PatcherFrameComponent *frame = showFramed();
    ASSERT_NE(frame, nullptr);
    PatcherComponent *shown = nullptr;
    object_method(shownView(), gensym("patchercomponent"), &shown);
    vektest::XInput keys;
    ASSERT_TRUE(keys.ready());
    // A click in the window before any key is sent, so that the window is the one that hears them.
    keys.click(shown->localPointToGlobal(juce::Point<int>(20, 20)));
    t_jdrag *d = files({file("tools.vekpat", patcherfile())});
    patcherview_set_locked(view(), 1);
    EXPECT_TRUE(offered(d).empty());
    // Filled in by "dragmove": 1 asks the sender to classify the drag again, because what the
    // patcher accepts has changed.
    long again = 0;
    object_method(patcher(), gensym("dragmove"), d, view(), nullptr, (void *)0, (void *)0, &again);
    EXPECT_EQ(again, 0) << "without Alt the view stays locked";
    ASSERT_TRUE(keys.key("Alt_L", true));
    // The key press goes through the X server, so the state must be waited for; a move sent too
    // early would still find Alt up.
    ASSERT_TRUE(vektest::run_until([] { return juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown(); }));
    object_method(patcher(), gensym("dragmove"), d, view(), nullptr, (void *)0, (void *)0, &again);
    // Released before the checks, so that Alt is not left held down on the X server for whatever
    // runs next.
    keys.key("Alt_L", false);
    EXPECT_EQ(again, 1) << "the drop target classifies again";
    EXPECT_FALSE(patcherview_get_locked(view()));
    EXPECT_TRUE(canvas()->isDragActive());
    EXPECT_FALSE(offered(d).empty());
}

TEST_F(PatcherDropTest, ObjectNamesDroppedAsTextMakeTheirBoxes)
{
    load(document({}));
    // What follows "object:" is the class of the box to make.
    t_jdrag *d = jdrag_fromstring(jdrag_url_tostring("object:toggle"));
    drop(d, 30, 40);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(object_classname(jbox_get_object(boxes()[0])), gensym("toggle"));
    EXPECT_EQ(rect(boxes()[0]).x, 30);

    d = jdrag_fromstring(jdrag_url_tostring("object:message"));
    drop(d, 30, 100);
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(object_classname(jbox_get_object(boxes()[1])), gensym("message"));
    // Unlike the toggle, a message box holds text, so its editor opens as soon as it is made.
    EXPECT_NE(canvas()->getEditBox(), nullptr) << "the message box is open for typing";
}

TEST_F(PatcherDropTest, AColourSetsTheBackgroundAsOneStep)
{
    load(document({}));
    // The last four numbers are red, green, blue and alpha, here an opaque red.
    t_jdrag *d = jdrag_fromstring(jdrag_color_tostring(gensym(""), 0, gensym(""), 0, 1, 0, 0, 1));
    EXPECT_EQ(offered(d), (std::vector<std::string>{"Set the background color", "Set the editing background color"}));
    double before[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(patcher(), gensym("locked_bgcolor"), 4, before);
    // The first action sets "locked_bgcolor", so that is the attribute read before the drop, after
    // it and after the undo.
    drop(d, 5, 5);
    double after[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(patcher(), gensym("locked_bgcolor"), 4, after);
    EXPECT_EQ(after[0], 1);
    EXPECT_EQ(after[1], 0);
    jpatchercontroller_undo(controller());
    object_attr_getdouble_array(patcher(), gensym("locked_bgcolor"), 4, after);
    EXPECT_EQ(after[0], before[0]);
}

TEST_F(PatcherDropTest, AudioFilesMakeOnePlaylistOrABufferEachTwentyFiveApart)
{
    load(document({}));
    std::vector<std::string> paths;
    // The contents are no real sound; only the extension marks these files as audio.
    for (const char *n : {"a.wav", "b c.wav", "d.wav"})
        paths.push_back(file(n, "RIFF"));
    t_jdrag *d = files(paths);
    jdrag_clearactions(d);
    object_method(patcher(), gensym("acceptsdrag"), d, view());
    // Runs the first action and also leaves 50, 50 as the drag's location, from which the buffer
    // boxes further down are placed.
    jdrag_process_drop(d, (object *)patcher(), view(), gensym("dropaction"), 50, 50);
    ASSERT_EQ(boxes().size(), 1u) << "one playlist~ for all three";
    jpatchercontroller_undo(controller());
    EXPECT_TRUE(boxes().empty());
    jpatchercontroller_redo(controller());
    ASSERT_EQ(boxes().size(), 1u);
    // Only the second path is quoted, because its name holds a space.
    EXPECT_EQ(text(boxes()[0]), "playlist~ @autochan 1 @sources " + paths[0] + " \"" + paths[1] + "\" " + paths[2]);

    // This action is sent once per item, and the index sets the offset from the drag's location:
    // 50, 75 and 100. Box 0 is the playlist, so the buffers start at index 1.
    for (long i = 0; i < 3; ++i)
        object_method(patcher(), gensym("drag_audiofile_buffer"), d, (void *)(t_ptr_int)i, view(), nullptr);
    ASSERT_EQ(boxes().size(), 4u);
    for (long i = 0; i < 3; ++i) {
        EXPECT_EQ(rect(boxes()[1 + i]).x, 50 + 25 * i);
        EXPECT_EQ(rect(boxes()[1 + i]).y, 50 + 25 * i);
    }
    // Searching backwards from position 0 tests for a prefix, so whatever follows the file's path
    // in the text is left open.
    EXPECT_EQ(text(boxes()[1]).rfind("buffer~ " + paths[0] + " " + paths[0], 0), 0u) << text(boxes()[1]);
}

TEST_F(PatcherDropTest, AMissingDictionaryIsPostedAndPrototypesAreRefused)
{
    load(document({}));
    jdrag_new();
    // Gives an item with a name for which no dictionary exists, so the action can only report it.
    t_jdrag *d = jdrag_fromstring(jdrag_url_tostring("object:nosuchdictionary"));
    PostCapture posts;
    object_method(patcher(), gensym("drag_patcher_dictionary"), d, (void *)0, view(), nullptr);
    bool said = false;
    for (const std::string &t : posts.texts())
        said = said || t.find("no dict for nosuchdictionary") != std::string::npos;
    EXPECT_TRUE(said);
    // Sent for the same item, which is a name and not a prototype file, this must leave the
    // patcher without boxes.
    object_method(patcher(), gensym("drag_prototype"), d, (void *)0, view(), nullptr);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(PatcherDropTest, APrototypeFileMakesItsBoxOnThePatcherAndIsAppliedToABoxOfItsClass)
{
    // The folder bears the class name and the file's stem, "large", is the prototype's name, which
    // is later read back from the box and from the undo step.
    dir_.getChildFile("toggle").createDirectory();
    const juce::File shipped = dir_.getChildFile("toggle/large.vekproto");
    shipped.replaceWithText("{\"boxes\": [{\"box\": {\"vekclass\": \"toggle\", \"patching_rect\": [0, 0, 60, 60], "
                            "\"bgcolor\": [0.25, 0.5, 0.75, 1.0]}}]}");
    // Turns the folder into the short path number that prototype_collect takes, here as a list of
    // one. It has to be collected before the drop for the file to be known as a prototype.
    short folder = 0;
    char leaf[VEK_FILENAME_MAX];
    ASSERT_EQ(path_frompathname((dir_.getFullPathName() + "/").toRawUTF8(), &folder, leaf), 0);
    prototype_collect(&folder, 1, 0);
    load(document({box("toggle", "tog", 100, 100, 24, 24, ""), box("message", "msg", 200, 100, 50, 22, "")}));
    PatcherFrameComponent &frame = frameAround(400, 300);
    auto *c = canvas();
    // Takes a point in patcher coordinates through the zoom to the canvas content and from there
    // to the frame, whose drag methods expect frame coordinates.
    auto at = [&](double x, double y) { return frame.getLocalPoint(&c->getContent(), c->getZoomController().toContent(x, y)); };
    const juce::StringArray paths(shipped.getFullPathName());
    auto byid = [&](const char *id) { return jpatcher_getboxfromid((_jpatcher *)patcher(), gensym(id)); };
    // The prototype's green of 0.5 serves as its mark: a toggle has it only if the prototype was
    // applied.
    auto green = [](_jbox *b) {
        _jrgba colour{};
        object_attr_getjrgba(jbox_get_object(b), gensym("bgcolor"), &colour);
        return colour.green;
    };
    _jbox *tog = byid("tog"), *msg = byid("msg");

    // on the canvas: a toggle of the prototype at the drop point, marked with its name, one step
    const juce::Point<int> empty = at(30, 200);
    ASSERT_TRUE(frame.isInterestedInFileDrag(paths));
    frame.filesDropped(paths, empty.x, empty.y);
    ASSERT_EQ(boxes().size(), 3u);
    _jbox *made = nullptr;
    // Keeps the one box that is neither of the two loaded ones, wherever it stands in the order.
    for (_jbox *b : boxes())
        made = b == tog || b == msg ? made : b;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(object_classname(jbox_get_object(made)), gensym("toggle"));
    EXPECT_EQ(rect(made).x, 30);
    // The width of 60 comes from the prototype, whereas the loaded toggle is 24 wide.
    EXPECT_EQ(rect(made).width, 60);
    EXPECT_EQ(object_attr_getsym(made, gensym("prototypename")), gensym("large"));
    EXPECT_EQ(green(made), 0.5);
    jpatchercontroller_undo(controller());
    EXPECT_EQ(boxes().size(), 2u);

    // on a box of another class the patcher keeps the drag; on the toggle it is applied
    t_jdrag *d = files({shipped.getFullPathName().toStdString()});
    jdrag_clearactions(d);
    // Asks the boxes directly. The actions are cleared before each question, so the count below
    // belongs to the toggle alone.
    EXPECT_EQ((long)(t_ptr_int)object_method(msg, gensym("acceptsdrag"), d, view()), 0);
    jdrag_clearactions(d);
    ASSERT_EQ((long)(t_ptr_int)object_method(tog, gensym("acceptsdrag"), d, view()), 1);
    EXPECT_EQ(jdrag_actioncount(d), 1);
    // Inside the toggle, which spans 100 to 124 in both directions.
    const juce::Point<int> over = at(110, 110);
    frame.fileDragEnter(paths, over.x, over.y);
    EXPECT_EQ(frame.getDragTarget(), (object *)tog);
    frame.filesDropped(paths, over.x, over.y);
    EXPECT_EQ(boxes().size(), 2u) << "the toggle is replaced, nothing is added";
    // The toggle was replaced, so the old pointer must not be read; the new box is found by the id
    // it keeps.
    _jbox *applied = byid("tog");
    ASSERT_NE(applied, nullptr);
    EXPECT_EQ(green(applied), 0.5);
    EXPECT_EQ(rect(applied).x, 100) << "the box keeps its place";
    EXPECT_STREQ(jpatchercontroller_topundoname(controller()), "Apply Prototype (large)");
    jpatchercontroller_undo(controller());
    ASSERT_NE(byid("tog"), nullptr);
    EXPECT_NE(green(byid("tog")), 0.5);
}

TEST_F(PatcherDropTest, TheFrameHandsTheDropItsPointInThePatcherSnappedToTheGridWhenAsked)
{
    load(document({}));
    PatcherFrameComponent &frame = frameAround(400, 300);
    auto *c = canvas();
    const juce::Point<int> inCanvas(123, 77);
    // dropPoint takes a point of the frame, and the bars around the canvas shift the two
    // coordinate systems apart.
    const juce::Point<int> local = frame.getLocalPoint(c, inCanvas);
    t_jdrag *d = files({file("tools.vekpat", patcherfile())});
    // Without any snapping the drop point is just the patcher position, cut to whole numbers.
    const juce::Point<double> expected = c->canvasToPatcher(inCanvas);
    EXPECT_EQ(frame.dropPoint(d, local), juce::Point<int>((int)expected.x, (int)expected.y));
    object_attr_setchar(view(), gensym("gridsnap"), 1);
    double grid[2] = {15, 15};
    object_attr_setdouble_array(patcher(), gensym("gridsize"), 2, grid);
    // On a grid of 15 both coordinates must be multiples of 15; the offset from the pointer is
    // left open.
    const juce::Point<int> snapped = frame.dropPoint(d, local);
    EXPECT_EQ(snapped.x % 15, 0);
    EXPECT_EQ(snapped.y % 15, 0);
    jdrag_new();
    t_jdrag *colour = jdrag_fromstring(jdrag_color_tostring(gensym(""), 0, gensym(""), 0, 1, 0, 0, 1));
    EXPECT_EQ(frame.dropPoint(colour, local), juce::Point<int>((int)expected.x, (int)expected.y))
        << "a colour never snaps";
}

TEST_F(PatcherDropTest, ADraggedPictureLandsWithItsTopLeftWhereItWas)
{
    load(document({}));
    PatcherFrameComponent &frame = frameAround(400, 300);
    auto *c = canvas();
    juce::Component list, other; /* sources inside the application */
    const struct {
        const char *object;
        juce::Component *source;
        // The pointer is at 150, 100 in both cases. Held 30 right and 12 down of its corner, the
        // picture's top left was at 120, 88.
        juce::Point<int> expected; /* in the canvas */
    } cases[] = {
        {"object:toggle", &list, {120, 88}}, /* held 30 right and 12 down of its corner */
        {"object:button", &other, {150, 100}}, /* a source that noted no picture: the pointer */
    };
    // Only the first source gets a note, so the second case also shows that a note is not applied
    // to a drag from another source.
    DragRecipient::notePictureGrab(&list, {30, 12});
    for (const auto &k : cases) {
        const juce::String text = jdrag_url_tostring(k.object);
        const juce::DragAndDropTarget::SourceDetails details(juce::var(text), k.source,
                                                             frame.getLocalPoint(c, juce::Point<int>(150, 100)));
        ASSERT_TRUE(frame.isInterestedInDragSource(details)) << k.object;
        // Enter, move and drop come in the order in which JUCE calls a target.
        frame.itemDragEnter(details);
        frame.itemDragMove(details);
        frame.itemDropped(details);
        ASSERT_FALSE(boxes().empty()) << k.object;
        const juce::Point<double> at = c->canvasToPatcher(k.expected);
        EXPECT_NEAR(rect(boxes().back()).x, at.x, 1) << k.object;
        EXPECT_NEAR(rect(boxes().back()).y, at.y, 1) << k.object;
    }
}

TEST_F(PatcherDropTest, ADragSnappedToABoxShowsAGuideUntilItEnds)
{
    load(document({box("message", "m", 100, 100, 50, 22)}));
    PatcherFrameComponent &frame = frameAround(400, 300);
    auto *c = canvas();
    object_attr_setchar(view(), gensym("snaptoobjects"), 1);
    // 2 to the right of the box's left edge at 100 and 38 below its bottom at 122: close enough to
    // line up with the edge, yet clear of the box.
    const juce::Point<int> content = c->getZoomController().toContent(102, 160);
    const juce::Point<int> local = frame.getLocalPoint(&c->getContent(), content);
    t_jdrag *d = files({file("tools.vekpat", patcherfile())});
    frame.dragMovedTo(d, local);
    EXPECT_TRUE(c->hasGuides()) << "a guide down from the box's left edge";
    EXPECT_EQ(frame.dropPoint(d, local).x, 100) << "the drop snaps to the edge";
    // Guides belong to a drag in progress, so ending it must remove them even though nothing was
    // dropped.
    frame.dragEnded();
    EXPECT_FALSE(c->hasGuides());
    jdrag_new();
    t_jdrag *colour = jdrag_fromstring(jdrag_color_tostring(gensym(""), 0, gensym(""), 0, 1, 0, 0, 1));
    frame.dragMovedTo(colour, local);
    EXPECT_FALSE(c->hasGuides()) << "a colour never snaps";
}

// The popup's answer: the item "Set <label>" of the box's "bgcolor".
int choose_bgcolor(_jbox *b, const juce::PopupMenu &m)
{
    // The menu names the attribute by its label, so the label is looked up and the attribute's own
    // name is used if it has none. It is copied to a string before the atoms are freed. Without a
    // matching entry the answer is 0, which chooses nothing.
    long ac = 0;
    atom *av = nullptr;
    object_attr_attr_getvalueof(b, gensym("bgcolor"), gensym("label"), &ac, &av);
    const std::string label = ac > 0 && atom_gettype(av) == ATOM_SYM ? atom_getsym(av)->name : "bgcolor";
    sysmem_freeptr(av);
    for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
        if (it.getItem().text.toStdString() == "Set " + label)
            return it.getItem().itemID;
    return 0;
}

TEST_F(PatcherDropTest, ADragOverABoxIsTheBoxsUntilItLeavesItForTheCanvas)
{
    load(document({box("newobj", "obj-1", 100, 100, 60, 22, "\"text\": \"print\"")}));
    PatcherFrameComponent &frame = frameAround(400, 300);
    auto *c = canvas();
    // Converts patcher coordinates to the frame's, as its drag methods expect.
    auto at = [&](double x, double y) { return frame.getLocalPoint(&c->getContent(), c->getZoomController().toContent(x, y)); };
    _jbox *b = boxes()[0];
    const juce::String red = "color: ffff0000";
    // The frame works on the same shared drag, so d shows the actions and the flag the frame
    // leaves on it.
    t_jdrag *d = jdrag_fromstring(DragRecipient::textDescription(red).toRawUTF8());
    // The first point is bare canvas; the second is inside the box, which covers 100 to 160 across
    // and 100 to 122 down.
    const juce::Point<int> empty = at(300, 250), over = at(120, 110);
    ASSERT_TRUE(frame.isInterestedInTextDrag(red));
    frame.textDragEnter(red, empty.x, empty.y);
    EXPECT_EQ(frame.getDragTarget(), (object *)patcher());
    EXPECT_TRUE(c->isDragActive());
    // Crossing onto the box must change three things together: the target, the box's hover mark
    // and the canvas's own drag state. Moving back below must undo all three.
    frame.textDragMove(red, over.x, over.y);
    EXPECT_EQ(frame.getDragTarget(), (object *)b);
    EXPECT_EQ(b->b_draghover, 1);
    EXPECT_FALSE(c->isDragActive()) << "the drag left the canvas for the box";
    EXPECT_EQ(object_attr_getchar(d, gensym("forcemenu")), 1) << "an unlabelled colour lists the box's colours";
    frame.textDragMove(red, empty.x, empty.y);
    EXPECT_EQ(frame.getDragTarget(), (object *)patcher());
    EXPECT_EQ(b->b_draghover, 0);
    EXPECT_TRUE(c->isDragActive());
    // The box's actions must be gone after leaving it; otherwise a drop on the canvas could run
    // one of them.
    EXPECT_EQ(jdrag_actioncount(d), 2) << "the patcher's two background actions again";
    EXPECT_EQ(object_attr_getchar(d, gensym("forcemenu")), 0) << "and its plain drop";

    // dropped on the box: its colour, one step; the patcher's stays
    double background[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(patcher(), gensym("locked_bgcolor"), 4, background);
    _jrgba before{};
    object_attr_getjrgba(b, gensym("bgcolor"), &before);
    frame.textDragMove(red, over.x, over.y);
    ASSERT_TRUE(frame.isInterestedInTextDrag(red)) << "the toolkit asks again on every step";
    // The box forces a menu, so the drop needs an answer. The box pointer is captured by value, as
    // the answerer stays installed until TearDown.
    vekpopup_setanswerer([b](const juce::PopupMenu &m) { return choose_bgcolor(b, m); });
    frame.textDropped(red, over.x, over.y);
    _jrgba now{};
    object_attr_getjrgba(b, gensym("bgcolor"), &now);
    EXPECT_EQ(now.red, 1);
    EXPECT_EQ(now.green, 0);
    EXPECT_EQ(b->b_draghover, 0);
    double after[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(patcher(), gensym("locked_bgcolor"), 4, after);
    // Shows that the colour went to the box alone and no patcher action ran with it.
    EXPECT_EQ(std::vector<double>(after, after + 4), std::vector<double>(background, background + 4));
    jpatchercontroller_undo(controller());
    object_attr_getjrgba(b, gensym("bgcolor"), &now);
    EXPECT_EQ(now.red, before.red);

    // a drag the box refuses (a patcher file) stays the patcher's over it
    jdrag_new();
    const juce::StringArray paths(juce::String(file("tools.vekpat", patcherfile())));
    ASSERT_TRUE(frame.isInterestedInFileDrag(paths));
    frame.fileDragEnter(paths, over.x, over.y);
    EXPECT_EQ(frame.getDragTarget(), (object *)patcher());
    EXPECT_EQ(b->b_draghover, 0);
    frame.filesDropped(paths, over.x, over.y);
    // The count is the loaded box plus the new one.
    EXPECT_EQ(boxes().size(), 2u) << "the abstraction box, made by the patcher";
}

TEST_F(PatcherDropTest, AColourDroppedByAnotherProgramOnABoxInAWindowSetsTheBoxsColour)
{
    if (!vektest::have_display())
        GTEST_SKIP() << "no display: the drop goes through the X server";
    load(document({box("newobj", "obj-1", 100, 100, 60, 22, "\"text\": \"print\"")}));
    PatcherFrameComponent *frame = showFramed();
    ASSERT_NE(frame, nullptr);
    PatcherComponent *shown = nullptr;
    object_method(shownView(), gensym("patchercomponent"), &shown);
    ASSERT_NE(shown, nullptr);
    _jbox *b = boxes()[0];
    const juce::Point<int> content = shown->getZoomController().toContent(120, 110);
    // The X source moves the real pointer, so it needs a point on the screen and not one in the
    // frame.
    const juce::Point<int> at = shown->getContent().localPointToGlobal(content);
    vekpopup_setanswerer([b](const juce::PopupMenu &m) { return choose_bgcolor(b, m); });
    XdndSource source;
    ASSERT_TRUE(source.ready());
    // Sent as plain text and not as a list of files, so it comes in by the text side of the drop.
    // The colour is an opaque green.
    ASSERT_TRUE(source.dragAndDrop((::Window)(uintptr_t)frame->getPeer()->getNativeHandle(), at, "color: ff00ff00",
                                   "text/plain"));
    _jrgba now{};
    // The drop comes through the X server at its own pace, so the colour is polled while the
    // message loop runs.
    ASSERT_TRUE(vektest::run_until([&] {
        object_attr_getjrgba(b, gensym("bgcolor"), &now);
        return now.green == 1;
    }));
    EXPECT_EQ(now.red, 0);
    // After a finished drop neither the box nor the canvas may still look as if a drag were over
    // it.
    EXPECT_EQ(b->b_draghover, 0);
    EXPECT_FALSE(shown->isDragActive());
}

TEST_F(PatcherDropTest, AFileDroppedFromTheDesktopOnAPatcherWindowMakesItsAbstractionThere)
{
    if (!vektest::have_display())
        GTEST_SKIP() << "no display: the drop goes through the X server";
    load(document({}));
    const std::string path = file("desk top.vekpat", patcherfile());
    PatcherFrameComponent *frame = showFramed();
    ASSERT_NE(frame, nullptr);
    PatcherComponent *shown = nullptr;
    object_method(shownView(), gensym("patchercomponent"), &shown);
    ASSERT_NE(shown, nullptr);
    XdndSource source;
    ASSERT_TRUE(source.ready());
    const juce::Point<int> at = shown->localPointToGlobal(juce::Point<int>(140, 90));
    // Worked out by the shown canvas itself, so zoom and scrolling are taken into account.
    const juce::Point<double> expected = shown->canvasToPatcher({140, 90});
    // Escaping also turns the slashes into %2F, so they are put back to keep the path readable as
    // a file URI, while the space stays %20.
    const std::string uri = "file://" + juce::URL::addEscapeChars(juce::String(path), false).replace("%2F", "/").toStdString();
    ASSERT_TRUE(source.dragAndDrop((::Window)(uintptr_t)frame->getPeer()->getNativeHandle(), at, uri + "\r\n"));
    ASSERT_TRUE(vektest::run_until([&] { return !boxes().empty(); }));
    // The decoded name holds a space again, so the box's text has the path in quotes.
    EXPECT_EQ(text(boxes()[0]), "\"" + path + "\"");
    // One unit of tolerance allows for rounding between screen, canvas and patcher coordinates.
    EXPECT_NEAR(rect(boxes()[0]).x, expected.x, 1);
    EXPECT_NEAR(rect(boxes()[0]).y, expected.y, 1);
    EXPECT_FALSE(shown->hasGuides());
}

} // namespace
