// The editors' tests' fixture (see editortest.h).
#include "editors/tests/editortest.h"

#include "editors/code/JedFrameComponent.h"
#include "style/jcolortheme.h"
#include "tests/support/ui/xinput.h"

#include <cstddef>
#include <memory>

namespace editortest {
namespace {

// Provides what the editor tests share: a recording owner object, a desktop window and a token
// lister. The owner's class is registered on the first owner_new and kept in s_owner for later
// calls. Its handlers append to heard, which the tests read back, and find messages also go on to
// frame when that is set. Colours are loaded before an owner is made, so an editor built on it can
// look them up.
vekclass *s_owner = nullptr;

// Expects one object argument, the editor. A different call is still recorded, but under another
// text, so a test comparing with "paste" fails visibly.
t_vek_err owner_paste(Owner *x, symbol *, long argc, atom *argv, atom *)
{
    x->heard->push_back(argc == 1 && atom_gettype(argv) == ATOM_OBJ ? "paste" : "paste without the editor");
    return VEK_ERR_NONE;
}

// The handler is not told which message called it, so there is one instance per name. N indexes
// names and must agree with the registrations in owner_new: owner_find<3> has to be registered as
// "findnextclicked".
template <int N> void owner_find(Owner *x)
{
    static const char *const names[] = {"finddoneclicked", "findreturnkeypressed", "findtextchanged",
                                        "findnextclicked", "findprevclicked"};
    x->heard->push_back(names[N]);
    if (x->frame)
        x->frame->handleFindMessage(gensym(names[N]));
}

const char *owner_errorstatus(Owner *x) { return x->errorstatus; }
void owner_selectline(Owner *x, t_ptr_int line) { x->heard->push_back("selectline " + std::to_string(line)); }

class Opaque : public juce::Component {
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::white); }
};

} // namespace

void load_colours()
{
    static bool loaded = false;
    if (loaded)
        return;
    // Set before the work starts, so a failed load is reported once and not repeated for later
    // owners.
    loaded = true;
    short folder = path_new_from_folder(VEK_TEST_SOURCE_DIR "/app/interfaces");
    ASSERT_NE(folder, 0);
    jcolor_interface_fromfile("vekcolors.json", folder);
}

Owner *owner_new(const char *syntax)
{
    load_colours();
    if (!s_owner) {
        s_owner = class_new("edtestowner", nullptr, nullptr, sizeof(Owner), nullptr, 0L);
        // The attributes write straight into the struct at these offsets, so the declared types
        // must match the fields: a symbol pointer for syntax, a char for dirty.
        class_addattr(s_owner, attr_offset_new("syntax", VEK_SYM("symbol"), 0, nullptr, nullptr,
                                               (long)offsetof(Owner, syntax)));
        class_addattr(s_owner, attr_offset_new("dirty", VEK_SYM("char"), 0, nullptr, nullptr,
                                               (long)offsetof(Owner, dirty)));
        class_addmethod(s_owner, (method)owner_paste, "paste", ATOM_GIMMEBACK, 0L);
        class_addmethod(s_owner, (method)owner_find<0>, "finddoneclicked", 0L);
        class_addmethod(s_owner, (method)owner_find<1>, "findreturnkeypressed", 0L);
        class_addmethod(s_owner, (method)owner_find<2>, "findtextchanged", 0L);
        class_addmethod(s_owner, (method)owner_find<3>, "findnextclicked", 0L);
        class_addmethod(s_owner, (method)owner_find<4>, "findprevclicked", 0L);
        class_addmethod(s_owner, (method)owner_errorstatus, "geterrorstatus", ATOM_CANT, 0L);
        class_addmethod(s_owner, (method)owner_selectline, "selectline", ATOM_CANT, 0L);
        class_register(gensym("nobox"), s_owner);
    }
    // object_alloc runs no C++ constructors, so the fields are set by hand and heard is a pointer
    // to a vector made with new.
    auto *x = (Owner *)object_alloc(s_owner);
    x->syntax = gensym(syntax);
    x->dirty = 0;
    x->heard = new std::vector<std::string>();
    x->frame = nullptr;
    x->errorstatus = nullptr;
    return x;
}

void owner_free(Owner *o)
{
    // Must come first, since o may not be read after object_free.
    delete o->heard;
    object_free(o);
}

Window::Window(juce::Component &content, juce::Rectangle<int> screen) : window_(std::make_unique<Opaque>())
{
    window_->setBounds(screen);
    window_->addAndMakeVisible(content);
    content.setBounds(window_->getLocalBounds());
    window_->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    window_->setVisible(true);
    window_->toFront(true);
    EXPECT_TRUE(vektest::showing(*window_));
}

Window::~Window()
{
    // The content belongs to the caller, so it is detached before the window is destroyed.
    window_->removeAllChildren();
    window_.reset();
    vektest::toolkit_catch_up();
}

std::vector<std::string> tokens(juce::CodeTokeniser &t, const juce::String &text)
{
    juce::CodeDocument doc;
    doc.replaceAllContent(text);
    juce::CodeDocument::Iterator it(doc);
    std::vector<std::string> out;
    // The limit ends the loop even if a tokeniser never reaches the end. Whitespace is skipped
    // before start is taken, so it is absent from the output.
    for (int guard = 0; guard < 10000; ++guard) {
        it.skipWhitespace();
        const int start = it.getPosition();
        if (it.isEOF())
            break;
        const int kind = t.readNextToken(it);
        const int end = it.getPosition();
        // A tokeniser that consumes nothing would return the same position for good; "stuck" makes
        // that show up in the comparison.
        if (end <= start) {
            out.push_back("stuck");
            break;
        }
        out.push_back(std::to_string(kind) + ":" + doc.getTextBetween({doc, start}, {doc, end}).toStdString());
    }
    return out;
}

} // namespace editortest
