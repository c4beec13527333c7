// The fixture of the patcher view's tests: the kernel with the vek object
// (which makes the view class), one JUCE message loop and the text
// measuring for the program, as the application starts them, and
// patchers built from document text (unlocked unless they say otherwise) with a view that has no window, so
// the canvas paints into images without a display.
#pragma once

#include "kernel/vek.h"
#include "patcher/jbox.h"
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

// A user-interface box class for the tests ("vtestbox", box record entries
// "ins" further inlets and "outs" outlets, one each by default) that
// records the mouse, key and focus messages it gets: "mousedown 12 5 16",
// "key 97 0 97", "keyup 97 0 97", "focusgained"; its
// assistance names the port ("inlet 1", "outlet 0"); it handles
// "boxcontextmenu" itself when Shift is held. Made multitouch, it
// records its pointer messages: "mt_mousedown 0 12 5" (pointer index, point).
// Its "paint" draws nothing and counts its calls in testbox_paints().
std::vector<std::string> &received();
int &testbox_paints();
std::string testbox(const std::string &id, double x, double y, double w, double h, long ins = 1, long outs = 1);

// Runs what the patcher and the view deferred.
void pump();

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

} // namespace viewtest
