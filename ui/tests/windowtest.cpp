// The window tests' fixture: the kernel, JUCE's message loop and the
// stand-in owner of window objects.
#include "ui/tests/windowtest.h"
#include "tests/support/kernel.h"

#include <memory>

namespace wintest {
namespace {

// Registers a kernel class whose instances stand in for the owner of a window object, and lets
// tests make, watch and free them. The class is registered when the kernel environment starts; a
// second environment holds the JUCE message loop. owner_window makes a window with the owner as
// its argument, and the handlers here answer the owner's messages from fields a test can set,
// noting many of them in the received list. The fixture frees its owners after the test and then
// runs the loop briefly.
vekclass *s_owner_class;

void record(Owner *o, const char *message)
{
    // owner_free clears the list before it frees the object, so a message arriving after that is
    // dropped.
    if (o->received)
        o->received->push_back(message);
}

void owner_getcomponent(Owner *o, juce::Component **out)
{
    record(o, "getcomponent");
    if (out)
        *out = o->content;
}

void owner_getframecomponent(Owner *o, juce::Component **out)
{
    if (out)
        *out = o->frame;
}

/* The patcher view frees its window when it closes. */
void owner_close(Owner *o)
{
    record(o, "close");
    if (o->window) {
        t_jwind *w = o->window;
        // Cleared before the free, so a "close" that comes back while the window is going finds
        // nothing to free a second time. Tests also read the null as "the window has closed".
        o->window = nullptr;
        object_free(w);
    }
}

void owner_okclose(Owner *o, char *, short *answer)
{
    record(o, "okclose");
    // With 0 the caller's own value in *answer is left as it was.
    if (o->okclose_answer)
        *answer = o->okclose_answer;
}

long owner_forbidclose(Owner *o) { return o->forbid; }

long owner_rawsave(Owner *o, long *handled)
{
    // With rawsave at -1, *handled becomes 1 and -1 is returned; with 0, *handled is not touched.
    if (o->rawsave)
        *handled = 1;
    return o->rawsave;
}
long owner_refcountoverride(Owner *) { return 0; }
void owner_close_canceled(Owner *o) { record(o, "close_canceled"); }
void owner_recreate_invis(Owner *o) { record(o, "recreate_invis"); }
void owner_recreate_vis(Owner *o) { record(o, "recreate_vis"); }

long owner_saveto(Owner *o, char *name, short, long)
{
    // The name is part of the record, so a test must ask received() for the full text, such as
    // "saveto x". The name must not be null.
    record(o, (std::string("saveto ") + name).c_str());
    // Nothing is written to disk: the save counts as done and the owner becomes clean.
    o->dirty = 0;
    return 0;
}

// One row of the attribute table: size is the number of elements of an array field, or 0 for a
// single value, and offset is the field's place in Owner.
struct fieldattr {
    const char *name;
    const char *type;
    long size;
    long offset;
};

void owner_initclass()
{
    vekclass *c = class_new("wintest_owner", nullptr, nullptr, sizeof(Owner), nullptr, ATOM_NOTHING, 0);
    class_obexoffset_set(c, offsetof(Owner, obex));
    const fieldattr fields[] = {
        {"title", "symbol", 0, offsetof(Owner, title)},
        {"filepath", "symbol", 0, offsetof(Owner, filepath)},
        {"savefilepath", "symbol", 0, offsetof(Owner, savefilepath)},
        {"filename", "symbol", 0, offsetof(Owner, filename)},
        {"name", "symbol", 0, offsetof(Owner, name)},
        {"dirty", "char", 0, offsetof(Owner, dirty)},
        {"visible", "char", 0, offsetof(Owner, visible)},
        {"hashorizscroll", "char", 0, offsetof(Owner, hashorizscroll)},
        {"hasvertscroll", "char", 0, offsetof(Owner, hasvertscroll)},
        {"listwindow", "char", 0, offsetof(Owner, listwindow)},
        {"inhibitosboundsconstraints", "char", 0, offsetof(Owner, inhibitosboundsconstraints)},
        {"enabletransparentbgwithtitlebar", "char", 0, offsetof(Owner, enabletransparentbgwithtitlebar)},
        {"bgcolor", "float64", 4, offsetof(Owner, bgcolor)},
        {"windowrect", "float64", 4, offsetof(Owner, windowrect)},
        {"rect", "float64", 4, offsetof(Owner, rect)},
        {"patcher", "object", 0, offsetof(Owner, patcher)},
    };
    // The size picks the kind of attribute: "rect" with 4 becomes an array of four doubles,
    // "title" with 0 a single symbol.
    for (const fieldattr &f : fields)
        class_addattr(c, f.size ? attr_offset_array_new(f.name, gensym(f.type), f.size, 0, nullptr, nullptr, -1, f.offset)
                                : attr_offset_new(f.name, gensym(f.type), 0, nullptr, nullptr, f.offset));
    // The casts drop the signatures, so the compiler can't check that a handler's parameters match
    // what the sender passes.
    class_addmethod(c, (method)owner_getcomponent, "getcomponent", ATOM_CANT, 0);
    class_addmethod(c, (method)owner_getframecomponent, "getframecomponent", ATOM_CANT, 0);
    class_addmethod(c, (method)owner_close, "close", ATOM_CANT, 0);
    class_addmethod(c, (method)owner_okclose, "okclose", ATOM_CANT, 0);
    class_addmethod(c, (method)owner_forbidclose, "forbidclose", ATOM_CANT, 0);
    class_addmethod(c, (method)owner_rawsave, "rawsave", ATOM_CANT, 0);
    class_addmethod(c, (method)owner_refcountoverride, "refcountoverride", ATOM_CANT, 0);
    class_addmethod(c, (method)owner_close_canceled, "close_canceled", ATOM_CANT, 0);
    class_addmethod(c, (method)owner_recreate_invis, "recreate_invis", ATOM_CANT, 0);
    class_addmethod(c, (method)owner_recreate_vis, "recreate_vis", ATOM_CANT, 0);
    class_addmethod(c, (method)owner_saveto, "saveto", ATOM_CANT, 0);
    class_register(VEK_SYM("nobox"), c);
    s_owner_class = c;
}

/* One JUCE message loop for the program, made only where there is a
 * display to show windows on. */
class JuceEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!have_display())
            return;
        // Without a display this stays null, and the reset in TearDown does nothing.
        juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override { juce_.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
};

::testing::Environment *const s_kernel = vektest::start_kernel(VEK_TARGET_EDITOR, [] { owner_initclass(); });
::testing::Environment *const s_juce = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

} // namespace

Owner *owner_new(double x, double y, double w, double h)
{
    auto *o = (Owner *)object_alloc(s_owner_class);
    // The window, the components and the canned answers are not set here, so the code counts on
    // object_alloc giving zeroed memory: owner_window tests o->window before it is first written.
    o->title = o->filepath = o->savefilepath = o->filename = o->name = VEK_SYM("");
    o->visible = 1;
    const double white[4] = {1, 1, 1, 1};
    std::copy(white, white + 4, o->bgcolor);
    const double r[4] = {x, y, w, h};
    std::copy(r, r + 4, o->windowrect);
    // Made with new, so owner_free has to delete it.
    o->received = new std::vector<std::string>;
    return o;
}

void owner_free(Owner *o)
{
    // The window goes first, while the owner and its list are still whole, as freeing it may send
    // the owner messages.
    if (o->window)
        object_free(o->window);
    o->window = nullptr;
    delete o->received;
    o->received = nullptr;
    object_free(o);
}

t_jwind *owner_window(Owner *o)
{
    if (!o->window) {
        atom a;
        atom_setobj(&a, o);
        // Later calls return this same window until "close" clears the field; the next call then
        // makes a new one.
        o->window = (t_jwind *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jwind"), 1, &a);
    }
    return o->window;
}

long received(Owner *o, const std::string &message)
{
    long n = 0;
    for (const std::string &m : *o->received)
        n += m == message;
    return n;
}

VekTopLevelWindow *desktop_of(t_jwind *w)
{
    juce::Component *c = nullptr;
    object_method(w, VEK_SYM("getcomponent"), &c);
    // Null when the window gave no component or one of another type, so callers must check.
    return dynamic_cast<VekTopLevelWindow *>(c);
}

void settle(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

void WindowTest::SetUp()
{
    // The skip returns from this function only: gtest leaves out the test body but still calls
    // TearDown, and a derived SetUp goes on after its call to this one.
    if (!have_display())
        GTEST_SKIP() << "no display: the window tests run under Xvfb";
}

void WindowTest::TearDown()
{
    for (Owner *o : owners_)
        owner_free(o);
    owners_.clear();
    if (have_display()) /* without one there is no message loop to run */
        settle(10);
}

Owner *WindowTest::make_owner(double x, double y, double w, double h)
{
    // The fixture keeps ownership: a test that freed this owner itself would have it freed again
    // in TearDown.
    owners_.push_back(owner_new(x, y, w, h));
    return owners_.back();
}

} // namespace wintest
