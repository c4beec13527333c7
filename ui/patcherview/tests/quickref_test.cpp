// Quick reference through a view: a message the object takes with two
// arguments becomes a message box "set $1 $2" 30 units above its inlet,
// connected, edited with the placeholders highlighted, in one undo step.
// And a box's "help" opening its class's help file from the search path.
#include "ui/patcherview/tests/viewtest.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jpatchline.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/textedit/TextfieldComponent.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"
#include "tests/support/ui/loop.h"

#include <cstring>
#include <functional>
#include <set>

using namespace viewtest;

namespace {

// Nothing but the object header: the tests never read any state from an instance, and the two
// handlers below are empty because only their registered argument types matter.
struct Target {
    object ob;
};

// Looks its class up by name at each call instead of keeping a pointer, so it works only once
// register_target has run class_register. The creation arguments are ignored.
void *target_new(symbol *, long, atom *) { return object_alloc(class_findbyname(gensym("box"), gensym("qrtarget"))); }
void target_set(Target *, t_atom_long, t_atom_long) {}
void target_clear(Target *) {}

// An object class of the test's own: "set" takes two numbers, "clear" none.
void register_target()
{
    // SetUp calls this before each test, but classes last as long as the process: the second and
    // later calls find the class and stop here, so it is registered once.
    if (class_findbyname(gensym("box"), gensym("qrtarget")))
        return;
    vekclass *c = class_new("qrtarget", (method)target_new, nullptr, sizeof(Target), nullptr, ATOM_GIMME, 0);
    // The argument types listed here are what quick reference turns into placeholders: two longs
    // give "set $1 $2". The closing 0 ends the list; "clear" has no types before it and so gets no
    // placeholder.
    class_addmethod(c, (method)target_set, "set", ATOM_LONG, ATOM_LONG, 0);
    class_addmethod(c, (method)target_clear, "clear", 0);
    class_register(gensym("box"), c);
}

class QuickRefTest : public ViewTest {
protected:
    void SetUp() override
    {
        // The class has to exist before the document is loaded, because the box's text names it.
        register_target();
        load(document({box("newobj", "obj-1", 100, 100, 60, 22, "\"text\": \"qrtarget\"")}));
        canvas()->setSize(400, 300);
        pump();
    }
    _jpatchercontroller *controller() const
    {
        return (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher());
    }
    // The box a quick reference made.
    _jbox *quickref(const char *name)
    {
        // The new box is recognised as the one whose pointer was not in the patcher before the
        // call, so its place in the box order does not matter. The set is built afresh on each
        // call, which lets a test make several boxes one after another.
        std::set<void *> before;
        for (void *b = jpatcher_get_firstobject((_jpatcher *)patcher()); b; b = jbox_get_nextobject((_jbox *)b))
            before.insert(b);
        jbox_quickref_makeobject(boxnamed("obj-1"), view(), 0, gensym(name));
        pump();
        for (void *b = jpatcher_get_firstobject((_jpatcher *)patcher()); b; b = jbox_get_nextobject((_jbox *)b))
            if (!before.count(b))
                return (_jbox *)b;
        return nullptr;
    }
    long count() const
    {
        long n = 0;
        for (void *b = jpatcher_get_firstobject((_jpatcher *)patcher()); b; b = jbox_get_nextobject((_jbox *)b))
            n++;
        return n;
    }
};

TEST_F(QuickRefTest, AMessageWithTwoArgumentsIsEditedWithItsPlaceholdersHighlighted)
{
    _jbox *target = boxnamed("obj-1");
    _jbox *made = quickref("set");
    ASSERT_TRUE(made);
    ASSERT_EQ(count(), 2);
    EXPECT_EQ(jbox_get_vekclass(made), gensym("message"));
    _rect r;
    jbox_get_patching_rect(made, &r);
    EXPECT_DOUBLE_EQ(r.x, 100);
    // The target's top is at 100, so 100 - 30 = 70; the left edge stays at the target's 100.
    EXPECT_DOUBLE_EQ(r.y, 70) << "30 units above";
    _jpatchline *cord = (_jpatchline *)jpatcher_get_firstline((_jpatcher *)patcher());
    ASSERT_TRUE(cord);
    // The cord runs from the new message box into the target, so the made box is its first end.
    EXPECT_EQ(jpatchline_get_box1(cord), made);
    EXPECT_EQ(jpatchline_get_box2(cord), target);
    EXPECT_EQ(jpatchline_get_inletnum(cord), 0);
    BoxComponent *edited = canvas()->getEditBox();
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->getBox(), (object *)made);
    TextfieldTextEditor *e = edited->getTextfieldComponent()->getEditor();
    EXPECT_EQ(e->getText(), "set $1 $2");
    // The selection starts after "set ", so typing replaces both placeholders and keeps the
    // message name.
    EXPECT_EQ(e->getHighlightedText(), "$1 $2");
    // one step takes back the box and its cord
    object_method(view(), gensym("endeditbox"));
    pump();
    jpatchercontroller_undo(controller());
    pump();
    // Undo was called once, so finding both the box and the cord gone shows that they were made in
    // the same step.
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(jpatcher_get_firstline((_jpatcher *)patcher()), nullptr);
}

TEST_F(QuickRefTest, TheBoxFollowsTheMessage)
{
    // A null text marks a box that has no text to check. "unknown" is not a method of the class
    // and still gets one placeholder.
    struct {
        const char *name, *vekclass, *text;
    } cases[] = {
        {"bang", "button", nullptr}, {"int", "number", nullptr}, {"float", "flonum", nullptr},
        {"clear", "message", "clear"}, {"unknown", "message", "unknown $1"},
    };
    for (auto &k : cases) {
        _jbox *made = quickref(k.name);
        ASSERT_TRUE(made) << k.name;
        EXPECT_EQ(jbox_get_vekclass(made), gensym(k.vekclass)) << k.name;
        if (k.text) {
            BoxComponent *edited = canvas()->getEditBox();
            const bool plain = !std::strcmp(k.name, "clear");
            EXPECT_EQ(edited != nullptr, !plain) << k.name << ": only placeholders are edited";
            if (edited) {
                EXPECT_EQ(edited->getTextfieldComponent()->getEditor()->getText().toStdString(), k.text);
            }
        }
        // Ends the edit before the next case, so that getEditBox there cannot report the box made
        // in this one.
        object_method(view(), gensym("endeditbox"));
        pump();
    }
}

TEST_F(QuickRefTest, HelpOpensTheHelpFileOfTheClassInAWindow)
{
    VEKTEST_NEEDS_DISPLAY();
    vektest::TempFolder folder("vek-help");
    const std::string file = folder.file("qrtarget.vekhelp", document({testbox("obj-1", 20, 20, 60, 22)}));
    // the test program searches no folders of its own
    path_searchpath_add(path_new_from_folder(folder.root().c_str()), 0);
    // Scans the open windows anew on each call and matches on the file's name in the title, so it
    // serves to wait both for the window to come and for it to go.
    auto shown = [] {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); i++)
            if (juce::TopLevelWindow::getTopLevelWindow(i)->getName().contains("qrtarget"))
                return juce::TopLevelWindow::getTopLevelWindow(i);
        return (juce::TopLevelWindow *)nullptr;
    };
    PostCapture posts;
    object_method(boxnamed("obj-1"), gensym("help"));
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(posts.texts().empty()) << posts.texts().front();
    ASSERT_TRUE(vektest::run_until([&] { return shown() != nullptr; }));
    // the help patcher goes with its window
    std::function<PatcherComponent *(juce::Component *)> find = [&](juce::Component *at) -> PatcherComponent * {
        // Searches depth first and returns the first canvas found. It is a std::function because
        // the lambda calls itself by name.
        if (auto *found = dynamic_cast<PatcherComponent *>(at))
            return found;
        for (juce::Component *child : at->getChildren())
            if (PatcherComponent *found = find(child))
                return found;
        return nullptr;
    };
    PatcherComponent *help = find(shown());
    ASSERT_TRUE(help);
    // Frees the patcher, not the window, and the wait below checks that the window follows; help
    // must not be used after this.
    object_free(help->getPatcher());
    EXPECT_TRUE(vektest::run_until([&] { return shown() == nullptr; }));
    // The search path is shared by the whole program, so the temporary folder is taken out again
    // for the tests that follow.
    path_searchpath_clear();
}

} // namespace
