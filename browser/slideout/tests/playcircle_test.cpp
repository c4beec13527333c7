// The play button: its ring and icon drawn by pixel, a click telling the
// owner, and the "playcircle" box's 15 s sweep driven by scheduler time.
#include "browser/slideout/PlayCircleComponent.h"
#include "kernel/object.h"
#include "kernel/time/clock.h"
#include "kernel/time/tests/itmtest.h"
#include "tests/support/queues.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/tests/viewtest.h"
#include "ui/widgets/widgets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// An owner that logs "resume <name>" and "pause".
struct Owner {
    // The header comes first so that an Owner pointer can be cast to object * and back, as make()
    // and the click test do.
    object ob;
    std::vector<std::string> *heard;
    void *component;
    // Builds the class on the first call and hands back the same pointer from then on, so its
    // methods are added and registered once however many owners are made.
    static vekclass *cls()
    {
        static vekclass *c = [] {
            // This free method deletes the log, so object_free on the owner is all the cleanup a
            // test needs.
            vekclass *k = class_new("playcircletest_owner", nullptr,
                                    (method)+[](Owner *x) { delete x->heard; }, sizeof(Owner), nullptr, ATOM_CANT, 0);
            class_addmethod(k, (method)+[](Owner *x, symbol *name, void *component) {
                x->heard->push_back(std::string("resume ") + name->name);
                x->component = component;
            }, "resume", ATOM_CANT, 0);
            class_addmethod(k, (method)+[](Owner *x) { x->heard->push_back("pause"); }, "pause", ATOM_CANT, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        return c;
    }
    // The log is allocated here because the memory from object_alloc is merely cast to Owner; no
    // C++ constructor runs to set up members.
    static Owner *make()
    {
        auto *x = (Owner *)object_alloc(cls());
        x->heard = new std::vector<std::string>;
        x->component = nullptr;
        return x;
    }
};

// Allows for antialiasing: a channel may differ by up to 39, so 160 against 199 passes and 200
// fails. The alpha test keeps a pixel that was barely painted from counting as a match.
bool near(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) < 40 && std::abs(a.getGreen() - b.getGreen()) < 40 &&
           std::abs(a.getBlue() - b.getBlue()) < 40 && a.getAlpha() > 150;
}

juce::Image paint(PlayCircleComponent &c)
{
    // The image starts out transparent, so an alpha of 0 read back later means that paint drew
    // nothing there.
    juce::Image img(juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g(img);
    c.paint(g);
    return img;
}

class PlayCircle : public viewtest::ViewTest {
protected:
    static void SetUpTestSuite() { playcircle_initclass(); }
};

TEST_F(PlayCircle, TheRingShowsTheProgressAndTheIconTheState)
{
    PlayCircleComponent c(nullptr);
    c.setBounds(0, 0, 43, 43);
    const juce::Colour ring = widget_colour("toolbar_enabled_off"), track(160, 160, 160);
    ASSERT_FALSE(near(ring, track)) << "the test needs the two colours apart";
    // the ring's radius is 20 about (21.5, 21.5); angle 0 is three o'clock, angles run clockwise
    auto on_ring = [](double degrees) {
        // Subtracting 0.5 turns a coordinate into the index of the pixel whose centre is nearest.
        // At 45 degrees, 21.5 + 14.14 - 0.5 is 35.14, giving pixel (35, 35). As y grows downwards,
        // a positive sine moves clockwise.
        const double r = degrees * juce::MathConstants<double>::pi / 180;
        return juce::Point<int>((int)std::lround(21.5 + 20 * std::cos(r) - 0.5),
                                (int)std::lround(21.5 + 20 * std::sin(r) - 0.5));
    };
    // A progress of 0.25 covers 0 to 90 degrees, so 20, 45 and 70 are coloured and 135 is grey.
    // For 0, 1 and NaN the whole ring must have the plain colour, with no track showing.
    struct Case {
        double progress;
        std::vector<double> coloured, grey;
    } cases[] = {
        {0, {45, 135, 225, 315}, {}},
        {0.25, {20, 45, 70}, {135, 225, 315}},
        {0.75, {45, 135, 225}, {315}},
        {1, {45, 135, 225, 315}, {}},
        {std::nan(""), {45, 135, 225, 315}, {}},
    };
    for (const Case &k : cases) {
        c.setProgress(k.progress);
        const juce::Image img = paint(c);
        for (double d : k.coloured)
            EXPECT_TRUE(near(img.getPixelAt(on_ring(d).x, on_ring(d).y), ring)) << k.progress << " at " << d;
        for (double d : k.grey)
            EXPECT_TRUE(near(img.getPixelAt(on_ring(d).x, on_ring(d).y), track)) << k.progress << " at " << d;
    }
    // the icon box is (13.54, 12.25) 12.92 by 15.5: the triangle's tip is
    // filled where the pause bars leave a gap, and its back corner is empty
    c.reset();
    // The icon box spans x 13.54 to 26.46 and y 12.25 to 27.75, which puts pixel (20, 20) at its
    // middle: inside the triangle, but between the two bars.
    const juce::Point<int> gap(20, 20), corner(14, 26);
    juce::Image img = paint(c);
    EXPECT_TRUE(near(img.getPixelAt(gap.x, gap.y), ring));
    EXPECT_EQ(img.getPixelAt(14, 13).getAlpha(), 0) << "above the triangle's slope";
    c.setPlaying(true);
    img = paint(c);
    EXPECT_EQ(img.getPixelAt(gap.x, gap.y).getAlpha(), 0) << "between the bars";
    EXPECT_TRUE(near(img.getPixelAt(corner.x, corner.y), ring)) << "inside the left bar";
    EXPECT_TRUE(near(img.getPixelAt(24, 14), ring)) << "inside the right bar";
}

TEST_F(PlayCircle, AClickSendsTheOwnerResumeWithTheFileNameThenPause)
{
    Owner *owner = Owner::make();
    {
        // The inner scope destroys the button before the owner is freed, since the button holds a
        // pointer to it.
        PlayCircleComponent c((object *)owner);
        c.setBounds(0, 0, 22, 22);
        // The component ID is where the button gets the file name it sends with "resume".
        c.setComponentID("loop one.aif");
        auto click = [&c] {
            const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {5, 5}, {}, 1.0f, 0, 0, 0, 0,
                                     &c, &c, juce::Time::getCurrentTime(), {5, 5}, juce::Time::getCurrentTime(), 1,
                                     false);
            c.mouseDown(e);
            c.mouseUp(e);
        };
        click();
        EXPECT_TRUE(c.isPlaying());
        // The message carries a void pointer, so the type is lost on the way. A base class part
        // can lie at another address than the whole object, hence the cast to the base before
        // comparing.
        EXPECT_EQ(owner->component, static_cast<unibrowser::PreviewButton *>(&c)) << "the button, as the owner drives it";
        click();
        EXPECT_FALSE(c.isPlaying());
        EXPECT_EQ(*owner->heard, (std::vector<std::string>{"resume loop one.aif", "pause"}));
        // a row reusing the button puts it back to rest
        click();
        // The button is now playing and half way round, so both checks below would fail if
        // initializePreview left either state alone.
        c.setProgress(0.5);
        c.initializePreview();
        EXPECT_FALSE(c.isPlaying());
        EXPECT_EQ(c.getProgress(), 0);
    }
    object_free(owner);
}

TEST_F(PlayCircle, TheBoxSweepsItsRingInFifteenSecondsAndStops)
{
    load(viewtest::document({viewtest::box("playcircle", "pc", 10, 10, 22, 22)}));
    BoxComponent *bc = component("pc");
    ASSERT_NE(bc, nullptr);
    auto *c = dynamic_cast<PlayCircleComponent *>(bc->getContainedComponent());
    ASSERT_NE(c, nullptr);
    object *box = (object *)jbox_get_object(boxnamed("pc"));
    // The start time moves on by 1e6 with each run in the same process, so a repeated test never
    // goes back in scheduler time.
    static double base = 7e8;
    base += 1e6;
    double now = base;
    auto send = [&](long n) { itmtest::run_at(now, [&] { object_method(box, gensym("int"), (void *)(t_atom_long)n); }); };
    // One step is 100 ms, so a 15 s sweep takes 150 steps and n steps add n/150. The queues are
    // pumped after the loop, before a test reads the progress.
    auto ticks = [&](int n) {
        for (int i = 0; i < n; ++i) {
            now += 100;
            itmtest::poll_at(now);
        }
        vektest::pump_queues();
    };
    send(1);
    EXPECT_TRUE(c->isPlaying());
    ticks(50);
    EXPECT_NEAR(c->getProgress(), 50.0 / 150, 1e-9);
    send(1); // no restart during a sweep
    ticks(25);
    EXPECT_NEAR(c->getProgress(), 75.0 / 150, 1e-9);
    send(0); // stops where it is
    EXPECT_FALSE(c->isPlaying());
    ticks(10);
    EXPECT_NEAR(c->getProgress(), 75.0 / 150, 1e-9);
    send(1); // and goes on from there
    // 75 steps were done before the stop, and 75 more make the full 150.
    ticks(75);
    EXPECT_GE(c->getProgress(), 1 - 1e-9);
    EXPECT_FALSE(c->isPlaying()) << "the play triangle is back at the end";
    const double done = c->getProgress();
    ticks(5);
    EXPECT_EQ(c->getProgress(), done) << "the clock stopped";
    send(1); // a finished sweep starts again
    ticks(1);
    EXPECT_NEAR(c->getProgress(), 1.0 / 150, 1e-9);
    // Stops the new sweep, so it is not left running when the test ends.
    send(0);
}

} // namespace
