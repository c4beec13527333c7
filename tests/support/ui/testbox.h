// The interface tests' box class "vtestbox": a user-interface box whose box
// record entries "ins" (further inlets) and "outs" (outlets) give its ports,
// one each by default, and "outtype" the type of its outlets (none: any
// message). It takes any message and ignores it. It records the mouse, key and focus messages it
// gets, in order: "mousedown 12 5 16", "key 97 0 97", "keyup 97 0 97",
// "focusgained", "focuslost"; its assistance names the port ("inlet 1",
// "outlet 0"); it handles "boxcontextmenu" itself when Shift is held. Made
// multitouch, it records its pointer messages: "mt_mousedown 0 12 5"
// (pointer index, point). Its "paint" draws nothing and counts its calls.
#pragma once

#include <string>
#include <vector>

namespace vektest {

constexpr const char *k_testbox_class = "vtestbox";

// Makes the class (once; later calls do nothing). Call after the kernel's start.
void testbox_register();
// What the test boxes heard, oldest first; a test clears it when it likes.
std::vector<std::string> &testbox_heard();
// How often a test box was asked to paint.
int &testbox_paints();

} // namespace vektest
