// The fixture of the patcher view's tests: the kernel with the vek object
// (which makes the view class), one JUCE message loop and the text
// measuring for the program, as the application starts them, and
// patchers built from document text (unlocked unless they say otherwise) with a view that has no window, so
// the canvas paints into images without a display.
#pragma once

#include "kernel/vek.h"
#include "patcher/jbox.h"
#include "tests/support/ui/testbox.h"
#include "ui/patcherview/patcherview.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

class PatcherComponent;
class BoxComponent;

namespace viewtest {

// A box record: class, id, rectangle, then more entries ("\"text\": \"+ 1\"").
std::string box(const std::string &vekclass, const std::string &id, double x, double y, double w, double h,
                const std::string &extra = "");
std::string cord(const std::string &from, long outlet, const std::string &to, long inlet);
std::string document(const std::vector<std::string> &boxes, const std::vector<std::string> &lines = {},
                     const std::string &extra = "");

// The test box class (tests/support/ui/testbox.h), made at the start; a
// box record of one with its inlets and outlets.
using vektest::testbox_heard;
using vektest::testbox_paints;
std::string testbox(const std::string &id, double x, double y, double w, double h, long ins = 1, long outs = 1);

// Runs what the patcher and the view deferred.
void pump();
// Gives a component of a shown window the keyboard focus, waiting for the
// window to take it; whether it has it.
bool focus(juce::Component *c);

// A box of a test class whose struct starts with its _jbox and which is its
// own object, made from the creation arguments; null when jbox_new fails.
void *new_own_box(vekclass *c, long argc, atom *argv);

class ViewTest : public ::testing::Test {
protected:
    void TearDown() override;
    // A patcher from document text and a view of it without a window (the
    // patcher loaded before goes).
    object *load(const std::string &json);
    object *view() const { return view_; }
    object *patcher() const { return patcher_; }
    PatcherComponent *canvas() const;
    BoxComponent *component(const char *id) const;
    _jbox *boxnamed(const char *id) const;
    // The canvas content at the view's zoom, as an image.
    juce::Image snapshot() const;
    // Shows the patcher in a window (needs a display): the new view that
    // owns the window, and its canvas in *canvas; null when none showed.
    object *showInWindow(PatcherComponent **canvas) const;

private:
    object *patcher_ = nullptr;
    object *view_ = nullptr;
};

// Colour components of a pixel, 0-255.
struct rgb {
    int r, g, b;
};
rgb pixel(const juce::Image &image, int x, int y);
// The number of pixels with a channel that differs by more than
// `tolerance` (all of them when the sizes differ).
int differing_pixels(const juce::Image &a, const juce::Image &b, int tolerance = 0);
// The bytes of an image's pixels, row by row, without the rows' padding.
std::vector<juce::uint8> image_bytes(const juce::Image &image);
// A software image of random colours and alphas, the same for a seed.
juce::Image random_image(juce::Image::PixelFormat format, int w, int h, int seed);

} // namespace viewtest
