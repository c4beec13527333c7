// The fixture of the frame's tests: the view fixture's patchers, a toolbar
// group of four toolbars made of test commands, and the frame of a view in
// a window of its own (needs a display) or around a windowless view.
#pragma once

#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherwindow/PatcherFrameComponent.h"
#include "ui/patcherwindow/PatcherToolbarComponent.h"

#include <memory>
#include <string>
#include <vector>

namespace frametest {

// Defines toolbar id with the names, each a command of that name unless it
// is a spacer or already exists (as a command, menu or control).
void toolbar(const char *id, const std::vector<const char *> &names);
// The group "patchereditor" of four toolbars "ft_bottom", "ft_top",
// "ft_left", "ft_right" (an empty list leaves that toolbar out).
void group(const std::vector<const char *> &bottom, const std::vector<const char *> &top,
           const std::vector<const char *> &left, const std::vector<const char *> &right);

class FrameTest : public viewtest::ViewTest {
protected:
    // A frame around the windowless view of the patcher loaded last, sized
    // for a canvas of w × h; the view reaches it as its frame.
    PatcherFrameComponent &frameAround(int w = 400, int h = 300);
    // The patcher shown in a window of its own; its frame, or null.
    PatcherFrameComponent *showFramed();
    object *shownView() const { return shown_; }

private:
    object *shown_ = nullptr;
};

} // namespace frametest
