// The window object and its desktop window: following the owner, cascade
// placement, the window-word protocol, size limits and closing.
#include "ui/tests/windowtest.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "environment/shell/alerts.h"
#include "environment/questions.h"
#include "kernel/core.h"
#include "ui/windows/platform.h"

#include <cstdio>
#include <filesystem>

#include <string>

namespace {

using namespace wintest;

void window_words(t_jwind *w, const std::string &text)
{
    // Both start empty because atom_setparse allocates the array itself; it belongs to this
    // function, which frees it after the message.
    atom *av = nullptr;
    long ac = 0;
    atom_setparse(&ac, &av, text.c_str());
    // The message has no selector of its own here. The count is widened to pointer size because
    // the arguments travel untyped.
    object_method(w, VEK_SYM("window"), nullptr, (void *)(t_ptr_int)ac, av);
    sysmem_freeptr(av);
}

std::vector<double> doubles(void *o, const char *attr, long n)
{
    // Sized before the call, since the values are written straight into its storage; n has to
    // match the length of the attribute.
    std::vector<double> v((size_t)n);
    object_attr_getdouble_array(o, gensym(attr), n, v.data());
    return v;
}

using JWind = WindowTest;

TEST_F(JWind, FollowsTheOwnersTitleDirtyAndBackground)
{
    Owner *o = make_owner();
    // Set before the window exists, to show that the window takes up the current title when it is
    // made. The later rename covers the following.
    object_attr_setsym(o, VEK_SYM("title"), VEK_SYM("first"));
    t_jwind *w = owner_window(o);
    ASSERT_NE(w, nullptr);
    VekTopLevelWindow *d = desktop_of(w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getName(), "first");
    EXPECT_EQ(object_attr_getobj(w, VEK_SYM("assoc")), (void *)o);

    object_attr_setsym(o, VEK_SYM("title"), VEK_SYM("renamed"));
    EXPECT_EQ(d->getName(), "renamed");
    EXPECT_EQ(object_attr_getsym(w, VEK_SYM("title")), VEK_SYM("renamed"));

    EXPECT_FALSE(d->isEditedMarkShown());
    // The owner is changed and the mark on the desktop window follows, with no call to the window
    // in between.
    object_attr_setchar(o, VEK_SYM("dirty"), 1);
    EXPECT_TRUE(d->isEditedMarkShown());
    object_attr_setchar(w, VEK_SYM("dirty"), 0); // through the window, to the owner
    EXPECT_EQ(o->dirty, 0);
    EXPECT_FALSE(d->isEditedMarkShown());

    const double red[4] = {1, 0, 0, 1};
    object_attr_setdouble_array(o, VEK_SYM("bgcolor"), 4, red);
    EXPECT_EQ(d->getBackgroundColour(), juce::Colours::red);
    // Half-transparent shows opaque while the window has a title bar...
    const double clear[4] = {0, 0, 1, 0.5};
    object_attr_setdouble_array(o, VEK_SYM("bgcolor"), 4, clear);
    // The colour set was blue with alpha 0.5; the shown one is fully opaque, with red, green and
    // blue unchanged.
    EXPECT_EQ(d->getBackgroundColour(), juce::Colours::blue);
    // ...and as it is once the border is plain, or when the owner asks
    // for it (what shows then depends on the display's compositing).
    o->enabletransparentbgwithtitlebar = 1;
    // An alpha of 0.5 is 127.5 of 255 and rounds to 128. The owner's field is written directly, so
    // this also shows that the colour is worked out afresh on each request.
    EXPECT_EQ(d->getOwnerBackgroundColor().getAlpha(), 128);
    o->enabletransparentbgwithtitlebar = 0;
    EXPECT_EQ(d->getOwnerBackgroundColor().getAlpha(), 255);
    object_attr_setlong(w, VEK_SYM("hastitlebar"), 0);
    // The permission is off again, so it is the missing title bar alone that lets the alpha
    // through.
    EXPECT_EQ(d->getOwnerBackgroundColor().getAlpha(), 128);
    EXPECT_EQ(object_attr_getlong(w, VEK_SYM("hastitlebar")), 0);
}

// The desktop window represents the owner's file by the file system's own
// path, whichever form the owner's "filepath" takes.
TEST_F(JWind, TheWindowRepresentsTheOwnersFileByItsNativePath)
{
    vektest::TempFolder temp;
    const std::string doc = temp.file("shown.vekpat", "{}");
    // The second form puts a volume name before the same absolute path. Both have to come out as
    // the plain path, without the prefix.
    for (const std::string &filepath : {doc, "Linux:" + doc}) {
        SCOPED_TRACE(filepath);
        Owner *o = make_owner();
        o->filepath = gensym(filepath.c_str());
        t_jwind *w = owner_window(o);
        object_method(w, VEK_SYM("vis"));
        object_attr_setsym(o, VEK_SYM("title"), VEK_SYM("shown"));
        EXPECT_EQ(desktop_of(w)->getRepresentedFile().getFullPathName().toStdString(), doc);
    }
}

TEST_F(JWind, MissingOwnerMakesNoWindowAndAFreedOwnerAnswersMinusOne)
{
    atom a;
    atom_setlong(&a, 1);
    // A number is no owner, and the next line passes no argument at all. Creation answers null for
    // both, so callers must check the result.
    EXPECT_EQ(object_new_typed(VEK_SYM("nobox"), VEK_SYM("jwind"), 1, &a), nullptr);
    EXPECT_EQ(object_new_typed(VEK_SYM("nobox"), VEK_SYM("jwind"), 0, nullptr), nullptr);

    // Made with owner_new because this test frees it by hand; the owners from make_owner are not
    // freed by the tests.
    Owner *o = owner_new(100, 100, 200, 100);
    t_jwind *w = owner_window(o);
    // Cleared first because freeing an owner takes its window along. With the link gone, the
    // window survives and has to be freed separately at the end.
    o->window = nullptr; // the window outlives its owner here
    owner_free(o);
    long ac = 0;
    atom *av = nullptr;
    // An attribute that is read through the owner reports an error once the owner is gone, and the
    // link itself reads as null instead of a stale pointer.
    EXPECT_EQ(object_attr_getvalueof(w, VEK_SYM("title"), &ac, &av), VEK_ERR_GENERIC);
    EXPECT_EQ(object_attr_getobj(w, VEK_SYM("assoc")), nullptr);
    object_free(w);
}

TEST_F(JWind, NewWindowsCascadeAndAMovedWindowFreesItsPosition)
{
    std::vector<t_jwind *> windows;
    // An origin of 0, 0 counts as having no position, which is what puts these windows into the
    // cascade.
    for (int i = 0; i < 7; ++i)
        windows.push_back(owner_window(make_owner(0, 0, 200, 150)));
    juce::Rectangle<int> area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    for (int i = 0; i < 6; ++i) {
        VekTopLevelWindow *d = desktop_of(windows[(size_t)i]);
        EXPECT_EQ(d->getCascadeSlot(), i);
        // Steps are 25 pixels both ways from 25, 47 inside the user area: slot 0 is at 25, 47 and
        // slot 5 at 150, 172.
        EXPECT_EQ(d->getPosition(), area.getPosition() + juce::Point<int>(25 + 25 * i, 47 + 25 * i)) << i;
        EXPECT_EQ(d->getWidth(), 200);
    }
    // There are six slots, so the seventh window wraps to slot 0, which then holds two windows.
    EXPECT_EQ(desktop_of(windows[6])->getCascadeSlot(), 0);
    EXPECT_EQ(VekTopLevelWindow::getCascadeCount(0), 2);

    desktop_of(windows[2])->setTopLeftPosition(400, 300);
    EXPECT_EQ(desktop_of(windows[2])->getCascadeSlot(), VekTopLevelWindow::noCascadeSlot);
    // After the move the slots hold 2, 1, 0, 1, 1 and 1 windows, so the new one goes to slot 2,
    // the empty one, and not to the slot after the last used.
    EXPECT_EQ(desktop_of(owner_window(make_owner(0, 0, 200, 150)))->getCascadeSlot(), 2);

    // A window with a position of its own takes no cascade position.
    EXPECT_EQ(desktop_of(owner_window(make_owner(30, 40, 200, 150)))->getCascadeSlot(),
              VekTopLevelWindow::noCascadeSlot);
}

TEST_F(JWind, WindowSizeExecSetsTheOwnersRectAfterInhibitingOsConstraints)
{
    Owner *o = make_owner();
    t_jwind *w = owner_window(o);
    window_words(w, "size 10 20 110 220");
    EXPECT_EQ(o->inhibitosboundsconstraints, 0); // nothing before exec
    window_words(w, "exec");
    EXPECT_EQ(o->inhibitosboundsconstraints, 1);
    // The words give left, top, right and bottom, while the attribute holds position and size: 110
    // - 10 is 100 and 220 - 20 is 200.
    EXPECT_EQ(doubles(o, "rect", 4), (std::vector<double>{10, 20, 100, 200}));

    window_words(w, "windowrect 1 2 31 42");
    window_words(w, "exec");
    // The same conversion for the other attribute: 31 - 1 is 30 and 42 - 2 is 40.
    EXPECT_EQ(doubles(o, "windowrect", 4), (std::vector<double>{1, 2, 30, 40}));
}

TEST_F(JWind, ConstrainClampsAndDefaultsTheLimits)
{
    // The words are minimum width and height, then maximum width and height. A given minimum of 2
    // is raised to 5 and a maximum of 100000 is cut to 32768. Left out, a minimum is 50 and a
    // maximum 32768.
    struct row {
        const char *words;
        int minw, minh, maxw, maxh;
    } rows[] = {
        {"constrain 2 2 100000", 5, 5, 32768, 32768},
        {"constrain", 50, 50, 32768, 32768},
        {"constrain 100 120 400 32767", 100, 120, 400, 32767},
    };
    t_jwind *w = owner_window(make_owner());
    auto &k = desktop_of(w)->getPatcherConstrainer();
    for (const row &r : rows) {
        // No exec follows, so the limits apply at once, unlike size and flags. The second row also
        // shows that missing values go back to the defaults and do not keep those of the row
        // before.
        window_words(w, r.words);
        EXPECT_EQ(k.getMinimumWidth(), r.minw) << r.words;
        EXPECT_EQ(k.getMinimumHeight(), r.minh) << r.words;
        EXPECT_EQ(k.getMaximumWidth(), r.maxw) << r.words;
        EXPECT_EQ(k.getMaximumHeight(), r.maxh) << r.words;
    }
}

TEST_F(JWind, FlagsApplyAtExecWithOneRecreation)
{
    Owner *o = make_owner();
    o->hashorizscroll = o->hasvertscroll = 1;
    t_jwind *w = owner_window(o);
    EXPECT_EQ(object_attr_getlong(w, VEK_SYM("hasgrow")), 1);
    EXPECT_EQ(object_attr_getlong(w, VEK_SYM("hastitlebar")), 8);
    EXPECT_EQ(object_attr_getlong(w, VEK_SYM("haszoom")), 1);

    window_words(w, "flags nogrow nozoom");
    // The words are merely stored so far, so the attribute still has its old value.
    EXPECT_EQ(object_attr_getlong(w, VEK_SYM("haszoom")), 1);
    window_words(w, "exec");
    // Two flags change but the desktop window is rebuilt once. The owner is told before and after,
    // so that it can detach from the old window and attach to the new one.
    EXPECT_EQ(received(o, "recreate_invis"), 1);
    EXPECT_EQ(received(o, "recreate_vis"), 1);
    EXPECT_EQ(object_attr_getlong(w, VEK_SYM("hasgrow")), 0);
    EXPECT_EQ(object_attr_getlong(w, VEK_SYM("haszoom")), 0);
    // Taking away the grow handle also turns off both of the owner's scroll bars, which were set
    // to 1 at the start.
    EXPECT_EQ(o->hashorizscroll, 0);
    EXPECT_EQ(o->hasvertscroll, 0);

    // Floating, no title bar and no close button: one recreation too.
    window_words(w, "flags float noclose");
    // A window word of its own, not a flag, yet it waits for the same exec as the flags before it.
    window_words(w, "notitle");
    window_words(w, "exec");
    // The total includes the first exec, so three changes have added one recreation.
    EXPECT_EQ(received(o, "recreate_invis"), 2);
    EXPECT_EQ(object_attr_getlong(w, VEK_SYM("floating")), 1);
    EXPECT_EQ(object_attr_getlong(w, VEK_SYM("hasclose")), 0);
    EXPECT_EQ(object_attr_getlong(w, VEK_SYM("hastitlebar")), 0);
    // The answer is a number carried in a pointer, so null here means 0: a window without a close
    // button cannot be closed by the user.
    EXPECT_EQ(object_method(w, VEK_SYM("canclose")), nullptr);
}

TEST_F(JWind, PendingWordsStopAtTwentyAndAtANumber)
{
    Owner *o = make_owner();
    t_jwind *w = owner_window(o);
    std::string many = "flags";
    // Twenty words fill the pending list exactly, so whatever comes after them has no room.
    for (int i = 0; i < 20; ++i)
        many += " grow";
    window_words(w, many + " nozoom");   // the 21st word is dropped
    window_words(w, "flags 3 noclose"); // stops at the number
    window_words(w, "exec");
    EXPECT_EQ(object_attr_getlong(w, VEK_SYM("haszoom")), 1);
    EXPECT_EQ(object_attr_getlong(w, VEK_SYM("hasclose")), 1);
    // What was kept asks for a grow handle the window already has. With nothing changed, exec must
    // not rebuild the window.
    EXPECT_EQ(received(o, "recreate_invis"), 0);

    PostCapture posts;
    window_words(w, "");
    window_words(w, "12 exec");
    // One post for the line without words and one for the line that begins with a number instead
    // of a word.
    EXPECT_EQ(posts.count("patcher: window: bad arguments"), 2u);
}

TEST_F(JWind, LegacyWindowLinesReadBackTheWindow)
{
    Owner *o = make_owner(40, 60, 300, 200);
    const double rect[4] = {40, 60, 300, 200};
    std::copy(rect, rect + 4, o->rect);
    t_jwind *w = owner_window(o);
    window_words(w, "flags nozoom");
    window_words(w, "constrain 100 100 600 500");
    window_words(w, "exec");
    binbuf *b = binbuf_new();
    // The symbol is put at the start of each saved line, as the checks below show.
    object_method(w, VEK_SYM("savewindow"), b, VEK_SYM("#P"));
    // The handle starts with no bytes and is filled by the conversion. The length comes back
    // separately and is used to build the string, so no closing zero is relied on.
    t_handle h = sysmem_newhandle(0);
    long size = 0;
    binbuf_totext(b, h, &size);
    std::string lines(*h, (size_t)size);
    sysmem_freehandle(h);
    object_free(b);
    // Every flag is written out, those that are off with "no" in front, so reading the line back
    // does not depend on defaults.
    EXPECT_NE(lines.find("#P window flags grow close nozoom nofloat menu minimize;"), std::string::npos) << lines;
    EXPECT_NE(lines.find("#P window constrain 100 100 600 500;"), std::string::npos) << lines;
    // Saved as edges, not as a size: 40 + 300 is 340 and 60 + 200 is 260. This is the form the
    // "size" words take, so the line restores the same rectangle.
    EXPECT_NE(lines.find("#P window size 40 60 340 260;"), std::string::npos) << lines;
    EXPECT_NE(lines.find("#P window title;"), std::string::npos) << lines;
    EXPECT_NE(lines.find("#P window exec;"), std::string::npos) << lines;
}

TEST_F(JWind, SizeAndRectPlaceTheContentArea)
{
    t_jwind *w = owner_window(make_owner());
    const double r[4] = {50.4, 60.6, 320, 240};
    object_attr_setdouble_array(w, VEK_SYM("rect"), 4, r);
    // Positions are rounded to the nearest pixel: 50.4 becomes 50 and 60.6 becomes 61.
    EXPECT_EQ(doubles(w, "rect", 4), (std::vector<double>{50, 61, 320, 240}));
    const double s[2] = {400, 300};
    object_attr_setdouble_array(w, VEK_SYM("size"), 2, s);
    // Setting the size keeps the position from the step before.
    EXPECT_EQ(doubles(w, "rect", 4), (std::vector<double>{50, 61, 400, 300}));
    _rect got = {};
    // The answer is -1 although the rectangle is filled in, so it cannot serve as a sign of
    // failure.
    EXPECT_EQ((long)(t_ptr_int)object_method(w, VEK_SYM("getrect"), &got), -1);
    EXPECT_EQ(got.width, 400);
}

// A frame with a 30-pixel toolbar above the patcher area.
class ToolbarFrame : public juce::Component, public PatcherFrameBounds {
public:
    juce::Rectangle<int> getPatcherComponentBoundsForPatcherFrameComponentBounds(juce::Rectangle<int> f) override
    {
        return f.withTrimmedTop(30);
    }
    juce::Rectangle<int> getBoundsForPatcherComponentBounds(juce::Rectangle<int> p) override
    {
        // withTop keeps the bottom edge, so the height grows by 30. That makes this the exact
        // inverse of the method above, which the size limits need to convert to the patcher area
        // and back.
        return p.withTop(p.getY() - 30);
    }
};

TEST_F(JWind, SizeLimitsHoldForThePatcherAreaWhileResizing)
{
    ToolbarFrame frame;
    Owner *o = make_owner(100, 100, 400, 400);
    // The same component serves as the frame, which converts the bounds, and as the content the
    // window shows.
    o->frame = &frame;
    o->content = &frame;
    t_jwind *w = owner_window(o);
    object_method(w, VEK_SYM("vis"));
    window_words(w, "constrain 100 100");
    auto &k = desktop_of(w)->getPatcherConstrainer();

    // Dragging the bottom-right corner inward stops at a 100 x 100 patcher area.
    juce::Rectangle<int> b(100, 100, 50, 50);
    // The last four arguments tell which edges are dragged: top, left, bottom, right.
    k.checkBounds(b, b, {}, false, false, true, true);
    // The minimum height of 100 is for the patcher area, so the frame needs 100 + 30 = 130. The
    // width has no such addition, and the top-left corner stays put.
    EXPECT_EQ(b, juce::Rectangle<int>(100, 100, 100, 130));
    // Dragging the top edge keeps the bottom edge.
    b = {100, 400, 200, 60};
    k.checkBounds(b, b, {}, true, false, false, false);
    // The bottom edge is at 400 + 60 = 460. At the minimum height of 130 the top has to go up to
    // 330.
    EXPECT_EQ(b, juce::Rectangle<int>(100, 330, 200, 130));
    // A plain move never changes the size, even below the minimum.
    b = {10, 10, 40, 40};
    k.checkBounds(b, b, {}, false, false, false, false);
    EXPECT_EQ(b, juce::Rectangle<int>(10, 10, 40, 40));
    // The frame is a local that ends before the owner does, so it is taken out and the window
    // hidden first.
    o->content = nullptr;
    object_method(w, VEK_SYM("invis"));
}

TEST_F(JWind, CommandTargetIsSeparateFromTheOwner)
{
    Owner *o = make_owner(), *other = make_owner();
    t_jwind *w = owner_window(o);
    EXPECT_EQ(object_method(w, VEK_SYM("getassoc")), (void *)o);
    object_attr_setobj(w, VEK_SYM("commandtarget"), other);
    // The "getassoc" message answers the command target once one is set, while the "assoc"
    // attribute of nearly the same name stays with the owner. Code that needs the owner should use
    // "getowner" or the attribute.
    EXPECT_EQ(object_method(w, VEK_SYM("getassoc")), (void *)other);
    EXPECT_EQ(object_method(w, VEK_SYM("getowner")), (void *)o);
    EXPECT_EQ(object_attr_getobj(w, VEK_SYM("assoc")), (void *)o);
}

TEST_F(JWind, ClosingAsksTheDirtyOwnerAndEveryRefusalKeepsTheWindow)
{
    // A clean owner is closed unless it forbids it. A dirty one is asked through okclose: 2 closes
    // and clears the dirty flag, 3 closes, 4 refuses, and 0 passes the decision to the save
    // question, which counts as cancelled when nothing answers it.
    struct row {
        const char *what;
        char dirty;
        long forbid;
        short okclose;
        bool closed;
        bool cleaned;
    } rows[] = {
        {"clean", 0, 0, 0, true, false},
        {"forbidden", 0, 1, 0, false, false},
        {"okclose refuses", 1, 0, 4, false, false},
        {"okclose: don't save", 1, 0, 2, true, true},
        {"okclose: close as is", 1, 0, 3, true, false},
        {"no answer of its own: the question is cancelled", 1, 0, 0, false, false},
    };
    for (const row &r : rows) {
        Owner *o = make_owner();
        o->dirty = r.dirty;
        o->forbid = r.forbid;
        o->okclose_answer = r.okclose;
        t_jwind *w = owner_window(o);
        long answer = (long)(t_ptr_int)object_method(w, VEK_SYM("close"));
        // 0 means closed and -1 means kept.
        EXPECT_EQ(answer, r.closed ? 0 : -1) << r.what;
        // The owner hears exactly one of the two messages: "close" when the window goes,
        // "close_canceled" when it stays.
        EXPECT_EQ(received(o, "close"), r.closed ? 1 : 0) << r.what;
        EXPECT_EQ(received(o, "close_canceled"), r.closed ? 0 : 1) << r.what;
        EXPECT_EQ(o->window == nullptr, r.closed) << r.what;
        if (r.cleaned) {
            EXPECT_EQ(o->dirty, 0) << r.what;
        }
    }
}

TEST_F(JWind, ARetainedWindowIsOnlyHidden)
{
    Owner *o = make_owner();
    o->dirty = 1;
    t_jwind *w = owner_window(o);
    object_method(w, VEK_SYM("vis"));
    EXPECT_TRUE(desktop_of(w)->isVisible());
    object_method(w, VEK_SYM("retain"));
    // One retain is enough for the close below to hide the window and keep the object alive.
    EXPECT_EQ(object_attr_getlong(w, VEK_SYM("refcount")), 1);
    wind_nocancel(); // for the next question only: a close that asks none withdraws it
    EXPECT_EQ((long)(t_ptr_int)object_method(w, VEK_SYM("close")), 0);
    EXPECT_EQ(g_vek_advise_nocancel, 0);
    EXPECT_FALSE(desktop_of(w)->isVisible());
    // The owner is dirty but is not asked, because hiding loses nothing; it is not told of a close
    // either.
    EXPECT_EQ(received(o, "okclose"), 0);
    EXPECT_EQ(received(o, "close"), 0);
    // Balances the retain above.
    object_method(w, VEK_SYM("release"));
}

TEST_F(JWind, UntitledNumbersNeverRepeatRestoredOnes)
{
    long first = jwind_getuntitlednum();
    jwind_setuntitlednum_inuse(first - 1);
    // Asking for the number does not use it up, so the same one comes back. Marking a lower number
    // as in use changes nothing.
    EXPECT_EQ(jwind_getuntitlednum(), first);
    jwind_setuntitlednum_inuse(first + 4);
    // A higher number moves the next one just past it: first + 4 is taken, so first + 5 follows.
    EXPECT_EQ(jwind_getuntitlednum(), first + 5);
    EXPECT_STREQ(jwind_getuntitledprefix(), "Untitled");
}

} // namespace

namespace {

using namespace wintest;

std::string support_folder()
{
    char out[VEK_PATH_MAX] = "";
    // The empty file name gives the folder itself. Callers add a slash and the rest of the path.
    path_toabsolutesystempath(path_appsupport_vekfolder(), "", out);
    return out;
}

using JWindSave = WindowTest;

TEST_F(JWindSave, SavesToTheDocumentsOwnPlaceElseAsksWhere)
{
    vektest::TempFolder temp;
    std::string doc = temp.file("songs/a.vekpat", "{}");
    // The example has to lie in the real support folder, since its place there is what sends the
    // save elsewhere. It is outside the temporary folder, so the test removes it by hand at the
    // end.
    std::string examples = support_folder() + "/Examples";
    std::filesystem::create_directories(examples);
    std::string example = examples + "/demo.vekpat";
    FILE *f = std::fopen(example.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    struct row {
        const char *what;
        std::string filepath, savefilepath;
        // A non-zero value stands for an owner that saves itself: its answer is handed back
        // unchanged, here 7, and no "saveto" is sent.
        long rawsave;
        long answer;
        const char *saved;
        bool warned;
    } rows[] = {
        {"its file", doc, "", 0, 0, "saveto a.vekpat", false},
        {"the save-file path", "", doc, 0, 0, "saveto a.vekpat", false},
        {"its own save method", doc, "", 7, 7, nullptr, false},
        {"no place: save-as, cancelled", "", "", 0, -1, nullptr, false},
        {"an example: save-as, cancelled", example, "", 0, -1, nullptr, true},
    };
    for (const row &r : rows) {
        Owner *o = make_owner();
        o->filepath = gensym(r.filepath.c_str());
        o->savefilepath = gensym(r.savefilepath.c_str());
        o->rawsave = r.rawsave;
        t_jwind *w = owner_window(o);
        // A new capture for each row, so a warning is counted for the row that caused it.
        PostCapture posts;
        EXPECT_EQ((long)(t_ptr_int)object_method(w, VEK_SYM("save")), r.answer) << r.what;
        // Where nothing should be saved, the usual message is looked for all the same and must
        // have been received 0 times.
        EXPECT_EQ(received(o, r.saved ? r.saved : "saveto a.vekpat"), r.saved ? 1 : 0) << r.what;
        EXPECT_EQ(posts.contains("Please save Examples to a new location", 2), r.warned) << r.what;
    }
    std::remove(example.c_str());
}

TEST_F(JWind, FullScreenUndoesAndRestoresFloatingAndTheMissingTitleBar)
{
    Owner *o = make_owner();
    t_jwind *w = owner_window(o);
    object_method(w, VEK_SYM("vis"));
    window_words(w, "flags float");
    window_words(w, "notitle");
    window_words(w, "exec");
    // Counted after exec, because making the window float has already caused a recreation.
    long before = received(o, "recreate_invis");
    object_method(w, VEK_SYM("fullscreen"), (void *)1);
    // Floating, the title bar and full screen change together in a single recreation.
    EXPECT_EQ(received(o, "recreate_invis"), before + 1);
    EXPECT_EQ(object_attr_getlong(w, VEK_SYM("floating")), 0);
    EXPECT_EQ(object_attr_getlong(w, VEK_SYM("hastitlebar")), 8);
    EXPECT_EQ(object_attr_getlong(w, VEK_SYM("fullscreen")), 1);
    // A full-screen window reads as zoomed too, so "zoomed" alone cannot tell the two states
    // apart.
    EXPECT_EQ(object_attr_getlong(w, VEK_SYM("zoomed")), 1);
    object_method(w, VEK_SYM("fullscreen"), (void *)0);
    EXPECT_EQ(received(o, "recreate_invis"), before + 2);
    EXPECT_EQ(object_attr_getlong(w, VEK_SYM("fullscreen")), 0);
    // The states from before full screen were remembered and come back, again with a single
    // recreation.
    EXPECT_EQ(object_attr_getlong(w, VEK_SYM("floating")), 1);
    EXPECT_EQ(object_attr_getlong(w, VEK_SYM("hastitlebar")), 0);
    object_method(w, VEK_SYM("invis"));
}

TEST_F(JWind, AWindowWhoseTitleBarIsOffTheDisplaysMovesBack)
{
    t_jwind *w = owner_window(make_owner(100, 100, 600, 200));
    VekTopLevelWindow *d = desktop_of(w);
    object_method(w, VEK_SYM("vis"));
    juce::Rectangle<int> area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    d->setTopLeftPosition(area.getRight() - 60, area.getY() + 10); // 60 of 600 pixels showing
    object_method(w, VEK_SYM("moveifoffdisplay"));
    // A tenth of the title bar is still on the display, which is enough to leave the window where
    // it is.
    EXPECT_EQ(d->getX(), area.getRight() - 60);
    d->setTopLeftPosition(area.getX() + 10, area.getBottom() + 300);
    object_method(w, VEK_SYM("moveifoffdisplay"));
    // Fully below the display, the window is put 100 pixels in from the corner of the user area,
    // not at the nearest edge.
    EXPECT_EQ(d->getPosition(), area.getPosition() + juce::Point<int>(100, 100));
    object_method(w, VEK_SYM("invis"));
}

// What the windows tell the menus through the hooks the menus set.
struct MenuCalls {
    std::vector<long> items;
    int updates = 0;
    std::vector<object *> cleared;
} s_menucalls;

TEST_F(JWind, TheMenusHearOfWindowMenuItemsActivationAndFreedWindows)
{
    // The record is static and may hold calls from an earlier run.
    s_menucalls = {};
    // The hooks are plain function pointers, so these lambdas cannot capture and have to write to
    // the static record.
    const vekwindows_menuhooks hooks = {[](long item) { s_menucalls.items.push_back(item); },
                                        [] { s_menucalls.updates++; },
                                        [](object *w) { s_menucalls.cleared.push_back(w); }, nullptr, nullptr,
                                        nullptr};
    vekwindows_setmenuhooks(&hooks);
    struct Content : juce::Component {
        Content() { setWantsKeyboardFocus(true); }
    } content;
    // Freed by hand below, because the test has to see what freeing the owner reports.
    Owner *o = owner_new(100, 100, 300, 200);
    o->content = &content;
    t_jwind *w = owner_window(o);
    object_method(w, VEK_SYM("vis"));
    object_method(w, VEK_SYM("bringtofront"));
    EXPECT_TRUE(run_until([] { return s_menucalls.updates >= 1; })); // it became the active window
    atom item;
    atom_setlong(&item, 7);
    object_method_typed(w, VEK_SYM("sendwindowtoback"), 1, &item, nullptr);
    object_method_typed(w, VEK_SYM("sendwindowtoback"), 0, nullptr, nullptr); // from no menu item
    // The item number 7 is passed on as it came, and the message without an argument reports
    // nothing.
    EXPECT_EQ(s_menucalls.items, std::vector<long>{7});
    owner_free(o);
    // Freeing the owner freed its window. The pointer is dead by now and may be compared but not
    // followed.
    EXPECT_EQ(s_menucalls.cleared, std::vector<object *>{(object *)w});

    vekwindows_setmenuhooks(nullptr); // withdrawn: the windows tell nothing
    Owner *again = make_owner();
    object_method_typed(owner_window(again), VEK_SYM("sendwindowtoback"), 1, &item, nullptr);
    // Still the single item from before: the second message reached no hook.
    EXPECT_EQ(s_menucalls.items.size(), 1u);
}

// The shutdown step hides the temporary windows and leaves the others.
TEST(JWindShutdown, TheTemporariesStepHidesTheTemporaryWindows)
{
    // This test has no fixture, so it checks for a display and starts the toolkit itself.
    if (!have_display())
        GTEST_SKIP() << "no display";
    // Declared before the components so that it is destroyed after them.
    juce::ScopedJuceInitialiser_GUI toolkit;
    juce::Component temporary, document;
    for (juce::Component *c : {&temporary, &document}) {
        c->setBounds(10, 10, 60, 40);
        // Both are desktop windows of the same size; the temporary style flag is the one
        // difference between them.
        c->addToDesktop(c == &temporary ? juce::ComponentPeer::windowIsTemporary : 0);
        c->setVisible(true);
    }
    jwind_close_temporaries();
    EXPECT_FALSE(temporary.isVisible());
    EXPECT_TRUE(document.isVisible());
}

TEST_F(JWind, AFreedCommandTargetIsForgotten)
{
    Owner *o = make_owner();
    Owner *target = owner_new(0, 0, 10, 10);
    t_jwind *w = owner_window(o);
    object_attr_setobj(w, VEK_SYM("commandtarget"), target);
    EXPECT_EQ(object_method(w, VEK_SYM("getassoc")), (void *)target);
    owner_free(target);
    // The answer is null and does not fall back to the owner, so a caller must be ready for a
    // window without a command target.
    EXPECT_EQ(object_method(w, VEK_SYM("getassoc")), nullptr);
    EXPECT_EQ(object_method(w, VEK_SYM("getowner")), (void *)o);
}

} // namespace

namespace {

using namespace wintest;

// An outer patcher holding the subpatcher "p inner"; the inner one out.
_jpatcher *patcher_with_subpatcher(_jpatcher **inner)
{
    // The box carries a patcher of its own, which is what makes it a subpatcher once loaded.
    const std::string text = R"({"patcher": {"fileversion": 1, "boxes": [
        {"box": {"id": "obj-1", "vekclass": "newobj", "text": "p inner", "patching_rect": [20, 20, 60, 22],
         "patcher": {"fileversion": 1, "boxes": [], "lines": []}}}], "lines": []}})";
    auto *outer = (_jpatcher *)lowload_jpatcher_frombuffer(text.c_str(), (long)text.size());
    // A failed load gives a null box and then a null inner patcher, so callers need to check just
    // the inner one.
    _jbox *box = outer ? (_jbox *)jpatcher_get_firstobject(outer) : nullptr;
    *inner = box ? (_jpatcher *)jbox_get_object(box) : nullptr;
    // The caller frees the outer patcher; the inner one belongs to it and must not be freed
    // separately.
    return outer;
}

TEST_F(JWind, ClosingAsksAboutTheDirtySubpatcherWindowsToo)
{
    _jpatcher *inner = nullptr, *outer = patcher_with_subpatcher(&inner);
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(jpatcher_get_parentpatcher(inner), outer);
    struct row {
        short innerAnswer;
        bool closed;
    } rows[] = {{2, true}, {4, false}}; // (a refused window stays open, so it goes last)
    for (const row &r : rows) {
        Owner *top = make_owner(), *sub = make_owner(), *other = make_owner();
        // The link between the two windows comes from these patchers, one being the parent of the
        // other. The third owner is given none, so it counts as another document.
        top->patcher = (object *)outer;
        sub->patcher = (object *)inner;
        sub->dirty = other->dirty = 1; // the top one is clean: only the others are asked about
        sub->okclose_answer = r.innerAnswer;
        other->okclose_answer = 4; // another document: never asked
        t_jwind *w = owner_window(top);
        owner_window(sub);
        owner_window(other);
        // The close is sent to the clean top window, yet its answer depends on the subpatcher's
        // owner.
        EXPECT_EQ((long)(t_ptr_int)object_method(w, VEK_SYM("close")), r.closed ? 0 : -1);
        EXPECT_EQ(top->window == nullptr, r.closed);
        // Both windows share one fate: an accepted close takes the subpatcher's window along, and
        // a refusal keeps the two open.
        EXPECT_EQ(sub->window == nullptr, r.closed);
        EXPECT_EQ(received(other, "okclose"), 0);
    }
    object_free(outer);
}

} // namespace

namespace {

using namespace wintest;

TEST_F(JWind, TheSaveChangesQuestionDecidesTheClose)
{
    vektest::TempFolder temp;
    std::string doc = temp.file("c.vekpat", "{}");
    struct row {
        const char *what;
        int button; // Save, Cancel, Don't Save
        bool hasplace;
        long answer;
        bool closed, saved, canceled;
    } rows[] = {
        {"Save", 1, true, 0, true, true, false},
        {"Cancel", 2, true, -1, false, false, true},
        {"Don't Save", 3, true, 0, true, false, false},
        {"Save without a place, the save dialog cancelled", 1, false, -1, false, false, false},
    };
    for (const row &r : rows) {
        Owner *o = make_owner();
        // Dirty with no okclose answer set, so the decision is left to the question.
        o->dirty = 1;
        o->name = VEK_SYM("song");
        if (r.hasplace)
            o->filepath = gensym(doc.c_str());
        t_jwind *w = owner_window(o);
        std::string asked;
        // The answer is given by a function here, so that the text and the button titles can be
        // recorded when the question is asked.
        vek_question_answer_in_advance([&](const VekQuestion &q) {
            asked = q.message + " [" + q.buttons[0].title + "|" + q.buttons[1].title + "|" + q.buttons[2].title + "]";
            VekAnswer a;
            a.button = r.button;
            return a;
        });
        EXPECT_EQ((long)(t_ptr_int)object_method(w, VEK_SYM("close")), r.answer) << r.what;
        EXPECT_EQ(asked, "Save changes to song before closing? [Save|Cancel|Don't Save]") << r.what;
        EXPECT_EQ(o->window == nullptr, r.closed) << r.what;
        EXPECT_EQ(received(o, "saveto c.vekpat"), r.saved ? 1 : 0) << r.what;
        // Cancelling the question tells the owner so. Cancelling the save dialog after choosing
        // Save also keeps the window and answers -1, but sends no "close_canceled".
        EXPECT_EQ(received(o, "close_canceled"), r.canceled ? 1 : 0) << r.what;
        // The function refers to locals of this pass through the loop, so it must not stay queued
        // after they end.
        vek_question_clear_answers();
    }
}

} // namespace
