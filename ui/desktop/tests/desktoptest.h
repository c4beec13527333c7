// The desktop tests' fixture: the view tests' kernel and message loop with
// this library's classes, and a stand-in owner object that records the
// messages it gets and answers what a patcher view or a box's owner would:
// a toolbar button's screen rectangle and bar, a component, a rectangle.
// Its plain form ("desktoptestplain") has only "notify" and the records.
#pragma once

#include "ui/patcherview/tests/viewtest.h"
#include "tests/support/ui/loop.h"
#include "tests/support/ui/xinput.h"

#include <functional>
#include <string>
#include <vector>

namespace desktoptest {

struct t_owner {
    object ob;
    void *obex;
    std::vector<std::string> *heard;
    juce::Component *component;
    _rect button;
    long bar;
    _rect rect;
    double zoom;
};

// This library's classes and the owners', made once.
void classes_register();
// A new owner (full or plain); free with object_free.
t_owner *owner_new(bool plain = false);
// What it heard since the last take, one message name each (with an int
// argument after a blank when the message had one, as "audiocaptureauth 1").
std::vector<std::string> take(t_owner *o);
bool heard(t_owner *o, const std::string &line);
// The box classes "vglowner" (recording "boxscreenrectchanged",
// "patcherview_vis" and "patcherview_invis" here) and "vglplain" (none of them).
void glboxes_register();
std::vector<std::string> &gl_heard();
// Run by any owner's "colorchanged" after it is recorded, when set.
extern std::function<void(_jrgba *)> on_colorchanged;

} // namespace desktoptest
