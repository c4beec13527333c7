// A still window takes no frames: a window's frame timer stops once it has
// nothing to repaint, and the next repaint starts it again. A repaint
// starts from a cleared back buffer.
#include "tests/support/ui/loop.h"
#include "tests/support/ui/xinput.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Runs the loop until the count stays put for half a second; false when it
// never does within the patience.
bool stops(const int &count)
{
    int last = -1;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + vektest::k_patience_seconds * 1000;
    while (juce::Time::getMillisecondCounterHiRes() < deadline) {
        if (count == last)
            return true;
        last = count;
        vektest::run_until([] { return false; }, 0.5);
    }
    return false;
}

} // namespace

TEST(Frames, AStillWindowTakesNoFramesAndARepaintStartsThemAgain)
{
    VEKTEST_NEEDS_DISPLAY();
    juce::DocumentWindow window("frames", juce::Colours::white, 0, false);
    window.setUsingNativeTitleBar(true);
    window.setBounds(100, 100, 200, 150);
    window.addToDesktop(window.getDesktopWindowStyleFlags());
    window.setVisible(true);
    int frames = 0;
    juce::VBlankAttachment counter(&window, [&] { ++frames; });
    ASSERT_TRUE(vektest::run_until([&] { return frames > 0; })) << "a window just shown takes frames";
    ASSERT_TRUE(stops(frames)) << "the frames of a still window went on";
    const int still = frames;
    vektest::run_until([] { return false; }, 1.0);
    EXPECT_EQ(frames, still) << "a still window took frames";
    window.repaint();
    ASSERT_TRUE(vektest::run_until([&] { return frames > still; })) << "a repaint started no frames";
    // the frames end with the drawing, not 3 s later when the back buffer goes
    // (100 a second until then)
    const int drawn = frames;
    vektest::run_until([] { return false; }, 2.0);
    EXPECT_LT(frames - drawn, 20) << "a window that had drawn went on taking frames";
    window.removeFromDesktop();
}

namespace {

// Paints a see-through patch and leaves the rest unpainted; counts its
// paints on screen.
struct SeeThrough : juce::Component {
    juce::Rectangle<int> spot{10, 10, 40, 30};
    int paints = 0;
    bool offscreen = false;
    void paint(juce::Graphics &g) override
    {
        paints += offscreen ? 0 : 1;
        g.setColour(juce::Colour(0x80ff8040));
        g.fillRect(spot);
    }
};

// Whether the window shows c as painted over transparent black (the back
// buffer's clear), pixel for pixel, read from the server on a connection of
// its own (a 24-bit true-colour screen); where it does not, the first pixel
// off.
bool showsOverBlack(SeeThrough &c, std::string &off)
{
    juce::Image want(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    {
        juce::Graphics g(want);
        c.offscreen = true;
        c.paintEntireComponent(g, false);
        c.offscreen = false;
    }
    static ::Display *const display = XOpenDisplay(nullptr);
    XImage *shown = display ? XGetImage(display, (::Window)c.getWindowHandle(), 0, 0, (unsigned)c.getWidth(),
                                        (unsigned)c.getHeight(), AllPlanes, ZPixmap)
                            : nullptr;
    if (!shown) {
        off = "no picture of the window";
        return false;
    }
    const std::unique_ptr<XImage, void (*)(XImage *)> owned(shown, [](XImage *i) { XDestroyImage(i); });
    const juce::Image::BitmapData wanted(want, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < c.getHeight(); y++)
        for (int x = 0; x < c.getWidth(); x++) {
            const juce::PixelARGB w = *(const juce::PixelARGB *)wanted.getPixelPointer(x, y);
            const unsigned long got = XGetPixel(shown, x, y);
            const unsigned long wantRGB = ((unsigned long)w.getRed() << 16) | ((unsigned long)w.getGreen() << 8) |
                                          w.getBlue();
            if ((got & 0xffffff) != wantRGB) {
                off = juce::String::formatted("(%d, %d) shows %06lx, not %06lx", x, y, got & 0xffffff, wantRGB)
                          .toStdString();
                return false;
            }
        }
    return true;
}

} // namespace

// Each repaint draws on a cleared back buffer: what a window leaves
// unpainted shows black and what it paints see-through shows over black,
// at the first paint, after a repaint of the same picture (not blended
// twice) and after the patch moves (not left where it was).
TEST(Frames, EachRepaintStartsFromAClearedBackBuffer)
{
    VEKTEST_NEEDS_DISPLAY();
    SeeThrough c;
    c.setBounds(100, 100, 120, 80);
    c.addToDesktop(0);
    c.setVisible(true);
    ASSERT_TRUE(vektest::showing(c));
    std::string off;
    const struct {
        juce::Rectangle<int> spot, repainted;
        const char *what;
    } steps[] = {
        {{10, 10, 40, 30}, {}, "the first paint"},
        {{10, 10, 40, 30}, {0, 0, 60, 45}, "the same picture, part of it repainted"},
        {{50, 30, 40, 30}, {0, 0, 120, 80}, "the patch moved, all repainted"},
        {{60, 35, 40, 30}, {40, 20, 70, 50}, "moved again, the area of both repainted"},
    };
    for (const auto &step : steps) {
        c.spot = step.spot;
        const int paints = c.paints;
        if (!step.repainted.isEmpty())
            c.repaint(step.repainted);
        ASSERT_TRUE(vektest::run_until([&] { return c.paints > paints || step.repainted.isEmpty(); })) << step.what;
        vektest::toolkit_catch_up(); /* the server has drawn what the paint sent */
        EXPECT_TRUE(vektest::run_until([&] { return showsOverBlack(c, off); })) << step.what << ": " << off;
    }
    c.removeFromDesktop();
}
