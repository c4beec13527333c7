// The view tests' fixture: kernel, message loop, patchers and windowless views.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/BoxComponent.h"
#include "graphics/font.h"
#include "kernel/time/sched.h"
#include "objects/objects.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/loader.h"
#include "tests/support/kernel.h"
#include "tests/support/queues.h"
#include "tests/support/ui/loop.h"
#include "tests/support/ui/testbox.h"
#include "tests/support/ui/xinput.h"

#include <memory>
#include <sstream>

namespace viewtest {
namespace {

// The test runner calls SetUp once before the first test and TearDown once after the last, so
// every test shares one toolkit instance.
class JuceEnvironment : public ::testing::Environment {
public:
    /* Text is measured from the start, as the application's start-up has
     * it: once installed the measuring stays, so a test that turned it on
     * would change the boxes of every test after it. */
    void SetUp() override
    {
        juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        jfont_init();
    }
    /* A drag image still fading out is a desktop window: it goes while the
     * display is open, not with the toolkit's last objects. */
    void TearDown() override
    {
        // With false the animated components stay where they are instead of jumping to their final
        // places.
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations(false);
        juce_.reset();
    }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
};

/* The built-in objects (the standard boxes among them) and the test box. */
void register_testbox()
{
    vek_internals_init();
    vektest::testbox_register();
}

::testing::Environment *const s_kernel = vektest::start_kernel(VEK_TARGET_EDITOR, register_testbox);
::testing::Environment *const s_juce = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

// Six significant digits without trailing zeros: 40.0 gives 40 and 13.7 gives 13.7, while 1234567
// would round to 1.23457e+06.
std::string number(double v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

} // namespace

std::string testbox(const std::string &id, double x, double y, double w, double h, long ins, long outs)
{
    return box(vektest::k_testbox_class, id, x, y, w, h, "\"ins\": " + std::to_string(ins) + ", \"outs\": " + std::to_string(outs));
}

std::string box(const std::string &vekclass, const std::string &id, double x, double y, double w, double h,
                const std::string &extra)
{
    // Texts go in unescaped, so a caller escapes quotes itself; extra holds whole entries without
    // a leading comma.
    return "{\"box\": {\"id\": \"" + id + "\", \"vekclass\": \"" + vekclass + "\", \"patching_rect\": [" + number(x) +
           ", " + number(y) + ", " + number(w) + ", " + number(h) + "]" + (extra.empty() ? "" : ", " + extra) + "}}";
}

std::string cord(const std::string &from, long outlet, const std::string &to, long inlet)
{
    return "{\"patchline\": {\"source\": [\"" + from + "\", " + std::to_string(outlet) + "], \"destination\": [\"" + to +
           "\", " + std::to_string(inlet) + "]}}";
}

std::string document(const std::vector<std::string> &boxes, const std::vector<std::string> &lines,
                     const std::string &extra)
{
    auto join = [](const std::vector<std::string> &v) {
        std::string s;
        for (size_t i = 0; i < v.size(); ++i)
            s += (i ? ", " : "") + v[i];
        return s;
    };
    // The extra entries come after "locked": 0, so a test that passes "locked": 1 writes the key
    // twice and relies on the later one counting.
    return "{\"patcher\": {\"fileversion\": 1, \"rect\": [0, 0, 400, 300], \"locked\": 0, " + (extra.empty() ? "" : extra + ", ") +
           "\"boxes\": [" + join(boxes) + "], \"lines\": [" + join(lines) + "]}}";
}

void *new_own_box(vekclass *c, long argc, atom *argv)
{
    _jbox *x = (_jbox *)object_alloc(c);
    // Allocation and jbox_new failures share this exit, so a half-made box is freed and the caller
    // sees only null.
    if (!x || jbox_new(x, 0, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // The box is made its own object before jbox_ready is told that it is complete.
    x->b_object = (object *)x;
    jbox_ready(x);
    return x;
}

void pump()
{
    // Work run in one round may defer more, so several rounds follow; the fixed count ends even if
    // something defers itself again each time.
    for (int i = 0; i < 4; ++i)
        vektest::pump_queues();
}

void ViewTest::TearDown()
{
    if (patcher_)
        object_free(patcher_);
    // Only the patcher is freed here; the view pointer is just dropped. The pump afterwards runs
    // what the freeing deferred, so that it does not reach the next test.
    patcher_ = view_ = nullptr;
    pump();
}

object *ViewTest::load(const std::string &json)
{
    if (patcher_)
        object_free(patcher_);
    patcher_ = (object *)jpatcher_load_frombuffer(nullptr, 0, json.c_str(), (long)json.size(), 0, nullptr);
    EXPECT_NE(patcher_, nullptr);
    atom args[2];
    atom_setobj(args, patcher_);
    atom_setsym(args + 1, gensym(""));
    view_ = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args);
    // Cleared before the pump: messages heard while loading and making the view are forgotten,
    // those delivered by the pump are kept for the test.
    testbox_heard().clear();
    EXPECT_NE(view_, nullptr);
    pump();
    return patcher_;
}

PatcherComponent *ViewTest::canvas() const
{
    PatcherComponent *c = nullptr;
    object_method(view_, gensym("patchercomponent"), &c);
    return c;
}

_jbox *ViewTest::boxnamed(const char *id) const { return jpatcher_getboxfromid((_jpatcher *)patcher_, gensym(id)); }

BoxComponent *ViewTest::component(const char *id) const { return canvas()->getBoxComponent((object *)boxnamed(id)); }

object *ViewTest::showInWindow(PatcherComponent **canvas) const
{
    *canvas = nullptr;
    object_method(patcher_, gensym("vis"));
    object *shown = nullptr;
    // The windowless view is asked for the view after it until there is one; on a timeout shown is
    // left null.
    vektest::run_until([&] { return (shown = (object *)object_attr_getobj(view_, gensym("nextview"))) != nullptr; });
    if (shown)
        object_method(shown, gensym("patchercomponent"), canvas);
    // Null is returned here with *canvas already set, so callers check the result and not just the
    // canvas.
    if (*canvas && !vektest::showing(**canvas))
        return nullptr;
    return shown;
}

juce::Image ViewTest::snapshot() const
{
    pump();
    return canvas()->createPatcherSnapshot(nullptr, false, true);
}

bool focus(juce::Component *c)
{
    c->setWantsKeyboardFocus(true);
    // At most 20 tries of 20 ms, about 400 ms; running the loop lets the window system's answer
    // arrive between grabs. Focus on a child does not count.
    for (int i = 0; i < 20 && !c->hasKeyboardFocus(false); ++i) {
        c->grabKeyboardFocus();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }
    return c->hasKeyboardFocus(false);
}

rgb pixel(const juce::Image &image, int x, int y)
{
    // Alpha is dropped, and a point outside the image reads as transparent black, thus 0, 0, 0.
    const juce::Colour c = image.getPixelAt(x, y);
    return {c.getRed(), c.getGreen(), c.getBlue()};
}

int differing_pixels(const juce::Image &a, const juce::Image &b, int tolerance)
{
    // The larger area is the count: 10 by 10 against 20 by 10 gives 200.
    if (a.getBounds() != b.getBounds())
        return std::max(a.getWidth() * a.getHeight(), b.getWidth() * b.getHeight());
    int n = 0;
    for (int y = 0; y < a.getHeight(); y++)
        for (int x = 0; x < a.getWidth(); x++) {
            const juce::PixelARGB p = a.getPixelAt(x, y).getPixelARGB(), q = b.getPixelAt(x, y).getPixelARGB();
            // A pixel adds one at most, however many channels differ; with tolerance 2, a
            // difference of 2 passes and 3 counts.
            n += std::abs(p.getAlpha() - q.getAlpha()) > tolerance || std::abs(p.getRed() - q.getRed()) > tolerance ||
                 std::abs(p.getGreen() - q.getGreen()) > tolerance || std::abs(p.getBlue() - q.getBlue()) > tolerance;
        }
    return n;
}

std::vector<juce::uint8> image_bytes(const juce::Image &image)
{
    const juce::Image::BitmapData d(image, juce::Image::BitmapData::readOnly);
    std::vector<juce::uint8> out;
    // A line may be longer in memory than its pixels: 10 pixels of stride 4 copy 40 bytes,
    // whatever the line stride.
    for (int y = 0; y < d.height; y++)
        out.insert(out.end(), d.getLinePointer(y), d.getLinePointer(y) + d.width * d.pixelStride);
    return out;
}

juce::Image random_image(juce::Image::PixelFormat format, int w, int h, int seed)
{
    juce::Image image(format, w, h, true, juce::SoftwareImageType());
    juce::Random random(seed);
    // Colours are drawn row by row, so the same seed with another width puts them at other places.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            image.setPixelAt(x, y, juce::Colour((juce::uint32)random.nextInt()));
    return image;
}

} // namespace viewtest
