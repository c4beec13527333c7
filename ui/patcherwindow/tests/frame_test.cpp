// Builds a patcher from a small document, wraps it in a frame and compares positions, states and
// stored attributes with numbers worked out from the layout rules. The first fixture calls
// toolbars, bars and mouse handlers directly, while the second shows a real window and sends it
// pointer and key input. Each case follows one order: register the toolbar group, load the
// document, make the frame, then act. Sliding and resizing finish in the message loop, so sizes
// that change that way are read after run_until has seen the movement end. Command classes and the
// application's drawer width outlive a test, which is why some cases put values back. The macro
// has to precede the includes so that JUCE brings in the X11 declarations used for the window
// resize.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
// The frame around a view's canvas: its toolbars (items, sizes, pinned
// states, the edit menu), the bars, the drawer and the click screen, in
// process around a windowless view; and a patcher shown in a window of its
// own, with the real pointer on a pin.
#include "ui/patcherwindow/tests/frametest.h"
#include "ui/patcherwindow/drawercontroller.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/patcherview_internal.h"
#include "ui/widgets/FindComponent.h"
#include "ui/menus/jmenu.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "patcher/jpatcher_files.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/jpatchercontroller.h"
#include "tests/support/posts.h"
#include "tests/support/ui/loop.h"
#include "tests/support/ui/xinput.h"

using namespace viewtest;
using namespace frametest;

namespace {

// Fixture whose default toolbars have items on three sides and none on the fourth, so one layout
// covers both the shown and the empty case. A test that needs other items calls group() again
// before load(), and the later call replaces this one.
class FrameLayoutTest : public FrameTest {
protected:
    void SetUp() override
    {
        // The lists go to the toolbars in index order: 0 bottom, 1 top, 2 left, 3 right. In them
        // "--" is a flexible spacer and ":" a fixed gap of 8 pixels. Tests that loop over p < 3
        // rely on the right toolbar staying empty.
        group({"ft_lock", "ft_present", ":", "ft_zoomout", "--"}, {"ft_new", "ft_open", "--"}, {"ft_cut", "ft_copy", "--"},
              {});
    }
    // Collects the extent of the visible items along the toolbar's own direction, so height for a
    // vertical toolbar and width for a horizontal one. Hidden items are left out, and an index
    // into the result is therefore not an item index.
    static std::vector<int> lengths(PatcherToolbarComponent &t)
    {
        std::vector<int> out;
        for (int i = 0; i < t.getNumItems(); ++i)
            if (t.getItemComponent(i)->isVisible())
                out.push_back(t.isVertical() ? t.getItemComponent(i)->getHeight() : t.getItemComponent(i)->getWidth());
        return out;
    }
};

TEST_F(FrameLayoutTest, ToolbarsWithItemsFrameTheCanvasAndTheEmptyOneDoesNotShow)
{
    load(document({}, {}, R"("toolbarvisible": 1)"));
    PatcherFrameComponent &frame = frameAround(400, 300);
    EXPECT_EQ(frame.getToolbarMode(), 2);
    EXPECT_EQ(frame.getBounds().getWidth(), 400 + 34) << "the left toolbar; the right one has no items";
    EXPECT_EQ(frame.getHeight(), 300 + 34 + 34);
    EXPECT_FALSE(frame.getToolbar(PatcherToolbarComponent::right)->isVisible());
    EXPECT_EQ(canvas()->getBounds(), juce::Rectangle<int>(34, 34, 400, 300));
    PatcherToolbarComponent &bottom = *frame.getToolbar(PatcherToolbarComponent::bottom);
    // The frame is 34 + 300 + 34 = 368 high, so the bottom toolbar starts at 368 - 34 = 334. It
    // spans the full 434 pixels, including the part below the left toolbar.
    EXPECT_EQ(bottom.getBounds(), juce::Rectangle<int>(0, 334, 434, 34));
    // the first item 34, plain items 29, ":" 8; the flexible spacer takes the rest
    std::vector<int> l = lengths(bottom);
    ASSERT_EQ(l.size(), 5u);
    // The last entry is cut off because it is the spacer, whose width depends on the frame. The
    // fixed items take 34 + 29 + 8 + 29 = 100 of the 434 pixels.
    EXPECT_EQ(std::vector<int>(l.begin(), l.end() - 1), (std::vector<int>{34, 29, 8, 29}));
    // a vertical toolbar starts and ends with a margin as long as it is thick
    PatcherToolbarComponent &left = *frame.getToolbar(PatcherToolbarComponent::left);
    std::vector<int> ll = lengths(left);
    // Five entries come from three items: the margin, ft_cut, ft_copy, the spacer and the closing
    // margin. That puts the first real item at index 1, where it is 34 long like the first item of
    // the bottom toolbar, and the next one at 29.
    ASSERT_EQ(ll.size(), 5u);
    EXPECT_EQ(ll.front(), 34);
    EXPECT_EQ(ll.back(), 34);
    EXPECT_EQ(ll[1], 34);
    EXPECT_EQ(ll[2], 29);
    // the pin: 14 × 7 on the inner edge of a horizontal toolbar
    ASSERT_NE(bottom.getPin(), nullptr);
    EXPECT_EQ(bottom.getPin()->getHeight(), 7);
    EXPECT_EQ(bottom.getPin()->getWidth(), 14);
    EXPECT_EQ(bottom.getPin()->getY(), 0);
    // The inner edge of the top toolbar is its lower one, so the 7 pixel pin starts at 27; on the
    // bottom toolbar the inner edge is at 0.
    EXPECT_EQ(frame.getToolbar(PatcherToolbarComponent::top)->getPin()->getY(), 34 - 7);

    // the view's toolbar queries reach the frame
    _rect r{};
    // Starting from -1 and an empty rectangle means a call that reaches no frame cannot pass. The
    // answer 2 is the index of the left toolbar, and ft_cut is its first item, hence 34 by 34.
    long position = -1;
    object_method(view(), gensym("gettoolbaritemscreenboundsandbar"), gensym("ft_cut"), &r, &position);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(r.width, 34);
    EXPECT_EQ(r.height, 34);
}

TEST_F(FrameLayoutTest, PinnedStatesComeFromThePatcherAndItsSavedMask)
{
    // The saved mask has 8 for the bottom, 2 for the top and 1 for the left toolbar, and a set bit
    // means unpinned. So 9 = 8 + 1 leaves just the top one pinned. A toolbar's own attribute wins
    // over its bit: with the mask at 2, "toptoolbarpinned": 1 still pins the top, and
    // "lefttoolbarpinned": 2 unpins the left although its bit is clear.
    struct row {
        const char *extra;
        bool bottom, top, left;
    } rows[] = {
        {R"("toolbars_unpinned_last_save": 2)", true, false, true},
        {R"("toolbars_unpinned_last_save": 2, "lefttoolbarpinned": 2)", true, false, false},
        {R"("toolbars_unpinned_last_save": 2, "toptoolbarpinned": 1)", true, true, true},
        {R"("toolbars_unpinned_last_save": 9)", false, true, false},
    };
    for (const row &r : rows) {
        load(document({}, {}, r.extra));
        PatcherFrameComponent &frame = frameAround();
        EXPECT_EQ(frame.getToolbar(0)->isPinned(), r.bottom) << r.extra;
        EXPECT_EQ(frame.getToolbar(1)->isPinned(), r.top) << r.extra;
        EXPECT_EQ(frame.getToolbar(2)->isPinned(), r.left) << r.extra;
        // the view writes the mask back before saving
        object_method(view(), gensym("update_jpatcher_toolbars_unpinned_last_save_attr"));
        // The expected mask is rebuilt from the states in the row, not copied from the document,
        // because the per-toolbar attributes change it. The second row loads 2 but must write 2 |
        // 1 = 3, and the third loads 2 but must write 0.
        const long mask = (r.bottom ? 0 : 8) | (r.top ? 0 : 2) | (r.left ? 0 : 1);
        EXPECT_EQ(object_attr_getchar(patcher(), gensym("toolbars_unpinned_last_save")), mask) << r.extra;
    }
    // an unpinned top toolbar counts for nothing: the canvas starts at the top
    load(document({}, {}, R"("toolbars_unpinned_last_save": 2)"));
    PatcherFrameComponent &frame = frameAround(400, 300);
    // The bottom toolbar alone adds to the height now. The unpinned top one keeps its place
    // directly above the frame, ending at y 0, from where it can slide down over the canvas.
    EXPECT_EQ(frame.getHeight(), 300 + 34);
    EXPECT_EQ(canvas()->getY(), 0);
    EXPECT_EQ(frame.getToolbar(1)->getBottom(), 0) << "waits outside the patcher area";
}

TEST_F(FrameLayoutTest, AClickOnThePinUnpinsAndTheWindowShrinksAltSetsAll)
{
    load(document({}));
    PatcherFrameComponent &frame = frameAround(400, 300);
    PatcherToolbarComponent &top = *frame.getToolbar(1);
    // The pinned state flips inside the call, while the frame's size follows through an animation.
    // The state can be checked at once, but the height must wait until isWindowAnimating() turns
    // false.
    top.pinPressed(false);
    EXPECT_FALSE(top.isPinned());
    EXPECT_TRUE(frame.isWindowAnimating());
    ASSERT_TRUE(vektest::run_until([&] { return !frame.isWindowAnimating(); }));
    EXPECT_EQ(frame.getHeight(), 300 + 34);
    // Unpinning takes the 34 pixels from the frame and not from the canvas: 368 becomes 334 and
    // the canvas keeps its 300.
    EXPECT_EQ(canvas()->getHeight(), 300);
    // Alt: every toolbar with items to the opposite of this one's state
    top.pinPressed(true);
    ASSERT_TRUE(vektest::run_until([&] { return !frame.isWindowAnimating(); }));
    for (int p = 0; p < 3; ++p)
        EXPECT_TRUE(frame.getToolbar(p)->isPinned()) << p;
    frame.getToolbar(0)->pinPressed(true);
    ASSERT_TRUE(vektest::run_until([&] { return !frame.isWindowAnimating(); }));
    for (int p = 0; p < 3; ++p)
        EXPECT_FALSE(frame.getToolbar(p)->isPinned()) << p;
    // With nothing pinned the frame is exactly as large as the canvas, 400 by 300.
    EXPECT_EQ(frame.getBounds().getWidth(), 400);
    EXPECT_EQ(frame.getHeight(), 300);
    // the patcher's "toolbarvisible" off: mode 0, no toolbar counts
    object_attr_setchar(patcher(), gensym("toolbarvisible"), 0);
    EXPECT_EQ(frame.getToolbarMode(), 0);
    // mode 1 (another toolbar id): the pin does nothing
    frame.setToolbarMode(1, false);
    frame.getToolbar(0)->pinPressed(false);
    // The bottom toolbar was unpinned by the Alt press above, so a pin that still worked in mode 1
    // would show up here as pinned.
    EXPECT_FALSE(frame.getToolbar(0)->isPinned());
}

TEST_F(FrameLayoutTest, AnUnpinnedToolbarSlidesInNearItsEdgeAndAwayAfterLeaving)
{
    load(document({}, {}, R"("toolbars_unpinned_last_save": 2)"));
    PatcherFrameComponent &frame = frameAround(400, 300);
    PatcherToolbarComponent &top = *frame.getToolbar(1);
    top.setSize(top.getWidth(), 34);
    PatcherToolbarPatcherComponentMouseListener &slide = top.getSlideListener();
    const juce::Point<int> origin = frame.getScreenPosition();
    // the area reaches 4 pixels past the hidden toolbar, inside the patcher area
    EXPECT_TRUE(slide.isScreenPositionInActivationArea(origin + juce::Point<int>(200, 3)));
    EXPECT_FALSE(slide.isScreenPositionInActivationArea(origin + juce::Point<int>(200, 5)));
    // The second argument tells whether a mouse button is down. A drag that passes the edge must
    // not bring the toolbar in over the canvas, so the same point is tried with and without the
    // button.
    slide.activateIfScreenPositionIsInRange(origin + juce::Point<int>(200, 2), true);
    EXPECT_FALSE(slide.isShowPending()) << "not with the button held";
    slide.activateIfScreenPositionIsInRange(origin + juce::Point<int>(200, 2), false);
    // Being in range merely schedules the toolbar. It is not shown yet, and the conditions are
    // looked at again when the delay is over.
    EXPECT_TRUE(slide.isShowPending());
    // the timer checks the mouse again: a real pointer elsewhere leaves it hidden
    top.showDynamicToolbar(false);
    EXPECT_FALSE(top.isShown()) << "a window that is not active slides nothing in";
    // a resize of the frame hides a slid-in toolbar at once
    frame.setSize(frame.getWidth() + 10, frame.getHeight());
    EXPECT_FALSE(top.isShown());
}

TEST_F(FrameLayoutTest, TheEditMenuRemovesAndAddsItemsAndThePatcherKeepsThem)
{
    group({"ft_a", "ft_b", "ft_perm"}, {}, {}, {});
    std::vector<atom> perm(1);
    atom_setsym(perm.data(), gensym("ft_perm"));
    // Membership in the "permanent" command group is what protects ft_perm from removal. The group
    // is registered before the document is loaded and the frame is made.
    jcommandgroup_new(gensym("permanent"), 1, perm.data());
    load(document({}));
    PatcherFrameComponent &frame = frameAround();
    PatcherToolbarComponent &bottom = *frame.getToolbar(0);
    // Builds the edit menu for one item and flattens it to "id text" strings without separators.
    // It returns false when there is no menu to show. The out parameters removable and addable
    // must be handed on to applyEditMenuChoice, which resolves an id against them, so a choice
    // belongs to the latest menu_of call.
    auto menu_of = [&](const char *item, std::vector<std::string> &texts, _jtoolbaritem **removable,
                       std::vector<_jtoolbaritem *> &addable) {
        juce::PopupMenu m;
        texts.clear();
        if (!bottom.buildEditMenu(bottom.findItem(gensym(item)), m, removable, addable))
            return false;
        for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
            if (!it.getItem().isSeparator)
                texts.push_back(std::to_string(it.getItem().itemID) + " " + it.getItem().text.toStdString());
        return true;
    };
    std::vector<std::string> texts;
    _jtoolbaritem *removable = nullptr;
    std::vector<_jtoolbaritem *> addable;
    EXPECT_FALSE(menu_of("ft_perm", texts, &removable, addable)) << "a permanent item and nothing to add";
    ASSERT_TRUE(menu_of("ft_b", texts, &removable, addable));
    EXPECT_EQ(texts, (std::vector<std::string>{"5000 Remove ft_b from Toolbar"}));
    bottom.applyEditMenuChoice(5000, removable, addable);
    ASSERT_NE(bottom.findItem(gensym("ft_b")), nullptr);
    // The component can still be found after the removal but is no longer visible, so code that
    // looks an item up must check visibility as well.
    EXPECT_FALSE(bottom.findItem(gensym("ft_b"))->isVisible()) << "rebuilt without it";
    EXPECT_TRUE(jpatcher_toolbarcommand_removed((_jpatcher *)patcher(), gensym("ft_b")));
    ASSERT_TRUE(menu_of("ft_a", texts, &removable, addable));
    // Id 5000 stands for the removal and small ids for items that can be added. With ft_b as the
    // one removed item, its entry gets id 1. ft_perm was not removed and so is not offered.
    EXPECT_EQ(texts, (std::vector<std::string>{"5000 Remove ft_a from Toolbar", "1 Add ft_b"}));
    bottom.applyEditMenuChoice(1, removable, addable);
    EXPECT_TRUE(bottom.findItem(gensym("ft_b"))->isVisible());
    EXPECT_FALSE(jpatcher_toolbarcommand_removed((_jpatcher *)patcher(), gensym("ft_b")))
        << "adding undoes the removal";
    // a second exclusion of an item the user had added only undoes the addition
    object_method(patcher(), gensym("includetoolbaritem"), gensym("ft_x"));
    EXPECT_TRUE(jpatcher_toolbarcommand_added((_jpatcher *)patcher(), gensym("ft_x")));
    object_method(patcher(), gensym("excludetoolbaritem"), gensym("ft_x"));
    EXPECT_FALSE(jpatcher_toolbarcommand_added((_jpatcher *)patcher(), gensym("ft_x")));
    EXPECT_FALSE(jpatcher_toolbarcommand_removed((_jpatcher *)patcher(), gensym("ft_x")));
    // a window owned by another object has no edit menu
    object_attr_setobj(view(), gensym("owner"), patcher());
    EXPECT_FALSE(menu_of("ft_a", texts, &removable, addable));
    object_attr_setobj(view(), gensym("owner"), nullptr);
}

TEST_F(FrameLayoutTest, ItemsFollowTheirCommandAndCaptionsNameTheInsertKey)
{
    group({"ft_state", "newobj"}, {}, {}, {});
    load(document({}));
    PatcherFrameComponent &frame = frameAround();
    PatcherToolbarItemComponent *item = frame.getToolbar(0)->findItem(gensym("ft_state"));
    ASSERT_NE(item, nullptr);
    jmenu_command_setstate(gensym("ft_state"), 1);
    // Setting a command's state does not by itself promise a redrawn toolbar, so the item is
    // refreshed first directly through the frame and then, for the way back, through the view's
    // message.
    frame.updateToolbars();
    EXPECT_TRUE(item->getToggleState());
    jmenu_command_setstate(gensym("ft_state"), 0);
    object_method(view(), gensym("invalidatetoolbar"));
    EXPECT_FALSE(item->getToggleState());
    EXPECT_EQ(item->getCaption(), juce::String("ft_state"));
    object *vek = (object *)gensym("vek")->thing;
    ASSERT_NE(vek, nullptr);
    // The four atoms bind the key q to the message "insertobj newobj" for the "patcher" context.
    // The toolbar item is matched through the last word, which is the name of the command it
    // stands for.
    atom def[4];
    atom_setsym(def, gensym("q"));
    atom_setsym(def + 1, gensym("patcher"));
    atom_setsym(def + 2, gensym("insertobj"));
    atom_setsym(def + 3, gensym("newobj"));
    typedmess(vek, gensym("definecommand"), 4, def);
    PatcherToolbarItemComponent *keyed = frame.getToolbar(0)->findItem(gensym("newobj"));
    ASSERT_NE(keyed, nullptr);
    // The key is set in thin spaces (U+2009) inside the brackets, with two ordinary spaces before
    // them. A comparison with plain spaces would fail although the text looks the same.
    EXPECT_EQ(keyed->getCaption(), juce::String::fromUTF8("newobj  (\u2009q\u2009)"));
}

// Counts runs of the menu's default command. The handler is a plain function that gets no test
// data, so the count has to be a global, and the test zeroes it before use.
int s_defaultruns = 0;
void heard_default(object *) { ++s_defaultruns; }


TEST_F(FrameLayoutTest, AMenuItemHeldFor600msPopsItsMenuAndNoClickFollows)
{
    // The handler is added to the view's class under the command's name, so a short click that ran
    // the default item would reach heard_default and raise the count.
    class_addmethod(class_findbyname(gensym("nobox"), gensym("patcherview")), (method)heard_default, "ft_default",
                    ATOM_CANT, 0);
    toolbar("ft_menuitems", {"ft_default"});
    atom items[1];
    atom_setsym(items, gensym("ft_default"));
    jmenu_new(gensym("ft_menu"), gensym("Menu"), nullptr, nullptr, nullptr, nullptr, nullptr, gensym("ft_default"), 0,
              4, 1, items);
    group({"ft_menu"}, {}, {}, {});
    load(document({}));
    PatcherFrameComponent &frame = frameAround();
    PatcherToolbarItemComponent *item = frame.getToolbar(0)->findItem(gensym("ft_menu"));
    ASSERT_NE(item, nullptr);
    item->setEnabled(true);
    int popped = 0;
    // The answerer stands in for a popup that would otherwise wait for the user. It counts the
    // call and answers 0, which JUCE's menus use for closed without a choice, so no menu command
    // runs either.
    vekpopup_setanswerer([&](const juce::PopupMenu &) { return ++popped, 0; });
    const juce::Time now = juce::Time::getCurrentTime();
    auto event = [&](bool down) {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f},
                                down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(), 0, 0, 0, 0, 0,
                                item, item, now, {5.0f, 5.0f}, now, 1, false);
    };
    s_defaultruns = 0;
    item->mouseDown(event(true));
    // The press is not released while the loop runs, so the hold timer can expire. The release
    // comes after that, and it must not count as a click, since the menu has already been shown
    // for this press.
    ASSERT_TRUE(vektest::run_until([&] { return item->isHoldFired(); }));
    EXPECT_EQ(popped, 1);
    item->mouseUp(event(false));
    EXPECT_EQ(s_defaultruns, 0) << "the menu was the answer";
    // The answerer refers to the local variable popped, so it has to be taken out before the test
    // returns; a later popup would otherwise write to a dead stack variable.
    vekpopup_setanswerer(nullptr);
}

TEST_F(FrameLayoutTest, BarsSlideUnderTheTopToolbarAndTheMessageBarShowsTheFirstError)
{
    load(document({}));
    PatcherFrameComponent &frame = frameAround(400, 300);
    PatcherFrameBarContainerComponent &find = frame.getFindBarContainer(), &message = frame.getMessageBarContainer();
    // hidden bars sit behind the component above them
    EXPECT_EQ(find.getBottom(), 34);
    EXPECT_EQ(message.getBottom(), 34);
    EXPECT_EQ(find.getX(), 34) << "from the left toolbar's right edge";
    jpatcher_error_obtrusive((_jpatcher *)patcher(), nullptr, "it broke", nullptr, nullptr, nullptr);
    EXPECT_TRUE(message.isShown());
    ASSERT_TRUE(vektest::run_until([&] { return !juce::Desktop::getInstance().getAnimator().isAnimating(&message); }));
    EXPECT_EQ(message.getY(), 34);
    EXPECT_EQ(frame.getMessageBar().getText(), juce::String("it broke"));
    EXPECT_EQ(canvas()->getY(), 34 + message.getHeight()) << "the shown bar counts";
    frame.setFindVisible(true, true);
    // The find bar takes the place directly below the toolbar and pushes the message bar down by
    // its own height. The position is read without running the loop, so the call with true as
    // second argument has to place the bars before it returns.
    EXPECT_EQ(message.getY(), 34 + find.getHeight()) << "moves down by the find bar's height";
    frame.setFindVisible(false, true);
    // the clear button clears the error and the bar goes
    frame.messageBarClearButtonClicked(&frame.getMessageBar());
    EXPECT_EQ(jpatcher_obtrusiveerror_count((_jpatcher *)patcher()), 0);
    EXPECT_FALSE(message.isShown());
}

TEST_F(FrameLayoutTest, AClickOnTheMessageBarTingesTheErringBox)
{
    load(document({testbox("obj-1", 20, 20, 60, 22)}));
    PatcherFrameComponent &frame = frameAround(400, 300);
    object *o = (object *)jbox_get_object(boxnamed("obj-1"));
    // Passing the object with the error is what links the bar to a box: the title becomes the
    // object's class name, and a click has something to tinge. The previous test passes null and
    // checks the text alone.
    jpatcher_error_obtrusive((_jpatcher *)patcher(), o, "this box broke", nullptr, nullptr, nullptr);
    EXPECT_EQ(frame.getMessageBar().getTitle(), juce::String("vtestbox"));
    ASSERT_TRUE(canvas()->getTinges().empty());
    frame.messageBarClicked(&frame.getMessageBar());
    EXPECT_EQ(canvas()->getTinges().size(), 1u);
}

TEST_F(FrameLayoutTest, AVekLinkReachesOnlyTheSystemsOwnMessages)
{
    load(document({}));
    // The capture must exist before the link is clicked, as the refusal is reported as a post. The
    // text after "vek:" is quoted unchanged, which is why the expected string has a blank before
    // quit.
    PostCapture posts;
    jpatcher_obtrusiveerror_linkclicked((_jpatcher *)patcher(), "x", "vek: quit");
    bool refused = false;
    for (const std::string &t : posts.texts())
        refused = refused || t.find("link refused: \" quit\"") != std::string::npos;
    EXPECT_TRUE(refused) << "quit is no message an error links to";
}

TEST_F(FrameLayoutTest, TheDrawerGrowsTheFrameAndTheDividerClosesItOrStoresTheWidth)
{
    load(document({}));
    PatcherFrameComponent &frame = frameAround(400, 300);
    object *dc = (object *)object_attr_getobj(view(), gensym("drawercontroller"));
    ASSERT_NE(dc, nullptr);
    // No width has been set on this view, so the controller reports the application's value. That
    // value is shared by later tests, and they expect 400 as well.
    EXPECT_EQ(object_attr_getlong(dc, gensym("drawerwidth")), 400) << "the application's width";
    const int width = frame.getWidth();
    // The tool is a local variable, so the drawer borrows it and must not delete it.
    juce::Component tool;
    frame.openDrawer(&tool);
    ASSERT_TRUE(vektest::run_until([&] { return !frame.isWindowAnimating(); }));
    // The frame grows by the drawer and the divider together, so the canvas keeps its 400 pixels.
    // The starting width is 434, because the left toolbar counts too.
    EXPECT_EQ(frame.getWidth(), width + 400 + PatcherFrameComponent::dividerWidth);
    EXPECT_EQ(canvas()->getWidth(), 400);
    EXPECT_EQ(tool.getWidth(), 400);
    EXPECT_TRUE(frame.getDivider()->isVisible());
    frame.dividerBarDragStart();
    frame.dividerBarDragged(250, 0);
    frame.dividerBarDragStop({});
    EXPECT_EQ(object_attr_getlong(dc, gensym("drawerwidth")), 250);
    // A width of 40 is too small to keep, so letting go there closes the drawer instead of saving.
    // The stored 250 has to survive, since it is the width for the next opening.
    frame.dividerBarDragged(40, 0);
    frame.dividerBarDragStop({});
    EXPECT_FALSE(frame.isDrawerOpen());
    ASSERT_TRUE(vektest::run_until([&] { return !frame.isWindowAnimating(); }));
    EXPECT_FALSE(frame.getDrawer()->isVisible());
    EXPECT_EQ(object_attr_getlong(dc, gensym("drawerwidth")), 250) << "a closing drag stores nothing";
    // the view's own width holds over the application's
    object_attr_setlong(view(), gensym("drawerwidth"), 260);
    EXPECT_EQ(object_attr_getlong(dc, gensym("drawerwidth")), 260);
    // While the view has a width of its own, writing through the controller changes that one and
    // not the application's. Setting the view's width to 0 gives it up, and the controller reads
    // 250 again, not 300.
    object_attr_setlong(dc, gensym("drawerwidth"), 300);
    object_attr_setlong(view(), gensym("drawerwidth"), 0);
    EXPECT_EQ(object_attr_getlong(dc, gensym("drawerwidth")), 250);
    // Puts the shared width back to 400, because the drag above left it at 250.
    drawercontroller_setglobalwidth(400);
}

TEST_F(FrameLayoutTest, WithoutRoomToGrowTheDrawerOpensInsideTheFrame)
{
    load(document({}));
    // The canvas is 500 wide here, so that it can give up a 400 pixel drawer and the divider and
    // still have some width left.
    PatcherFrameComponent &frame = frameAround(500, 300);
    const juce::Displays::Display *d = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (!d)
        GTEST_SKIP() << "needs a display's area";
    // Leaves 100 pixels between the frame and the right edge of the usable screen, less than the
    // drawer needs. The same drawer therefore has to come out of the canvas.
    frame.setTopLeftPosition(d->userArea.getRight() - frame.getWidth() - 100, d->userArea.getY());
    const int width = frame.getWidth(), canvasWidth = canvas()->getWidth();
    const int drawer = (int)object_attr_getlong(object_attr_getobj(view(), gensym("drawercontroller")), gensym("drawerwidth"));
    juce::Component tool;
    frame.openDrawer(&tool);
    EXPECT_TRUE(vektest::run_until(
        [&] { return canvas()->getWidth() == canvasWidth - drawer - PatcherFrameComponent::dividerWidth; }));
    EXPECT_TRUE(vektest::run_until([&] { return tool.getWidth() == drawer; }));
    EXPECT_EQ(frame.getWidth(), width) << "100 pixels to the edge: the frame does not grow";
    frame.closeDrawer();
    EXPECT_TRUE(vektest::run_until([&] { return canvas()->getWidth() == canvasWidth; }));
    EXPECT_EQ(frame.getWidth(), width);
}

TEST_F(FrameLayoutTest, TheClickScreenTellsItsOwner)
{
    load(document({testbox("owner", 10, 10, 40, 20)}));
    PatcherFrameComponent &frame = frameAround(400, 300);
    object *owner = (object *)jbox_get_object(boxnamed("owner"));
    // The method is a lambda turned into a plain function pointer by the unary plus, so it cannot
    // capture, and the counter must be static. It is reset separately because a static keeps its
    // value if the test runs again in the same process.
    static int clicks;
    clicks = 0;
    class_addmethod(object_class(owner), (method)+[](object *) { ++clicks; }, "clickinscreen", ATOM_CANT, 0);
    object_method(view(), gensym("addclickscreen"), owner, (void *)1, (void *)0, (void *)0, (void *)0);
    ASSERT_NE(frame.getClickScreen(), nullptr);
    // The screen starts below the top toolbar and covers the rest of the frame at full width, the
    // left and bottom toolbars included. The top toolbar stays reachable.
    EXPECT_EQ(frame.getClickScreen()->getBounds(), juce::Rectangle<int>(0, 34, frame.getWidth(), frame.getHeight() - 34));
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, {}, 0, 0, 0, 0, 0,
                             frame.getClickScreen(), frame.getClickScreen(), now, {5.0f, 5.0f}, now, 1, false);
    frame.getClickScreen()->mouseDown(e);
    EXPECT_EQ(clicks, 1);
}

/* ---- a real window ---- */

class FramedWindowTest : public FrameLayoutTest {
protected:
    void SetUp() override
    {
        VEKTEST_NEEDS_DISPLAY();
        FrameLayoutTest::SetUp();
    }
};

TEST_F(FramedWindowTest, VisOpensAFramedWindowAndAClickOnAPinShrinksIt)
{
    group({"togglelock", "ft_present", ":", "ft_zoomout", "--"}, {"ft_new", "ft_open", "--"}, {"ft_cut", "ft_copy", "--"},
          {});
    load(document({testbox("obj-1", 20, 20, 60, 22)}, {}, R"("toolbarid": "patchereditor")"));
    PatcherFrameComponent *frame = showFramed();
    ASSERT_NE(frame, nullptr);
    auto *window = frame->findParentComponentOfClass<juce::ResizableWindow>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getContentComponent(), frame);
    PatcherToolbarComponent &top = *frame->getToolbar(1);
    EXPECT_TRUE(top.isShowing());
    const int height = frame->getHeight();
    vektest::XInput pointer;
    ASSERT_TRUE(pointer.ready());
    pointer.raise(*window);
    // Activation is a condition for what follows, since a toolbar does not slide into an inactive
    // window.
    ASSERT_TRUE(vektest::run_until([&] { return window->isActiveWindow(); }));
    // resting on an item the view enables shows its caption after 500 ms, above the bottom toolbar
    PatcherToolbarItemComponent *lock = frame->getToolbar(0)->findItem(gensym("togglelock"));
    ASSERT_NE(lock, nullptr);
    pointer.move_to(lock->getScreenBounds().getCentre());
    ASSERT_TRUE(vektest::run_until([&] { return lock->getCaptionComponent() && lock->getCaptionComponent()->isShowing(); }));
    EXPECT_TRUE(lock->getCaptionComponent()->getText().isNotEmpty());
    // The caption's bounds are in screen coordinates, so its bottom can be compared directly with
    // the item's top edge on the screen.
    EXPECT_EQ(lock->getCaptionComponent()->getBottom(), lock->getScreenY());
    const juce::Point<int> pin = top.getPin()->getScreenBounds().getCentre();
    // The pointer first rests 10 pixels above the pin's centre, which is inside the 34 pixel
    // toolbar but off the 7 pixel pin. The pin appears once the mouse is over the toolbar, so
    // clicking straight away could come too early.
    pointer.move_to(pin - juce::Point<int>(0, 10));
    ASSERT_TRUE(vektest::run_until([&] { return top.isMouseInside(); })) << "the pin shows with the mouse over";
    pointer.click(pin);
    ASSERT_TRUE(vektest::run_until([&] { return !top.isPinned() && !frame->isWindowAnimating(); }));
    ASSERT_TRUE(vektest::run_until([&] { return frame->getHeight() == height - 34; }));
    // the mouse near the top edge slides it in, away after leaving
    pointer.move_to(frame->getScreenPosition() + juce::Point<int>(frame->getWidth() / 2, 2));
    ASSERT_TRUE(vektest::run_until([&] { return top.isShown(); }));
    pointer.move_to(frame->getScreenPosition() + juce::Point<int>(frame->getWidth() / 2, frame->getHeight() / 2));
    ASSERT_TRUE(vektest::run_until([&] { return !top.isShown(); }));
}

} // namespace

TEST_F(FramedWindowTest, AFinishedEditEnablesUndoOnTheToolbar)
{
    group({"undo", "redo", "--"}, {}, {}, {});
    load(document({testbox("obj-1", 20, 20, 60, 22)}, {}, R"("toolbarid": "patchereditor")"));
    PatcherFrameComponent *frame = showFramed();
    ASSERT_NE(frame, nullptr);
    auto *window = frame->findParentComponentOfClass<juce::ResizableWindow>();
    ASSERT_NE(window, nullptr);
    vektest::XInput pointer;
    ASSERT_TRUE(pointer.ready());
    pointer.raise(*window);
    ASSERT_TRUE(vektest::run_until([&] { return window->isActiveWindow(); }));
    PatcherToolbarItemComponent *undo = frame->getToolbar(0)->findItem(gensym("undo"));
    ASSERT_NE(undo, nullptr);
    // The condition is never true, so this simply runs the loop for 0.3 seconds. Pending toolbar
    // updates get their turn first, and a disabled undo item then means something.
    vektest::run_until([] { return false; }, 0.3);
    EXPECT_FALSE(undo->isEnabled()) << "nothing to undo yet";
    auto *c = (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher());
    ASSERT_NE(c, nullptr);
    atom box;
    atom_setobj(&box, jpatcher_get_firstobject((_jpatcher *)patcher()));
    const _rect moved = {30, 20, 60, 22};
    // The change is wrapped in a named transaction, and 0 means success. The box moves from x 20
    // to x 30, a real difference, and once the transaction ends there is an edit to undo; the
    // toolbar picks that up in the loop.
    ASSERT_EQ(jpatchercontroller_begintransaction(c, "Move Box"), 0);
    jpatchercontroller_setboxrect(c, 0, &box, gensym("patching_rect"), &moved);
    ASSERT_EQ(jpatchercontroller_endtransaction(c), 0);
    EXPECT_TRUE(vektest::run_until([&] { return undo->isEnabled(); })) << "the move can be undone";
}

TEST_F(FramedWindowTest, ASlidInToolbarSlidesAwayWhenAnEditBegins)
{
    group({"undo", "redo", "--"}, {"undo", "--"}, {}, {});
    load(document({testbox("obj-1", 20, 20, 60, 22)}, {},
                  R"("toolbarid": "patchereditor", "toolbars_unpinned_last_save": 2)"));
    PatcherFrameComponent *frame = showFramed();
    ASSERT_NE(frame, nullptr);
    auto *window = frame->findParentComponentOfClass<juce::ResizableWindow>();
    ASSERT_NE(window, nullptr);
    vektest::XInput pointer;
    ASSERT_TRUE(pointer.ready());
    pointer.raise(*window);
    ASSERT_TRUE(vektest::run_until([&] { return window->isActiveWindow(); }));
    PatcherToolbarComponent &top = *frame->getToolbar(1);
    ASSERT_FALSE(top.isPinned());
    // Shows the toolbar directly, without pointer or delay. This works because the window is
    // active; the windowless test makes the opposite check.
    top.showDynamicToolbar(true);
    ASSERT_TRUE(top.isShown());
    auto *c = (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher());
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(jpatchercontroller_begintransaction(c, "Move Box"), 0);
    // No loop runs between the begin and this check, so the toolbar must go within the begin call
    // itself. The end of the edit does not bring it back.
    EXPECT_FALSE(top.isShown()) << "the edit began";
    ASSERT_EQ(jpatchercontroller_endtransaction(c), 0);
    EXPECT_FALSE(top.isShown());
}

// The window's edge dragged by the window manager with Ctrl held: the drawer
// takes the change and stores it; kiosk mode shows no toolbar or drawer.
TEST_F(FramedWindowTest, CtrlResizingSizesTheDrawerAndKioskModeShowsNoToolbarOrDrawer)
{
    group({"undo", "--"}, {"undo", "--"}, {"undo", "--"}, {"undo", "--"});
    load(document({testbox("obj-1", 20, 20, 60, 22)}, {}, R"("toolbarid": "patchereditor")"));
    PatcherFrameComponent *frame = showFramed();
    ASSERT_NE(frame, nullptr);
    auto *window = frame->findParentComponentOfClass<juce::ResizableWindow>();
    ASSERT_TRUE(window && window->getPeer());
    juce::Component tool;
    frame->openDrawer(&tool);
    ASSERT_TRUE(vektest::run_until([&] { return !frame->isWindowAnimating() && tool.getWidth() == 400; }));
    juce::Component *content = frame->getContentComponent();
    ASSERT_NE(content, nullptr);
    const int contentWidth = content->getWidth();
    object *dc = (object *)object_attr_getobj(shownView(), gensym("drawercontroller"));
    ASSERT_NE(dc, nullptr);

    vektest::XInput input;
    ASSERT_TRUE(input.ready());
    const juce::Rectangle<int> onScreen = window->getScreenBounds();
    // Picks a point 10 pixels below the window and 10 pixels to the left of it, or to the right if
    // the window is 20 pixels or less from the screen's left edge. At x 15, for example, the left
    // side would leave just 5 pixels.
    ASSERT_TRUE(input.move_to({onScreen.getX() > 20 ? onScreen.getX() - 10 : onScreen.getRight() + 10,
                               onScreen.getBottom() + 10})); // beside the window: the root takes the press
    input.key("Control_L", true);
    input.button(true);
    // Resizes the window over a connection of its own, so the change reaches the toolkit from
    // outside as it does with a window manager. XSync waits until the server has handled the
    // request before the connection is closed. The assertion inside leaves the lambda, not the
    // test.
    auto resize = [&](int width) {
        ::Display *d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        XResizeWindow(d, (::Window)(uintptr_t)window->getPeer()->getNativeHandle(), (unsigned)width,
                      (unsigned)window->getHeight());
        XSync(d, False);
        XCloseDisplay(d);
    };
    // Ctrl and the button are both held now, so the 60 extra pixels go to the drawer: 400 + 60 =
    // 460. They must stay down until the new width has arrived, as the same resize without Ctrl
    // changes the canvas instead.
    resize(window->getWidth() + 60);
    EXPECT_TRUE(vektest::run_until([&] { return tool.getWidth() == 460; })) << tool.getWidth();
    EXPECT_EQ(content->getWidth(), contentWidth) << "the drawer takes the change";
    input.button(false);
    input.key("Control_L", false);
    EXPECT_EQ(object_attr_getlong(dc, gensym("drawerwidth")), 460);
    // The keys are up again, so the 30 pixels come off the canvas and the drawer stays at 460.
    resize(window->getWidth() - 30);
    EXPECT_TRUE(vektest::run_until([&] { return content->getWidth() == contentWidth - 30; })) << "without Ctrl";
    EXPECT_EQ(tool.getWidth(), 460);

    juce::Desktop::getInstance().setKioskModeComponent(window, false);
    EXPECT_TRUE(vektest::run_until([&] { return !frame->getDrawer()->isVisible(); }));
    // A toolbar passes if it is missing, has no width, is invisible or lies outside the frame,
    // because hiding may be done in several ways and just the result on the screen counts.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(!frame->getToolbar(i) || frame->getToolbar(i)->getWidth() == 0 ||
                    !frame->getToolbar(i)->isVisible() ||
                    !frame->getLocalBounds().intersects(frame->getToolbar(i)->getBounds()))
            << "toolbar " << i << " shows in kiosk mode";
    EXPECT_TRUE(vektest::run_until([&] { return content->getBounds() == frame->getLocalBounds(); }))
        << "the canvas takes the whole frame";
    juce::Desktop::getInstance().setKioskModeComponent(nullptr, false);
    EXPECT_TRUE(vektest::run_until([&] { return frame->getDrawer()->isVisible(); }));
    // The Ctrl drag stored 460 as the application's width, so the default is put back for the
    // tests that follow.
    drawercontroller_setglobalwidth(400);
}

TEST_F(FramedWindowTest, TheFindBarTakesTheFocusAndHiddenGivesItBackToTheCanvas)
{
    group({"undo", "--"}, {"undo", "--"}, {}, {});
    load(document({testbox("obj-1", 20, 20, 60, 22)}, {}, R"("toolbarid": "patchereditor")"));
    PatcherFrameComponent *frame = showFramed();
    ASSERT_NE(frame, nullptr);
    auto *window = frame->findParentComponentOfClass<juce::ResizableWindow>();
    ASSERT_NE(window, nullptr);
    vektest::XInput pointer;
    ASSERT_TRUE(pointer.ready());
    pointer.raise(*window);
    ASSERT_TRUE(vektest::run_until([&] { return window->isActiveWindow(); }));
    /* every text editor listens to every mouse, which keeps the toolkit polling */
    std::function<int(juce::Component &)> editors = [&](juce::Component &c) {
        int n = dynamic_cast<juce::TextEditor *>(&c) != nullptr;
        for (juce::Component *child : c.getChildren())
            n += editors(*child);
        return n;
    };
    EXPECT_EQ(editors(*window), 0) << "a text editor in a window whose find bar never opened";
    frame->setFindVisible(true, true);
    EXPECT_TRUE(frame->getFindBarContainer().isShown());
    EXPECT_EQ(editors(frame->getFindBarContainer()), 1);
    // The argument true accepts focus in a child too, which matters because the text editor sits
    // inside the find component.
    EXPECT_TRUE(vektest::run_until([&] { return frame->getFindComponent().hasKeyboardFocus(true); }));
    frame->setFindVisible(false, false);
    EXPECT_FALSE(frame->getFindBarContainer().isShown());
    juce::Component *shown = frame->getActivePatcherComponent();
    ASSERT_NE(shown, nullptr);
    // Focus may land on the shown patcher component or on something within it, so both are
    // accepted. The loop has to run, since focus moves through window events.
    EXPECT_TRUE(vektest::run_until([&] {
        juce::Component *focused = juce::Component::getCurrentlyFocusedComponent();
        return focused && (focused == shown || shown->isParentOf(focused));
    })) << "the canvas has the focus back, not "
        << (juce::Component::getCurrentlyFocusedComponent()
                ? typeid(*juce::Component::getCurrentlyFocusedComponent()).name()
                : "nothing");
}

namespace {

// An associated object that gives the drawer its own tabs (more than the
// drawer takes) and takes over the clicks on them.
struct TabOwner {
    object ob;
    std::vector<std::string> *clicked;
};
// The class is registered once per process and kept here, so that a repeated new_tabowner call
// does not register it again.
vekclass *s_tabowner;

// Attribute getter that hands out 600 tabs named "tab 0" to "tab 599". The number lies above the
// drawer's limit of 514 on purpose, so that the cut becomes visible. A failed allocation is
// returned as an error before the array is touched.
t_vek_err tabowner_tabs(TabOwner *, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (atom_alloc_array(600, ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    for (long i = 0; i < 600; ++i)
        atom_setsym(*av + i, gensym(("tab " + std::to_string(i)).c_str()));
    *ac = 600;
    return VEK_ERR_NONE;
}

// Records the tab and sets handled to 1, which tells the controller to leave its own reaction out.
void tabowner_clicked(TabOwner *x, object *, symbol *tab, long *handled)
{
    x->clicked->push_back(tab->name);
    *handled = 1;
}

TabOwner *new_tabowner()
{
    if (!s_tabowner) {
        s_tabowner = class_new("ptest_tabowner", nullptr, nullptr, sizeof(TabOwner), nullptr, ATOM_NOTHING, 0);
        class_addattr(s_tabowner, attribute_new("drawertabs", gensym("symbol"), 0, (method)tabowner_tabs, nullptr));
        class_addmethod(s_tabowner, (method)tabowner_clicked, "drawertabclicked", ATOM_CANT, 0);
        class_register(gensym("nobox"), s_tabowner);
    }
    auto *x = (TabOwner *)object_alloc(s_tabowner);
    x->clicked = new std::vector<std::string>;
    return x;
}

} // namespace

TEST_F(FrameLayoutTest, TheDrawerTabsChooseTheirTools)
{
    load(document({}));
    PatcherFrameComponent &frame = frameAround(400, 300);
    object *dc = (object *)object_attr_getobj(view(), gensym("drawercontroller"));
    ASSERT_NE(dc, nullptr);
    long n = 0;
    atom *tabs = nullptr;
    object_attr_getvalueof(dc, gensym("tabs"), &n, &tabs);
    std::vector<std::string> titles;
    for (long i = 0; i < n; ++i)
        titles.push_back(atom_getsym(tabs + i)->name);
    sysmem_freeptr(tabs);
    EXPECT_EQ(titles, (std::vector<std::string>{"Inspector", "Reference", "Vek", "Lessons", "Snapshots", "Mappings",
                                                "Search"}));

    // "Vek" shows the console, made once
    drawercontroller_clicked(dc, gensym("Vek"));
    object *console = drawercontroller_consoleview(dc);
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE(frame.isDrawerOpen());
    juce::Component *content = nullptr;
    object_method(console, gensym("getcomponent"), &content);
    EXPECT_EQ(frame.getDrawer()->getContentComponent(), content);
    EXPECT_EQ(frame.getDrawer()->getNumTabs(), 7);
    // at the drawer's default width every title fits its tab, and the tabs fill the row
    DrawerComponent *drawer = frame.getDrawer();
    ASSERT_EQ(drawer->getWidth(), 400);
    // Checks three things per tab: the font is not below the least height, the title with its
    // padding fits the width, and the tab begins where the previous one ended. With the last tab
    // ending at 400, the row has no gaps or overlaps.
    for (int i = 0; i < drawer->getNumTabs(); ++i) {
        auto *tab = static_cast<DrawerTab *>(drawer->getTab(i));
        EXPECT_GE(tab->textHeight, DrawerTab::leastFontHeight);
        EXPECT_LE(juce::Font(tab->textHeight).getStringWidthFloat(tab->getButtonText()) + DrawerTab::padding,
                  (float)tab->getWidth())
            << tab->getButtonText();
        EXPECT_EQ(tab->getX(), i ? drawer->getTab(i - 1)->getRight() : 0);
    }
    EXPECT_EQ(drawer->getTab(6)->getRight(), 400);
    EXPECT_EQ(object_attr_getobj(dc, gensym("activeview")), console);
    EXPECT_STREQ(object_attr_getsym(dc, gensym("activeviewname"))->name, "Vek");
    EXPECT_TRUE(frame.getDrawer()->getTab(2)->getToggleState());
    drawercontroller_clicked(dc, gensym("Vek"));
    // A second click on the same tab must give the same console object, not a new one.
    EXPECT_EQ(drawercontroller_consoleview(dc), console);
    // without the reference sidebar's class (its library is not linked here) the Reference
    // tab has no page to show: the drawer's view is deactivated and hidden
    frame.getDrawer()->getTab(1)->onClick();
    EXPECT_FALSE(object_attr_getchar(console, gensym("visible")));
    EXPECT_TRUE(frame.isDrawerOpen());
    EXPECT_STREQ(object_attr_getsym(dc, gensym("activeviewname"))->name, "Reference");
    // The default tab depends on the view: Inspector if it enables the "dialog" command, otherwise
    // the console's tab. The test asks the view instead of assuming one answer.
    EXPECT_STREQ(drawercontroller_defaulttab(dc)->name,
                 object_commandenabled(view(), gensym("dialog")) ? "Inspector" : "Vek");

    // an associated object's tabs replace the seven (514 at most) and it takes the clicks
    frame.closeDrawer();
    TabOwner *owner = new_tabowner();
    jpatcher_setassoc((_jpatcher *)patcher(), owner);
    object_attr_getvalueof(dc, gensym("tabs"), &n, &tabs);
    EXPECT_EQ(n, 514);
    EXPECT_STREQ(atom_getsym(tabs)->name, "tab 0");
    sysmem_freeptr(tabs);
    drawercontroller_clicked(dc, gensym("Vek"));
    EXPECT_EQ(*owner->clicked, std::vector<std::string>{"Vek"});
    EXPECT_FALSE(frame.isDrawerOpen()) << "the owner handled the tab";
    // The patcher is detached before the owner is freed, so it keeps no pointer to a dead object.
    // The list is deleted next, while the object that holds its pointer still exists.
    jpatcher_setassoc((_jpatcher *)patcher(), nullptr);
    delete owner->clicked;
    object_free(owner);
}
