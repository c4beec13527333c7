// Toolbar controls in a frame's toolbars: the component bases (value,
// colours, the drop-down menu), the zoom, title, transport and search items.
#include "ui/patcherwindow/tests/frametest.h"
#include "ui/patcherwindow/ToolbarControls.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "ui/widgets/ClearableTextEditor.h"
#include "ui/widgets/widgets.h"
#include "patcher/accessors.h"
#include "kernel/time/tests/itmtest.h"
#include "kernel/time/itm.h"
#include "kernel/time/sched.h"
#include "tests/support/posts.h"
#include "tests/support/ui/loop.h"
#include "tests/support/tempfolder.h"
#include "environment/calendar.h"
#include "environment/recent.h"
#include "kernel/files/path.h"
#include <unistd.h>

#include <cmath>

using namespace viewtest;
using namespace frametest;

namespace {

// The control records of the items, read as the interface file is.
void define_controls()
{
    // SetUp calls this before every test, but the records are needed once per process. The flag is
    // set before the parse, so a record string that fails to parse is reported by the first test
    // and not by each one after it.
    static bool done = false;
    if (done)
        return;
    done = true;
    _dictionary *d = nullptr;
    char reason[256] = "";
    // tc_noclass names a class that does not exist, on purpose: it shows what an item does when
    // its control cannot be made.
    ASSERT_EQ(dictobj_dictionaryfromstring(&d, R"({"controls": [
        {"id": "tc_zoom", "classname": "viewzoommenu", "length": 64, "minlength": 64},
        {"id": "tc_transport", "classname": "toolbartransport", "length": 34, "minlength": 34},
        {"id": "sidebarsearchbar", "classname": "toolbarsearchbar", "extra": "Find", "length": 160},
        {"id": "tc_title", "classname": "toolbartitle", "length": 200},
        {"id": "tc_missing", "classname": "tc_noclass"}]})", 1, reason), VEK_ERR_NONE) << reason;
    jmenu_interface_fromdictionary(d); // kept by the menus
}

// What a popup offered: its entries' texts, "*" before a ticked one.
struct Offered {
    // Replaced at each popup, so it describes the latest one, while shown counts them all.
    std::vector<std::string> entries;
    int shown = 0;
};

// Answers every popup with the entry of text `choose` (0 when none), noting
// what it offered.
void answer(Offered &o, const std::string &choose)
{
    // choose is copied but o is captured by reference: the Offered must outlive each popup opened
    // until another answer() or the nullptr in TearDown replaces this function.
    vekpopup_setanswerer([&o, choose](const juce::PopupMenu &m) {
        ++o.shown;
        o.entries.clear();
        // 0 is what JUCE reports for a dismissed menu. A choose of "" matches no entry that has
        // text, so the tests pass it to look at a menu without changing anything.
        int id = 0;
        for (juce::PopupMenu::MenuItemIterator it(m); it.next();) {
            const juce::PopupMenu::Item &i = it.getItem();
            if (i.isSeparator)
                continue;
            o.entries.push_back((i.isTicked ? "*" : "") + i.text.toStdString());
            if (i.text.toStdString() == choose)
                id = i.itemID;
        }
        return id;
    });
}

// Builds a single, undragged click at (5, 5) with the given modifiers. The tests hand it straight
// to mouseDown, so no window or real mouse is involved.
juce::MouseEvent press(juce::Component &c, juce::ModifierKeys mods)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, mods, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), {5.0f, 5.0f}, juce::Time::getCurrentTime(),
                            1, false);
}

// Base fixture of the item tests: it names the items for the frame's toolbars, while each test or
// derived SetUp loads a document and builds the frame itself. The lookups below go from an item's
// name to its component.
class ToolbarControlsTest : public FrameTest {
protected:
    void SetUp() override
    {
        define_controls();
        // The names must be in place before framed() builds the toolbars. The four lists go with
        // the four toolbars that item() searches.
        group({"tc_zoom", "tc_title", "--"}, {"tc_transport", "sidebarsearchbar", "tc_missing", "--"}, {}, {});
    }
    void TearDown() override
    {
        // Drops the lambda that still refers to an Offered on the finished test's stack, before
        // the base class takes the view and frame down.
        vekpopup_setanswerer(nullptr);
        FrameTest::TearDown();
    }
    PatcherFrameComponent &framed() { return frameAround(500, 300); }
    // Goes through the four toolbars, skipping those the frame does not have, and returns the
    // first item of that name, or nullptr.
    static PatcherToolbarItemComponent *item(PatcherFrameComponent &f, const char *name)
    {
        for (int i = 0; i < 4; ++i)
            if (PatcherToolbarComponent *t = f.getToolbar(i))
                if (PatcherToolbarItemComponent *it = t->findItem(gensym(name)))
                    return it;
        return nullptr;
    }
    // Gives nullptr in three cases: no such item, an item without a component (the dynamic_cast of
    // a null pointer is null), or a component of another type. Callers therefore assert on the
    // result before use.
    template <typename T> static T *component(PatcherFrameComponent &f, const char *name)
    {
        PatcherToolbarItemComponent *i = item(f, name);
        return i ? dynamic_cast<T *>(i->getControlComponent()) : nullptr;
    }
};

TEST_F(ToolbarControlsTest, ItemsGetTheirComponentSizedByTheRecordAndAnUnknownClassGetsNone)
{
    load(document({}));
    PatcherFrameComponent &f = framed();
    PatcherToolbarItemComponent *zoom = item(f, "tc_zoom");
    ASSERT_NE(zoom, nullptr);
    ASSERT_NE(zoom->getControlObject(), nullptr);
    EXPECT_EQ(object_classname(zoom->getControlObject()), gensym("viewzoommenu"));
    // A control object begins with a t_toolbaritem, so the cast reads the header that ties
    // together the host item, the record and the component.
    auto *head = (t_toolbaritem *)zoom->getControlObject();
    EXPECT_EQ(head->host, zoom);
    EXPECT_EQ(head->control, jcontrol_lookup(gensym("tc_zoom")));
    ASSERT_NE(zoom->getControlComponent(), nullptr);
    EXPECT_EQ(head->component, zoom->getControlComponent());
    // 64 is the record's length. The component then fills the whole item, so the record alone
    // decides its width.
    EXPECT_EQ(zoom->getWidth(), 64);
    EXPECT_EQ(zoom->getControlComponent()->getBounds(), zoom->getLocalBounds());
    PatcherToolbarItemComponent *missing = item(f, "tc_missing");
    // An unknown class does not remove the item: it stays in the toolbar with neither a control
    // object nor a component, and code that walks the items must allow for both being null.
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getControlObject(), nullptr);
    EXPECT_EQ(missing->getControlComponent(), nullptr);
}

TEST_F(ToolbarControlsTest, ValuesClampAndAnInactiveWindowGivesTheDisabledColourForBoth)
{
    load(document({}));
    PatcherFrameComponent &f = framed();
    auto *c = component<ToolbarControlComponent>(f, "tc_title");
    ASSERT_NE(c, nullptr);
    // The range is 0 to 127 with both ends included: -5 is raised to 0, 300 lowered to 127, and 64
    // passes unchanged.
    const std::pair<int, int> cases[] = {{-5, 0}, {300, 127}, {64, 64}, {127, 127}, {0, 0}};
    for (auto [in, out] : cases) {
        c->setValue(in);
        EXPECT_EQ(c->getValue(), out) << in;
    }
    c->setEnabled(true); // the host passes on its own state, off in an inactive window
    juce::Colour on, off;
    // The component was enabled just above, so the disabled colour in both results can come only
    // from the window being inactive, not from the component's own state.
    c->getEnabledColors(on, off);
    EXPECT_EQ(on, widget_colour("toolbar_disabled_inactive"));
    EXPECT_EQ(off, widget_colour("toolbar_disabled_inactive"));
}

TEST_F(ToolbarControlsTest, ZoomMenuListsTheTableChecksTheZoomAndShowsOtherZoomsAsText)
{
    load(document({}));
    PatcherFrameComponent &f = framed();
    auto *menu = component<ToolbarMenuComponent>(f, "tc_zoom");
    ASSERT_NE(menu, nullptr);
    Offered o;
    answer(o, "");
    menu->mouseDown(press(*menu, {}));
    // The ticked entry is the fourth, which is why selected is 3: it indexes this table from 0.
    EXPECT_EQ(o.entries,
              (std::vector<std::string>{"25%", "50%", "75%", "*100%", "125%", "150%", "200%", "300%", "400%"}));
    // dismissed: nothing changes
    EXPECT_EQ(menu->selected, 3);
    EXPECT_DOUBLE_EQ(patcherview_get_zoomfactor(view()), 1.0);

    // 1.1 lies between the table's 100% and 125%. No entry can be selected, so selected becomes -1
    // and the text shown comes from fallbackText.
    patcherview_set_zoomfactor(view(), 1.1);
    pump();
    EXPECT_EQ(menu->selected, -1);
    EXPECT_EQ(menu->fallbackText, "110%");
    // Opens the menu again to refill o.entries; without this the loop would look at the entries of
    // the first popup, where 100% was ticked.
    menu->mouseDown(press(*menu, {}));
    for (const std::string &e : o.entries)
        EXPECT_NE(e[0], '*') << e;
    // Back to a level of the table: 50% is index 1. The fallback text keeps its old "110%", so it
    // means something only while selected is -1.
    patcherview_set_zoomfactor(view(), 0.5);
    pump();
    EXPECT_EQ(menu->selected, 1);
    EXPECT_EQ(menu->fallbackText, "110%") << "a level in the table leaves the fallback alone";
}

TEST_F(ToolbarControlsTest, PopupClicksAndDismissalsChooseNothing)
{
    load(document({}));
    PatcherFrameComponent &f = framed();
    auto *menu = component<ToolbarMenuComponent>(f, "tc_zoom");
    ASSERT_NE(menu, nullptr);
    Offered o;
    // The answerer would pick 200% if a popup did open, so a right click that got through would
    // show twice: in the count and in selected, which would move from 3 to 6.
    answer(o, "200%");
    menu->mouseDown(press(*menu, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(o.shown, 0) << "a right click opens nothing";
    EXPECT_EQ(menu->selected, 3);
}

TEST_F(ToolbarControlsTest, TheMenuArrowFollowsItsText)
{
    load(document({}));
    PatcherFrameComponent &f = framed();
    auto *menu = component<ToolbarMenuComponent>(f, "tc_zoom");
    ASSERT_NE(menu, nullptr);
    // Measured in the menu's own font for the text it shows at the default zoom; the arrow's place
    // is derived from this width.
    const float text = BasicMenu::menuFont().getStringWidthFloat("100%");
    // One width just fits the item and one is far too wide. The arrow must land at the same x in
    // both, since it follows the text and not the right edge.
    for (int w : {64, 300}) {
        menu->setSize(w, 34);
        juce::Image img(juce::Image::ARGB, w, 34, true);
        juce::Graphics g(img);
        menu->paintMenu(g, juce::Colours::red);
        const juce::Point<float> tip = menu->getArrowTip();
        EXPECT_FLOAT_EQ(tip.x, 8 + text + 8) << w;
        // 17 is half the height of 34. The tip lies 0.2 font heights below the middle: with a font
        // height of 10 it is 17 - 5 + 7 = 19.
        EXPECT_FLOAT_EQ(tip.y, 17 - menu->fontHeight / 2 + 0.7f * menu->fontHeight);
        // the arrow's middle, 2 pixels above the tip, is drawn
        EXPECT_GT(img.getPixelAt((int)tip.x, (int)tip.y - 2).getAlpha(), 0) << w;
    }
    // In mode 0 the arrow leaves the text and sits 8 pixels from the right edge: 300 - 8 = 292.
    menu->arrowMode = 0;
    menu->setSize(300, 34);
    EXPECT_FLOAT_EQ(menu->getArrowTip().x, 292.0f);
}

TEST_F(ToolbarControlsTest, ChoosingAZoomLevelZoomsTheWindowsView)
{
    load(document({}));
    // This test uses the shown window and its view, from showFramed() and shownView(), because the
    // choice has to reach the view that belongs to that window.
    PatcherFrameComponent *f = showFramed();
    ASSERT_NE(f, nullptr);
    auto *menu = component<ToolbarMenuComponent>(*f, "tc_zoom");
    ASSERT_NE(menu, nullptr);
    Offered o;
    answer(o, "200%");
    menu->mouseDown(press(*menu, {}));
    EXPECT_DOUBLE_EQ(patcherview_get_zoomfactor(shownView()), 2.0);
    // 200% is the seventh entry of the table, index 6, so the menu's tick has followed the zoom it
    // set.
    EXPECT_EQ(menu->selected, 6);
}

// The title: the head in bold up to its last space, the last word light.
TEST_F(ToolbarControlsTest, TitleDrawsItsLastWordAfterTheBoldHead)
{
    load(document({}));
    PatcherFrameComponent &f = framed();
    auto *c = component<ToolbarControlComponent>(f, "tc_title");
    ASSERT_NE(c, nullptr);
    // columns with ink, left to right, of the title painted at width w
    auto inked = [&](const char *title, int w) {
        // The component is given no text directly: it paints the patcher's title attribute, so the
        // title is changed there before each painting.
        object_attr_setsym(patcher(), gensym("title"), gensym(title));
        c->setSize(w, 34);
        juce::Image img(juce::Image::ARGB, w, 34, true);
        juce::Graphics g(img);
        c->paint(g);
        // Stays -1 when nothing was painted. The columns are visited from left to right, so the
        // last assignment leaves the rightmost column with ink.
        int last = -1;
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < 34; ++y)
                if (img.getPixelAt(x, y).getAlpha() > 0)
                    last = x;
        return last;
    };
    // Both titles are painted 400 wide, which leaves ample room: the difference between the two
    // results is then the second word, not a cut.
    const int one = inked("Alpha", 400), two = inked("Alpha Beta", 400);
    EXPECT_GT(one, 4);
    EXPECT_GT(two, one + 10) << "the second word follows the first";
    // the head fills the item up to 5 pixels from its edge: no light part
    EXPECT_LE(inked("Alphabetically Beta", 60), 60);
}

// Transport: the item's clock re-arms for the next beat on the scheduler.
class TransportItemTest : public ToolbarControlsTest {
protected:
    // The base SetUp has to run first, since it names the toolbar items; the frame is built after
    // the document is loaded, and the item's object is fetched from that frame.
    void SetUp() override
    {
        ToolbarControlsTest::SetUp();
        load(document({}));
        frame_ = &framed();
        PatcherToolbarItemComponent *i = item(*frame_, "tc_transport");
        ASSERT_NE(i, nullptr);
        obj_ = i->getControlObject();
        ASSERT_NE(obj_, nullptr);
        t_ = itm_getfromarg(patcher(), gensym(""));
        ASSERT_NE(t_, nullptr);
    }
    void TearDown() override
    {
        // The itm is looked up, not made by the test, so a running transport or an odd signature
        // could reach later tests. It is stopped before its signature goes back to 4/4.
        itm_pause(t_);
        itm_settimesignature(t_, 4, 4);
        ToolbarControlsTest::TearDown();
    }
    long ask(const char *m)
    {
        // The method writes its answer through the pointer. The -1 remains if nothing is written,
        // which no expected state or numerator equals.
        long v = -1;
        object_method(obj_, gensym(m), &v);
        return v;
    }
    // The logical time the item's clock is due at, or -1 when unset.
    double due() const
    {
        // Walks the scheduler's own list of set clocks and recognises the item's clock by its
        // argument, the item's object. A clock that is not set is not in the list, hence -1.
        auto *s = (_scheduler *)scheduler_getglobal();
        for (_clock *c = s->s_clocks; c; c = c->c_next)
            if (c->c_arg == obj_)
                return c->c_logical;
        return -1;
    }
    PatcherFrameComponent *frame_ = nullptr;
    object *obj_ = nullptr;
    _itm *t_ = nullptr;
};

TEST_F(TransportItemTest, StartedFromElsewhereTheClockFollowsTheBeatsOfTheSignature)
{
    // Each case starts 1e6 ms after the previous one, so the logical time moves forward between
    // them. Being static, the base also keeps advancing when the test is repeated within one
    // process.
    static double base = 3e8;
    struct Case {
        long num, den;
        // The length of a beat at 120 beats a minute: a quarter note lasts 500 ms and an eighth
        // 250 ms.
        double beatMs;
    } cases[] = {{4, 4, 500}, {6, 8, 250}};
    for (const Case &k : cases) {
        base += 1e6;
        // The signature is set before the transport starts, so that the first beat the item
        // computes already has the right length.
        itm_settimesignature(t_, k.num, k.den);
        EXPECT_EQ(ask("getnum"), k.num);
        itmtest::run_at(base, [&] { itm_resume(t_); });
        EXPECT_EQ(ask("getstate"), 1);
        // "start" set the clock at once; its tick sets the next beat
        itmtest::poll_at(base + 1);
        const double tempo = itm_gettempo(t_);
        // Scales the table's value to the tempo in force: at 60 beats a minute, 500 becomes 500 *
        // 120 / 60 = 1000 ms.
        const double beat = k.beatMs * 120.0 / tempo;
        const double ticks = itm_getticks(t_);
        double b = 0;
        // Converts one beat of the signature to ticks. A quarter note has 480 ticks, so a beat is
        // 480 in 4/4 and 480 * 4 / 8 = 240 in 6/8.
        itm_barbeatunitstoticks(t_, 0, 1, 0, &b, 0);
        EXPECT_DOUBLE_EQ(b, 480.0 * 4 / k.den);
        // The next beat is the first multiple of b after the current tick. At tick 0.96 in 4/4 and
        // 120 beats a minute, 479.04 ticks remain, which is 499 ms, so the clock is due at base +
        // 500. Rounding up matters: a tick just before the beat would find the same beat still
        // ahead and arm for it again.
        const double expected = base + 1 + std::ceil(itm_tickstoms(t_, (std::floor(ticks / b) + 1) * b - ticks));
        EXPECT_DOUBLE_EQ(due(), expected) << k.num << "/" << k.den;
        EXPECT_LE(due() - (base + 1), beat);
        // each tick lands on or just after its beat and arms the next
        for (int i = 0; i < 3; ++i) {
            // Read before polling, because the tick replaces the clock's due time with the next
            // one.
            const double at = due();
            itmtest::poll_at(at);
            // The tolerance of 1 ms covers the rounding up to whole milliseconds, which can move a
            // tick slightly off the exact beat.
            EXPECT_NEAR(due() - at, beat, 1.0) << "a whole beat later, beat " << i;
        }
        // Pausing does not remove the clock at once. It stays set until its next tick, which finds
        // the transport stopped and does not arm another.
        itm_pause(t_);
        itmtest::poll_at(due());
        EXPECT_EQ(due(), -1) << "the clock dies at its tick after the stop";
    }
    pump();
}

TEST_F(TransportItemTest, AClickPausesAndAnAltClickDoesNothing)
{
    itmtest::run_at(4e9, [&] { itm_resume(t_); });
    auto *c = component<ToolbarControlComponent>(*frame_, "tc_transport");
    ASSERT_NE(c, nullptr);
    // Tried while the transport runs: if Alt were ignored as a modifier, the click would pause it
    // and the state would be 0.
    c->mouseDown(press(*c, juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(itm_getstate(t_), 1);
    // The first plain click pauses and the next one resumes, so the click acts on the transport's
    // current state.
    c->mouseDown(press(*c, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(itm_getstate(t_), 0);
    c->mouseDown(press(*c, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(itm_getstate(t_), 1);
    itm_pause(t_);
    // Ten seconds after the start, well past the beat the clock was set for (20 beats at 120 a
    // minute). The pending tick has run by then and has found the transport paused.
    itmtest::poll_at(4e9 + 1e4);
    EXPECT_EQ(due(), -1);
    pump();
}

// The ring: n gap lines cut it, the first at 12 o'clock.
TEST_F(TransportItemTest, TheRingHasASegmentForEachBeat)
{
    auto *c = component<ToolbarControlComponent>(*frame_, "tc_transport");
    ASSERT_NE(c, nullptr);
    // The window is inactive, so both colours are taken from the inactive set; the gaps are in the
    // toolbar's own background colour.
    const juce::Colour gap = widget_colour("toolbar_background_inactive"),
                       ring = widget_colour("toolbar_disabled_inactive");
    auto gaps = [&](long num, long den) {
        itm_settimesignature(t_, num, den);
        // A square of 34 puts the ring's centre at (17, 17), the point the walk below turns
        // around.
        c->setSize(34, 34);
        juce::Image img(juce::Image::ARGB, 34, 34, true);
        juce::Graphics g(img);
        c->paint(g);
        // walk the ring at radius 9.5 and count runs of the gap colour
        int runs = 0;
        bool in = false, first = false;
        // Half-degree steps. The circle at this radius is about 60 pixels long, so each pixel is
        // met about 12 times and a narrow gap cannot be stepped over.
        for (int k = 0; k < 720; ++k) {
            const double a = k * juce::MathConstants<double>::twoPi / 720;
            // The angle starts at 12 o'clock and goes clockwise. Taking off 0.5 turns a point into
            // the index of the pixel around it: at the angle 0 the point (17, 7.5) gives pixel
            // (17, 7).
            const juce::Colour p = img.getPixelAt((int)std::lround(17 + 9.5 * std::sin(a) - 0.5),
                                                  (int)std::lround(17 - 9.5 * std::cos(a) - 0.5));
            // The line edges are blended, so a pixel counts as gap when its brightness is nearer
            // to the gap colour than to the ring's. The alpha limit leaves out pixels that are
            // hardly covered.
            const bool isGap = p.getAlpha() > 200 && std::abs(p.getBrightness() - gap.getBrightness()) <
                                                         std::abs(p.getBrightness() - ring.getBrightness());
            if (k == 0)
                first = isGap;
            if (isGap && !in)
                ++runs;
            in = isGap;
        }
        // In 4/4 the walk starts inside the gap at the top and ends inside it again, so it counts
        // 5 runs; taking one off gives 4.
        return runs - (first && in ? 1 : 0); // the run at 12 o'clock wraps around
    };
    // The numerator alone sets the number of segments: 6/8 gives 6, although its beats are
    // eighths.
    EXPECT_EQ(gaps(4, 4), 4);
    EXPECT_EQ(gaps(6, 8), 6);
}

// An owner that searches: what it was asked.
struct SearchOwner {
    // Has to stay the first member: the memory from object_alloc is used both as this struct and
    // as a plain object.
    object ob;
    // Held by pointer because object_alloc runs no C++ constructor. make() creates the vector and
    // the class's free function deletes it, so object_free on the owner is enough.
    std::vector<std::string> *asked;
    static vekclass *cls()
    {
        // The class is made and registered at the first call; the function-local static keeps
        // later calls from registering the same name again.
        static vekclass *c = [] {
            vekclass *k = class_new("tc_searchowner", nullptr, (method) + [](SearchOwner *x) { delete x->asked; },
                                    sizeof(SearchOwner), nullptr, ATOM_CANT, 0);
            // The text arrives as a plain C string and is copied into the vector at once, so
            // nothing depends on how long the caller keeps it.
            class_addmethod(k, (method) + [](SearchOwner *x, const char *t) { x->asked->push_back(t); },
                            "performsearch", ATOM_CANT, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        return c;
    }
    static SearchOwner *make()
    {
        auto *x = (SearchOwner *)object_alloc(cls());
        x->asked = new std::vector<std::string>;
        return x;
    }
};

class SearchBarTest : public ToolbarControlsTest {
protected:
    void SetUp() override
    {
        ToolbarControlsTest::SetUp();
        load(document({}));
        frame_ = &framed();
        PatcherToolbarItemComponent *i = item(*frame_, "sidebarsearchbar");
        ASSERT_NE(i, nullptr);
        ASSERT_NE(i->getControlComponent(), nullptr);
        i->setEnabled(true); // as in an active window: a disabled field is read-only
        // The field is not reachable through the item's interface, so it is looked for by type
        // among the component's children.
        for (juce::Component *ch : i->getControlComponent()->getChildren())
            if (auto *f = dynamic_cast<ClearableTextEditor *>(ch))
                field_ = f;
        ASSERT_NE(field_, nullptr);
    }
    juce::TextEditor &editor() { return *field_->getEditor(); }
    PatcherFrameComponent *frame_ = nullptr;
    ClearableTextEditor *field_ = nullptr;
};

TEST_F(SearchBarTest, WithASearchingOwnerEveryChangeSearchesAndEscapeLeavesTheText)
{
    SearchOwner *owner = SearchOwner::make();
    // With an owner that answers "performsearch", the search bar sends the text there on each
    // change; the test without an owner shows the other path.
    object_attr_setobj(view(), gensym("owner"), owner);
    // The field is 22 high and centred in the 34 of the toolbar, from 34 / 2 - 11 = 6 to 28, and
    // as wide as the record's length, 160.
    EXPECT_EQ(field_->getBounds(), juce::Rectangle<int>(0, 34 / 2 - 11, 160, 22));
    auto asked = [&](std::vector<std::string> want) {
        // The search comes some time after the edit, so the messages run until the list is exactly
        // as wanted. The EXPECT after it then reports what was asked if that did not happen.
        // Clearing the list makes each call check one edit.
        vektest::run_until([&] { return *owner->asked == want; });
        EXPECT_EQ(*owner->asked, want);
        owner->asked->clear();
    };
    editor().setText("ab");
    asked({"ab"});
    editor().insertTextAtCaret("c");
    asked({"abc"});
    // the clear button, at the field's right end
    vektest::run_until([&] { vektest::pump(); return true; });
    // 12 pixels in from the right end and at half height: (148, 11) in a field of 160 by 22.
    const juce::Point<float> button((float)field_->getWidth() - 12, (float)field_->getHeight() / 2);
    auto at = [&](juce::ModifierKeys m) {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), button, m, 0.0f, 0.0f, 0.0f, 0.0f,
                                0.0f, field_, field_, juce::Time::getCurrentTime(), button,
                                juce::Time::getCurrentTime(), 1, false);
    };
    // The button needs the whole click, down and up. Clearing counts as a change of the text, so
    // an empty search is expected after it.
    field_->mouseDown(at(juce::ModifierKeys::leftButtonModifier));
    field_->mouseUp(at({}));
    EXPECT_EQ(editor().getText(), "");
    asked({""});
    editor().setText("xyz");
    asked({"xyz"});
    editor().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    // Gives a search that Escape might have caused the chance to arrive before the list is checked
    // to be empty.
    vektest::pump();
    EXPECT_EQ(editor().getText(), "xyz");
    EXPECT_TRUE(owner->asked->empty());
    // Return searches again even though the text is the same as in the last search.
    editor().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    asked({"xyz"});
    // The view lets go of the owner before it is freed; otherwise the view would hold a pointer to
    // freed memory when the fixture is torn down.
    object_attr_setobj(view(), gensym("owner"), nullptr);
    object_free(owner);
}

TEST_F(SearchBarTest, SetSearchTextTypesAtTheCaretThroughTheView)
{
    // The false suppresses the change notification, so the text is in place without having started
    // a search.
    editor().setText("xyz", false);
    editor().moveCaretToEnd();
    patcherview_setsearchbartext(view(), "abc");
    EXPECT_EQ(editor().getText(), "xyzabc");
    // With everything selected, the inserted text replaces the selection, just as typing does: the
    // result is "abc" and not "xyzabcabc".
    editor().selectAll();
    patcherview_setsearchbartext(view(), "abc");
    EXPECT_EQ(editor().getText(), "abc");
}

// A documentation browser stand-in: the query it was made with.
std::string s_browserQuery;

TEST_F(SearchBarTest, WithoutAnOwnerReturnHandsTheTextToTheBrowserCutToFit)
{
    PostCapture posts;
    editor().setText("abc");
    // Several rounds, so that a search wrongly started by typing would have time to post its line.
    for (int i = 0; i < 5; ++i)
        vektest::pump();
    EXPECT_TRUE(posts.lines().empty()) << "typing searches nothing";
    editor().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    vektest::run_until([&] { return !posts.lines().empty(); });
    // This half has to come first: it needs the class "unibrowser" to be absent, and the class
    // made below stays registered for the rest of the process.
    ASSERT_EQ(posts.lines().size(), 1u) << "no browser here: one line says so";
    EXPECT_NE(posts.lines()[0].text.find("no documentation browser"), std::string::npos) << posts.lines()[0].text;

    // The constructor notes its first argument and returns nullptr, so no browser object comes
    // into being. A lambda used as a method cannot capture, which is why the query goes to a
    // variable outside the test.
    vekclass *browser = class_new("unibrowser", (method) + [](symbol *, long argc, atom *argv) -> void * {
        s_browserQuery = argc > 0 ? atom_getsym(argv)->name : "";
        return nullptr;
    }, nullptr, sizeof(object), nullptr, ATOM_GIMME, 0);
    class_register(gensym("nobox"), browser);
    editor().setText("a b", false);
    editor().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    vektest::run_until([&] { return !s_browserQuery.empty(); });
    // The query is percent-encoded, so the space becomes %20, and the encoded text follows the
    // "#search/" prefix.
    EXPECT_EQ(s_browserQuery, "#search/a%20b");
    // 300 two-byte characters encode to 1800 bytes: cut at a character
    std::string longText;
    for (int i = 0; i < 300; ++i)
        longText += "\xc3\xa9";
    editor().setText(juce::String::fromUTF8(longText.c_str()), false);
    // Without this the wait below would end at once on the query of the previous search.
    s_browserQuery.clear();
    editor().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    vektest::run_until([&] { return !s_browserQuery.empty(); });
    std::string expected = "#search/";
    // Each character takes 6 bytes once encoded, and 511 / 6 is 85: 85 whole characters make 510
    // bytes, while one more would make 516. The prefix does not count towards the 511.
    for (int i = 0; i < 511 / 6; ++i)
        expected += "%C3%A9";
    EXPECT_EQ(s_browserQuery, expected);
}

TEST_F(SearchBarTest, TheRecordsExtraIsThePlaceholder)
{
    // the field shows its empty text in the theme's empty-text colour
    _jcontrol *c = jcontrol_lookup(gensym("sidebarsearchbar"));
    ASSERT_NE(c, nullptr);
    // Symbols are unique for each name, so comparing the pointers compares the texts.
    EXPECT_EQ(c->extra, gensym("Find"));
    EXPECT_EQ(editor().getTextToShowWhenEmpty(), "Find");
}

} // namespace

namespace {

// A stand-in export-target patcher: its status attributes, the remote
// targets it offers and what it was told.
struct Zepo {
    object ob;
    // This and statusdesc are read and written through the attributes registered at their offsets;
    // the tests set them that way and not by assignment.
    t_atom_long compilestatus;
    symbol *statusdesc;
    // An index into remotes, separators included, or -1 when synced to none.
    long synced;
    std::vector<std::pair<std::string, std::string>> *remotes; // id, label
    std::vector<std::string> *heard;
    static vekclass *cls()
    {
        static vekclass *c = [] {
            vekclass *k = class_new("zepopatcher", nullptr, (method) + [](Zepo *x) {
                delete x->remotes;
                delete x->heard;
            }, sizeof(Zepo), nullptr, ATOM_CANT, 0);
            class_addattr(k, attr_offset_new("compilestatus", gensym("long"), 0, nullptr, nullptr,
                                             (long)offsetof(Zepo, compilestatus)));
            class_addattr(k, attr_offset_new("statusdesc", gensym("symbol"), 0, nullptr, nullptr,
                                             (long)offsetof(Zepo, statusdesc)));
            class_addmethod(k, (method) + [](Zepo *x) { x->heard->push_back("zepostatus"); }, "zepostatus", ATOM_CANT, 0);
            class_addmethod(k, (method) + [](Zepo *x, _linklist **out) {
                *out = linklist_new();
                // One dictionary for each remote, in order. An empty label is left out altogether,
                // so the menu meets an entry that has no "label" key. The list is handed to the
                // caller and not freed here.
                for (auto &[id, label] : *x->remotes) {
                    _dictionary *d = dictionary_new();
                    dictionary_appendsym(d, gensym("id"), gensym(id.c_str()));
                    if (!label.empty())
                        dictionary_appendsym(d, gensym("label"), gensym(label.c_str()));
                    linklist_append(*out, d);
                }
            }, "remotemenu", ATOM_CANT, 0);
            class_addmethod(k, (method) + [](Zepo *x, atom *a) {
                // With no remote synced the atom is left as the caller set it, so the menu must
                // give it a value of its own before asking.
                if (x->synced >= 0)
                    atom_setlong(a, x->synced);
            }, "synced_remote_index", ATOM_CANT, 0);
            class_addmethod(k, (method) + [](Zepo *x, symbol *, long ac, atom *av) {
                // Turns the message back into one line of text, with integers as digits and other
                // arguments as symbol names, so that a test can compare it with a string such as
                // "zeporemote 1 r2".
                std::string s = "zeporemote";
                for (long i = 0; i < ac; ++i)
                    s += " " + std::string(av[i].a_type == ATOM_LONG ? std::to_string(atom_getlong(av + i))
                                                                    : atom_getsym(av + i)->name);
                x->heard->push_back(s);
            }, "zeporemote", ATOM_GIMME, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        return c;
    }
    static Zepo *make()
    {
        auto *x = (Zepo *)object_alloc(cls());
        // No constructor runs on the allocated memory, so each member is given its starting value
        // here; the free function deletes the two vectors.
        x->compilestatus = 0;
        x->statusdesc = gensym("");
        x->synced = -1;
        x->remotes = new std::vector<std::pair<std::string, std::string>>;
        x->heard = new std::vector<std::string>;
        return x;
    }
};

class ExportTargetTest : public ToolbarControlsTest {
protected:
    // Does not call the base SetUp, because this fixture needs another set of items in the
    // toolbars. That is why it defines the common controls itself.
    void SetUp() override
    {
        define_controls();
        _dictionary *d = nullptr;
        char reason[256] = "";
        ASSERT_EQ(dictobj_dictionaryfromstring(&d, R"({"controls": [
            {"id": "tc_zepostatus", "classname": "toolbarzepostatus", "length": 120},
            {"id": "tc_zepomenu", "classname": "zepotargetmenu", "length": 120}]})", 1, reason), VEK_ERR_NONE);
        jmenu_interface_fromdictionary(d); // kept by the menus
        group({"tc_zepostatus", "tc_zepomenu", "--"}, {}, {}, {});
        // The owner exists, has its remotes and is set on the view before framed() builds the
        // items, so they find it from the start.
        zepo_ = Zepo::make();
        zepo_->remotes->assign({{"r1", "First"}, {"r2", "Second"}});
        load(document({}));
        object_attr_setobj(view(), gensym("owner"), zepo_);
        frame_ = &framed();
        status_ = item(*frame_, "tc_zepostatus")->getControlObject();
        ASSERT_NE(status_, nullptr);
    }
    void TearDown() override
    {
        // A test that frees the owner itself sets zepo_ to null, and then there is nothing left to
        // detach or free. Otherwise the view lets go of it before the object is freed.
        if (zepo_) {
            object_attr_setobj(view(), gensym("owner"), nullptr);
            object_free(zepo_);
        }
        ToolbarControlsTest::TearDown();
    }
    void setstatus(long s)
    {
        // Goes through the attribute because the item has to learn of the change; writing to the
        // member would change the value silently.
        object_attr_setlong(zepo_, gensym("compilestatus"), s);
    }
    double due() const
    {
        // The same search as for the transport, here for the clock whose argument is the status
        // item.
        for (_clock *c = ((_scheduler *)scheduler_getglobal())->s_clocks; c; c = c->c_next)
            if (c->c_arg == status_)
                return c->c_logical;
        return -1;
    }
    ToolbarMenuComponent *menu() { return component<ToolbarMenuComponent>(*frame_, "tc_zepomenu"); }
    Zepo *zepo_ = nullptr;
    PatcherFrameComponent *frame_ = nullptr;
    object *status_ = nullptr;
};

TEST_F(ExportTargetTest, WhileCompilingTheIconTurnsEvery500msAndAnErrorStopsIt)
{
    const double base = 5e9;
    itmtest::run_at(base, [&] { setstatus(1); });
    // The method returns its number in a pointer-sized result, so it is cast back through an
    // integer of that size.
    EXPECT_EQ((long)(t_ptr_int)object_method(status_, gensym("getstatus")), 1);
    // the first tick ran at once, its task waits for the main thread
    ASSERT_TRUE(vektest::run_until([&] { return due() > 0; }));
    // each tick runs on the main thread and sets the next one 500 ms on
    for (int i = 1; i <= 3; ++i) {
        const double at = due();
        ASSERT_GE(at, base);
        itmtest::poll_at(at);
        // The tick itself sets no new time: the next one appears once the main thread has run its
        // task. Waiting for a due time later than at tells the new setting from the old one.
        vektest::run_until([&] { return due() > at; });
        EXPECT_NEAR(due() - at, 500, 1) << "turn " << i;
    }
    // 3 is the status the item shows as an error. Unlike the transport's clock, this one is
    // removed immediately, with no last tick.
    setstatus(3);
    EXPECT_EQ(due(), -1) << "the error stops the turning at once";
    EXPECT_EQ((long)(t_ptr_int)object_method(status_, gensym("getstatus")), 3);
    vektest::pump();
}

TEST_F(ExportTargetTest, ClicksAskForTheReportAndAFreedOwnerIsForgotten)
{
    auto *c = component<ToolbarControlComponent>(*frame_, "tc_zepostatus");
    ASSERT_NE(c, nullptr);
    // Tried first, while heard is still empty, so that a report asked for by mistake would show.
    c->mouseDown(press(*c, juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE(zepo_->heard->empty());
    c->mouseDown(press(*c, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(*zepo_->heard, std::vector<std::string>{"zepostatus"});
    object_attr_setsym(zepo_, gensym("statusdesc"), gensym("Compiled"));
    EXPECT_STREQ(((symbol *)object_method(status_, gensym("getdesc")))->name, "Compiled");
    // Starts the turning again, so that the item has a clock set at the moment its owner goes
    // away.
    itmtest::run_at(6e9, [&] { setstatus(1); });
    // freed while compiling: the item lets go of it and its clock
    object_attr_setobj(view(), gensym("owner"), nullptr);
    object_free(zepo_);
    // Tells TearDown that the owner is already gone, so it is not freed twice.
    zepo_ = nullptr;
    EXPECT_EQ(due(), -1);
    EXPECT_EQ((long)(t_ptr_int)object_method(status_, gensym("getstatus")), 0);
    // Nothing is expected of this click or of the painting below beyond getting through: both must
    // cope with an item that has no owner any more.
    c->mouseDown(press(*c, juce::ModifierKeys::leftButtonModifier));
    juce::Image img(juce::Image::ARGB, 120, 34, true);
    juce::Graphics g(img);
    c->paint(g);
    vektest::pump();
}

TEST_F(ExportTargetTest, TheTargetMenuOffersTheRemotesAndSyncsToTheChosenOne)
{
    ToolbarMenuComponent *m = menu();
    ASSERT_NE(m, nullptr);
    // the menu asks for its entries when it is first painted
    EXPECT_TRUE(m->items.empty());
    juce::Image img(juce::Image::ARGB, 120, 34, true);
    juce::Graphics g(img);
    // Painted directly into an image, since the menu stays empty until its first paint; opening it
    // before that would not test the list.
    m->paint(g);
    Offered o;
    answer(o, "Second");
    m->mouseDown(press(*m, {}));
    // While no remote is synced, a ticked heading stands in front of the remotes. Second is then
    // chosen, and the message carries its id, r2, not its label.
    EXPECT_EQ(o.entries, (std::vector<std::string>{"*Sync to Remote", "First", "Second"}));
    EXPECT_EQ(*zepo_->heard, std::vector<std::string>{"zeporemote 1 r2"});

    // a new list, with a separator and a target synced to: rebuilt on "remotelist"
    zepo_->remotes->assign({{"r1", "First"}, {"###separator###", ""}, {"r3", "Third"}, {"r4", ""}});
    // Index 2 counts the separator: 0 is r1, 1 the separator and 2 is r3, so Third gets the tick.
    // With a target to tick, the heading is gone.
    zepo_->synced = 2;
    // Changing the vector tells the menu nothing; this notification makes it ask for the list
    // again.
    object_notify(zepo_, gensym("remotelist"), nullptr);
    zepo_->heard->clear();
    answer(o, "");
    m->mouseDown(press(*m, {}));
    EXPECT_EQ(o.entries, (std::vector<std::string>{"First", "*Third"}));
    // First, the separator and Third. The popup's entries above show two because answer() skips
    // separators.
    EXPECT_EQ(m->items.size(), 3u) << "the separator stays, the entry without a label goes";

    // none to sync to: one entry that sends nothing
    zepo_->remotes->clear();
    object_notify(zepo_, gensym("remotelist"), nullptr);
    // Chooses the one entry on purpose, to show that picking it sends no message to the owner.
    answer(o, "No Remotes to Sync");
    m->mouseDown(press(*m, {}));
    EXPECT_EQ(o.entries, (std::vector<std::string>{"*No Remotes to Sync"}));
    EXPECT_TRUE(zepo_->heard->empty());
}

} // namespace

namespace {

// Stand-ins of the audio library's mixer objects: the owner (its "started"
// switched by "audiopower"), the gain control and the level meter (whose
// peaks the test sets).
struct Mixer {
    // Must stay first, because the memory from object_alloc is used as a plain object and as this
    // struct. One struct serves each of the four mixer classes the fixture registers.
    object ob;
    t_atom_long started, exclusivepatcher;
    symbol *uniquename;
    double gain;
    std::vector<std::string> *heard;
};
// The level of each channel in dB, as the "peakvalue" attribute reports it. An empty vector means
// no channels. Shared by the tests, so the fixture clears it.
std::vector<double> s_peaks;
// The messages of all the mixer objects in the order they came, one line for each.
std::vector<std::string> s_mixerHeard;

vekclass *mixer_class(const char *name)
{
    // A class stays registered after the test that made it, so each later SetUp gets the existing
    // one back.
    vekclass *c = class_findbyname(gensym("nobox"), gensym(name));
    if (c)
        return c;
    c = class_new(name, (method) + [](symbol *s, long, atom *) -> void * {
        // The same constructor serves every name: s is the class name that was asked for, and it
        // leads back to the class to allocate from.
        auto *x = (Mixer *)object_alloc(class_findbyname(gensym("nobox"), s));
        x->started = x->exclusivepatcher = 0;
        x->uniquename = gensym("tc_mix");
        x->gain = 1.0;
        return x;
    }, nullptr, sizeof(Mixer), nullptr, ATOM_GIMME, 0);
    class_addattr(c, attr_offset_new("started", gensym("long"), 0, nullptr, nullptr, (long)offsetof(Mixer, started)));
    class_addattr(c, attr_offset_new("exclusivepatcher", gensym("long"), 0, nullptr, nullptr,
                                     (long)offsetof(Mixer, exclusivepatcher)));
    class_addattr(c, attr_offset_new("uniquename", gensym("symbol"), 0, nullptr, nullptr, (long)offsetof(Mixer, uniquename)));
    class_addattr(c, attr_offset_new("gain", gensym("float64"), 0, nullptr, nullptr, (long)offsetof(Mixer, gain)));
    class_addattr(c, attribute_new("peakvalue", gensym("atom"), 0, (method) + [](Mixer *, void *, long *ac, atom **av) {
        *ac = (long)s_peaks.size();
        *av = (atom *)sysmem_newptr((long)sizeof(atom) * std::max<long>(1, *ac));
        for (size_t i = 0; i < s_peaks.size(); ++i)
            atom_setfloat(*av + i, s_peaks[i]);
        return VEK_ERR_NONE;
    }, nullptr));
    class_addmethod(c, (method) + [](Mixer *x, symbol *s, long ac, atom *av) {
        std::string line = s->name;
        for (long i = 0; i < ac; ++i)
            line += " " + (av[i].a_type == ATOM_SYM ? std::string(atom_getsym(av + i)->name)
                                                    : std::to_string(atom_getlong(av + i)));
        s_mixerHeard.push_back(line);
        // Switches "started" through its attribute, so the power button can see the new state and
        // ask for the opposite at the next click.
        if (s == gensym("audiopower") && ac > 0)
            object_attr_setlong(x, gensym("started"), atom_getlong(av));
    }, "audiopower", ATOM_GIMME, 0);
    class_addmethod(c, (method) + [](Mixer *, symbol *s, long ac, atom *av) {
        std::string line = s->name;
        for (long i = 0; i < ac; ++i)
            line += " " + std::string(atom_getsym(av + i)->name);
        s_mixerHeard.push_back(line);
    }, "patcher", ATOM_GIMME, 0);
    class_register(gensym("nobox"), c);
    return c;
}

class AudioItemsTest : public ToolbarControlsTest {
protected:
    void SetUp() override
    {
        define_controls();
        // The classes must exist before the frame is built, because the meter item makes its gain
        // control and its level meter as it is created.
        for (const char *n : {"tc_mixerowner", "mixer_global", "mixer_gaincontrol", "mixer_audiometer"})
            mixer_class(n);
        _dictionary *d = nullptr;
        char reason[256] = "";
        ASSERT_EQ(dictobj_dictionaryfromstring(&d, R"({"controls": [
            {"id": "tc_power", "classname": "toolbaraudiopower", "length": 34},
            {"id": "tc_meter", "classname": "toolbarmeterslider", "length": 34}]})", 1, reason), VEK_ERR_NONE);
        jmenu_interface_fromdictionary(d); // kept by the menus
        group({}, {}, {"tc_power", "tc_meter", "--"}, {});
        s_peaks.clear();
        s_mixerHeard.clear();
        load(document({}));
        owner_ = (Mixer *)object_new_typed(gensym("nobox"), gensym("tc_mixerowner"), 0, nullptr);
        // Stored with the patcher under the name the items look for. It has to be there before
        // framed(), or the items would be built without this owner.
        object_obex_store(patcher(), gensym("##mixerpatcherowner##"), (object *)owner_);
        frame_ = &framed();
        // as in an active window: the host passes its enabled state on
        for (const char *n : {"tc_power", "tc_meter"}) {
            item(*frame_, n)->setEnabled(true);
            item(*frame_, n)->getControlComponent()->setEnabled(true);
        }
        meter_ = component<ToolbarControlComponent>(*frame_, "tc_meter");
        ASSERT_NE(meter_, nullptr);
    }
    // the owner is the patcher's: it goes with it
    Mixer *gaincontrol() const
    {
        auto *x = (t_toolbaritem *)item(*frame_, "tc_meter")->getControlObject();
        // Reads the gain control out of the item's own struct: it lies behind the t_toolbaritem
        // header and two object pointers. Moving or adding a field before it in the item breaks
        // this offset without a compile error.
        return *(Mixer **)((char *)x + sizeof(t_toolbaritem) + 2 * sizeof(object *));
    }
    juce::MouseEvent at(int y, juce::ModifierKeys mods, int clicks = 1)
    {
        // x is the middle of the 34 pixel wide meter; the height of the click is what sets the
        // knob.
        const juce::Point<float> p(17.0f, (float)y);
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                meter_, meter_, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), clicks,
                                false);
    }
    Mixer *owner_ = nullptr;
    PatcherFrameComponent *frame_ = nullptr;
    ToolbarControlComponent *meter_ = nullptr;
};

TEST_F(AudioItemsTest, TheMeterMakesItsMixerObjectsForThePatchersOutput)
{
    // Both messages are sent while the frame is built, the gain control's first. The owner's
    // unique name tc_mix leads each of them and is also the start of the gain control's parameter
    // name.
    EXPECT_EQ(s_mixerHeard, (std::vector<std::string>{"patcher tc_mix audiooutput Output gaincontrol tc_mix.OutputGain",
                                                      "patcher tc_mix audiooutput Output"}));
    EXPECT_EQ(meter_->getValue(), 100) << "unity gain";
}

TEST_F(AudioItemsTest, ClicksOnTheMeterSetTheKnobAndTheGain)
{
    const int left = juce::ModifierKeys::leftButtonModifier;
    const int h = meter_->getHeight();
    struct Case {
        int y, mods, clicks, position;
        double gain;
    } cases[] = {
        {h - 3, left, 1, 0, 0.0},                                            // the bottom 8 pixels
        {3, left, 1, 127, 3.1623},                                           // the top 8 pixels: +10 dB
        {h - 3, left, 2, 100, 1.0},                                          // a double click
        {h - 3, left | juce::ModifierKeys::altModifier, 1, 100, 1.0},        // Alt
        {3, juce::ModifierKeys::rightButtonModifier, 1, 100, 1.0},           // a right click: nothing
    };
    // The cases build on each other: the right click expects 100 because the Alt click before it
    // left the knob there. Reordering them changes what is tested.
    for (const Case &k : cases) {
        meter_->mouseDown(at(k.y, juce::ModifierKeys(k.mods), k.clicks));
        EXPECT_EQ(meter_->getValue(), k.position) << k.y << " " << k.clicks;
        // The top of the range is +10 dB, and 10 to the power of 10 / 20 is 3.1623; the tolerance
        // allows for the rounded number in the table.
        EXPECT_NEAR(gaincontrol()->gain, k.gain, 1e-4) << k.y << " " << k.clicks;
    }
    meter_->mouseDown(at(h - 3, juce::ModifierKeys(left), 2));
    // Compared without a tolerance: the reset has to give exactly 1.0, not a value computed back
    // from the knob's position.
    EXPECT_EQ(gaincontrol()->gain, 1.0) << "exactly unity";
    object_attr_setfloat(gaincontrol(), gensym("gain"), 0.5);
    // A gain of 0.5 is about -6 dB, which is position 86 on the scale that the peaks use too.
    EXPECT_EQ(meter_->getValue(), 86) << "a gain set elsewhere moves the knob";
}

TEST_F(AudioItemsTest, PeaksLightTheBars)
{
    // The scale goes from 0 to 127 with 0 dB at 100 and +10 dB at the top; anything as low as -200
    // dB is 0.
    const std::pair<double, int> levels[] = {{-200, 0}, {0, 100}, {1, 106}, {10, 127}, {-6, 86}};
    for (auto [db, level] : levels)
        EXPECT_EQ(toolbarmeter_level(db), level) << db;
    // one channel at 0 dB, no second: the left bar lit up to the 0 dB line, the right unlit
    s_peaks = {0.0};
    // Runs one poll by hand, so the test does not depend on when the timer would fire.
    toolbarmeter_clock()->timerCallback();
    meter_->setSize(34, 100);
    juce::Image img(juce::Image::ARGB, 34, 100, true);
    juce::Graphics g(img);
    meter_->paint(g);
    const juce::Colour unlit = widget_colour("toolbar_disabled_inactive"), base = widget_colour("audiocolor");
    // The bars are 7 pixels wide and start at 8 and 19 in a width of 34; adding 3 gives their
    // middle columns, 11 and 22.
    const int lx = (int)(34 * 0.5 - 9) + 3, rx = (int)(34 * 0.5 + 2) + 3;
    EXPECT_EQ(img.getPixelAt(lx, 98), base) << "a cell below the line";
    EXPECT_EQ(img.getPixelAt(lx, 2), unlit) << "above the 0 dB line";
    EXPECT_EQ(img.getPixelAt(rx, 98), unlit) << "no second channel";
    // opaque: what lies beside the bars is painted too, in the toolbar's colour
    EXPECT_EQ(img.getPixelAt(1, 50), widget_colour("toolbar_background_inactive"));
    EXPECT_EQ(img.getPixelAt(17, 98), widget_colour("toolbar_background_inactive")) << "between the bars";
}

TEST_F(AudioItemsTest, TheMeterPaintsOnlyWithinItsBounds)
{
    // painted unclipped: a paint whose clip reaches past the meter leaves the rest alone
    s_peaks = {10.0, 10.0};
    toolbarmeter_clock()->timerCallback();
    meter_->setSize(34, 100);
    const juce::Colour marker = juce::Colours::magenta;
    // Larger than the meter on the right and below, and filled with a colour the meter does not
    // use, so a single pixel painted outside shows up.
    juce::Image img(juce::Image::ARGB, 50, 120, false);
    img.clear(img.getBounds(), marker);
    juce::Graphics g(img);
    meter_->paint(g);
    // Points to the right of the meter and below it, among them (33, 100), the first row past the
    // bottom edge. (33, 99) below is the last pixel inside and must have been painted.
    for (auto [x, y] : {std::pair{40, 50}, {49, 0}, {10, 110}, {33, 100}})
        EXPECT_EQ(img.getPixelAt(x, y), marker) << x << " " << y;
    EXPECT_NE(img.getPixelAt(33, 99), marker) << "its own corner";
}

TEST_F(AudioItemsTest, TheFramePaintsARepaintWithinTheMeterAsItsWholePaintWould)
{
    // a clip within the meter goes straight to it: the pixels of the frame's usual paint
    const juce::Rectangle<int> m = frame_->getLocalArea(meter_, meter_->getLocalBounds());
    ASSERT_GE(m.getHeight(), 16);
    ASSERT_NE(frame_->getCachedComponentImage(), nullptr);
    // Renders the frame through one of two paths under the same clip: through its cached component
    // image, which has the short way to the meter, or by painting the whole component tree.
    // Starting from magenta makes unpainted pixels count in the comparison.
    auto render = [&](juce::Rectangle<int> clip, bool direct) {
        juce::Image img(juce::Image::ARGB, frame_->getWidth(), frame_->getHeight(), true);
        img.clear(img.getBounds(), juce::Colours::magenta);
        juce::Graphics g(img);
        g.reduceClipRegion(clip);
        if (direct)
            frame_->getCachedComponentImage()->paint(g);
        else
            frame_->paintEntireComponent(g, false);
        return img;
    };
    auto differences = [&](juce::Rectangle<int> clip) {
        const juce::Image a = render(clip, true), b = render(clip, false);
        int n = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                n += a.getPixelAt(x, y) != b.getPixelAt(x, y);
        return n;
    };
    const int left = juce::ModifierKeys::leftButtonModifier;
    // The whole meter, its lower half, a band of 8 rows that starts 4 down, and a strip along the
    // middle. At a width of 34 the strip is reduced by 15 on each side, which leaves 4 pixels.
    const juce::Rectangle<int> clips[] = {m, m.withTrimmedTop(m.getHeight() / 2), m.withHeight(8).translated(0, 4),
                                          m.reduced(m.getWidth() / 2 - 2, 0)};
    // Each pair sets the peaks and a height for the knob; -1 asks for the double click that puts
    // it at unity gain.
    for (auto [peaks, knobY] : {std::pair<std::vector<double>, int>{{-200.0, -200.0}, 3}, {{0.0, -6.0}, -1},
                                {{10.0, 10.0}, m.getHeight() / 2}, {{-20.0}, m.getHeight() - 3}}) {
        s_peaks = peaks;
        toolbarmeter_clock()->timerCallback();
        if (knobY < 0)
            meter_->mouseDown(at(3, juce::ModifierKeys(left), 2));
        else
            meter_->mouseDown(at(knobY, juce::ModifierKeys(left)));
        for (const juce::Rectangle<int> &clip : clips)
            EXPECT_EQ(differences(clip), 0) << peaks[0] << " dB, knob at " << meter_->getValue() << ", clip "
                                            << clip.toString();
    }
    // what lies over the meter still shows
    struct Cover : juce::Component {
        void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::cyan); }
    } cover;
    frame_->addAndMakeVisible(cover);
    cover.setBounds(m.withHeight(4));
    // The short way may be taken only if nothing covers the meter; painting the meter alone would
    // lose the cyan rows.
    const juce::Image covered = render(m, true);
    EXPECT_EQ(covered.getPixelAt(m.getX() + 1, m.getY() + 1), juce::Colours::cyan);
    EXPECT_EQ(differences(m), 0);
    frame_->removeChildComponent(&cover);
}

// What the window repaints over a component: the bounds of each paint's clip.
struct PaintProbe : juce::Component {
    juce::Rectangle<int> painted;
    int paints = 0;
    void paint(juce::Graphics &g) override
    {
        // The first paint after reset() replaces the area and later ones extend it. Starting from
        // the empty rectangle would not tell a paint apart from none, so paints decides.
        painted = paints++ ? painted.getUnion(g.getClipBounds()) : g.getClipBounds();
    }
    void reset()
    {
        paints = 0;
        painted = {};
    }
};

TEST_F(AudioItemsTest, PollsRepaintOnTheScreenOnlyTheCellsThatLightOrGoOut)
{
    frame_->setVisible(true);
    // A real window is needed here: the test is about the areas JUCE collects for the window's
    // next paint, not about painting into an image.
    frame_->addToDesktop(0);
    PaintProbe probe, marker; // over the meter; a pixel of the frame away from it
    // Keeps both from taking the mouse from the components beneath them.
    for (PaintProbe *p : {&probe, &marker})
        p->setInterceptsMouseClicks(false, false);
    meter_->addAndMakeVisible(probe);
    probe.setBounds(meter_->getLocalBounds());
    frame_->addAndMakeVisible(marker);
    marker.setBounds(frame_->getWidth() - 1, frame_->getHeight() - 1, 1, 1);
    // the window's next paint, once the marker asks for one: the meter's part of it
    auto next_paint = [&] {
        // A change that repaints nothing causes no paint to wait for. The marker asks for a paint
        // of its own, and once that has come, a probe still at 0 shows that the meter asked for
        // none.
        marker.reset();
        marker.repaint();
        return vektest::run_until([&] { return marker.paints > 0; });
    };
    ASSERT_TRUE(vektest::run_until([&] { return probe.paints > 0; })) << "the window shows";
    // Goes round until one whole paint passes without touching the meter, so that leftovers of
    // opening the window are not taken for the result of a poll.
    for (int i = 0; i < 20 && probe.paints > 0; ++i) {
        probe.reset();
        ASSERT_TRUE(next_paint());
    }
    ASSERT_EQ(probe.paints, 0) << "the first paints are over";

    // The bars are made of cells 4 pixels high, so their height is rounded down to a multiple of
    // 4: 34 gives 32.
    const int w = meter_->getWidth(), hb = meter_->getHeight() / 4 * 4;
    ASSERT_GE(hb, 16);
    const int left = (int)(w * 0.5 - 9), right = (int)(w * 0.5 + 2);
    // The upper edge of the highest lit cell. With hb = 32, 0 dB is level 100, so 25 pixels are
    // lit from row 7, rounded up to the cell edge at 8. -6 dB is level 86, 21 pixels from row 11,
    // which gives 12.
    auto top = [hb](double db) { return (hb - (int)(toolbarmeter_level(db) * hb / 127.0) + 3) / 4 * 4; };
    // The second step depends on this pair: the two levels differ but light the same cells, so the
    // poll must repaint nothing.
    ASSERT_EQ(top(-0.2), top(0)) << "two levels in one cell";
    ASSERT_NE(toolbarmeter_level(-0.2), toolbarmeter_level(0));
    struct Step {
        std::vector<double> peaks;
        juce::Rectangle<int> repainted; // empty: nothing
    } steps[] = {
        {{0.0}, {left, top(0), 7, hb - top(0)}},                          // the left bar lights to 0 dB
        {{-0.2}, {}},                                                      // and moves within its cell
        {{-0.2, 0.0}, {right, top(0), 7, hb - top(0)}},                   // the right lights
        {{-0.2, -6.0}, {right, top(0), 7, top(-6) - top(0)}},             // and goes out to -6 dB
        {{-200.0, -200.0}, {left, top(0), right + 7 - left, hb - top(0)}}, // both go out
    };
    // Each step starts from the bars the one before left. Going from 0 to -6 dB on the right, for
    // example, repaints just rows 8 to 12 when hb is 32. In the last step both bars change, and
    // the probe sees the one rectangle around them.
    for (const Step &step : steps) {
        probe.reset();
        s_peaks = step.peaks;
        toolbarmeter_clock()->timerCallback();
        ASSERT_TRUE(next_paint());
        EXPECT_EQ(probe.painted, step.repainted) << probe.painted.toString() << " for " << step.repainted.toString();
    }
    frame_->removeChildComponent(&marker);
    meter_->removeChildComponent(&probe);
    frame_->removeFromDesktop();
}

TEST_F(AudioItemsTest, ThePowerButtonSwitchesTheOwnersAudio)
{
    auto *power = component<ToolbarControlComponent>(*frame_, "tc_power");
    ASSERT_NE(power, nullptr);
    // Drops the messages the meter sent while the frame was built.
    s_mixerHeard.clear();
    power->mouseDown(press(*power, juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE(s_mixerHeard.empty());
    power->mouseDown(press(*power, juce::ModifierKeys::leftButtonModifier));
    // The first click has switched the owner's "started" to 1, so the same click now asks for 0.
    power->mouseDown(press(*power, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(s_mixerHeard, (std::vector<std::string>{"audiopower 1", "audiopower 0"}));
}

} // namespace

namespace {

/* The calendar item's today mark takes the "on" colour once the activity calendar logged something today. */
class CalendarItemTest : public ToolbarControlsTest {
protected:
    void SetUp() override
    {
        define_controls();
        _dictionary *d = nullptr;
        char reason[256] = "";
        ASSERT_EQ(dictobj_dictionaryfromstring(&d, R"({"controls": [
            {"id": "tc_calendar", "classname": "toolbarcalendar", "length": 34, "minlength": 34}]})", 1, reason),
                  VEK_ERR_NONE);
        jmenu_interface_fromdictionary(d);
        group({"tc_calendar", "--"}, {}, {}, {});
        // The calendar keeps its log in the preferences folder. The file is deleted and the
        // calendar closed and opened again, so that nothing counts as logged today when the test
        // begins.
        ASSERT_EQ(preferences_path(nullptr, 1, &prefs_), 0);
        char native[VEK_PATH_MAX];
        path_toabsolutesystempath(prefs_, CALENDAR_FILENAME, native);
        file_ = native;
        unlink(file_.c_str());
        recent_count(0);
        calendar_close();
        calendar_init();
    }
    void TearDown() override
    {
        // Closed before the file is deleted, so that the event logged by this test does not remain
        // for the next one.
        calendar_close();
        unlink(file_.c_str());
        ToolbarControlsTest::TearDown();
    }
    /* The colour of today's cell in the item's picture. */
    juce::Colour today(juce::Component *c)
    {
        const juce::Image image = c->createComponentSnapshot(c->getLocalBounds());
        const juce::Time now = juce::Time::getCurrentTime();
        // JUCE counts months from 0, toolbarcalendar_month from 1.
        const ToolbarCalendarMonth m = toolbarcalendar_month(now.getYear(), now.getMonth() + 1,
                                                             sysdateformat_getfirstweekday());
        // The cell's index from the top left of the grid. With the first day in column 6, the 31st
        // is cell 6 + 31 - 1 = 36, which is column 1 of the row with index 5.
        const int cell = m.firstColumn + now.getDayOfMonth() - 1;
        // Cells are 3 pixels apart across and 4 down, from a corner 10 left of and 9 above the
        // centre. In an item of 34 by 34, cell 36 is sampled at x = 17 - 10 + 3 = 10 and y = 17 -
        // 9 + 20 + 1 = 29.
        return image.getPixelAt(c->getWidth() / 2 - 10 + 3 * (cell % 7), c->getHeight() / 2 - 9 + 4 * (cell / 7) + 1);
    }
    short prefs_ = 0;
    std::string file_;
    vektest::TempFolder docs_{"vek-toolbar-calendar"};
};

TEST_F(CalendarItemTest, TodayIsMarkedOnceSomethingWasLoggedToday)
{
    load(document({}));
    auto *c = component<ToolbarControlComponent>(framed(), "tc_calendar");
    ASSERT_NE(c, nullptr);
    // Taken before anything is logged, for comparison: the test needs no knowledge of the colours,
    // just that the mark changes.
    const juce::Colour before = today(c);
    const std::string native = docs_.file("lesson.vekpat", "{}");
    calendar_addevent(native.c_str(), "Lesson", gensym("lesson"), gensym("lesson"));
    // Checks the calendar on its own first, so that a failed log entry is not mistaken for a fault
    // in the painting.
    ASSERT_EQ(calendar_todayisspecial(), 1);
    EXPECT_NE(today(c), before);
}

} // namespace

namespace {

TEST(ToolbarCalendar, TheMonthStartsInTheColumnOfItsFirstWeekday)
{
    struct Case {
        int year, month;
        // 1 puts Sunday in the first column and 2 Monday. The column is the number of days from
        // that weekday to the first of the month: for a Sunday, 0 when the week starts on Sunday
        // and 6 when it starts on Monday.
        long firstweekday;
        int column, days;
    } cases[] = {
        {2026, 2, 2, 6, 28},  // starts on a Sunday, Monday first
        {2026, 2, 1, 0, 28},  // the same, Sunday first
        {2026, 3, 2, 6, 31},  // 31 days from column 6: the last two in the sixth row
        {2024, 2, 2, 3, 29},  // a leap February from a Thursday
        {2026, 12, 1, 2, 31}, // a Tuesday
    };
    for (const Case &k : cases) {
        const ToolbarCalendarMonth m = toolbarcalendar_month(k.year, k.month, k.firstweekday);
        EXPECT_EQ(m.firstColumn, k.column) << k.year << "-" << k.month << " " << k.firstweekday;
        EXPECT_EQ(m.days, k.days) << k.year << "-" << k.month;
    }
    // The longest case: (6 + 31 - 1) / 7 is 5, counted from 0. A grid with room for five rows
    // would lose the last two days of this month.
    const ToolbarCalendarMonth march = toolbarcalendar_month(2026, 3, 2);
    EXPECT_EQ((march.firstColumn + march.days - 1) / 7, 5) << "the last day is in the sixth row";
}

} // namespace
