// The application itself, driven by real input at the X server: in `vek`,
// a click selects a cord, Shift-N with "+ 1" and Return puts the new box
// into it, and after a cord's deletion is undone the cord is selected (the
// next Delete takes it again). What the screen shows is read back from the
// display and what the patcher holds from the file vek saves. Needs a
// display and the built application; skipped without either.
#include "ui/patcherview/tests/viewtest.h"
#include "patcher/jpatchline.h"
#include "patcher/textfield.h"
#include "tests/support/tempfolder.h"
#include "tests/support/ui/xinput.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The X headers last: their macros clash with the toolkit's names.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

extern char **environ;

namespace {

using namespace viewtest;

// The patcher window's canvas is 500 x 400 at (100, 134), below the top
// toolbar that its rectangle holds; outlet 0 of "t b b" sends its cord
// straight down at x 69.
const char *const kPatcher =
    R"({"patcher": {"fileversion": 1, "rect": [100, 100, 500, 434], "locked": 0, "boxes": [
 {"box": {"id": "obj-1", "vekclass": "newobj", "text": "t b b", "patching_rect": [60, 40, 50, 22]}},
 {"box": {"id": "obj-2", "vekclass": "newobj", "text": "print", "patching_rect": [60, 240, 50, 22]}}],
 "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}}]}})";
const int kCordX = 69;

bool poll(const std::function<bool()> &done, int seconds = 30)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

/* The action again every second until it took effect (a click may only
 * close a popup). */
bool retry(const std::function<void()> &action, const std::function<bool()> &done, int seconds = 30)
{
    for (int i = 0; i < seconds; i++) {
        action();
        if (poll(done, 1))
            return true;
    }
    return false;
}

std::string application()
{
    for (const char *rel : {"/app/vek", "/vek"}) {
        const std::string path = std::string(VEK_TEST_BINARY_DIR) + rel;
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

// vek on a patcher file, with a home of its own; ended with the object.
class Vek {
public:
    Vek(const std::string &program, const vektest::TempFolder &home, const std::string &file)
    {
        std::vector<std::string> env;
        for (char **e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_", 0) != 0)
                env.push_back(entry);
        }
        env.push_back("HOME=" + home.folder("home"));
        for (const char *xdg : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            env.push_back(std::string(xdg) + "=" + home.folder(xdg));
        std::vector<char *> envp;
        for (std::string &e : env)
            envp.push_back(&e[0]);
        envp.push_back(nullptr);
        const std::string log = home.path("vek.log");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char *> argv = {(char *)program.c_str(), (char *)file.c_str(), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    /* at once: a quit would ask whether to save the changed patcher */
    ~Vek()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = 0;
};

// Real input and the screen's pixels at the X server.
class XServer {
public:
    XServer() : d_(XOpenDisplay(nullptr)) {}
    ~XServer()
    {
        if (d_)
            XCloseDisplay(d_);
    }
    bool open() const { return d_ != nullptr; }
    // The top-level window of that name and its screen rectangle.
    bool findWindow(const char *name, Window &found_, int &x, int &y, int &w, int &h)
    {
        Window root = DefaultRootWindow(d_), parent, *children = nullptr;
        unsigned int n = 0;
        bool found = false;
        if (XQueryTree(d_, root, &root, &parent, &children, &n)) {
            for (unsigned int i = 0; i < n && !found; i++) {
                XWindowAttributes a;
                if (title(children[i]) == name && XGetWindowAttributes(d_, children[i], &a) &&
                    a.map_state == IsViewable) {
                    Window child;
                    XTranslateCoordinates(d_, children[i], root, 0, 0, &x, &y, &child);
                    w = a.width, h = a.height;
                    found_ = children[i];
                    found = true;
                }
            }
            XFree(children);
        }
        return found;
    }
    /* the input is for the other program: sent at a hand's pace, as a press
     * and its release in the same instant can be lost */
    void click(int x, int y)
    {
        move(x, y);
        input_.send_button(true);
        pace();
        input_.send_button(false);
        pace();
    }
    void move(int x, int y)
    {
        input_.send_motion({x, y});
        pace();
    }
    void key(KeySym sym, bool down)
    {
        input_.send_key(XKeysymToString(sym), down);
        pace();
    }
    void tap(KeySym sym)
    {
        key(sym, true);
        key(sym, false);
    }
    // A key with a modifier held until its effect shows, at most `hold`
    // seconds: the application reads some modifiers from the keyboard when
    // it gets to the key, and some commands act only once it is released.
    bool chord(KeySym modifier, KeySym sym, const std::function<bool()> &done, int hold = 2)
    {
        key(modifier, true);
        tap(sym);
        const bool shown = poll(done, hold);
        key(modifier, false);
        return shown || poll(done);
    }
    // Whether the window has the keyboard (the application's other windows
    // open at start-up too, and may take it).
    bool focused(Window w) { return focus() == w; }
    Window focus()
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(d_, &focus, &revert);
        return focus;
    }
    // Where the keyboard is, for a failure's message.
    std::string keyboard() { return "the keyboard is at \"" + title(focus()) + "\""; }
    rgb pixel(int x, int y)
    {
        XImage *image = XGetImage(d_, DefaultRootWindow(d_), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return {-1, -1, -1};
        XColor c;
        c.pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        XQueryColor(d_, DefaultColormap(d_, DefaultScreen(d_)), &c); /* any depth of screen */
        return {c.red >> 8, c.green >> 8, c.blue >> 8};
    }

private:
    /* The window's name, whatever the type of its property (the toolkit's is UTF-8). */
    std::string title(Window w)
    {
        Atom type;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        std::string out;
        if (XGetWindowProperty(d_, w, XA_WM_NAME, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                               &data) == Success &&
            data && format == 8)
            out.assign((const char *)data, count);
        if (data)
            XFree(data);
        return out;
    }
    static void pace() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }
    ::Display *d_;
    vektest::XInput input_;
};

bool blue(rgb c) { return c.b - c.r > 40; } // a selected cord
bool dark(rgb c) { return c.r < 120 && c.g < 120 && c.b < 120; } // a box
bool background(rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }

// The saved patcher's cords as "from:outlet>to:inlet", boxes named by their text.
std::vector<std::string> saved_cords(const std::string &file)
{
    const std::string json = vektest::read_file(file);
    _jpatcher *p = json.empty() ? nullptr
                                : (_jpatcher *)jpatcher_load_frombuffer(nullptr, 0, json.c_str(), (long)json.size(), 0, nullptr);
    std::vector<std::string> out;
    if (!p)
        return out;
    auto text = [](void *b) { return std::string(textfield_gettext((object *)jbox_get_textfield((_jbox *)b))); };
    for (void *l = jpatcher_get_firstline(p); l; l = jpatchline_get_nextline((_jpatchline *)l))
        out.push_back(text(jpatchline_get_box1((_jpatchline *)l)) + ":" +
                      std::to_string(jpatchline_get_outletnum((_jpatchline *)l)) + ">" +
                      text(jpatchline_get_box2((_jpatchline *)l)) + ":" +
                      std::to_string(jpatchline_get_inletnum((_jpatchline *)l)));
    std::sort(out.begin(), out.end());
    object_free(p);
    return out;
}

TEST(VekApplication, ANewBoxGoesIntoTheClickedCordAndUndoneDeletionsComeBackSelected)
{
    const char *display = std::getenv("DISPLAY");
    const std::string program = application();
    if (!display || !*display || program.empty())
        GTEST_SKIP() << "needs a display and the built application";
    XServer x;
    ASSERT_TRUE(x.open());
    vektest::TempFolder folder("vek-cords");
    const std::string file = folder.file("cord.vekpat", kPatcher);
    Vek vek(program, folder, file);
    ASSERT_TRUE(vek.started());
    Window window = 0;
    int wx = 0, wy = 0, ww = 0, wh = 0;
    ASSERT_TRUE(poll([&] { return x.findWindow("cord", window, wx, wy, ww, wh); }, 60))
        << "no patcher window\n" << folder.read("vek.log");
    // the canvas fills the window's frame less its right and bottom toolbars
    const int ox = wx + ww - 500 - 34, oy = wy + wh - 400 - 34;
    auto at = [&](int cx, int cy) { return x.pixel(ox + cx, oy + cy); };
    ASSERT_TRUE(poll([&] { return !background(at(kCordX, 150)); })) << "the cord is drawn";
    // the window takes input once the mouse over the outlet lights it up
    const rgb outlet = at(66, 60);
    ASSERT_TRUE(retry(
        [&] {
            x.move(ox + 300, oy + 300);
            x.move(ox + 66, oy + 61);
        },
        [&] { return std::abs(at(66, 60).r - outlet.r) > 8; }))
        << "the window takes no input";

    /* under load the first click may land before the window takes the focus:
     * click again, slower than a double click */
    bool selected = false;
    for (int i = 0; i < 20 && !selected; i++) {
        x.click(ox + kCordX, oy + 150);
        selected = poll([&] { return blue(at(kCordX, 150)) && x.focused(window); }, 3);
    }
    ASSERT_TRUE(selected) << "the click selects the cord (and gives its window the keyboard)";
    x.move(ox + 200, oy + 100);
    /* the new box leaves the mouse for the middle of the cord, under the outlet */
    ASSERT_TRUE(x.chord(XK_Shift_L, XK_n, [&] { return dark(at(100, 151)); }, 30))
        << "Shift-N puts an object box into the cord; " << x.keyboard();
    for (KeySym k : {XK_KP_Add, XK_space, XK_1, XK_Return})
        x.tap(k);
    const std::vector<std::string> inserted = {"+ 1:0>print:0", "t b b:0>+ 1:0"};
    auto saved = [&] { return ::testing::PrintToString(saved_cords(file)) + "; " + x.keyboard(); };
    EXPECT_TRUE(x.chord(XK_Control_L, XK_s, [&] { return saved_cords(file) == inserted; }))
        << "the box went into the cord; saved: " << saved();

    // the cord below the new box: deleted, the deletion undone, selected again
    ASSERT_TRUE(retry([&] { x.click(ox + kCordX, oy + 200); }, [&] { return blue(at(kCordX, 200)); }));
    x.tap(XK_BackSpace);
    ASSERT_TRUE(poll([&] { return background(at(kCordX, 200)); })) << "Delete takes the cord; " << x.keyboard();
    ASSERT_TRUE(x.chord(XK_Control_L, XK_z, [&] { return !background(at(kCordX, 200)); }))
        << "Undo; " << x.keyboard();
    EXPECT_TRUE(poll([&] { return blue(at(kCordX, 200)); })) << "the cord Undo brought back is selected";
    x.tap(XK_BackSpace);
    EXPECT_TRUE(x.chord(XK_Control_L, XK_s,
                        [&] { return saved_cords(file) == std::vector<std::string>{"t b b:0>+ 1:0"}; }))
        << "Delete after the undo took the selected cord again; saved: " << saved();
}

} // namespace
