// The desktop's clipboard under X11: boxes copied in one patcher paste in
// another, text that another program put on the clipboard is read (and
// pasted as old patcher text with its restrictions), and the change count
// moves when another program takes the clipboard. Needs a display.
#include "patcher/clipboard/systemclip.h"
#include "graphics/jgraphics.h"
#include "environment/vekobject/vekobj.h"
#include "patcher/controller/clipboardedits.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatchline.h"
#include "tests/support/kernel.h"
#include "tests/support/ui/loop.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// JUCE's GUI start-up object lives from SetUp to TearDown instead of being a plain static, so JUCE
// is shut down while the test program is still running, not among its static destructors.
class JuceEnvironment : public ::testing::Environment {
public:
    void SetUp() override { juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce_.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
};

::testing::Environment *const s_kernel = vektest::start_kernel(VEK_TARGET_EDITOR, [] { m_obj_init(); });
::testing::Environment *const s_juce = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

/* Another program: owns CLIPBOARD with data of one form (text when form is
 * null), offers only that form, and serves it until killed. */
pid_t other_program_copies(const std::string &data, const char *form = nullptr)
{
    // The pipe carries one byte from the child once it owns the clipboard, so a positive pid tells
    // the caller that the data can already be asked for.
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    pid_t pid = fork();
    if (pid != 0) {
        // The parent must close its own write end: if the child exits early, read then returns 0
        // and the result is -1, where an open write end would block it forever. A failed fork
        // takes the same path, since pid is -1 and nobody writes.
        close(ready[1]);
        char c;
        if (read(ready[0], &c, 1) != 1)
            pid = -1;
        close(ready[0]);
        return pid;
    }
    close(ready[0]);
    // From here on only the child runs. It opens a connection of its own, because one inherited
    // through fork would be shared with the parent, and it leaves only by _exit or a signal, so it
    // never returns into the test runner.
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        _exit(1);
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(d, "CLIPBOARD", False), utf8 = XInternAtom(d, "UTF8_STRING", False),
         targets = XInternAtom(d, "TARGETS", False), image = form ? XInternAtom(d, form, False) : None;
    XSetSelectionOwner(d, clipboard, w, CurrentTime);
    // Waits until the server has handled the ownership request; without it the ready byte could
    // arrive before the clipboard has changed hands.
    XSync(d, False);
    if (write(ready[1], "r", 1) != 1)
        _exit(1);
    // Events other than requests are skipped, including the loss of the selection, so the process
    // stays alive until stop() ends it.
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != SelectionRequest)
            continue;
        XSelectionRequestEvent &r = e.xselectionrequest;
        XEvent reply = {};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        reply.xselection.property = r.property;
        if (r.target == targets) {
            // Xlib takes 32-bit property items as an array of longs, which is what an array of
            // Atom is. Text offers two forms, an image just its own.
            Atom text[2] = {utf8, XA_STRING};
            XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                            (unsigned char *)(form ? &image : text), form ? 1 : 2);
        } else if ((!form && (r.target == utf8 || r.target == XA_STRING)) || (form && r.target == image)) {
            // The data goes out in one property whatever its size, so fetch() is done after its
            // first take_property() and the chunked path is not taken. Empty data still makes a
            // property, of zero bytes, which fetch() counts as an answer.
            XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                            (const unsigned char *)data.data(), (int)data.size());
        } else {
            // A property of None is the refusal: fetch() returns false on it at once instead of
            // waiting out its time limit.
            reply.xselection.property = None;
        }
        XSendEvent(d, r.requestor, False, 0, &reply);
        XFlush(d);
    }
}

void stop(pid_t pid)
{
    // The check matters because other_program_copies returns -1 on failure, and kill(-1) would
    // signal every process this user may signal.
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

struct DesktopClip : ::testing::Test {
    void SetUp() override
    {
        VEKTEST_NEEDS_DISPLAY();
    }
    static _jpatcher *patcher() { return (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr); }
    static _jpatchercontroller *controller(_jpatcher *p) { return (_jpatchercontroller *)jpatcher_get_controller(p); }
    static long boxes(_jpatcher *p)
    {
        long n = 0;
        for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject((_jbox *)b))
            n++;
        return n;
    }
};

TEST_F(DesktopClip, BoxesCopiedInOnePatcherPasteInAnother)
{
    _jpatcher *a = patcher(), *b = patcher();
    _jbox *box = newobject_sprintf(a, "@vekclass newobj @text \"+ 1\" @patching_rect 40 40 50 20");
    ASSERT_NE(box, nullptr);
    atom sel;
    atom_setobj(&sel, box);
    ASSERT_EQ(jpatchercontroller_copyboxes(controller(a), 1, &sel, 0), 0);
    // Reads through JUCE directly, not through systemclip, so a copy kept only inside the program
    // would not pass.
    EXPECT_NE(juce::SystemClipboard::getTextFromClipboard().indexOf("\"boxes\""), -1)
        << "the copy is on the desktop's clipboard";
    ASSERT_EQ(jpatchercontroller_paste(controller(b)), 0);
    EXPECT_EQ(boxes(b), 1);
    object_free(a);
    object_free(b);
}

TEST_F(DesktopClip, TextFromAnotherProgramIsReadAndCounted)
{
    // Has to be read before the other program starts; read later, it could already include the
    // change and the wait below would see no difference.
    long before = systemclip_changenumber();
    // Two newex lines and one connect should give two boxes and a line; the message at the end
    // must add no box.
    pid_t other = other_program_copies("#P newex 30 30 50 196617 + 1;\r#P newex 30 80 50 196617 + 2;\r"
                                       "#P connect 0 0 1 0;\rmessage to someone;");
    ASSERT_GT(other, 0);
    EXPECT_TRUE(vektest::run_until([&] { return systemclip_changenumber() != before; }))
        << "the other program took the clipboard";
    long n = 0;
    t_handle h = sysmem_newhandle(0);
    ASSERT_EQ(systemclip_gettext(&n, h), 0);
    // rfind with position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(std::string(*h).rfind("#P newex", 0), 0u) << *h;
    sysmem_freehandle(h);
    _jpatcher *p = patcher();
    EXPECT_EQ(jpatchercontroller_paste(controller(p)), 0);
    EXPECT_EQ(boxes(p), 2);
    EXPECT_EQ(jpatcher_get_firstline(p) != nullptr, true);
    object_free(p);
    stop(other);
}

// Another program's text of a megabyte, 5,000 boxes as JSON, is read
// whole and pastes every box (the toolkit's reader stopped at 400,000 bytes).
TEST_F(DesktopClip, ALargeTextFromAnotherProgramIsReadWhole)
{
    std::string json = "{\"boxes\": [";
    const int count = 5000;
    // Boxes are laid out 100 to a row, 10 apart: box 4999 gets x = 99 * 10 = 990 and y = 49 * 10 =
    // 490. The 150-character comment only adds bulk.
    for (int i = 0; i < count; i++)
        json += std::string(i ? "," : "") + "{\"box\": {\"id\": \"obj-" + std::to_string(i) +
                "\", \"vekclass\": \"newobj\", \"text\": \"+ " + std::to_string(i) + "\", \"comment\": \"" +
                std::string(150, 'c') + "\", \"patching_rect\": [" + std::to_string(i % 100 * 10) + ", " +
                std::to_string(i / 100 * 10) + ", 50, 22]}}";
    json += "], \"lines\": []}";
    // Guards the purpose of the test: a shorter text might fit the toolkit reader's limit and
    // prove nothing.
    ASSERT_GT(json.size(), 1000000u);
    pid_t other = other_program_copies(json);
    ASSERT_GT(other, 0);
    // The other program already owns the clipboard here; the pause gives the notice of it time to
    // reach this process, as nothing in this test waits on the change count.
    usleep(100 * 1000);
    long n = 0;
    t_handle h = sysmem_newhandle(0);
    ASSERT_EQ(systemclip_gettext(&n, h), 0);
    EXPECT_EQ((size_t)n, json.size());
    sysmem_freehandle(h);
    _jpatcher *p = patcher();
    EXPECT_EQ(jpatchercontroller_paste(controller(p)), 0);
    EXPECT_EQ(boxes(p), count);
    object_free(p);
    stop(other);
}

TEST_F(DesktopClip, AnImageFromAnotherProgramBecomesASurface)
{
    // Width and height differ so that swapping them would show.
    juce::Image red(juce::Image::ARGB, 3, 2, true);
    red.clear(red.getBounds(), juce::Colours::red);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(red, png);
    pid_t other = other_program_copies(std::string((const char *)png.getData(), png.getDataSize()), "image/png");
    ASSERT_GT(other, 0);
    // With no surface to fill, x11_getimage stops after finding an offered image form and fetches
    // no data.
    EXPECT_EQ(systemclip_getimage(nullptr), 0) << "an image is there";
    t_jsurface *s = nullptr;
    ASSERT_EQ(systemclip_getimage(&s), 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 3);
    EXPECT_EQ(jgraphics_image_surface_get_height(s), 2);
    _jrgba c;
    jgraphics_image_surface_get_pixel(s, 1, 1, &c);
    EXPECT_NEAR(c.red, 1, 0.01);
    EXPECT_NEAR(c.green, 0, 0.01);
    jgraphics_surface_destroy(s);
    stop(other);

    systemclip_puttext("only text", 9);
    EXPECT_EQ(systemclip_getimage(nullptr), -1) << "our own clipboard holds text only";
}

/* Whether the clipboard has no owner within two seconds. */
bool owner_gone()
{
    // Asks the server on a separate connection, so the answer does not depend on the backend's own
    // state. It polls because the server drops the ownership only when it notices that the killed
    // program's connection has closed.
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    bool gone = false;
    for (int waited = 0; !gone && waited < 2000; waited += 10) {
        gone = XGetSelectionOwner(d, clipboard) == None;
        if (!gone)
            usleep(10 * 1000);
    }
    XCloseDisplay(d);
    return gone;
}

/* The text read back from the clipboard: its result, length and bytes. */
struct Read {
    long result, length;
    std::string text;
};

Read read_text()
{
    // The length starts at -7, which no read should give, so a read that leaves it unset fails the
    // comparison with 0 even when it reports no text.
    Read r{0, -7, ""};
    t_handle h = sysmem_newhandle(0);
    r.result = systemclip_gettext(&r.length, h);
    if (r.result == 0)
        r.text = *h;
    sysmem_freehandle(h);
    return r;
}

TEST_F(DesktopClip, AnEmptyTextIsZeroBytesAndNoOwnerNoText)
{
    // An empty text and no text both read as "", so the result tells them apart: 0 for the first,
    // -1 for the second. For the image, both text requests are refused and holds_text() then finds
    // no text form among the targets.
    struct Case {
        const char *what;
        bool ours, other, image; // who puts what on the clipboard
        long result, length;
    } cases[] = {
        {"our own empty put", true, false, false, 0, 0},
        {"another program's empty text", false, true, false, 0, 0},
        {"another program's image only", false, true, true, -1, 0},
        {"nobody owns the clipboard", false, false, false, -1, 0},
    };
    juce::Image red(juce::Image::ARGB, 1, 1, true);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(red, png);
    for (const Case &c : cases) {
        // Stays -1 in the cases that start no lasting program, which makes the stop() at the end
        // of the loop do nothing.
        pid_t other = -1;
        if (c.ours)
            systemclip_puttext(nullptr, 0);
        if (c.other)
            other = c.image ? other_program_copies(std::string((const char *)png.getData(), png.getDataSize()),
                                                   "image/png")
                            : other_program_copies("");
        if (!c.ours && !c.other) { // an owner that goes away leaves none
            // A short-lived program first takes the clipboard from whoever holds it, perhaps our
            // own earlier put; X does not hand it back when that program ends.
            stop(other_program_copies("gone"));
            ASSERT_TRUE(owner_gone());
        }
        Read r = read_text();
        EXPECT_EQ(r.result, c.result) << c.what;
        EXPECT_EQ(r.length, c.length) << c.what;
        EXPECT_EQ(r.text, "") << c.what;
        stop(other);
    }
    systemclip_puttext("x", 1);
    Read r = read_text();
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.text, "x") << "a text is read as before";
}

long find_untitled(void *p, void *out)
{
    // A patcher without a name is skipped. Eight characters are compared, so a name such as
    // "Untitled2" matches too, and a later match replaces an earlier one.
    symbol *name = object_attr_getsym(p, gensym("name"));
    if (name && !std::strncmp(name->name, "Untitled", 8))
        *(void **)out = p;
    return 0;
}

TEST_F(DesktopClip, NewFromClipboardOpensAnUntitledDirtyUnlockedWindow)
{
    const char json[] = R"({"boxes": [{"box": {"id": "obj-1", "vekclass": "newobj", "text": "+ 5",)"
                        R"( "patching_rect": [20, 20, 50, 22]}}], "lines": []})";
    // sizeof counts the closing zero byte, which is not part of the text.
    systemclip_puttext(json, (long)sizeof json - 1);
    void *clip = object_new_typed(gensym("nobox"), gensym("clipboard"), 0, nullptr);
    ASSERT_NE(clip, nullptr);
    object_method(clip, gensym("newfrom"));
    // The clipboard object goes before the search, so the new patcher has to outlive it.
    object_free(clip);
    void *made = nullptr;
    patcher_eachdo(find_untitled, &made);
    ASSERT_NE(made, nullptr) << "a new window shows the clipboard's boxes";
    EXPECT_EQ(object_attr_getlong(made, gensym("locked")), 0);
    EXPECT_EQ(object_attr_getlong(made, gensym("dirty")), 1);
    EXPECT_EQ(boxes((_jpatcher *)made), 1);
    object_free(made);
}

} // namespace
