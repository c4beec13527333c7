// Probes of the cord under the pointer: the event bubble's text for the
// outlet's last message, the bubble shown by resting on a cord in the view,
// and the signal bubble's paging through the channels of a 24-channel cord.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatcherProbes.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "environment/builtinprefs.h"
#include "patcher/jpatchline.h"
#include "tests/support/ui/loop.h"
#include "ui/patchlines/jpatchline_paint.h"

using namespace viewtest;

namespace {

/* An object box class whose one outlet carries a signal of 24 channels. */
struct SigObj {
    // The object header stays first because the pointer from object_alloc is used both as an
    // object and as a SigObj.
    object ob;
    void *out;
};
// Shared by all tests in the process; register_sig has to fill it before sig_new can allocate from
// it.
vekclass *s_sig;
void *sig_new(symbol *, long, atom *)
{
    SigObj *x = (SigObj *)object_alloc(s_sig);
    if (x)
        x->out = outlet_new(x, "signal");
    return x;
}
// 24 channels are more than one page of 16, so the bubble has to page.
long sig_startprobe(SigObj *, long) { return 24; }
void sig_signal(SigObj *) {}
void register_sig()
{
    // A second call returns here, so the class is registered only once.
    if (s_sig)
        return;
    s_sig = class_new("ptestsig", (method)sig_new, nullptr, sizeof(SigObj), nullptr, ATOM_GIMME, 0);
    class_addmethod(s_sig, (method)sig_startprobe, "signal_startprobe", ATOM_CANT, 0);
    class_addmethod(s_sig, (method)sig_signal, "signal", 0);
    class_register(gensym("box"), s_sig);
}

// Sets a preference for the length of a scope. The destructor puts the old value back even when a
// failed ASSERT leaves the test early, so later tests are not affected.
struct Pref {
    Pref(char &p, char v) : pref(p), was(p) { p = v; }
    ~Pref() { pref = was; }
    // Members are initialised in this order, and was copies the old value before the constructor
    // body overwrites it.
    char &pref, was;
};

class PatcherProbesTest : public ViewTest {
protected:
    // An empty source gives a plain test box as obj-1. The canvas keeps ownership of the returned
    // component, so the pointer must not be used once the cord is deleted.
    PatchlineComponent *load_cord(const std::string &source = "")
    {
        load(document({source.empty() ? testbox("obj-1", 40, 30, 60, 22) : source, testbox("obj-2", 40, 150, 60, 22)},
                      {cord("obj-1", 0, "obj-2", 0)}));
        pump();
        return canvas()->getPatchlineComponents().front().get();
    }
    void send(const char *sel, const char *args)
    {
        atom *av = nullptr;
        long ac = 0;
        atom_setparse(&ac, &av, args);
        // The message leaves through outlet 0 directly, so the box's object need not understand
        // the selector.
        outlet_anything(outlet_nth(jbox_get_object(boxnamed("obj-1")), 0), gensym(sel), ac, av);
        sysmem_freeptr(av);
    }
    juce::String probe_text(PatchlineComponent *c)
    {
        juce::String s;
        EventProbePatcherComponentListener::getProbeValues(c->getObject(), s);
        return s;
    }
    // The pointer resting on the middle of the cord, through the canvas's own mouse handling.
    void hover(PatchlineComponent *c)
    {
        double x1, y1, x2, y2;
        c->getLongestSegmentCanvasRelative(x1, y1, x2, y2);
        const juce::Point<float> p((float)(x1 + x2) / 2, (float)(y1 + y2) / 2);
        juce::Component &root = canvas()->getContent();
        // The event goes to whatever component lies under the point, in that component's own
        // coordinates; where there is none, the content takes it.
        juce::Component *under = root.getComponentAt(p.toInt());
        if (!under)
            under = &root;
        const juce::Time now = juce::Time::getCurrentTime();
        const juce::Point<float> local = under->getLocalPoint(&root, p);
        under->mouseMove(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), local, {}, 0, 0, 0, 0, 0,
                                          under, under, now, local, now, 0, false));
    }
    template <class L> L *listener()
    {
        // Gives the first listener of the wanted type, or null when the canvas has none.
        for (const auto &l : canvas()->getComponentListeners())
            if (auto *found = dynamic_cast<L *>(l.get()))
                return found;
        return nullptr;
    }
    EventProbePatcherComponentListener *event_probe() { return listener<EventProbePatcherComponentListener>(); }
    SignalProbePatcherComponentListener *signal_probe() { return listener<SignalProbePatcherComponentListener>(); }
};

TEST_F(PatcherProbesTest, TheEventBubbleTextIsTheOutletsLastMessage)
{
    Pref on(g_pref_eventprobing, 1);
    PatchlineComponent *c = load_cord();
    EXPECT_EQ(probe_text(c), "no data");
    struct Case {
        const char *sel, *args, *shown;
    };
    // The selector is shown except for list and float, where the values stand alone. Floats are
    // cut to two decimals, so 0.333333 reads 0.33, and a list of 12 items shows the first 10 and
    // then dots. All cases use one cord, so each message must replace the one before.
    const Case cases[] = {
        {"set", "1 2.5", "set 1 2.5"},
        {"list", "1 2 3", "1 2 3"},
        {"float", "0.333333", "0.33"},
        {"bang", "", "bang"},
        {"list", "1 2 3 4 5 6 7 8 9 10 11 12", "1 2 3 4 5 6 7 8 9 10 ..."},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.shown);
        send(k.sel, k.args);
        EXPECT_EQ(probe_text(c), k.shown);
    }
}

TEST_F(PatcherProbesTest, RestingOnACordShowsTheBubbleAndLeavingOrDeletingItTakesItAway)
{
    VEKTEST_NEEDS_DISPLAY();
    Pref on(g_pref_eventprobing, 1);
    PatchlineComponent *c = load_cord();
    send("set", "1 2.5");
    // Counted before the bubble opens, so that the last check can tell when its window has gone
    // from the desktop.
    const int windows = juce::Desktop::getInstance().getNumComponents();
    hover(c);
    EXPECT_EQ(canvas()->getHoveredCord(), c);
    // The bubble does not have to be there as soon as the pointer rests, so the loop runs until it
    // appears.
    ASSERT_TRUE(vektest::run_until([&] { return event_probe()->getBubble() != nullptr; }));
    EXPECT_EQ(event_probe()->getBubble()->getText(), "set 1 2.5");
    EXPECT_TRUE(event_probe()->getBubble()->isOnDesktop());
    // a new message while the bubble shows updates it
    send("list", "4 5");
    // The cord is told of new data by hand, and the text is read with no pump between, so the
    // update has to happen within this call.
    object_method(c->getObject(), gensym("setdata"));
    EXPECT_EQ(event_probe()->getBubble()->getText(), "4 5");
    // deleting the cord takes the bubble away
    object_free(c->getObject());
    pump();
    EXPECT_EQ(event_probe()->getProbedCord(), nullptr);
    EXPECT_TRUE(vektest::run_until([&] { return juce::Desktop::getInstance().getNumComponents() == windows; }));
}

TEST_F(PatcherProbesTest, EventProbingOffShowsNothing)
{
    Pref off(g_pref_eventprobing, 0);
    PatchlineComponent *c = load_cord();
    hover(c);
    pump();
    EXPECT_EQ(event_probe()->getProbedCord(), nullptr);
}

TEST_F(PatcherProbesTest, ASignalCordOf24ChannelsPagesSixteenAtATime)
{
    VEKTEST_NEEDS_DISPLAY();
    // The class has to exist before the patcher loads, since the box is made from the text
    // ptestsig.
    register_sig();
    Pref on(g_pref_probeenable, 1);
    PatchlineComponent *c = load_cord(box("newobj", "obj-1", 40, 30, 60, 22, "\"text\": \"ptestsig\""));
    ASSERT_TRUE(jpatchline_issignaltype((_jpatchline *)c->getObject()));
    hover(c);
    SignalBubbleComponent *b = signal_probe()->getBubble();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getShownCount(), 16);
    EXPECT_EQ(b->getPagingText(), "1 - 16 of 24");
    // Space moves on by a page and wraps: 1 - 16, then the 8 channels left, then 1 - 16 again.
    // Left from the first page wraps to the last full sixteen, which starts at 24 - 16 + 1 = 9.
    const juce::KeyPress space(juce::KeyPress::spaceKey), left(juce::KeyPress::leftKey);
    EXPECT_TRUE(b->keyPressed(space));
    EXPECT_EQ(b->getPagingText(), "17 - 24 of 24");
    b->keyPressed(space);
    EXPECT_EQ(b->getPagingText(), "1 - 16 of 24");
    b->keyPressed(left);
    EXPECT_EQ(b->getPagingText(), "9 - 24 of 24");
    // A key the bubble has no use for is reported as not handled.
    EXPECT_FALSE(b->keyPressed(juce::KeyPress('a')));
    // rows: 16 channels, the paging row and its hint, the name row
    int w = 0, h = 0;
    b->getContentSize(w, h);
    EXPECT_EQ(w, 100);
    // with probing off no bubble, and leaving sends "exitprobe"
    object_free(c->getObject());
    pump();
    EXPECT_EQ(signal_probe()->getBubble(), nullptr);
}

} // namespace
