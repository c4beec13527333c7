// The editors' tests' fixture, beside the patcher view's (the kernel, one
// JUCE message loop, patchers with views): the shipped interface colours (app/interfaces/vekcolors.json), and an owner
// object with "syntax" and "dirty" attributes that records the messages
// an editor sends it.
#pragma once

#include "kernel/vek.h"
#include "tests/support/ui/loop.h"

#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>
#include <string>
#include <vector>

class JedFrameComponent;

namespace editortest {

struct Owner {
    object ob;
    symbol *syntax;
    char dirty;
    std::vector<std::string> *heard;
    JedFrameComponent *frame;     /* hears the find bar's messages when set */
    const char *errorstatus;      /* the answer to "geterrorstatus" */
};

// The shipped interface colours, read once (owner_new reads them).
void load_colours();

// A new owner of that syntax (".js", ".cpp", "" for plain text).
Owner *owner_new(const char *syntax);
void owner_free(Owner *o);

// A borderless desktop window at a screen rectangle holding content (not
// owned), shown in front with the keyboard focus.
class Window {
public:
    Window(juce::Component &content, juce::Rectangle<int> screen);
    ~Window();

private:
    std::unique_ptr<juce::Component> window_;
};

// The document's tokens as "kind:text" with JUCE's tokeniser loop.
std::vector<std::string> tokens(juce::CodeTokeniser &t, const juce::String &text);

} // namespace editortest
