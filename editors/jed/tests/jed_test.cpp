// The text editor window's text and files: texts from outside checked
// before they replace anything (binary bytes, false UTF-8, Latin-1 taken
// as macroman), saving with LF ends and a new syntax that keeps the text
// and the annotations, the owner's veto, and "edclose" when the window goes.
#include "editors/code/JedFrameComponent.h"
#include "editors/jed/jed_private.h"
#include "editors/tests/editortest.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/path.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"
#include "tests/support/ui/loop.h"
#include "tests/support/ui/xinput.h"
#include "ui/windows/jwind.h"
#include "environment/shell/alerts.h"
#include "style/jcolor.h"
#include "environment/preferences.h"
#include "graphics/font.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace {

// An owner that records what the jed sends it. heard is a pointer because object_alloc knows only
// the size and runs no C++ constructor; the vector belongs to the test and must outlive the jed,
// which still sends "edclose" while it is freed.
struct TextOwner {
    object ob;
    long cansave;
    std::vector<std::string> *heard;
};
vekclass *s_owner_class;

// Returns cansave as the verdict: 0 vetoes the save, anything else lets it go on. The text is
// taken by length, without the NUL that follows it in the handle.
long owner_edcansave(TextOwner *x, t_handle h, long length, const char *name, short)
{
    x->heard->push_back("edcansave " + std::string(*h, (size_t)length) + " " + name);
    return x->cansave;
}
void owner_edclose(TextOwner *x, t_handle h, long length, void *)
{
    x->heard->push_back("edclose " + std::string(*h, (size_t)length));
}

// Hands out a string constant, so nobody may free it. The 12 in it is the line that
// selectErrorLine is expected to find.
void owner_geterrorstatus(TextOwner *, char **out) { *out = (char *)"error at line 12: oops"; }

TextOwner *text_owner(long cansave, std::vector<std::string> *heard)
{
    // The class is made and registered on first use and kept for the later tests of the same run.
    if (!s_owner_class) {
        class_addmethod(s_owner_class = class_new("jedtest_owner", nullptr, nullptr, sizeof(TextOwner), nullptr, 0),
                        (method)owner_geterrorstatus, "geterrorstatus", ATOM_CANT, 0);
        class_addmethod(s_owner_class, (method)owner_edcansave, "edcansave", ATOM_CANT, 0);
        class_addmethod(s_owner_class, (method)owner_edclose, "edclose", ATOM_CANT, 0);
        class_register(VEK_SYM("nobox"), s_owner_class);
    }
    auto *o = (TextOwner *)object_alloc(s_owner_class);
    o->cansave = cansave;
    o->heard = heard;
    return o;
}

// The text as the jed's "gettext" message gives it. A failed call yields "(none)", which keeps it
// apart from an empty text; the block belongs to the caller and is freed once copied.
std::string text_of(t_jed *x)
{
    char *text = nullptr;
    if (object_method(x, VEK_SYM("gettext"), &text) != 0 || !text)
        return "(none)";
    std::string s = text;
    sysmem_freeptr(text);
    return s;
}

class Jed : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip leaves SetUp at once, so no class is made without a display and the test body
        // does not run.
        if (!vektest::have_display())
            GTEST_SKIP() << "no display";
        jwind_initclass();
        jed_initclass();
    }
};

TEST_F(Jed, TextFromOutsideIsCheckedBeforeItReplacesTheOld)
{
    struct Case {
        const char *what;
        std::string bytes;
        const char *encoding;
        const char *shown; /* null: refused, the old text stays */
    };
    // Texts with a NUL inside carry their length, since a plain literal would end there. In
    // macroman e9 is a capital E with grave, c3 88 in UTF-8. In "bad \xc3( text", c3 opens a
    // two-byte sequence that "(" cannot finish.
    const Case cases[] = {
        {"UTF-8 without an encoding", "caf\xc3\xa9\n", nullptr, "caf\xc3\xa9\n"},
        {"Latin-1 without an encoding, taken as macroman", "caf\xe9", nullptr, "caf\xc3\x88"},
        {"a stray NUL: binary", std::string("ab\0cd", 5), nullptr, nullptr},
        {"binary with an encoding", std::string("\x01\x00\x02", 3), "utf-8", nullptr},
        {"said to be UTF-8 and not", "bad \xc3( text", "utf-8", nullptr},
    };
    for (const Case &c : cases) {
        t_jed *x = jed_new(nullptr, 1);
        ASSERT_TRUE(x);
        // Planted anew for each case, so a refusal shows as "old" still standing and not as an
        // empty editor.
        ASSERT_EQ(jed_settextwithlength(x, "old", 0, VEK_SYM("utf-8")), 0);
        PostCapture posts;
        // The explicit size makes bytes after a NUL count; with length 0 "ab\0cd" would be
        // measured as "ab" and pass.
        long r = jed_settextwithlength(x, c.bytes.data(), (long)c.bytes.size(), c.encoding ? gensym(c.encoding) : nullptr);
        if (c.shown) {
            EXPECT_EQ(r, 0) << c.what;
            EXPECT_EQ(text_of(x), c.shown) << c.what;
            EXPECT_TRUE(posts.texts().empty()) << c.what;
        } else {
            EXPECT_EQ(r, -1) << c.what;
            EXPECT_EQ(text_of(x), "old") << c.what;
            EXPECT_TRUE(posts.contains("invalid text data, could not display in editor window", 1)) << c.what;
        }
        // Holds both ways: an accepted text counts as freshly loaded, and a refused one leaves the
        // old text with its save point.
        EXPECT_EQ(object_attr_getchar(x, VEK_SYM("dirty")), 0) << c.what;
        object_free(x);
    }
}

TEST_F(Jed, OpeningRefusesBinaryFilesAndColoursBySuffix)
{
    vektest::TempFolder tmp("vek-jed");
    tmp.file("notes.js", "let a = 1;\n");
    tmp.file("notes.JS", "let a = 1;\n");
    // Seven bytes, with a NUL as the third, which makes the kernel call the text binary.
    tmp.file("bin.dat", std::string("ab\0\1\2cd", 7));
    short folder = path_new_from_folder(tmp.root().c_str());
    ASSERT_NE(folder, 0);
    PostCapture posts;
    // The bytes are read without trouble here; it is jed_settextwithlength that refuses them,
    // after a hidden window was made, which jed_openfile then frees.
    EXPECT_EQ(jed_openfile("bin.dat", folder), -1);
    EXPECT_TRUE(posts.contains("invalid text data, could not display in editor window", 1));
    // This one fails while reading, before any window is made, so the count below covers both ways
    // out.
    EXPECT_EQ(jed_openfile("no such file.txt", folder), -1);
    EXPECT_EQ(jwind_getcount(), 0) << "a refused file leaves no window";
}

TEST_F(Jed, SavingWritesLfEndsAndANewSuffixRecoloursKeepingTextAndAnnotations)
{
    vektest::TempFolder tmp("vek-jed");
    short folder = path_new_from_folder(tmp.root().c_str());
    t_jed *x = jed_new(nullptr, 1);
    // One end of each kind, CR LF, CR and LF, so that the saved file shows each of them turned
    // into a single LF.
    ASSERT_EQ(jed_settextwithlength(x, "let a;\r\nlet b;\rlet c;\n", 0, nullptr), 0);
    _dictionary *d = dictionary_new();
    dictionary_appendlong(d, VEK_SYM("line"), 2);
    dictionary_appendstring(d, VEK_SYM("msg"), "oops");
    atom a;
    atom_setobj(&a, d);
    // The jed keeps its own clone of the annotation, so the dictionary can be freed straight away.
    object_method_typed(x, VEK_SYM("seterror"), 1, &a, nullptr);
    object_free(d);
    // An edit made in the editor, unlike a text set from outside, makes the jed dirty. The caret
    // stands at the start, so the text now begins "// let a;".
    jed_texteditor(x).getCodeEditor().insertTextAtCaret("// ");
    EXPECT_EQ(object_attr_getchar(x, VEK_SYM("dirty")), 1);
    // Without an owner or a file name the syntax is empty, so nothing colours the text yet.
    EXPECT_EQ(jed_texteditor(x).getTokeniser(), nullptr);

    // The save gives the jed the name "saved.js"; follow_syntax then sees the syntax go from "" to
    // ".js" and builds a new editor, which the checks below look into.
    EXPECT_EQ(jed_saveto(x, "saved.js", folder), 0);
    EXPECT_EQ(tmp.read("saved.js"), "// let a;\nlet b;\nlet c;\n");
    EXPECT_EQ(object_attr_getchar(x, VEK_SYM("dirty")), 0);
    EXPECT_EQ(object_attr_getsym(x, VEK_SYM("title")), gensym("saved.js"));
    EXPECT_EQ(object_attr_getsym(x, VEK_SYM("syntax")), gensym(".js"));
    EXPECT_NE(jed_texteditor(x).getTokeniser(), nullptr) << "the new editor colours JavaScript";
    EXPECT_EQ(text_of(x), "// let a;\r\nlet b;\rlet c;\n") << "the text inside is as it was";
    // The annotation was sent to the editor before the rebuild, so it must have been carried over.
    EXPECT_EQ(jed_texteditor(x).getAnnotationComponent().getNumAnnotations(), 1);
    object_free(x);
}

TEST_F(Jed, TheOwnersVetoWritesNothingAndTheOwnerGetsTheTextWhenTheWindowGoes)
{
    vektest::TempFolder tmp("vek-jed");
    short folder = path_new_from_folder(tmp.root().c_str());
    std::vector<std::string> heard;
    // cansave 0 makes this owner veto each save.
    TextOwner *owner = text_owner(0, &heard);
    t_jed *x = jed_new((object *)owner, 1);
    ASSERT_EQ(jed_settextwithlength(x, "kept", 0, VEK_SYM("utf-8")), 0);
    // Makes the text differ from the loaded one, so that a "dirty" of 1 after the veto means the
    // edit is still unsaved.
    jed_texteditor(x).getCodeEditor().insertTextAtCaret("+");
    EXPECT_NE(jed_saveto(x, "vetoed.txt", folder), 0);
    EXPECT_FALSE(tmp.exists("vetoed.txt"));
    EXPECT_EQ(object_attr_getchar(x, VEK_SYM("dirty")), 1);
    // The jed takes the new name even though the save was vetoed.
    EXPECT_EQ(object_attr_getsym(x, VEK_SYM("title")), gensym("vetoed.txt"));
    // Freeing the jed sends "edclose" with the edited text before the call returns, so the list
    // can be compared right after. The owner is not the jed's to free and goes last, as it must be
    // alive to hear this.
    object_free(x);
    EXPECT_EQ(heard, (std::vector<std::string>{"edcansave +kept vetoed.txt", "edclose +kept"}));
    EXPECT_EQ(jwind_getcount(), 0);
    object_free(owner);
}

TEST_F(Jed, TheOwnersErrorStatusIsShownAndAClickSelectsItsLine)
{
    std::vector<std::string> heard;
    TextOwner *owner = text_owner(1, &heard);
    t_jed *x = jed_new((object *)owner, 1);
    std::string text;
    // Each line names its own number, so the selected text itself tells whether the right line was
    // hit.
    for (int i = 1; i <= 20; ++i)
        text += "line " + std::to_string(i) + "\n";
    ASSERT_EQ(jed_settextwithlength(x, text.c_str(), 0, nullptr), 0);
    JedLineComponent &status = x->content->getStatusLine();
    EXPECT_EQ(status.errorStatus(), "error at line 12: oops");
    status.selectErrorLine();
    juce::CodeEditorComponent &e = jed_texteditor(x).getCodeEditor();
    EXPECT_EQ(e.getCaretPos().getLineNumber(), 11);
    EXPECT_EQ(e.getTextInRange(e.getHighlightedRegion()), "line 12");
    object_free(x);
    object_free(owner);
}

TEST_F(Jed, ShowInFinderHandsTheWindowsFileToTheWorkspace)
{
    /* without a session bus the workspace opens the folder with xdg-open: a recorder here */
    vektest::TempFolder tmp("vek-jed");
    // The recorder writes its argument count and first argument to "seen.part" and then renames
    // it, so "seen" never appears half written. The expected "1:" and folder mean one argument,
    // the folder and not the file.
    std::string bin = tmp.file("bin/xdg-open", "#!/bin/sh\necho \"$#:$1\" > \"" + tmp.path("seen.part") + "\"\nmv \"" +
                                                   tmp.path("seen.part") + "\" \"" + tmp.path("seen") + "\"\n");
    // The script needs the execute bit to be started as a program.
    chmod(bin.c_str(), 0755);
    std::string oldpath = std::getenv("PATH") ? std::getenv("PATH") : "";
    const char *bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied, because a pointer from getenv may no longer be good after setenv or unsetenv.
    std::string oldbus = bus ? bus : "";
    // The recorder's folder comes first, so it is found before an installed xdg-open; the old
    // folders stay behind it because the script itself needs mv.
    setenv("PATH", (tmp.path("bin") + ":" + oldpath).c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    tmp.file("docs/shown.txt", "text\n");
    short folder = path_new_from_folder(tmp.path("docs").c_str());
    t_jed *x = jed_new(nullptr, 1);
    EXPECT_EQ(object_commandenabled(x, VEK_SYM("showinfinder")), 0) << "nothing to show without a file";
    // Only the name and folder are set, no text: having a file is enough to enable the command.
    jed_filename_set(x, "shown.txt", folder);
    EXPECT_NE(object_commandenabled(x, VEK_SYM("showinfinder")), 0);
    object_method_typed(x, VEK_SYM("showinfinder"), 0, nullptr, nullptr);
    // The recorder runs as a process of its own, so the loop is kept running until its file
    // appears.
    vektest::run_until([&] { return tmp.exists("seen"); });
    EXPECT_EQ(tmp.exists("seen") ? tmp.read("seen") : "(nothing)", "1:" + tmp.path("docs") + "\n");
    object_free(x);
    // The environment belongs to the whole process, so later tests need the old values back. The
    // bus address is set again only if there was one, since an empty variable is not the same as
    // none.
    setenv("PATH", oldpath.c_str(), 1);
    if (bus)
        setenv("DBUS_SESSION_BUS_ADDRESS", oldbus.c_str(), 1);
}

/* An owner that keeps the window's place itself ("getwindowrect" and
 * "setwindowrect"), and, when "rects" is set, its rectangle too; it asks
 * its own close question and records the event context of its commands. */
struct PlaceOwner {
    object ob;
    // Room for the object's extra storage, whose offset place_class registers; the "#P" reference
    // to a patcher is stored through it.
    void *obex;
    _rect windowrect;
    _rect rect;
    long rects;
    object *commandcontext;
};
// Two classes with the same methods; they differ only in the flag that says the owner asks its own
// close question.
vekclass *s_place_owner, *s_askclose_owner;

// Returning nonzero tells the jed that the owner has dealt with the rectangle; null sends the jed
// to its window instead.
void *place_get(PlaceOwner *x, t_jed *, _rect *r, const _rect &kept)
{
    *r = kept;
    (void)x;
    return (void *)1;
}
void *place_getwindowrect(PlaceOwner *x, t_jed *j, _rect *r) { return place_get(x, j, r, x->windowrect); }
void *place_setwindowrect(PlaceOwner *x, t_jed *, _rect *r)
{
    x->windowrect = *r;
    return (void *)1;
}
// With rects 0 the method exists but declines, so the jed has to go by the answer and not just by
// whether the owner has the method.
void *place_getrect(PlaceOwner *x, t_jed *j, _rect *r) { return x->rects ? place_get(x, j, r, x->rect) : nullptr; }
void *place_setrect(PlaceOwner *x, t_jed *, _rect *r)
{
    if (!x->rects)
        return nullptr;
    x->rect = *r;
    return (void *)1;
}
// Writes nothing to the answer, so the 0 the test expects there has to come from the jed.
void place_okclose(PlaceOwner *, char *, short *) {}
t_vek_err place_selectall(PlaceOwner *x, symbol *, long, atom *, atom *)
{
    // Reads the context while the command is running, as it is closed again once the jed's call
    // ends; null is recorded when there is none.
    eventcontext *ec = eventcontext_get();
    x->commandcontext = ec ? ec->obj : nullptr;
    return VEK_ERR_NONE; /* the result stays 0: the jed selects as well */
}

vekclass *place_class(const char *name, long flags)
{
    vekclass *c = class_new(name, nullptr, nullptr, sizeof(PlaceOwner), nullptr, 0);
    class_obexoffset_set(c, offsetof(PlaceOwner, obex));
    const std::pair<const char *, method> methods[] = {
        {"getwindowrect", (method)place_getwindowrect}, {"setwindowrect", (method)place_setwindowrect},
        {"getrect", (method)place_getrect},             {"setrect", (method)place_setrect},
        {"okclose", (method)place_okclose}};
    for (const auto &m : methods)
        class_addmethod(c, m.second, m.first, ATOM_CANT, 0);
    // Registered apart from the table because it takes typed arguments and has an atom for its
    // result, while the others get raw pointers.
    class_addmethod(c, (method)place_selectall, "selectall", ATOM_GIMMEBACK, 0);
    class_setflags(c, flags);
    class_register(VEK_SYM("nobox"), c);
    return c;
}

PlaceOwner *place_owner(bool askclose = false)
{
    // Both classes are made together, so testing one pointer is enough for the two.
    if (!s_place_owner) {
        s_place_owner = place_class("jedtest_placeowner", 0);
        s_askclose_owner = place_class("jedtest_askcloseowner", CLASS_FLAG_TEXTEDITOR_ASKCLOSE);
    }
    return (PlaceOwner *)object_alloc(askclose ? s_askclose_owner : s_place_owner);
}

// The attribute's atoms as numbers. av starts null and receives a block that is the caller's,
// freed here after copying.
std::vector<double> rect_attr(t_jed *x, const char *name)
{
    long ac = 0;
    atom *av = nullptr;
    object_attr_getvalueof(x, gensym(name), &ac, &av);
    std::vector<double> v;
    for (long i = 0; i < ac; ++i)
        v.push_back(atom_getfloat(av + i));
    sysmem_freeptr(av);
    return v;
}

// r must hold at least four numbers, x, y, width and height; the loop does not check its size.
void set_rect_attr(t_jed *x, const char *name, std::vector<double> r)
{
    atom av[4];
    for (int i = 0; i < 4; ++i)
        atom_setfloat(av + i, r[(size_t)i]);
    object_attr_setvalueof(x, gensym(name), 4, av);
}

TEST_F(Jed, RectanglesGoToTheOwnerThatTakesThemElseToTheWindow)
{
    t_jed *plain = jed_new(nullptr, 1);
    set_rect_attr(plain, "rect", {30, 40, 300, 200});
    _rect own = {};
    object_method(plain->window, VEK_SYM("getrect"), &own);
    // Only the width is held against the number asked for; the full rectangle is compared with
    // what the window itself reports, as its place may differ from the one requested.
    EXPECT_EQ(own.width, 300) << "the window took it";
    EXPECT_EQ(rect_attr(plain, "rect"), (std::vector<double>{own.x, own.y, own.width, own.height}));
    EXPECT_EQ(rect_attr(plain, "windowrect"), rect_attr(plain, "rect")) << "without an owner, as rect";
    object_free(plain);

    PlaceOwner *owner = place_owner();
    // Numbers unlike the window's own, so that reading them back proves they came from the owner.
    owner->windowrect = {5, 6, 70, 80};
    t_jed *x = jed_new((object *)owner, 1);
    _rect window = {};
    object_method(x->window, VEK_SYM("getrect"), &window);
    EXPECT_EQ(rect_attr(x, "windowrect"), (std::vector<double>{5, 6, 70, 80}));
    set_rect_attr(x, "windowrect", {11, 12, 400, 300});
    // The window is measured before and after: an unchanged width shows that 400 went to the owner
    // alone.
    _rect after = {};
    object_method(x->window, VEK_SYM("getrect"), &after);
    EXPECT_EQ(after.width, window.width) << "the owner took the window rectangle";
    EXPECT_EQ(owner->windowrect.width, 400);

    // From here the owner takes "rect" as well, which it declined until now.
    owner->rects = 1;
    owner->rect = {1, 2, 3, 4};
    EXPECT_EQ(rect_attr(x, "rect"), (std::vector<double>{1, 2, 3, 4}));
    set_rect_attr(x, "rect", {9, 9, 99, 99});
    EXPECT_EQ(owner->rect.width, 99);
    EXPECT_EQ((std::vector<double>(x->rect, x->rect + 4)), (std::vector<double>{9, 9, 99, 99})) << "and kept";

    /* the place is remembered and restored through the owner */
    owner->windowrect = {15, 25, 350, 250};
    object_attr_setsym(x, VEK_SYM("title"), gensym("jedtest placed"));
    // This remembers the place under the title and frees x, so x is not touched or freed again
    // below.
    object_method(x, VEK_SYM("close"));
    // Cleared, so the 350 and 25 found later can only have come from the remembered place, handed
    // over when the new jed gets the same title.
    owner->windowrect = {};
    t_jed *again = jed_new((object *)owner, 1);
    object_attr_setsym(again, VEK_SYM("title"), gensym("jedtest placed"));
    EXPECT_EQ(owner->windowrect.width, 350);
    EXPECT_EQ(owner->windowrect.y, 25);
    object_free(again);
    object_free(owner);
}

TEST_F(Jed, AnOwnerAskingItsOwnQuestionKeepsTheSaveButtonAndCommandsRunOnItsPatcher)
{
    for (bool askclose : {false, true}) {
        PlaceOwner *owner = place_owner(askclose);
        t_jed *x = jed_new((object *)owner, 1);
        // Asks for no save button; a plain owner must leave that request standing at 1, an owner
        // that asks its own question must have it cleared to 0.
        wind_nosave();
        // Starts at a value the jed is not expected to give, so that an untouched answer would
        // show.
        short answer = -1;
        object_method(x, VEK_SYM("okclose"), (char *)"Save?", &answer);
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(g_vek_advise_nosave, askclose ? 0 : 1) << (askclose ? "asking owner" : "plain owner");
        // The request is a global, so it is cleared before the next round and the tests after it.
        g_vek_advise_nosave = 0;
        object_free(x);
        object_free(owner);
    }

    PlaceOwner *owner = place_owner();
    auto *top = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    ASSERT_NE(top, nullptr);
    // Stored as a reference only, so freeing the owner leaves the patcher alone and the test frees
    // it at the end.
    object_obex_storeflags(owner, VEK_SYM("#P"), top, OBEX_STORE_REFERENCE); /* as a box holds its patcher */
    t_jed *x = jed_new((object *)owner, 1);
    jed_settextwithlength(x, "all of it", 0, nullptr);
    // The command goes to the owner first, which records the patcher as context and leaves the
    // result 0; then the jed selects its own text, the 9 characters of "all of it".
    object_method_typed(x, VEK_SYM("selectall"), 0, nullptr, nullptr);
    EXPECT_EQ(owner->commandcontext, top);
    EXPECT_EQ(jed_texteditor(x).getCodeEditor().getHighlightedRegion().getLength(), 9) << "the jed's own command ran";
    EXPECT_EQ(eventcontext_get() ? eventcontext_get()->obj : nullptr, nullptr) << "the context is closed again";
    object_free(x);
    object_free(owner);
    object_free(top);
}

TEST_F(Jed, AThemeChangeOfTheBackgroundRecoloursOpenEditors)
{
    editortest::load_colours();
    t_jed *x = jed_new(nullptr, 1);
    // The old colour is kept because jcolor_setcolor changes it for the whole program, not just
    // for this window; it is put back at the end.
    _jrgba old = {}, red = {1, 0, 0, 1};
    ASSERT_EQ(jcolor_getcolor(VEK_SYM("jed_background"), &old, nullptr), VEK_ERR_NONE);
    jcolor_setcolor(VEK_SYM("jed_background"), &red, nullptr);
    // The change reaches the editor through the event loop, so the test waits for it. The check is
    // repeated after the wait, as the wait alone proves nothing if it gives up.
    vektest::run_until([&] {
        return jed_texteditor(x).getCodeEditor().findColour(juce::CodeEditorComponent::backgroundColourId) ==
               juce::Colours::red;
    });
    EXPECT_EQ(jed_texteditor(x).getCodeEditor().findColour(juce::CodeEditorComponent::backgroundColourId),
              juce::Colours::red);
    jcolor_setcolor(VEK_SYM("jed_background"), &old, nullptr);
    object_free(x);
}

TEST_F(Jed, TheFontPanelsChoiceIsAppliedAndTheNextWindowStartsWithIt)
{
    t_jed *x = jed_new(nullptr, 1);
    EXPECT_EQ(object_attr_getchar(x, VEK_SYM("fontpanel_isfixedwidth")), 1);
    EXPECT_EQ(object_attr_getfloat(x, VEK_SYM("fontsize")), jed_default_fontsize()) << "the panel knows the font";
    // The panel sets the attributes one by one; "fontinfochanged" afterwards applies the choice to
    // the editor and makes it the default for new windows.
    object_attr_setsym(x, VEK_SYM("fontname"), gensym("Liberation Mono"));
    object_attr_setfloat(x, VEK_SYM("fontsize"), 17);
    object_attr_setchar(x, VEK_SYM("fontface"), 1);
    object_method(x, VEK_SYM("fontinfochanged"));
    const juce::Font f = jed_texteditor(x).getCodeEditor().getFont();
    EXPECT_EQ(f.getTypefaceName(), "Liberation Mono");
    EXPECT_TRUE(f.isBold());
    EXPECT_FALSE(f.isItalic());
    // The size is in points, while getHeight is JUCE's own font height: the height of one point
    // times 17 must give the height in use.
    EXPECT_FLOAT_EQ(f.withPointHeight(1.0f).getHeight() * 17.0f, f.getHeight());
    // Made while the first window is still open, so the choice must be stored when it is applied
    // and not when the window closes.
    t_jed *next = jed_new(nullptr, 1);
    EXPECT_EQ(jed_texteditor(next).getCodeEditor().getFont().getTypefaceName(), "Liberation Mono");
    EXPECT_EQ(object_attr_getfloat(next, VEK_SYM("fontsize")), 17);
    object_free(next);
    object_free(x);

    /* the preferences are those defaults; a proportional font is not taken */
    ASSERT_NE(preferences_class(), nullptr);
    atom a;
    atom_setsym(&a, gensym("Liberation Sans"));
    // A proportional font is replaced by the default fixed-width one, both in what new windows use
    // and in the preference read back below.
    preferences_setatoms("jed_fontname", 1, &a);
    EXPECT_EQ(jed_default_fontname(), juce::String(jfont_get_default_fixedwidth_name()));
    atom_setfloat(&a, 15);
    preferences_setatoms("jed_fontsize", 1, &a);
    EXPECT_EQ(jed_default_fontsize(), 15);
    long ac = 0;
    atom *av = nullptr;
    preferences_getatoms("jed_fontname", &ac, &av);
    EXPECT_EQ(ac ? atom_getsym(av) : nullptr, gensym(jfont_get_default_fixedwidth_name()));
    sysmem_freeptr(av);
}

// Needs no display and no fixture, since jed_exttextprefs_read only reads a file.
TEST(JedExternalEditor, OnlyAWholeFileWithOneOrTwoIsARememberedAnswer)
{
    vektest::TempFolder tmp("vek-jed");
    struct Case {
        const char *text; /* null: no file */
        long answer;
    };
    // The text with the tab and line ends has the shape remember_answer writes. 0 and 3 are
    // integers out of range, "2" in quotes is a string, and the text without its closing brace
    // does not parse.
    const Case cases[] = {
        {nullptr, 0},
        {"{\"defaultresponse\": 1}", 1},
        {"{\n\t\"defaultresponse\" : 2\n}\n", 2},
        {"{\"defaultresponse\": 0}", 0},
        {"{\"defaultresponse\": 3}", 0},
        {"{\"defaultresponse\": \"2\"}", 0},
        {"{\"other\": 2}", 0},
        {"{\"defaultresponse\": 2", 0},
        {"\x01\x02 not json", 0},
    };
    for (const Case &c : cases) {
        std::string path = tmp.path("vekexttextprefs.json");
        // Removes the file of the case before, so a case without text really finds none; on the
        // first round there is nothing to remove and the result is ignored.
        std::remove(path.c_str());
        if (c.text)
            tmp.file("vekexttextprefs.json", c.text);
        EXPECT_EQ(jed_exttextprefs_read(path.c_str()), c.answer) << (c.text ? c.text : "(no file)");
    }
}

} // namespace
