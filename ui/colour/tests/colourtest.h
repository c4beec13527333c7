// The colour tests' fixture: the view tests' kernel and message loop with
// this library's classes, a folder of files on the search path, and three
// box classes with their colour under different attributes: "cwnamed"
// (its "colorattrname" names "accentcolor"), "cwplain" ("color") and
// "cwmapped" ("bordercolor", which its style map names for "color").
#pragma once

#include "ui/patcherview/tests/viewtest.h"
#include "tests/support/tempfolder.h"
#include "tests/support/ui/loop.h"

#include <string>

namespace colourtest {

void classes_register();
// A folder put on the search path once, for the tests' files.
vektest::TempFolder &files();
short files_path();
// A swatches file of these "color" entries (JSON arrays as text).
std::string swatches_json(const std::vector<std::string> &colours);
_jrgba colour_attr(object *o, const char *attr);
// A mouse event on c at (x, y) from the main pointer.
juce::MouseEvent at(juce::Component *c, float x, float y, bool dragged = false);
// Counts a broadcaster's change messages.
struct Changes : juce::ChangeListener {
    explicit Changes(juce::ChangeBroadcaster &b) : source(b) { b.addChangeListener(this); }
    ~Changes() override { source.removeChangeListener(this); }
    void changeListenerCallback(juce::ChangeBroadcaster *) override { ++count; }
    // The count once what was sent is delivered.
    int delivered()
    {
        vektest::run_until([] { return false; }, 0.05);
        return count;
    }
    juce::ChangeBroadcaster &source;
    int count = 0;
};

} // namespace colourtest
