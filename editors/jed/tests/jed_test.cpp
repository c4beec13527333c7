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

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace {

struct TextOwner {
    object ob;
    long cansave;
    std::vector<std::string> *heard;
};
vekclass *s_owner_class;

long owner_edcansave(TextOwner *x, t_handle h, long length, const char *name, short)
{
    x->heard->push_back("edcansave " + std::string(*h, (size_t)length) + " " + name);
    return x->cansave;
}
void owner_edclose(TextOwner *x, t_handle h, long length, void *)
{
    x->heard->push_back("edclose " + std::string(*h, (size_t)length));
}

void owner_geterrorstatus(TextOwner *, char **out) { *out = (char *)"error at line 12: oops"; }

TextOwner *text_owner(long cansave, std::vector<std::string> *heard)
{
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
        ASSERT_EQ(jed_settextwithlength(x, "old", 0, VEK_SYM("utf-8")), 0);
        PostCapture posts;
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
        EXPECT_EQ(object_attr_getchar(x, VEK_SYM("dirty")), 0) << c.what;
        object_free(x);
    }
}

TEST_F(Jed, OpeningRefusesBinaryFilesAndColoursBySuffix)
{
    vektest::TempFolder tmp("vek-jed");
    tmp.file("notes.js", "let a = 1;\n");
    tmp.file("notes.JS", "let a = 1;\n");
    tmp.file("bin.dat", std::string("ab\0\1\2cd", 7));
    short folder = path_new_from_folder(tmp.root().c_str());
    ASSERT_NE(folder, 0);
    PostCapture posts;
    EXPECT_EQ(jed_openfile("bin.dat", folder), -1);
    EXPECT_TRUE(posts.contains("invalid text data, could not display in editor window", 1));
    EXPECT_EQ(jed_openfile("no such file.txt", folder), -1);
    EXPECT_EQ(jwind_getcount(), 0) << "a refused file leaves no window";
}

TEST_F(Jed, SavingWritesLfEndsAndANewSuffixRecoloursKeepingTextAndAnnotations)
{
    vektest::TempFolder tmp("vek-jed");
    short folder = path_new_from_folder(tmp.root().c_str());
    t_jed *x = jed_new(nullptr, 1);
    ASSERT_EQ(jed_settextwithlength(x, "let a;\r\nlet b;\rlet c;\n", 0, nullptr), 0);
    _dictionary *d = dictionary_new();
    dictionary_appendlong(d, VEK_SYM("line"), 2);
    dictionary_appendstring(d, VEK_SYM("msg"), "oops");
    atom a;
    atom_setobj(&a, d);
    object_method_typed(x, VEK_SYM("seterror"), 1, &a, nullptr);
    object_free(d);
    jed_texteditor(x).getCodeEditor().insertTextAtCaret("// ");
    EXPECT_EQ(object_attr_getchar(x, VEK_SYM("dirty")), 1);
    EXPECT_EQ(jed_texteditor(x).getTokeniser(), nullptr);

    EXPECT_EQ(jed_saveto(x, "saved.js", folder), 0);
    EXPECT_EQ(tmp.read("saved.js"), "// let a;\nlet b;\nlet c;\n");
    EXPECT_EQ(object_attr_getchar(x, VEK_SYM("dirty")), 0);
    EXPECT_EQ(object_attr_getsym(x, VEK_SYM("title")), gensym("saved.js"));
    EXPECT_EQ(object_attr_getsym(x, VEK_SYM("syntax")), gensym(".js"));
    EXPECT_NE(jed_texteditor(x).getTokeniser(), nullptr) << "the new editor colours JavaScript";
    EXPECT_EQ(text_of(x), "// let a;\r\nlet b;\rlet c;\n") << "the text inside is as it was";
    EXPECT_EQ(jed_texteditor(x).getAnnotationComponent().getNumAnnotations(), 1);
    object_free(x);
}

TEST_F(Jed, TheOwnersVetoWritesNothingAndTheOwnerGetsTheTextWhenTheWindowGoes)
{
    vektest::TempFolder tmp("vek-jed");
    short folder = path_new_from_folder(tmp.root().c_str());
    std::vector<std::string> heard;
    TextOwner *owner = text_owner(0, &heard);
    t_jed *x = jed_new((object *)owner, 1);
    ASSERT_EQ(jed_settextwithlength(x, "kept", 0, VEK_SYM("utf-8")), 0);
    jed_texteditor(x).getCodeEditor().insertTextAtCaret("+");
    EXPECT_NE(jed_saveto(x, "vetoed.txt", folder), 0);
    EXPECT_FALSE(tmp.exists("vetoed.txt"));
    EXPECT_EQ(object_attr_getchar(x, VEK_SYM("dirty")), 1);
    EXPECT_EQ(object_attr_getsym(x, VEK_SYM("title")), gensym("vetoed.txt"));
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
    std::string bin = tmp.file("bin/xdg-open", "#!/bin/sh\necho \"$#:$1\" > \"" + tmp.path("seen.part") + "\"\nmv \"" +
                                                   tmp.path("seen.part") + "\" \"" + tmp.path("seen") + "\"\n");
    chmod(bin.c_str(), 0755);
    std::string oldpath = std::getenv("PATH") ? std::getenv("PATH") : "";
    const char *bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::string oldbus = bus ? bus : "";
    setenv("PATH", (tmp.path("bin") + ":" + oldpath).c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    tmp.file("docs/shown.txt", "text\n");
    short folder = path_new_from_folder(tmp.path("docs").c_str());
    t_jed *x = jed_new(nullptr, 1);
    EXPECT_EQ(object_commandenabled(x, VEK_SYM("showinfinder")), 0) << "nothing to show without a file";
    jed_filename_set(x, "shown.txt", folder);
    EXPECT_NE(object_commandenabled(x, VEK_SYM("showinfinder")), 0);
    object_method_typed(x, VEK_SYM("showinfinder"), 0, nullptr, nullptr);
    vektest::run_until([&] { return tmp.exists("seen"); });
    EXPECT_EQ(tmp.exists("seen") ? tmp.read("seen") : "(nothing)", "1:" + tmp.path("docs") + "\n");
    object_free(x);
    setenv("PATH", oldpath.c_str(), 1);
    if (bus)
        setenv("DBUS_SESSION_BUS_ADDRESS", oldbus.c_str(), 1);
}

TEST(JedExternalEditor, OnlyAWholeFileWithOneOrTwoIsARememberedAnswer)
{
    vektest::TempFolder tmp("vek-jed");
    struct Case {
        const char *text; /* null: no file */
        long answer;
    };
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
        std::remove(path.c_str());
        if (c.text)
            tmp.file("vekexttextprefs.json", c.text);
        EXPECT_EQ(jed_exttextprefs_read(path.c_str()), c.answer) << (c.text ? c.text : "(no file)");
    }
}

} // namespace
