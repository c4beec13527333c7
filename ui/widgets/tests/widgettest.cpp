// The widget tests' fixture (see widgettest.h).
#include "ui/widgets/tests/widgettest.h"
#include "environment/simpleprefs.h"
#include "graphics/font.h"
#include "tests/support/kernel.h"
#include "ui/shellui/namedcolour.h"
#include "ui/windows/platform.h"
#include "ui/widgets/widgets.h"


#include <cstdlib>
#include <sstream>
#include <utility>

namespace widgettest {
namespace {

// Sets up what the widget tests stand on and offers it through the functions of the widgettest
// namespace. One gtest environment keeps the JUCE toolkit alive between SetUp and TearDown, while
// the kernel's start-up callback readies the preferences and the widgets' classes. Theme answers
// colour lookups from a single static map, and Window puts a component on the desktop. A recorder
// is a kernel object whose methods append one line per message to a vector it owns, which tests
// read through heard() and heard_count().
class JuceEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (have_display())
            vek_x11_intern_window_atoms();
        juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        jfont_init();
    }
    void TearDown() override
    {
        vekwidgets_shutdown(); /* as the application's shutdown step does */
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations(false); /* fading drag images */
        // Last, since the cancelled animations' images are components and must go while the
        // toolkit is still up.
        juce_.reset();
    }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
};

::testing::Environment *const s_kernel = vektest::start_kernel(VEK_TARGET_EDITOR, [] {
    simpleprefs_init();
    vekwidgets_init();
});
::testing::Environment *const s_juce = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

std::map<std::string, juce::Colour> &theme()
{
    // Shared by all Theme objects: with two alive at once they would mix their colours, and the
    // first destroyed would end both.
    static std::map<std::string, juce::Colour> colours;
    return colours;
}

bool theme_lookup(symbol *name, juce::Colour &out)
{
    // A miss leaves out untouched, so the caller's starting colour stands.
    auto it = theme().find(name->name);
    if (it == theme().end())
        return false;
    out = it->second;
    return true;
}

/* ---- the recorder ---- */

struct Recorder {
    // First member, since a recorder is handed out as an object * and cast back.
    object ob;
    // A pointer because object_alloc makes the memory by size and runs no constructor;
    // recorder_new creates the vector and recorder_free deletes it.
    std::vector<std::string> *heard;
};

vekclass *s_recorder = nullptr;

// A name's index here is the template argument of its method, so a name added to the table gets
// its method without further code.
const char *const kPlain[] = {"findreturnkeypressed", "finddoneclicked", "findtextchanged", "findselectallclicked",
                              "findprevclicked",      "findnextclicked", "commandupdate",   "click"};

// The handler is not told which message called it, so the name's index is compiled in.
template <size_t N> void *plain(Recorder *x)
{
    x->heard->push_back(kPlain[N]);
    return nullptr;
}

std::string number(double v)
{
    // Default stream formatting drops a zero fraction: 120.0 gives "120" and 46.5 gives "46.5".
    std::ostringstream s;
    s << v;
    return s.str();
}

void *results1(Recorder *x, double left, double bottom)
{
    x->heard->push_back("findresults1clicked " + number(left) + " " + number(bottom));
    return nullptr;
}

void *results2(Recorder *x, double left, double bottom)
{
    x->heard->push_back("findresults2clicked " + number(left) + " " + number(bottom));
    return nullptr;
}

void *recorder_notify(Recorder *x, symbol *, symbol *msg, void *, void *)
{
    x->heard->push_back(std::string("notify ") + msg->name);
    return nullptr;
}

template <size_t... N> void add_plain(vekclass *c, std::index_sequence<N...>)
{
    (class_addmethod(c, (method)plain<N>, kPlain[N], ATOM_CANT, 0L), ...);
}

} // namespace

void settle(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

Theme::Theme() { vek_named_colour_setsource(&theme_lookup); }

Theme::~Theme()
{
    // The lookup is taken out before the colours it reads are cleared.
    vek_named_colour_setsource(nullptr);
    theme().clear();
}

void Theme::set(const std::string &name, juce::Colour c) { theme()[name] = c; }

namespace {
struct Opaque : juce::Component {
    Opaque() { setOpaque(true); }
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::white); }
};
} // namespace

Window::Window(juce::Component &content, juce::Rectangle<int> screen) : window_(std::make_unique<Opaque>())
{
    window_->setBounds(screen);
    window_->addAndMakeVisible(content);
    window_->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    window_->setVisible(true);
    window_->toFront(true);
    // A non-fatal check, because gtest's fatal ones return from the function and cannot stand in a
    // constructor.
    EXPECT_TRUE(vektest::showing(*window_));
}

Window::~Window()
{
    // The content belongs to the test, so it is detached before its parent goes.
    window_->removeAllChildren();
    window_.reset();
    vektest::toolkit_catch_up();
}

juce::Point<int> on_screen(juce::Component &c, int x, int y) { return c.localPointToGlobal(juce::Point<int>(x, y)); }

object *recorder_new()
{
    // The class is made at the first call, when the kernel must already run, and is reused by
    // later recorders.
    if (!s_recorder) {
        s_recorder = class_new("wtestrecorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0L);
        add_plain(s_recorder, std::make_index_sequence<sizeof kPlain / sizeof *kPlain>());
        class_addmethod(s_recorder, (method)results1, "findresults1clicked", ATOM_CANT, 0L);
        class_addmethod(s_recorder, (method)results2, "findresults2clicked", ATOM_CANT, 0L);
        class_addmethod(s_recorder, (method)recorder_notify, "notify", ATOM_CANT, 0L);
        class_register(gensym("nobox"), s_recorder);
    }
    auto *x = (Recorder *)object_alloc(s_recorder);
    x->heard = new std::vector<std::string>();
    return (object *)x;
}

void recorder_free(object *r)
{
    // The vector goes first, while the object's memory can still be read.
    delete ((Recorder *)r)->heard;
    object_free(r);
}

std::vector<std::string> &heard(object *r) { return *((Recorder *)r)->heard; }

long heard_count(object *r, const std::string &message)
{
    // Counts whole-string matches: "notify" does not count "notify changed".
    long n = 0;
    for (const std::string &m : heard(r))
        n += m == message;
    return n;
}

} // namespace widgettest
